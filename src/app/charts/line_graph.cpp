/*
 * Draws a line chart from outline, grid, axis labels and a polyline, and can keep it in step with
 * its options. The constructor settles the size and draws the parts from back to front. Once
 * attached to the stage, a self-updating graph compares its data with snapshot_ and its label
 * texts with shownLabels_ on every frame, and redraws only what differs. mapLine does the
 * arithmetic from data to box coordinates without touching the display. The destroy methods remove
 * a part and clear its pointer, which the drawing code reads as "not there".
 */
#include "app/charts/line_graph.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "app/app_data.h"
#include "display/container.h"
#include "display/polyline.h"
#include "display/rounded_rect.h"
#include "display/text.h"

namespace orvex {

namespace {

constexpr double kFallbackFontSize = 16;
const QString kDefaultLabelFormat = QStringLiteral("%3.2f");

// extent / span, or 1 where that has no finite value (a span of zero).
double fitScale(double extent, double span) {
    // A flat line has a span of zero; scale 1 still lets mapLine centre it.
    if (span == 0) return 1;
    const double scale = extent / span;
    return std::isfinite(scale) ? scale : 1;
}

bool isFinitePoint(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Equal lists, where NaN counts as equal to NaN: such data must not redraw every frame.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k] && !(std::isnan(a[k]) && std::isnan(b[k]))) return false;
    }
    return true;
}

Paint tinted(const Paint& paint, const std::optional<Color>& tint) {
    if (!tint) return paint;
    // An image cannot be tinted, so a black tint leaves it as it is and another colour replaces
    // it.
    if (paint.isImage()) return *tint == Color(0, 0, 0) ? paint : Paint(*tint);
    Color color = *tint;
    // Opacities multiply: a half-opaque tint on a half-opaque colour gives 0.25.
    if (paint.isColor()) color.a *= paint.color().a;
    return color;
}

// Only one floating-point conversion may reach asprintf; anything else falls back.
QString formatLabel(const QString& format, double value, const QString& units) {
    // The argument is a double, so "%s" or "%d" would make asprintf read it as the wrong type.
    // "%5.1f" passes; "%%" does not.
    static const QRegularExpression safe(
        QStringLiteral("^[^%]*%[-+ #0]*[0-9]{0,2}(\\.[0-9]{1,2})?[eEfFgG][^%]*$"));
    const QString& used = safe.match(format).hasMatch() ? format : kDefaultLabelFormat;
    QString text = QString::asprintf(used.toUtf8().constData(), value);
    // Added after formatting, so a percent sign in the units is harmless.
    if (!units.isEmpty()) text += ' ' + units;
    return text;
}

double defaultFontSize() {
    const double size = appData().defaultFontSize;
    return size > 0 ? size : kFallbackFontSize;
}

}  // namespace

LineMapping mapLine(const PointList& coords, double w, double h, LineRange range, bool autoscale,
                    bool ySymmetry) {
    // Lists of unequal length are drawn up to the end of the shorter one.
    const size_t count = std::min(coords.x.size(), coords.y.size());
    if (autoscale) {
        bool any = false;
        LineRange found;
        for (size_t k = 0; k < count; ++k) {
            const double x = coords.x[k];
            const double y = coords.y[k];
            if (!isFinitePoint(x, y)) continue;
            if (!any) {
                found = {x, x, y, y};
                any = true;
                continue;
            }
            found.xMin = std::min(found.xMin, x);
            found.xMax = std::max(found.xMax, x);
            found.yMin = std::min(found.yMin, y);
            found.yMax = std::max(found.yMax, y);
        }
        // Without a single finite point, the range passed in stays in force.
        if (any) range = found;
    }
    if (ySymmetry) {
        // Comes after autoscaling so that it widens the range just found: -2 to 5 becomes -5 to 5,
        // with zero at mid-height.
        range.yMax = std::max(std::abs(range.yMax), std::abs(range.yMin));
        range.yMin = -range.yMax;
    }

    LineMapping mapping;
    mapping.range = range;
    mapping.xScale = fitScale(w, range.xMax - range.xMin);
    // Data y grows upward, the screen's downward.
    mapping.yScale = fitScale(-h, range.yMax - range.yMin);
    // Moves the middle of the range to 0, the centre of the box. For x from 0 to 10 and w = 200
    // the scale is 20 and cx is 100, so the ends land on -100 and 100.
    const double cx = (range.xMax + range.xMin) * mapping.xScale / 2;
    const double cy = (range.yMax + range.yMin) * mapping.yScale / 2;

    mapping.points.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const QPointF p(coords.x[k] * mapping.xScale - cx, coords.y[k] * mapping.yScale - cy);
        // A point left out makes no gap: the points on either side of it are joined.
        if (!isFinitePoint(p.x(), p.y())) continue;
        if (!mapping.points.empty() && mapping.points.back() == p) continue;
        mapping.points.push_back(p);
    }
    return mapping;
}

LineGraph::LineGraph(LineGraphOptions options) : options_(std::move(options)) {
    const AppData& data = appData();
    w_ = options_.w.value_or(data.contentW / 2);
    h_ = options_.h.value_or(data.contentH / 2);
    // Written back so that options_ holds the size actually used.
    options_.w = w_;
    options_.h = h_;
    setPosition(options_.x.value_or(data.contentW / 2), options_.y.value_or(data.contentH / 2));
    // The order of drawing is the stacking order, with the line on top.
    drawOutline();
    drawGrid();
    if (options_.label.visible) drawLabels();
    drawLine();
}

void LineGraph::attachedToStage() {
    // Read once, on attaching, whereas the visible flags are read again on every frame.
    if (!options_.selfUpdating) return;
    onEveryFrame([this] {
        if (options_.line.visible) updateLine();
        if (options_.label.visible) updateAxisLabels();
    });
}

void LineGraph::drawOutline() {
    const auto& o = options_.outline;
    // Smaller by one stroke width, so that a stroke centred on the edge ends at w_ by h_.
    outline_ = add<RoundedRect>(0, 0, w_ - o.strokeWidth, h_ - o.strokeWidth, options_.r);
    outline_->setFill(o.fill);
    outline_->setStroke(o.stroke);
    outline_->setStrokeWidth(o.strokeWidth);
    outline_->setVisible(o.visible);
}

void LineGraph::drawGrid() {
    const auto& g = options_.grid;
    grid_ = add<Group>();
    auto addLine = [this, &g](QPointF from, QPointF to) {
        auto* line = grid_->add<Polyline>(from, to);
        line->setStroke(g.stroke);
        line->setStrokeWidth(g.strokeWidth);
    };
    const int numX = std::max(g.numX, 0);
    const int numY = std::max(g.numY, 0);
    for (int i = 1; i <= numX; ++i) {
        // The lines divide the box into numX + 1 equal parts and leave out the edges: three lines
        // on a width of 200 stand at 50, 0 and -50.
        const double x = ((numX + 1) / 2.0 - i) * w_ / (numX + 1);
        addLine({x, -h_ / 2}, {x, h_ / 2});
    }
    for (int i = 1; i <= numY; ++i) {
        const double y = ((numY + 1) / 2.0 - i) * h_ / (numY + 1);
        addLine({-w_ / 2, y}, {w_ / 2, y});
    }
    grid_->setVisible(g.visible);
}

// Returns the x texts, then the y texts, then the style, as one list that updateAxisLabels can
// compare in a single step. The edges are labelled too, hence two more texts than grid lines: numX
// = 3 over 0 to 100 gives 0, 25, 50, 75 and 100.
QStringList LineGraph::labelTexts() const {
    const auto& l = options_.label;
    const LineRange& range = options_.range;
    const int numX = std::max(options_.grid.numX, 0);
    const int numY = std::max(options_.grid.numY, 0);
    QStringList texts;
    for (int i = 1; i <= numX + 2; ++i) {
        const double v = (range.xMax - range.xMin) * (i - 1) / (numX + 1) + range.xMin;
        texts << formatLabel(l.xFormat, v / options_.xScale, l.xUnits);
    }
    for (int i = 1; i <= numY + 2; ++i) {
        const double v = (range.yMax - range.yMin) * (i - 1) / (numY + 1) + range.yMin;
        texts << formatLabel(l.yFormat, v / options_.yScale, l.yUnits);
    }
    // The style belongs to what is shown too.
    texts << l.font << QString::number(l.fontSize.value_or(defaultFontSize()))
          << QString::number(l.color.r) << QString::number(l.color.g) << QString::number(l.color.b)
          << QString::number(l.color.a);
    return texts;
}

void LineGraph::drawLabels() {
    const auto& l = options_.label;
    const int numX = std::max(options_.grid.numX, 0);
    const int numY = std::max(options_.grid.numY, 0);
    shownLabels_ = labelTexts();
    TextStyle style;
    style.font = l.font;
    style.size = l.fontSize.value_or(defaultFontSize());
    style.color = l.color;

    labels_ = add<Group>();
    // Labels rebuilt after the line still lie beneath it.
    if (lineBox_) insert(labels_, indexOf(lineBox_));
    auto* xLabels = labels_->add<Group>();
    auto* yLabels = labels_->add<Group>();
    // Runs on through both loops, so their order and counts must match labelTexts. The style
    // entries at the end of the list are not drawn.
    int next = 0;
    // The row below the box, left edge to right edge.
    for (int i = 1; i <= numX + 2; ++i) {
        const double x = -w_ / 2 + (i - 1) * w_ / (numX + 1);
        xLabels->add<Text>(shownLabels_[next++], x, h_ / 2 + style.size * 0.75, style);
    }
    // The column left of the box, bottom edge to top edge, right-aligned against it.
    style.align = TextAlign::Right;
    for (int i = 1; i <= numY + 2; ++i) {
        const double y = h_ / 2 - (i - 1) * h_ / (numY + 1);
        auto* text = yLabels->add<Text>(shownLabels_[next++], -w_ / 2 - style.size * 0.5, y, style);
        text->setAnchor(1, 0.5);
    }
}

void LineGraph::updateAxisLabels() {
    // Labels that are not there yet are drawn here too, since destroyLabels then does nothing. The
    // whole group is rebuilt because the number of texts may have changed.
    if (labels_ && labelTexts() == shownLabels_) return;
    destroyLabels();
    drawLabels();
}

bool LineGraph::lineChanged() const {
    const auto& line = options_.line;
    // Only opacity and coordinates are compared; a new stroke or width shows at the next drawLine.
    return line.alpha != snapshot_.alpha || !sameValues(line.coords.x, snapshot_.coords.x) ||
           !sameValues(line.coords.y, snapshot_.coords.y);
}

void LineGraph::updateLine() {
    if (lineChanged()) drawLine();
}

void LineGraph::drawLine() {
    const auto& line = options_.line;
    mapping_ = mapLine(line.coords, w_, h_, options_.range, options_.autoscale, options_.ySymmetry);
    // Copies, so that later edits to the options in place can be noticed.
    snapshot_.coords = line.coords;
    snapshot_.alpha = line.alpha;

    // The box and polyline are created once and reused by later redraws, which keeps their place
    // in the stacking order.
    if (!lineBox_) {
        lineBox_ = add<Container>(0, 0, w_, h_);
        polyline_ = lineBox_->add<Polyline>();
    }
    std::vector<QPointF> points = mapping_.points;
    // Fewer than two points make no line, so a single point at the centre replaces whatever was
    // drawn before.
    if (points.size() < 2) points = {QPointF(0, 0)};
    polyline_->setPoints(std::move(points));
    polyline_->setStroke(tinted(line.stroke, line.strokeColor));
    polyline_->setStrokeWidth(line.strokeWidth);
    polyline_->setOpacity(line.alpha);
    polyline_->setVisible(line.visible);
    ++redrawCount_;
}

// polyline_ lives inside the box and must be forgotten along with it. snapshot_ stays, so
// updateLine draws the line again only when its data change.
void LineGraph::destroyLine() {
    if (!lineBox_) return;
    lineBox_->removeSelf();
    lineBox_ = nullptr;
    polyline_ = nullptr;
}

void LineGraph::destroyGridLines() {
    if (!grid_) return;
    grid_->removeSelf();
    grid_ = nullptr;
}

void LineGraph::destroyOutline() {
    if (!outline_) return;
    outline_->removeSelf();
    outline_ = nullptr;
}

// In a self-updating graph with visible labels, the next frame draws them again, because
// updateAxisLabels finds no group.
void LineGraph::destroyLabels() {
    if (!labels_) return;
    labels_->removeSelf();
    labels_ = nullptr;
    shownLabels_.clear();
}

}  // namespace orvex
