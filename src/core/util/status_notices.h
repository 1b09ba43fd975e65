#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>

namespace orvex {

// Messages for the status line that belong to no instrument ("Could not save settings: …",
// "Stored in Documents/Orvex Q7"). Any module posts; the top menu bar shows each one in turn, in
// the place of the instrument's status text, long enough to be read: 4 s and 50 ms more per
// character. A notice may offer one action ("Undo"), which the bar shows as a button while the
// notice shows. Bounded: past kMaxWaiting the oldest waiting ones are dropped.
class StatusNotices {
public:
    static constexpr qint64 kBaseMs = 4000;
    static constexpr qint64 kPerCharacterMs = 50;
    static constexpr size_t kMaxWaiting = 8;

    struct Notice {
        QString text;
        // A part of the text, such as a file name, that the status line may shorten in the
        // middle so that the whole fits; empty for none.
        QString shortenable;
        QString action;  // the button's label, or empty
        std::function<void()> onAction;
        qint64 showMs = 0;  // 0: by the text's length
    };

    // How long a text shows.
    static qint64 showMsFor(const QString& text);

    // Waits behind the notices posted before it; the same text already waiting adds nothing.
    static void post(const QString& text);
    static void post(Notice notice);
    // The answer to what the user has just done: shown at once, in place of the one showing.
    static void answer(Notice notice);
    static void answer(const QString& text);

    // The notice to show at `nowMs` (appClockMs), or nothing once all were shown.
    static const Notice* showingNotice(qint64 nowMs);
    static std::optional<QString> showing(qint64 nowMs);
    // Runs the action of the notice showing at `nowMs`, which then ends; false without one.
    static bool act(qint64 nowMs);
    static void clear();

private:
    struct Shown {
        Notice notice;
        qint64 since = 0;
    };
    static std::deque<Notice>& waiting();
    static std::optional<Shown>& shown();
};

}  // namespace orvex
