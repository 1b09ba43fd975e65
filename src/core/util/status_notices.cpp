#include "core/util/status_notices.h"

namespace orvex {

std::deque<QString>& StatusNotices::waiting() {
    static std::deque<QString> queue;
    return queue;
}

std::optional<StatusNotices::Shown>& StatusNotices::shown() {
    static std::optional<Shown> notice;
    return notice;
}

void StatusNotices::post(const QString& text) {
    auto& queue = waiting();
    // The same trouble reported again while its notice still waits adds nothing.
    for (const QString& queued : queue) {
        if (queued == text) return;
    }
    queue.push_back(text);
    while (queue.size() > kMaxWaiting) queue.pop_front();
}

std::optional<QString> StatusNotices::showing(qint64 nowMs) {
    auto& current = shown();
    if (current && nowMs - current->since >= kShowMs) current.reset();
    if (!current && !waiting().empty()) {
        current = Shown{waiting().front(), nowMs};
        waiting().pop_front();
    }
    if (!current) return std::nullopt;
    return current->text;
}

void StatusNotices::clear() {
    waiting().clear();
    shown().reset();
}

}  // namespace orvex
