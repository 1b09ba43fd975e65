#pragma once

#include <QPointF>
#include <Qt>

namespace orvex {

class Stage;

// Drives a stage through its real event path, as a user would: mouse presses, moves and
// releases sent to the view's viewport at the pixels where content coordinates are shown, and
// key presses sent to the widget that has the keyboard. For tests of the layer and its screens.
class TouchDriver {
public:
    explicit TouchDriver(Stage& stage) : stage_(stage) {}

    void pressAt(double x, double y, Qt::MouseButton button = Qt::LeftButton);
    void moveTo(double x, double y);
    void releaseAt(double x, double y, Qt::MouseButton button = Qt::LeftButton);
    void tapAt(double x, double y);
    // Press, then steps evenly spaced moves, then release at the end.
    void drag(QPointF from, QPointF to, int steps = 8);
    // Pointer moves with no button held (desktop hover).
    void hoverTo(double x, double y);

    void keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Each character as a key press with its text, to the widget with the keyboard.
    void typeText(const QString& text);

private:
    void sendMouse(int type, QPointF content, Qt::MouseButton button);
    void sendKey(int type, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text);

    Stage& stage_;
    Qt::MouseButtons held_ = Qt::NoButton;
};

}  // namespace orvex
