#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>
#include <optional>

namespace orvex {

// Messages for the status line that belong to no instrument ("Could not save settings: …").
// Any module posts; the top menu bar shows each one in turn for a while, in its place of the
// instrument's status text. Bounded: past kMaxWaiting the oldest waiting ones are dropped.
class StatusNotices {
public:
    static constexpr qint64 kShowMs = 5000;
    static constexpr size_t kMaxWaiting = 8;

    static void post(const QString& text);
    // The notice to show at `nowMs` (appClockMs), or nothing once all were shown.
    static std::optional<QString> showing(qint64 nowMs);
    static void clear();

private:
    struct Shown {
        QString text;
        qint64 since = 0;
    };
    static std::deque<QString>& waiting();
    static std::optional<Shown>& shown();
};

}  // namespace orvex
