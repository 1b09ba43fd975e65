#pragma once

#include <QColor>
#include <QGraphicsView>

namespace orvex {

class Stage;

// The widget that shows a stage: the canvas scaled to fit, keeping its aspect, with letterbox
// bars around it. It turns mouse and key events into the stage's own and counts its paints.
class StageView final : public QGraphicsView {
public:
    StageView(Stage& stage, QGraphicsScene* scene);

    void setLetterboxColor(const QColor& color);
    void setCanvasColor(const QColor& color);
    int paintCount() const { return paints_; }
    // Time spent painting since creation, for frame measurements.
    qint64 paintNanoseconds() const { return paintNanos_; }
    // Logical pixels per content unit.
    double viewScale() const { return transform().m11(); }
    QPointF toContent(QPointF viewportPixel) const;
    QPointF toViewport(QPointF content) const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void fit();

    Stage& stage_;
    QColor letterbox_ = Qt::black;
    QColor canvas_ = Qt::white;
    int paints_ = 0;
    qint64 paintNanos_ = 0;
};

}  // namespace orvex
