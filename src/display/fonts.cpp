/*
 * Turns the font names used by screens into families Qt can draw with, loading font files on first
 * use. Answers are kept in one registry for the whole process, and changing the search path
 * empties it.
 */
#include "display/fonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include "display/display_log.h"

namespace orvex {

namespace {

struct FontRegistry {
    QString searchPath;
    QHash<QString, QString> families;  // font name -> family
};

FontRegistry& registry() {
    static FontRegistry instance;
    return instance;
}

bool isFontFile(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    // The suffix is lowercased, so "A.TTF" counts as a file too; a name with another suffix is
    // taken as a family.
    return suffix == "ttf" || suffix == "otf";
}

}  // namespace

QString Fonts::load(const QString& path) {
    if (!QFileInfo::exists(path)) return {};
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
}

void Fonts::setSearchPath(const QString& directory) {
    registry().searchPath = directory;
    // Earlier answers, fallbacks included, may differ with the new directory.
    registry().families.clear();
}

QString Fonts::defaultFamily() {
    return QGuiApplication::font().family();
}

QString Fonts::family(const QString& fontName) {
    if (fontName.isEmpty()) return defaultFamily();
    if (!isFontFile(fontName)) return fontName;
    FontRegistry& reg = registry();
    if (auto it = reg.families.constFind(fontName); it != reg.families.constEnd()) return *it;
    // Resources win over a file of the same name in the search path.
    QString found = load(":/fonts/" + fontName);
    if (found.isEmpty() && !reg.searchPath.isEmpty()) found = load(reg.searchPath + '/' + fontName);
    if (found.isEmpty()) {
        qCWarning(lcDisplay) << "font" << fontName << "not found, using" << defaultFamily();
        found = defaultFamily();
    }
    // The fallback is stored too, so a missing font is searched for and warned about once, not on
    // every call.
    reg.families.insert(fontName, found);
    return found;
}

}  // namespace orvex
