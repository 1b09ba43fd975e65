/*
 * Scales the canvas to the widget and hands its input to the stage. fit() runs on resize and show,
 * and the transform it sets is the one toContent() inverts to turn mouse positions into content
 * units. Painting goes in layers: drawBackground() fills the bars and the canvas, the scene's
 * items follow, and drawForeground() covers what spills over the canvas edge.
 */
#include "display/stage_view.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "display/key_event.h"
#include "display/stage.h"

namespace orvex {

StageView::StageView(Stage& stage, QGraphicsScene* scene) : QGraphicsView(scene), stage_(stage) {
    setSceneRect(scene->sceneRect());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    // The stage routes input itself, so the view must not pass it on to scene items.
    setInteractive(false);
    // Without tracking, Qt reports moves only while a button is held, and mouse handlers would
    // miss plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void StageView::setLetterboxColor(const QColor& color) {
    if (letterbox_ == color) return;
    letterbox_ = color;
    viewport()->update();
}

void StageView::setCanvasColor(const QColor& color) {
    if (canvas_ == color) return;
    canvas_ = color;
    resetCachedContent();
    viewport()->update();
}

QPointF StageView::toContent(QPointF viewportPixel) const {
    return viewportTransform().inverted().map(viewportPixel);
}

QPointF StageView::toViewport(QPointF content) const {
    return viewportTransform().map(content);
}

void StageView::fit() {
    const QRectF canvas = sceneRect();
    const QSize room = viewport()->size();
    // An empty size would give a scale of zero, which toContent() could not invert, or a division
    // by zero.
    if (canvas.isEmpty() || room.isEmpty()) return;
    // The smaller ratio lets both sides fit: a 320 by 480 canvas in 800 by 600 gives min(2.5,
    // 1.25) = 1.25, so it is shown 400 by 600 with bars left and right.
    const double scale = std::min(room.width() / canvas.width(), room.height() / canvas.height());
    setTransform(QTransform::fromScale(scale, scale));
    centerOn(canvas.center());
}

bool StageView::event(QEvent* event) {
    // The release may go to another window, which would leave the touch active.
    if (event->type() == QEvent::WindowDeactivate) stage_.cancelTouch();
    return QGraphicsView::event(event);
}

void StageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fit();
}

void StageView::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    fit();
}

void StageView::paintEvent(QPaintEvent* event) {
    ++paints_;
    QElapsedTimer clock;
    clock.start();
    QGraphicsView::paintEvent(event);
    paintNanos_ += clock.nsecsElapsed();
}

void StageView::mousePressEvent(QMouseEvent* event) {
    stage_.handlePointer(Stage::Pointer::Press, toContent(event->position()), event->button(),
                         event->buttons());
    event->accept();
}

void StageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press of a double click; without it the second of two
    // quick taps would be lost.
    mousePressEvent(event);
}

void StageView::mouseMoveEvent(QMouseEvent* event) {
    // A move has no button of its own; those held down travel in buttons().
    stage_.handlePointer(Stage::Pointer::Move, toContent(event->position()), Qt::NoButton,
                         event->buttons());
    event->accept();
}

void StageView::mouseReleaseEvent(QMouseEvent* event) {
    stage_.handlePointer(Stage::Pointer::Release, toContent(event->position()), event->button(),
                         event->buttons());
    event->accept();
}

void StageView::wheelEvent(QWheelEvent* event) {
    // Keeps the scroll area from scrolling the canvas and leaves the event to the parent widget.
    event->ignore();
}

// Never the scroll area's own handling: arrow keys would scroll the canvas.
void StageView::keyPressEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, KeyPhase::Down);
    // A key that has no KeyEvent, or that nobody handles, stays unaccepted, so Qt offers it to the
    // parent widget.
    event->setAccepted(key && stage_.dispatchKey(*key));
}

void StageView::keyReleaseEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, KeyPhase::Up);
    event->setAccepted(key && stage_.dispatchKey(*key));
}

void StageView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, letterbox_);
    painter->fillRect(rect.intersected(sceneRect()), canvas_);
}

// Whatever is drawn beyond the canvas stays hidden under the bars.
void StageView::drawForeground(QPainter* painter, const QRectF& rect) {
    // A repaint wholly inside the canvas has no bar to restore.
    if (sceneRect().contains(rect)) return;
    QPainterPath outside;
    // One unit larger on each side, so that the antialiased outer edge falls beyond the area being
    // repainted.
    outside.addRect(rect.adjusted(-1, -1, 1, 1));
    QPainterPath canvas;
    canvas.addRect(sceneRect());
    painter->fillPath(outside.subtracted(canvas), letterbox_);
}

}  // namespace orvex
