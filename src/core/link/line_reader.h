#pragma once

#include <QByteArray>
#include <deque>
#include <optional>

namespace orvex {

// Cuts a byte stream into lines: a line ends with LF, carriage returns are dropped. Bytes stay
// as they came until they are taken, so a reply that carries raw bytes (CR and LF included)
// can take them with takeBytes. A line longer than the limit keeps its first `maxLineLength`
// bytes and the rest up to the next LF is discarded, so no peer can make memory grow without
// bound; takeLine says that it was cut, for its start alone may read as a value it is not.
class LineReader {
public:
    static constexpr qsizetype kDefaultMaxLineLength = 64 * 1024;
    // Complete lines not yet taken are capped too; the oldest go first.
    static constexpr qsizetype kMaxPendingBytes = 1024 * 1024;

    explicit LineReader(qsizetype maxLineLength = kDefaultMaxLineLength)
        : maxLineLength_(maxLineLength) {}

    void append(const QByteArray& bytes);
    // `cut`, when given, tells whether the line was longer than the limit.
    std::optional<QByteArray> takeLine(bool* cut = nullptr);
    // Exactly `count` bytes as they arrived, or nothing until that many are waiting.
    std::optional<QByteArray> takeBytes(qsizetype count);
    bool hasLine() const { return buffer_.indexOf('\n', start_) >= 0; }
    void clear();

private:
    void dropOldestLines();
    void compact();
    void forgetTakenCuts();

    qsizetype maxLineLength_;
    QByteArray buffer_;         // unread bytes from start_ on
    qsizetype start_ = 0;       // taken bytes before it are removed in bulk, not one line at a time
    qsizetype tailLength_ = 0;  // bytes kept after the last LF, CRs counted
    bool discarding_ = false;
    std::deque<qsizetype> cutEnds_;  // where in buffer_ the LFs of cut lines stand, in order
};

}  // namespace orvex
