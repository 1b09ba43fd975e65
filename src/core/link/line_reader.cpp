#include "core/link/line_reader.h"

namespace orvex {

void LineReader::append(const QByteArray& bytes) {
    for (const char byte : bytes) {
        if (byte == '\n') {
            pendingBytes_ += partial_.size() + 1;
            lines_.push_back(partial_);
            // Keep the newest lines when a flood arrives faster than they are read.
            while (pendingBytes_ > kMaxPendingBytes && lines_.size() > 1) {
                pendingBytes_ -= lines_.front().size() + 1;
                lines_.pop_front();
            }
            partial_.clear();
            discarding_ = false;
        } else if (byte == '\r' || discarding_) {
            continue;
        } else if (partial_.size() >= maxLineLength_) {
            discarding_ = true;
        } else {
            partial_.append(byte);
        }
    }
}

std::optional<QByteArray> LineReader::takeLine() {
    if (lines_.empty()) return std::nullopt;
    QByteArray line = std::move(lines_.front());
    lines_.pop_front();
    pendingBytes_ -= line.size() + 1;
    return line;
}

void LineReader::clear() {
    partial_.clear();
    lines_.clear();
    pendingBytes_ = 0;
    discarding_ = false;
}

}  // namespace orvex
