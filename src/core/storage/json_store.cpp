/*
 * Reads and writes whole files and JSON objects, reporting failure through an empty optional or
 * false. Loading chains a size-limited read into a parse, so a caller gets the same empty result
 * for a missing, oversized or malformed file.
 */
#include "core/storage/json_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace orvex::jsonStore {

bool writeFileWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        // A short write, as on a full disk, abandons the temporary file, so the old one stays as
        // it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > maxBytes) return std::nullopt;
    // Asks for one byte past the limit, so a file that grew after the size check is still refused.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) return std::nullopt;
    return bytes;
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> loadTable(const QString& path) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return parseObject(*bytes);
}

bool saveTable(const QJsonObject& record, const QString& path) {
    return writeFileWhole(path, QJsonDocument(record).toJson(QJsonDocument::Indented));
}

}  // namespace orvex::jsonStore
