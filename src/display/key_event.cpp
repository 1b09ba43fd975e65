/*
 * Turns Qt key events into named ones. baseName() looks at the key code alone, and fromQt() then
 * rejects what has no name and uses the keypad modifier to tell keypad keys from the others.
 */
#include "display/key_event.h"

#include <QKeyEvent>

namespace orvex {

namespace {

QString baseName(int key) {
    // Qt numbers digits and letters consecutively, so the distance from the first one picks the
    // character. Letters come out lower case even with Shift, which is reported apart.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('a' + (key - Qt::Key_A)));
    switch (key) {
        case Qt::Key_Period:
            return ".";
        case Qt::Key_Comma:
            return ",";
        case Qt::Key_Plus:
            return "+";
        case Qt::Key_Minus:
            return "-";
        case Qt::Key_Asterisk:
            return "*";
        case Qt::Key_Slash:
            return "/";
        case Qt::Key_Return:
            return "enter";
        case Qt::Key_Enter:
            return "enter";
        case Qt::Key_Escape:
            return "escape";
        case Qt::Key_Backspace:
            return "deleteBack";
        case Qt::Key_Delete:
            return "deleteForward";
        case Qt::Key_Space:
            return "space";
        case Qt::Key_Tab:
            return "tab";
        case Qt::Key_Up:
            return "up";
        case Qt::Key_Down:
            return "down";
        case Qt::Key_Left:
            return "left";
        case Qt::Key_Right:
            return "right";
        case Qt::Key_Back:
            return "back";
        default:
            // An empty name makes fromQt() return nothing.
            return {};
    }
}

}  // namespace

std::optional<KeyEvent> KeyEvent::fromQt(const QKeyEvent& event, KeyPhase phase) {
    // A key held down thus gives no stream of repeated events.
    if (event.isAutoRepeat()) return std::nullopt;
    const int key = event.key();
    QString name = baseName(key);
    if (name.isEmpty()) return std::nullopt;
    const bool numPad = event.modifiers().testFlag(Qt::KeypadModifier);
    // baseName() calls both Return and Enter "enter"; only Key_Enter is renamed, whatever its
    // modifiers.
    if (key == Qt::Key_Enter) {
        name = "numPadEnter";
    } else if (numPad && name.size() == 1 && !name[0].isLetter()) {
        // Only one-character names get the prefix: "7" becomes "numPad7", while an arrow sent from
        // the keypad stays "up".
        name = "numPad" + name;
    }
    KeyEvent result;
    result.keyName = name;
    result.phase = phase;
    result.isShiftDown = event.modifiers().testFlag(Qt::ShiftModifier);
    result.isCtrlDown = event.modifiers().testFlag(Qt::ControlModifier);
    result.isAltDown = event.modifiers().testFlag(Qt::AltModifier);
    return result;
}

}  // namespace orvex
