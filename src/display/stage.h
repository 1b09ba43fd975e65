#pragma once

#include <QGraphicsScene>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <memory>
#include <vector>

#include "display/canvas.h"
#include "display/color.h"
#include "display/frame_clock.h"
#include "display/handler_list.h"
#include "display/key_event.h"
#include "display/mouse_event.h"
#include "display/touch_event.h"

class QGraphicsView;
class QWidget;

namespace orvex {

class Alert;
struct StagePicture;
class DisplayObject;
class Group;
class StageView;
class TextField;

// One window's drawing surface: a canvas of content units shown scaled to the window, keeping
// its aspect, letterboxed and crisp on HiDPI screens. It owns the display tree (root()), the
// frame clock, touch routing with focus capture, the key and mouse handlers, alerts and the
// keyboard focus of text fields.
//
// Touches: the mouse's left button is a single touch. A touch begins at the topmost object
// under it that has a touch listener; a listener that does not consume it passes it to the
// next object beneath. An object that takes the focus (setFocus) receives the rest of the
// touch, and may hand it to another object mid-touch; focus ends with the touch. A touch that
// ends within kTapSlop of where it began is also a tap, routed the same way.
class Stage {
public:
    static constexpr double kTapSlop = 10;

    explicit Stage(QSize canvas);
    explicit Stage(Canvas canvas) : Stage(canvas.size()) {}
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    double contentWidth() const { return canvas_.width(); }
    double contentHeight() const { return canvas_.height(); }
    // The widget to show (the app's window); the stage owns it.
    QGraphicsView* view() const;
    Group& root() const { return *root_; }
    FrameClock& clock() { return clock_; }
    // Device pixels per content unit, and logical (widget) pixels per content unit.
    double contentScale() const;
    double viewScale() const;
    void setLetterboxColor(Color color);
    void setBackgroundColor(Color color);

    void setFocus(DisplayObject* object);
    DisplayObject* focus() const { return focus_; }
    bool isTouchActive() const { return touch_.active; }
    // Ends the current touch with the phase "cancelled".
    void cancelTouch();

    // Key handlers run newest first until one reports the key handled.
    int addKeyHandler(std::function<bool(const KeyEvent&)> handler);
    void removeKeyHandler(int id);
    bool dispatchKey(const KeyEvent& event);
    // Mouse handlers see every pointer move, press and release.
    int addMouseHandler(std::function<bool(const MouseEvent&)> handler);
    void removeMouseHandler(int id);

    // A native alert that does not block: listener receives the index of the button pressed
    // (0 for the first), or -1 when the alert is closed otherwise.
    Alert& showAlert(const QString& title, const QString& message, const QStringList& buttons,
                     std::function<void(int index)> listener = {});
    std::vector<Alert*> pendingAlerts() const;

    // The text field that takes the keyboard, or nullptr to take the keyboard away.
    void setKeyboardFocus(TextField* field);
    TextField* keyboardFocus() const { return keyboardFocus_; }

    QPointF toViewport(QPointF content) const;
    QPointF toContent(QPointF viewportPixel) const;
    int paintCount() const;
    qint64 paintNanoseconds() const;
    // What object and everything in it look like on their own, over the whole canvas in the
    // view's device pixels as it shows them now (transparent where nothing is drawn), so that a
    // Snapshot of it shows it pixel for pixel.
    StagePicture renderAlone(DisplayObject& object);
    // The same in parts: a blank picture of the view as it stands, then the device rows
    // [top, bottom) of it drawn.
    StagePicture blankPicture() const;
    void drawInto(StagePicture& picture, DisplayObject& object, int top, int bottom);
    // Makes the paint pictures (ObjectItem) of what in object would be drawn, for the view as
    // it stands, until `budgetNs` have passed; returns whether every one is made.
    bool warmPaintCaches(DisplayObject& object, qint64 budgetNs);

private:
    friend class Alert;
    // Content units to the view's device pixels.
    QTransform deviceTransform() const;
    friend class DisplayObject;
    friend class StageView;
    friend class TextField;

    enum class Pointer { Press, Move, Release };
    struct Touch {
        bool active = false;
        double xStart = 0;
        double yStart = 0;
        double x = 0;
        double y = 0;
        double farthest = 0;
    };

    void handlePointer(Pointer kind, QPointF content, Qt::MouseButton button,
                       Qt::MouseButtons buttons);
    void dispatchTouch(TouchPhase phase, QPointF content);
    void dispatchTap(QPointF content);
    std::vector<DisplayObject*> hitChain(QPointF content) const;
    static bool collectHits(const DisplayObject& object, QPointF content,
                            std::vector<DisplayObject*>& hits);
    void forgetObject(DisplayObject* object);
    void bury(std::unique_ptr<DisplayObject> object);
    void releaseBuried();
    void alertAnswered(Alert* alert);

    QSize canvas_;
    FrameClock clock_;
    std::unique_ptr<QGraphicsScene> scene_;
    std::unique_ptr<StageView> view_;
    std::unique_ptr<Group> root_;
    DisplayObject* focus_ = nullptr;
    TextField* keyboardFocus_ = nullptr;
    Touch touch_;
    int dispatching_ = 0;
    bool releaseScheduled_ = false;
    std::vector<std::unique_ptr<DisplayObject>> buried_;
    std::vector<std::unique_ptr<Alert>> alerts_;
    HandlerList<bool(const KeyEvent&)> keyHandlers_;
    HandlerList<bool(const MouseEvent&)> mouseHandlers_;
};

}  // namespace orvex
