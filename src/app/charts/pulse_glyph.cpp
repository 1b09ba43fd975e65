/*
 * Builds a small tile from a frame, a caption and a line graph, and keeps the last two in step
 * with a source of callbacks. The constructor resolves the missing sizes and draws a first
 * waveform; after that, update() pulls coordinates, caption and error colour from the source and
 * leaves them in the graph's options, where the graph finds them. Coordinates are fetched again
 * only if the source's revision or the wanted options differ from those remembered in shown_, or
 * if the source has no revision to offer.
 */
#include "app/charts/pulse_glyph.h"

#include "app/app_data.h"
#include "app/charts/line_graph.h"
#include "display/rounded_rect.h"

namespace orvex {

namespace {

constexpr double kDefaultSizeOfContent = 0.065;
constexpr double kFallbackFontSize = 16;
constexpr Color kErrorLine = Color(1, 0, 0, 1);
constexpr Color kRestingLine = Color(0, 0, 0, 1);

// A source without a coordinate callback yields an empty list, so callers need no check of their
// own.
PointList coordsOf(const GlyphSource& source, const EventCoordsOptions& options) {
    return source.coords ? source.coords(options) : PointList{};
}

Color lineColor(const GlyphSource& source) {
    return source.err && source.err() ? kErrorLine : kRestingLine;
}

EventCoordsOptions coordsOptions(const PulseGlyphOptions& options) {
    return {options.getFull, options.getDelay, options.offset, options.hold};
}

}  // namespace

PulseGlyph::PulseGlyph(PulseGlyphOptions options) : options_(std::move(options)) {
    const AppData& data = appData();
    const double w = options_.w.value_or(kDefaultSizeOfContent * data.contentW);
    const double h = options_.h.value_or(kDefaultSizeOfContent * data.contentH);
    // The resolved sizes are written back so that copy(), which starts from options_, makes a tile
    // of the same size.
    options_.w = w;
    options_.h = h;
    options_.pulse.w = options_.pulse.w.value_or(w);
    options_.pulse.h = options_.pulse.h.value_or(h);
    setPosition(options_.x, options_.y);
    options_.x = 0;
    options_.y = 0;

    const auto& o = options_.outline;
    outline_ = add<RoundedRect>(o.x, o.y, w, h, options_.r);
    outline_->setFill(o.fill);
    outline_->setStroke(o.stroke);
    outline_->setStrokeWidth(o.strokeWidth);
    outline_->setHitWhenTransparent(o.isHitTestable);
    outline_->setVisible(o.visible);

    const auto& t = options_.text;
    TextStyle style;
    style.font = t.font;
    style.size =
        t.fontSize.value_or(data.defaultFontSize > 0 ? data.defaultFontSize : kFallbackFontSize);
    style.color = t.fontColor;
    style.width = t.width;
    style.align = t.align;
    text_ = add<Text>(t.text, t.x, t.y, style);
    text_->setSingleLine(t.singleLine);
    text_->setVisible(t.visible);

    LineGraphOptions graph;
    graph.x = options_.pulse.x;
    graph.y = options_.pulse.y;
    graph.w = options_.pulse.w;
    graph.h = options_.pulse.h;
    graph.autoscale = true;
    graph.ySymmetry = true;
    graph.grid.numX = 0;
    graph.grid.numY = 1;
    graph.outline.visible = false;
    graph.label.visible = false;
    graph.selfUpdating = options_.selfUpdating;
    graph.line.alpha = options_.alpha;
    graph.line.stroke = options_.stroke;
    graph.line.strokeWidth = options_.strokeWidth;
    // The first drawing is the full outline on its own; the first frame then applies the
    // glyph's own flags, so a tile with its delay redraws at once (in red when it must be).
    EventCoordsOptions first;
    first.getFull = true;
    graph.line.coords = coordsOf(options_.event, first);
    graph.line.strokeColor = lineColor(options_.event);
    pulse_ = add<LineGraph>(std::move(graph));
}

void PulseGlyph::attachedToStage() {
    // Registered before the graph's own callback, so a frame's new coordinates and colour
    // reach the graph in that same frame.
    if (options_.selfUpdating) onEveryFrame([this] { update(); });
}

void PulseGlyph::setSource(GlyphSource source, int id) {
    options_.event = std::move(source);
    options_.id = id;
    // Forgetting what was shown forces a fetch at the next update. Without it, a new source whose
    // revision happened to equal the old one's, say both 7, would leave the old waveform standing.
    shown_.reset();
}

PulseGlyph* PulseGlyph::copy() {
    const PulseGlyphOptions defaults;
    PulseGlyphOptions copied = options_;
    copied.x = 0;
    copied.y = 0;
    copied.alpha = defaults.alpha;
    copied.stroke = defaults.stroke;
    copied.strokeWidth = defaults.strokeWidth;
    // update() changes only the text object, never options_.text, so the current caption has to be
    // taken from the object.
    copied.text.text = text_->text();
    // A copy follows a finger on its own.
    copied.selfUpdating = true;
    return add<PulseGlyph>(std::move(copied));
}

void PulseGlyph::update() {
    const GlyphSource& source = options_.event;
    auto& line = pulse_->options().line;
    const EventCoordsOptions wanted = coordsOptions(options_);
    if (!source.revision) {
        // With no revision to compare, the coordinates are computed on every call.
        line.coords = coordsOf(source, wanted);
    } else if (const quint64 revision = source.revision();
               !shown_ || shown_->revision != revision || shown_->options != wanted) {
        line.coords = coordsOf(source, wanted);
        shown_ = Shown{revision, wanted};
    }
    if (source.description) {
        const QString description = source.description();
        if (description != text_->text()) text_->setText(description);
    }
    // Shows with the next redraw that changed coordinates or opacity cause.
    line.strokeColor = lineColor(source);
    // The graph was given the same selfUpdating flag, so when the owner drives the glyph, the
    // graph has to be driven from here, after its options are written.
    if (!options_.selfUpdating) pulse_->updateLine();
}

}  // namespace orvex
