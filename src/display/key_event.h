#pragma once

#include <QString>
#include <optional>

class QKeyEvent;

namespace orvex {

enum class KeyPhase { Down, Up };

// A physical key by the names the screens use: "0" … "9", "numPad0" … "numPad9", ".",
// "numPad.", "+", "-", "numPad+", "numPad-", "enter", "numPadEnter", "escape", "deleteBack",
// "deleteForward", "space", "tab", "up", "down", "left", "right", "back" and lower-case letters.
struct KeyEvent {
    QString keyName = {};
    KeyPhase phase = KeyPhase::Down;
    bool isShiftDown = false;
    bool isCtrlDown = false;
    bool isAltDown = false;

    QString phaseName() const { return phase == KeyPhase::Down ? "down" : "up"; }

    // Nothing for keys without a name (modifiers alone, function keys, auto-repeat).
    static std::optional<KeyEvent> fromQt(const QKeyEvent& event, KeyPhase phase);
};

}  // namespace orvex
