#include "core/files/config_file.h"

#include <QFileInfo>
#include <QJsonDocument>

#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/util/platform.h"

namespace orvex::configFile {

namespace {

QByteArray firstLine(const QByteArray& contents) {
    const qsizetype end = contents.indexOf('\n');
    return end < 0 ? contents : contents.left(end);
}

}  // namespace

QString safeFileNamePart(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const bool forbidden =
            c.unicode() < 0x20 || c == QChar(0x7f) || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe.append(forbidden ? QChar('_') : c);
    }
    // "." and ".." alone would name a folder, not a file.
    if (safe == "." || safe == "..") safe.fill('_');
    return safe;
}

QString generateFilename(const SettingsSnapshot& snapshot, const QDateTime& now,
                         const QString& suffix) {
    const QString ending = "-" + now.toString("yyyyMMdd-HHmmss") + kExtension + suffix;
    QString description = safeFileNamePart(snapshot.Description.value_or(QString()));
    const qsizetype room = kMaxFileNameBytes - kNameReserveBytes - ending.toUtf8().size();
    // Cut whole characters only: a surrogate pair stays together.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < description.size(); ++i) {
        const char16_t c = description[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < description.size();
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > room) {
            description.truncate(i);
            break;
        }
        bytes += size;
        if (pair) ++i;
    }
    return description + ending;
}

QString getPath(const QString& filename, const QString& folder) {
    const QString separator = platformName() == "Win" ? "\\" : "/";
    if (folder.endsWith(separator)) return folder + filename;
    return folder + separator + filename;
}

QByteArray encode(const SettingsSnapshot& snapshot) {
    QByteArray bytes = kHeader.toUtf8();
    bytes += platformName() == "Win" ? "\r\n" : "\n";
    bytes += QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    return bytes;
}

bool saveTable(const SettingsSnapshot& snapshot, const QString& filename, const QString& folder,
               QString* error) {
    // A name is only ever a name: it must not lead the file into another folder.
    if (filename.isEmpty() || filename != QFileInfo(filename).fileName()) {
        if (error) *error = "not a file name: " + filename;
        return false;
    }
    const jsonStore::WriteResult written =
        jsonStore::writeFileWhole(getPath(filename, folder), encode(snapshot));
    if (error) *error = written.error;
    return written.ok();
}

std::optional<QString> internalSave(const SettingsSnapshot& snapshot) {
    const QString filename = generateFilename(snapshot);
    if (!saveTable(snapshot, filename, documentsDirectory())) return std::nullopt;
    return filename;
}

bool hasConfigurationName(const QString& filename) {
    return filename.contains(kExtension);
}

bool hasHeader(const QByteArray& contents) {
    QByteArray line = firstLine(contents);
    line.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return line == kHeader.toUtf8();
}

std::optional<SettingsSnapshot> decode(const QByteArray& contents) {
    if (!hasHeader(contents)) return std::nullopt;
    const qsizetype end = contents.indexOf('\n');
    if (end < 0) return std::nullopt;
    const auto record = jsonStore::parseObject(contents.mid(end + 1));
    if (!record) return std::nullopt;
    return SettingsSnapshot::fromJson(*record);
}

QStringList missingBlocks(const SettingsSnapshot& snapshot) {
    QStringList missing;
    if (!snapshot.Config) missing << "Config";
    if (!snapshot.Train) missing << "Train";
    if (!snapshot.EventList) missing << "EventList";
    if (!snapshot.Event) missing << "Event";
    return missing;
}

std::optional<SettingsSnapshot> read(const QString& path, QString* error) {
    if (!hasConfigurationName(QFileInfo(path).fileName())) return std::nullopt;
    const auto contents = jsonStore::readFile(path, kMaxFileBytes, error);
    if (!contents) return std::nullopt;
    return decode(*contents);
}

}  // namespace orvex::configFile
