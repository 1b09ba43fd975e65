#include "core/link/line_reader.h"

#include <algorithm>

namespace orvex {

void LineReader::append(const QByteArray& bytes) {
    for (const char byte : bytes) {
        if (byte == '\n') {
            if (discarding_) cutEnds_.push_back(buffer_.size());
            buffer_.append(byte);
            tailLength_ = 0;
            discarding_ = false;
        } else if (discarding_) {
            continue;
        } else if (tailLength_ >= maxLineLength_) {
            // Carriage returns count here, so that a flood of them is bounded too.
            discarding_ = true;
        } else {
            buffer_.append(byte);
            ++tailLength_;
        }
    }
    dropOldestLines();
}

void LineReader::dropOldestLines() {
    // Keep the newest lines when a flood arrives faster than they are read.
    const qsizetype completeEnd = buffer_.size() - tailLength_;
    while (completeEnd - start_ > kMaxPendingBytes) {
        const qsizetype end = buffer_.indexOf('\n', start_);
        if (end < 0 || end + 1 >= completeEnd) break;  // the last complete line stays
        start_ = end + 1;
    }
    compact();
}

void LineReader::forgetTakenCuts() {
    while (!cutEnds_.empty() && cutEnds_.front() < start_) cutEnds_.pop_front();
}

void LineReader::compact() {
    forgetTakenCuts();
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 4096 && start_ > buffer_.size() / 2) {
        buffer_.remove(0, start_);
        for (qsizetype& end : cutEnds_) end -= start_;
        start_ = 0;
    }
}

std::optional<QByteArray> LineReader::takeLine(bool* cut) {
    const qsizetype end = buffer_.indexOf('\n', start_);
    if (end < 0) return std::nullopt;
    QByteArray line = buffer_.mid(start_, end - start_);
    line.removeIf([](char c) { return c == '\r'; });
    if (cut) *cut = !cutEnds_.empty() && cutEnds_.front() == end;
    start_ = end + 1;
    compact();
    return line;
}

std::optional<QByteArray> LineReader::takeBytes(qsizetype count) {
    const qsizetype waiting = buffer_.size() - start_;
    if (count < 0 || waiting < count) return std::nullopt;
    QByteArray bytes = buffer_.mid(start_, count);
    start_ += count;
    // Bytes taken from the unfinished line no longer count towards its length.
    tailLength_ = std::min(tailLength_, buffer_.size() - start_);
    compact();
    return bytes;
}

void LineReader::clear() {
    buffer_.clear();
    start_ = 0;
    tailLength_ = 0;
    discarding_ = false;
    cutEnds_.clear();
}

}  // namespace orvex
