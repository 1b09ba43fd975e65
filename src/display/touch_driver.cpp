/*
 * Turns simple gestures and typing into Qt mouse and key events and delivers them with sendEvent,
 * so the handlers have run by the time a call returns. Mouse calls end in sendMouse, which maps
 * content coordinates to viewport pixels; key calls end in sendKey, which picks the receiving
 * widget. The held buttons are remembered between calls, so each press needs its matching release
 * before a later move counts as a hover.
 */
#include "display/touch_driver.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "display/stage.h"

namespace orvex {

namespace {

// The text a key press would carry, worked out by offset: Key_7 is Key_0 + 7 and gives "7", Key_C
// gives "c", or "C" with Shift. Keys without a character, such as the arrows, give an empty
// string.
QString textFor(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar c('a' + (key - Qt::Key_A));
        return modifiers.testFlag(Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c);
    }
    switch (key) {
        case Qt::Key_Period:
            return ".";
        case Qt::Key_Plus:
            return "+";
        case Qt::Key_Minus:
            return "-";
        case Qt::Key_Space:
            return " ";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "\r";
        default:
            return {};
    }
}

}  // namespace

void TouchDriver::sendMouse(int type, QPointF content, Qt::MouseButton button) {
    QWidget* viewport = stage_.view()->viewport();
    const QPointF local = stage_.toViewport(content);
    const QPointF global = viewport->mapToGlobal(local);
    // held_ goes in as the state of the buttons after the event, as Qt defines it, so callers
    // update it before they call.
    QMouseEvent event(static_cast<QEvent::Type>(type), local, local, global, button, held_,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void TouchDriver::pressAt(double x, double y, Qt::MouseButton button) {
    held_ |= button;
    sendMouse(QEvent::MouseButtonPress, {x, y}, button);
}

void TouchDriver::moveTo(double x, double y) {
    sendMouse(QEvent::MouseMove, {x, y}, Qt::NoButton);
}

void TouchDriver::releaseAt(double x, double y, Qt::MouseButton button) {
    // Taken out before sending: a release event no longer lists its own button among those held.
    held_ &= ~Qt::MouseButtons(button);
    sendMouse(QEvent::MouseButtonRelease, {x, y}, button);
}

void TouchDriver::tapAt(double x, double y) {
    pressAt(x, y);
    releaseAt(x, y);
}

void TouchDriver::drag(QPointF from, QPointF to, int steps) {
    pressAt(from.x(), from.y());
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 skips the start, where the press already was, and lands the last move
        // exactly on the end. From x 0 to 80 in 8 steps the moves are at 10, 20 and so on to 80; a
        // step count of 0 or less gives a single move.
        const QPointF at = from + (to - from) * (static_cast<double>(i) / steps);
        moveTo(at.x(), at.y());
    }
    releaseAt(to.x(), to.y());
}

void TouchDriver::hoverTo(double x, double y) {
    // A hover only when no button is held, since moveTo reports whatever held_ contains.
    moveTo(x, y);
}

void TouchDriver::sendKey(int type, Qt::Key key, Qt::KeyboardModifiers modifiers,
                          const QString& text) {
    QWidget* target = QApplication::focusWidget();
    QWidget* view = stage_.view();
    // Without a focused widget, or with one outside this stage's view, the key goes to the view
    // itself. A text field inside the viewport counts as a descendant and gets its keys directly.
    if (!target || (target != view && !view->isAncestorOf(target))) target = view;
    QKeyEvent event(static_cast<QEvent::Type>(type), key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

void TouchDriver::keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    sendKey(QEvent::KeyPress, key, modifiers, textFor(key, modifiers));
}

void TouchDriver::keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    sendKey(QEvent::KeyRelease, key, modifiers, textFor(key, modifiers));
}

void TouchDriver::keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    keyDown(key, modifiers);
    keyUp(key, modifiers);
}

void TouchDriver::typeText(const QString& text) {
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        // Characters outside the cases below keep Key_unknown and still arrive through the event's
        // text: "b" is sent as Key_B, "B" as Key_B with Shift, and "," as Key_unknown with the
        // text ",".
        Qt::Key key = Qt::Key_unknown;
        if (upper >= 'A' && upper <= 'Z')
            key = static_cast<Qt::Key>(Qt::Key_A + (upper.unicode() - 'A'));
        if (c >= '0' && c <= '9') key = static_cast<Qt::Key>(Qt::Key_0 + (c.unicode() - '0'));
        if (c == '.') key = Qt::Key_Period;
        if (c == ' ') key = Qt::Key_Space;
        if (c == '-') key = Qt::Key_Minus;
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        sendKey(QEvent::KeyPress, key, modifiers, QString(c));
        sendKey(QEvent::KeyRelease, key, modifiers, QString(c));
    }
}

}  // namespace orvex
