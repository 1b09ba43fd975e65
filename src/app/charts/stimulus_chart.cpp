/*
 * Draws the current instrument's library event as a pulse line through draggable handles and turns
 * drags back into edits of that event. The constructor builds the parts that stay: frame, grid and
 * blank labels. drawPulse() builds the parts that are replaced: it sets the scales in the shared
 * screen state, places the handles and adds a line without points, which updatePulse() fills on
 * each call. A drag moves handles_, reads values back from it and edits the event; holding_ keeps
 * updatePulse() from rebuilding the handles until the finger lifts.
 */
#include "app/charts/stimulus_chart.h"

#include "app/app_data.h"
#include "app/ui/screen_text.h"
#include "core/format/dprint.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/container.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

const QString kLineImage = "images/Picture4.png";
constexpr double kLineOpacity = 0.7;
constexpr double kLineWidth = 5;
constexpr double kHandleStrokeWidth = 2;
constexpr double kFrameWidth = 3;

// The values the handles show, as edits of the event; the sender sends them once released.
void editPulse(Instrument& instrument, int n, const PulseValues& v) {
    edit(instrument, Setting::EventDur1, v.Dur1, n);
    edit(instrument, Setting::EventIntr, v.Intr, n);
    edit(instrument, Setting::EventDur2, v.Dur2, n);
    edit(instrument, Setting::EventAmp1, v.Amp1, n);
    edit(instrument, Setting::EventAmp2, v.Amp2, n);
}

}  // namespace

StimulusChart::StimulusChart(StimulusChartOptions options) : options_(std::move(options)) {
    setPosition(options_.x, options_.y);
    // The size must be settled before drawAxisLabels(), which dereferences it unchecked.
    if (!options_.fontSize) options_.fontSize = appData().defaultFontSize;
    box_ = add<Container>(0, 0, options_.w, options_.h);
    drawOutline();
    drawGridlines();
    drawAxisLabels();
}

void StimulusChart::drawOutline() {
    Rect* outline = box_->add<Rect>(0, 0, options_.w, options_.h);
    outline->setFill(options_.fill);
    outline->setStroke(options_.stroke.value_or(Color(0, 0, 0)));
    outline->setStrokeWidth(options_.strokeWidth.value_or(kFrameWidth));
}

void StimulusChart::drawGridlines() {
    Group* grid = box_->add<Group>();
    // A stroke given in the options paints frame and grid alike; only the defaults differ, with
    // the grid at a tenth of the frame's opacity.
    const Paint paint = options_.stroke.value_or(Color(0, 0, 0, 0.1));
    const double width = options_.strokeWidth.value_or(kFrameWidth);
    const double w = options_.w;
    const double h = options_.h;
    const auto line = [&](QPointF from, QPointF to) {
        Polyline* l = grid->add<Polyline>(from, to);
        l->setStroke(paint);
        l->setStrokeWidth(width);
    };
    for (int i = 1; i <= options_.numX; ++i) {
        // The lines divide the width into numX + 1 equal parts and leave out the edges, which the
        // frame covers. With numX = 3 and w = 400, x runs 100, 0, -100.
        const double x = ((options_.numX + 1) / 2.0 - i) * w / (options_.numX + 1);
        line({x, -h / 2}, {x, h / 2});
    }
    for (int i = 1; i <= options_.numY; ++i) {
        const double y = ((options_.numY + 1) / 2.0 - i) * h / (options_.numY + 1);
        line({-w / 2, y}, {w / 2, y});
    }
}

void StimulusChart::drawAxisLabels() {
    TextStyle style;
    style.font = options_.font.isEmpty() ? appData().defaultFont : options_.font;
    style.size = *options_.fontSize;
    style.color = options_.fontColor.value_or(Color(0, 0, 0));
    const double w = options_.w;
    const double h = options_.h;
    xLabels_ = add<Group>();
    xLabels_->setPosition(0, h / 2 + 0.8 * style.size);
    for (int i = 1; i <= options_.numX + 2; ++i) {
        // Two more labels than grid lines, because both edges get one. With numX = 3 and w = 400,
        // the five labels stand at -200, -100, 0, 100 and 200. The texts stay blank until
        // updateChart() fills them.
        xLabels_->add<Text>("", -((options_.numX + 3) / 2.0 - i) * w / (options_.numX + 1), 0,
                            style);
    }
    yLabels_ = add<Group>();
    yLabels_->setPosition(-w / 2 - 0.4 * style.size, 0);
    for (int i = 1; i <= options_.numY + 2; ++i) {
        Text* label = yLabels_->add<Text>(
            "", 0, -((options_.numY + 3) / 2.0 - i) * h / (options_.numY + 1), style);
        label->setAnchor(1, 0.5);
    }
}

// Null while there is no instrument master; the methods here that use the result check for that
// first.
Instrument* StimulusChart::instrument() const {
    return myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
}

// Copies the scales as they are at the moment of the call, so a frame taken before drawPulse() has
// set them would place handles by the old ones.
ChartFrame StimulusChart::frame() const {
    const ScreenState& state = appData().screens;
    const UserSettings& steps = myData().settings;
    return {options_.w,          options_.h,      state.timeScale, state.ampScale,
            appData().tileW / 4, steps.timeSteps, steps.ampSteps};
}

void StimulusChart::drawPulse() {
    destroyPulse();
    Instrument* shown = instrument();
    rects_ = add<Container>(0, 0, options_.w, options_.h);
    if (!shown) return;
    Instrument& inst = *shown;
    // LibID is brought into 1 to 20 before it is used as an event number, so 0 shows event 1 and
    // 25 shows event 20.
    const Event& event = inst.event(std::clamp(inst.LibID, 1, 20));
    const PulseValues pulse = PulseValues::of(event);
    ScreenState& state = appData().screens;
    // The scale is fitted unless scalingAmplitude holds true; an unset flag counts as false. When
    // it is true, the scale already in the screen state is used as it stands.
    if (!state.scalingAmplitude.value_or(false)) {
        // A scale kept from another instrument says nothing about this one's pulses.
        const double kept = state.ampScaleFor == shown ? state.ampScale : 0;
        state.ampScale = fittedAmpScale(largestAmplitude(pulse), options_.h, kept);
    }
    state.ampScaleFor = shown;
    state.timeScale = timeScaleFor(pulse, options_.w);
    type_ = pulse.type;
    handles_ = placeHandles(pulse, frame());
    for (int n = 1; n <= int(handles_.size()); ++n) addHandle(n);
    // addHandle() creates each rectangle as a square at the origin; this gives them their real
    // places and sizes.
    showHandles();
    // Taken after the amplitude scale is written, since that scale is part of the comparison.
    // Taken earlier, it could differ at the next updatePulse() and cause a needless rebuild.
    drawn_ = drawnFor();
    pulseLine_ = rects_->add<Polyline>();
    pulseLine_->setStroke(Paint::image(kLineImage));
    pulseLine_->setStrokeWidth(kLineWidth);
    pulseLine_->setOpacity(kLineOpacity);
    // The line passes through the handle centres, so it must not take the touches meant for them.
    pulseLine_->setTouchEnabled(false);
}

void StimulusChart::destroyPulse() {
    // The handles and the line are children of this container and leave the display with it, so
    // the raw pointers to them are dropped as well.
    if (rects_) rects_->removeSelf();
    rects_ = nullptr;
    pulseLine_ = nullptr;
    rectItems_.clear();
    handles_.clear();
    atPress_.clear();
}

void StimulusChart::addHandle(int n) {
    const double side = frame().side;
    Rect* rect = rects_->add<Rect>(0, 0, side, side);
    rect->setFill(Paint::none());
    rect->setStroke(Color(0, 0, 0));
    rect->setStrokeWidth(kHandleStrokeWidth);
    rect->setOpacity(appData().screens.eventRectAlpha);
    // The handles have no fill; this lets a touch inside the border count, not just one on the
    // stroke.
    rect->setHitWhenTransparent(true);
    rect->setName(QString::number(n));
    rect->addTouchListener([this, n](const TouchEvent& event) { return onHandleTouch(n, event); });
    rectItems_.push_back(rect);
}

Rect* StimulusChart::handle(int n) const {
    if (n < 1 || n > int(rectItems_.size())) return nullptr;
    return rectItems_[size_t(n - 1)];
}

void StimulusChart::showHandles() {
    for (size_t i = 0; i < rectItems_.size() && i < handles_.size(); ++i) {
        rectItems_[i]->setPosition(handles_[i].centre);
        rectItems_[i]->setSize(handles_[i].w, handles_[i].h);
    }
}

bool StimulusChart::onHandleTouch(int n, const TouchEvent& event) {
    Stage* onStage = stage();
    Rect* rect = handle(n);
    if (!onStage || !rect) return false;
    // Handle centres are kept in the coordinates of rects_, so the touch is converted to the same
    // space before the two are combined.
    const QPointF local = rects_->contentToLocal(QPointF(event.x, event.y));
    const bool holding = onStage->focus() == rect;
    switch (event.phase) {
        case TouchPhase::Began:
            // A fixed handle lets the touch through to whatever lies beneath.
            if (dragAxes(type_, n).fixed()) return false;
            dprint(QString("chartRect%1 touch event detected.").arg(n));
            // Each move is worked out from this copy of the handles rather than from the previous
            // move.
            atPress_ = handles_;
            if (Instrument* held = instrument()) {
                pressedEvent_ = std::clamp(held->LibID, 1, 20);
                atPressValues_ = PulseValues::of(held->event(pressedEvent_));
            }
            onStage->setFocus(rect);
            // Keeps the handle from jumping to the finger. With the centre at (40, -30) and a
            // press at (44, -28), the offset is (-4, -2); a move to (54, -28) then asks for (50,
            // -30).
            grabOffset_ = handles_[size_t(n - 1)].centre - local;
            holding_ = true;
            // Paired with holdChanges(false) on release or cancellation, so the edits made during
            // the drag stay held until then.
            if (Instrument* shown = instrument()) shown->holdChanges(true);
            return true;
        case TouchPhase::Moved:
            if (!holding) return false;
            dragTo(n, local + grabOffset_);
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!holding) return false;
            onStage->setFocus(nullptr);
            holding_ = false;
            if (Instrument* shown = instrument()) shown->holdChanges(false);
            return true;
    }
    return false;
}

void StimulusChart::dragTo(int n, QPointF wanted) {
    Instrument* shown = instrument();
    if (!shown) return;
    if (type_ == PulseType::Biphasic || type_ == PulseType::Asymm) {
        dprint("Processing Biphasic pulse.");
    }
    const ChartFrame chart = frame();
    moveHandle(type_, n, wanted, atPress_, handles_, chart);
    // The order matters: the moved handles are fitted first, then shown, and the values are read
    // from the fitted set.
    fitHandles(type_, handles_, chart.side);
    showHandles();
    // The event pressed on, whatever an edit meanwhile does to the event shown.
    const int number = pressedEvent_;
    const bool current = shown->Config.isCurrentMode();
    // Read back from where the handles stood at the press and from where they stand now: a
    // value whose handles have not moved keeps exactly what it held (a typed 2.5 µs stays),
    // one that moved goes in whole steps.
    const PulseValues before = readBack(atPress_, atPressValues_, current, chart);
    PulseValues now = readBack(handles_, atPressValues_, current, chart);
    const auto keep = [](double& value, double readBefore, double held) {
        // Exact comparison works because both readings come from the same function with the same
        // frame and base values. If a held 2.5 reads as 3 both before and now, 2.5 is restored; if
        // it now reads 4, the 4 stands. Dragging a handle back to its start restores the held
        // value too.
        if (value == readBefore) value = held;
    };
    keep(now.Dur1, before.Dur1, atPressValues_.Dur1);
    keep(now.Intr, before.Intr, atPressValues_.Intr);
    keep(now.Dur2, before.Dur2, atPressValues_.Dur2);
    keep(now.Amp1, before.Amp1, atPressValues_.Amp1);
    keep(now.Amp2, before.Amp2, atPressValues_.Amp2);
    editPulse(*shown, number, now);
}

std::vector<QString> StimulusChart::xLabelTexts() const {
    std::vector<QString> texts;
    for (int i = 0; i < xLabels_->numChildren(); ++i) {
        // The cast relies on drawAxisLabels() putting nothing but Text objects into the label
        // groups.
        texts.push_back(static_cast<const Text*>(xLabels_->child(i))->text());
    }
    return texts;
}

std::vector<QString> StimulusChart::yLabelTexts() const {
    std::vector<QString> texts;
    for (int i = 0; i < yLabels_->numChildren(); ++i) {
        texts.push_back(static_cast<const Text*>(yLabels_->child(i))->text());
    }
    return texts;
}

void StimulusChart::updateChart() {
    Instrument* shown = instrument();
    if (!shown) return;
    const Event& event = shown->event(std::clamp(shown->LibID, 1, 20));
    const double span = shownSpan(PulseValues::of(event));
    const int nx = xLabels_->numChildren();
    const std::vector<QString> times = timeLabels(nx, span);
    for (int i = 1; i <= nx; ++i)
        static_cast<Text*>(xLabels_->child(i - 1))->setText(times[size_t(i - 1)]);
    const int ny = yLabels_->numChildren();
    const std::vector<QString> amplitudes =
        ampLabels(ny, options_.h, appData().screens.ampScale, shown->Config.isCurrentMode());
    for (int i = 1; i <= ny; ++i) {
        static_cast<Text*>(yLabels_->child(i - 1))->setText(amplitudes[size_t(i - 1)]);
    }
    const double alpha = appData().screens.eventRectAlpha;
    // Looking at the first handle is enough, since the handles are created with one shared opacity
    // and changed together.
    if (!rectItems_.empty() && rectItems_.front()->opacity() != alpha) {
        for (Rect* rect : rectItems_) rect->setOpacity(alpha);
    }
}

StimulusChart::Drawn StimulusChart::drawnFor() const {
    const Instrument* shown = instrument();
    if (!shown) return {};
    const int n = std::clamp(shown->LibID, 1, 20);
    // These are the things that call for a new drawing when they change. The instrument is
    // compared by address, the event's values by their revision number.
    return {shown, n, shown->event(n).settingsRevision(), shown->Config.isCurrentMode(),
            appData().screens.ampScale};
}

void StimulusChart::updatePulse() {
    // A rebuild during a drag would remove the rectangle that has the touch focus. Any difference
    // that arises meanwhile is picked up by the first call after the release.
    if (!holding_ && drawnFor() != drawn_) drawPulse();
    if (!pulseLine_) return;
    std::vector<QPointF> points;
    points.reserve(handles_.size());
    for (size_t i = 0; i < handles_.size(); ++i) {
        const QPointF p = handles_[i].centre;
        // Of a run of handles at the same place, only the last gives a point: A, B, B, C becomes
        // A, B, C. If fewer than two points remain, the line is emptied.
        if (i + 1 < handles_.size() && handles_[i + 1].centre == p) continue;
        points.push_back(p);
    }
    pulseLine_->setPoints(points.size() >= 2 ? std::move(points) : std::vector<QPointF>{});
}

}  // namespace orvex
