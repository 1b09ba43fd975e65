#pragma once

#include <QByteArray>
#include <deque>
#include <optional>

namespace orvex {

// Cuts a byte stream into lines: a line ends with LF, carriage returns are dropped. A line
// longer than the limit keeps its first `maxLineLength` bytes and the rest up to the next LF
// is discarded, so no peer can make memory grow without bound.
class LineReader {
public:
    static constexpr qsizetype kDefaultMaxLineLength = 64 * 1024;
    // Lines not yet taken are capped too; the oldest go first.
    static constexpr qsizetype kMaxPendingBytes = 1024 * 1024;

    explicit LineReader(qsizetype maxLineLength = kDefaultMaxLineLength)
        : maxLineLength_(maxLineLength) {}

    void append(const QByteArray& bytes);
    std::optional<QByteArray> takeLine();
    bool hasLine() const { return !lines_.empty(); }
    void clear();

private:
    qsizetype maxLineLength_;
    QByteArray partial_;
    bool discarding_ = false;
    std::deque<QByteArray> lines_;
    qsizetype pendingBytes_ = 0;
};

}  // namespace orvex
