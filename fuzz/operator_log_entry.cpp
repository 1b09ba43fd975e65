// Arbitrary bytes read as a file of the operator log, as `orvexq7ctl log` reads it.
#include <QBuffer>
#include <QJsonDocument>
#include <algorithm>
#include <cstdlib>

#include "core/notebook/operator_log.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

// With lines this short, which the first byte chooses, the reader's handling of lines too long
// to be ours is reached; the entries read are written back and read again with the log's own
// limit, which their lines stay far below.
constexpr qint64 kShortLineBytes = 512;
// A file of a few dozen lines reaches everything that a longer one does.
constexpr size_t kMaxInputBytes = 4096;

void check(bool holds) {
    if (!holds) std::abort();
}

std::vector<QJsonObject> readAll(QByteArray bytes, qint64 maxLineBytes) {
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    std::vector<QJsonObject> entries;
    OperatorLog::readEntries(file, entries, maxLineBytes);
    return entries;
}

}  // namespace

int operatorLog(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qint64 limit = data[0] < 0x80 ? kShortLineBytes : OperatorLog::kMaxLineBytes;
    const QByteArray bytes(reinterpret_cast<const char*>(data),
                           qsizetype(std::min(size, kMaxInputBytes)));
    const std::vector<QJsonObject> entries = readAll(bytes, limit);
    check(entries.size() <= size_t(bytes.count('\n')));
    // What the reader took, written as the log writes its lines, reads as the same entries.
    QByteArray written;
    for (const QJsonObject& entry : entries)
        written += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    check(readAll(written, OperatorLog::kMaxLineBytes) == entries);
    // Each entry prints as one line, whatever its texts hold.
    for (const QJsonObject& entry : entries) {
        const QString line = readableLogLine(entry);
        for (const QChar c : line)
            check(c == ' ' || !(c.isSpace() || c.category() == QChar::Other_Control));
    }
    return 0;
}

}  // namespace orvex::fuzz
