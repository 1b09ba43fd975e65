/*
 * Reads a settings file and, when it does not parse whole, gives it a second name before a later
 * save can replace it. readSettingsFile checks the kind of path, then reads, parses and, failing
 * that, salvages. Paths that could not be kept go into a set that mayReplaceSettingsFile consults,
 * so the reading has to come before the question.
 */
#include "core/files/settings_reader.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/files/json_salvage.h"
#include "core/files/json_store.h"
#include "core/util/status_notices.h"

namespace orvex {

namespace {

// Lives as long as the process, and nothing takes a path out again. Paths are matched as text, so
// reader and writer must spell them alike.
QSet<QString>& notKept() {
    static QSet<QString> paths;
    return paths;
}

QString keptName(const QString& path) {
    const QString base =
        path + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = base;
    // Two files kept within the same second would share a name: the second gets "-2", the next
    // "-3".
    for (int n = 2; jsonStore::pathKind(name) != jsonStore::PathKind::Missing; ++n) {
        name = base + "-" + QString::number(n);
    }
    return name;
}

// A second name for the file as it is now: a hard link costs no space and copies nothing.
bool keep(const QString& path, const QString& copy) {
    // The link holds on to the old contents because saveTable renames a new file over the path
    // instead of writing into the old one. Where linking fails, as on a file system without hard
    // links, a real copy is made; neither way overwrites an existing file.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
    return QFile::copy(path, copy);
}

}  // namespace

SettingsRead readSettingsFile(const QString& path, qint64 maxBytes, bool keepUnreadable) {
    SettingsRead read;
    const jsonStore::PathKind kind = jsonStore::pathKind(path);
    if (kind == jsonStore::PathKind::Missing) return read;
    // Assumed from here on; a successful parse is what raises it to Whole.
    read.state = SettingsRead::State::Partial;
    const QString name = QFileInfo(path).fileName();
    if (kind == jsonStore::PathKind::Other) {
        // Nothing replaces what is not a regular file, so there is nothing to keep either.
        if (keepUnreadable) {
            StatusNotices::post(
                QCoreApplication::translate("orvex::SettingsReader",
                                            "%1 is not a regular file; left as it is")
                    .arg(name));
        }
        return read;
    }

    QString error;
    const auto bytes = jsonStore::readFile(path, maxBytes, &error);
    if (bytes) {
        read.bytes = *bytes;
        if (const auto record = jsonStore::parseObject(*bytes)) {
            read.state = SettingsRead::State::Whole;
            read.record = *record;
            return read;
        }
        // Reached when the bytes were read but did not parse. If reading itself failed, for
        // example on a file over maxBytes, record and bytes stay empty.
        read.record = jsonSalvage::salvageObject(*bytes).value_or(QJsonObject());
    }
    if (!keepUnreadable) return read;

    const QString copy = keptName(path);
    if (keep(path, copy)) {
        StatusNotices::post(QCoreApplication::translate("orvex::SettingsReader",
                                                        "%1 could not be read whole; kept as %2")
                                .arg(name, QFileInfo(copy).fileName()));
    } else {
        notKept().insert(path);
        StatusNotices::post(QCoreApplication::translate(
                                "orvex::SettingsReader",
                                "%1 could not be read whole and could not be kept; left as it is")
                                .arg(name));
    }
    return read;
}

bool mayReplaceSettingsFile(const QString& path) {
    return !notKept().contains(path);
}

}  // namespace orvex
