/*
 * Queues short messages and shows them one at a time. Posting and answering only change the queue
 * and the shown notice's start time; the move from one notice to the next happens when the display
 * asks with the current time. The queue and the shown notice are function-local statics without
 * locking, so calls belong on one thread.
 */
#include "core/util/status_notices.h"

#include <QList>
#include <limits>

namespace orvex {

std::deque<StatusNotices::Notice>& StatusNotices::waiting() {
    static std::deque<Notice> queue;
    return queue;
}

std::optional<StatusNotices::Shown>& StatusNotices::shown() {
    static std::optional<Shown> notice;
    return notice;
}

// A text of 20 characters shows for 4000 + 20 * 50 = 5000 ms.
qint64 StatusNotices::showMsFor(const QString& text) {
    // Characters, not UTF-16 units.
    return kBaseMs + kPerCharacterMs * qint64(text.toUcs4().size());
}

void StatusNotices::post(const QString& text) {
    post(Notice{text, {}, {}, {}, 0});
}

// Repeats are judged by text and action label alone, so the first one's callback is the one kept.
// A notice already showing is not compared.
void StatusNotices::post(Notice notice) {
    auto& queue = waiting();
    // The same trouble reported again while its notice still waits adds nothing.
    for (const Notice& queued : queue) {
        if (queued.text == notice.text && queued.action == notice.action) return;
    }
    queue.push_back(std::move(notice));
    while (queue.size() > kMaxWaiting) queue.pop_front();
}

void StatusNotices::answer(const QString& text) {
    answer(Notice{text, {}, {}, {}, 0});
}

// Goes to the front and trims from the back, so a full queue loses its newest waiting notice and
// not the answer. Half the minimum makes the shown notice long expired while nowMs - since still
// fits in 64 bits.
void StatusNotices::answer(Notice notice) {
    auto& queue = waiting();
    queue.push_front(std::move(notice));
    while (queue.size() > kMaxWaiting) queue.pop_back();
    // The one showing makes way at the next look.
    if (shown()) shown()->since = std::numeric_limits<qint64>::min() / 2;
}

const StatusNotices::Notice* StatusNotices::showingNotice(qint64 nowMs) {
    auto& current = shown();
    if (current) {
        const Notice& notice = current->notice;
        const qint64 length = notice.showMs > 0 ? notice.showMs : showMsFor(notice.text);
        if (nowMs - current->since >= length) current.reset();
    }
    if (!current && !waiting().empty()) {
        current = Shown{std::move(waiting().front()), nowMs};
        waiting().pop_front();
    }
    // Points into the shared slot, so it holds only until a later call replaces or clears the
    // notice.
    return current ? &current->notice : nullptr;
}

std::optional<QString> StatusNotices::showing(qint64 nowMs) {
    const Notice* notice = showingNotice(nowMs);
    if (!notice) return std::nullopt;
    return notice->text;
}

bool StatusNotices::act(qint64 nowMs) {
    const Notice* notice = showingNotice(nowMs);
    if (!notice || !notice->onAction) return false;
    // Ended first: the action may post the next notice.
    const std::function<void()> action = notice->onAction;
    // The callback was copied first, since this destroys the notice that holds it.
    shown().reset();
    action();
    return true;
}

void StatusNotices::clear() {
    waiting().clear();
    shown().reset();
}

}  // namespace orvex
