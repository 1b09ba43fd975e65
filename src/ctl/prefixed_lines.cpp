/*
 * Copies text to the target with the prefix put in at each line start, remembering between writes
 * whether the last byte ended a line.
 */
#include "ctl/prefixed_lines.h"

namespace orvex {

PrefixedLines::PrefixedLines(QByteArray prefix, QIODevice& target)
    : prefix_(std::move(prefix)), target_(target) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 PrefixedLines::readData(char*, qint64) {
    return -1;
}

qint64 PrefixedLines::writeData(const char* data, qint64 size) {
    QByteArray lines;
    for (qint64 k = 0; k < size; ++k) {
        // The prefix waits for the next byte, so "a\n" leaves none dangling, and "a" followed by
        // "b\n" gets just one.
        if (lineStart_) lines += prefix_;
        lines += data[k];
        lineStart_ = data[k] == '\n';
    }
    if (target_.write(lines) != lines.size()) return -1;
    // Reports the caller's own byte count, not the longer prefixed one, as QIODevice expects.
    return size;
}

}  // namespace orvex
