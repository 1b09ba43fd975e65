/*
 * Lets one event of the current instrument be edited by touch and redraws it from the model on
 * every frame. The touch handlers write to the instrument or to the shared screen state, and
 * onFrame reads those to refresh the chart, the glyph, the marks and the charge figures, so a
 * handler need not redraw them. create must have found an instrument before the frame callback
 * starts, since onFrame uses its objects unchecked; hide cancels that callback. The three strips
 * share the two members that hold a drag's start, and the stage's focus tells which strip is being
 * dragged.
 */
#include "app/scenes/event_scene.h"

#include <algorithm>
#include <cmath>

#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/charts/chart_scales.h"
#include "app/charts/glyph_source.h"
#include "app/charts/pulse_glyph.h"
#include "app/charts/stimulus_chart.h"
#include "app/scenes/event_drags.h"
#include "app/ui/background.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "core/format/dprint.h"
#include "core/model/charge_figures.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/slide_off.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

// Fractions of the screen.
constexpr double kChartX = 0.39;
// Positions are centres: with a height of 0.6 the chart runs from 0.15 to 0.75 of the screen's
// height, and the period strip starts where it ends.
constexpr double kChartY = 0.45;
constexpr double kChartW = 0.6;
constexpr double kChartH = 0.6;
// The event glyph leaves two lines for the charge figures between it and the time labels.
constexpr double kGlyphY = 0.9;
constexpr double kGlyphH = 0.1;
// From the centre at 0.39 this puts the buttons at 0.065 and 0.715, each 0.025 beyond the glyph's
// ends at 0.09 and 0.69, so half a button's side (0.0225) just clears them.
constexpr double kStepButtonOffset = 0.325;
constexpr double kStepButtonSide = 0.045;
constexpr double kStripH = 0.075;
constexpr double kDelayStripY = 0.2;
// As wide as the gap left of the chart, whose left edge is at 0.39 - 0.3 = 0.09, so the amplitude
// strip fills it from the screen's edge.
constexpr double kAmpStripW = 0.09;
constexpr double kSwitchSide = 0.03;
constexpr double kMarkIconSide = 0.04;
constexpr double kPressedOpacity = 0.5;
constexpr double kChargeY = 0.8;
constexpr double kDensityY = 0.825;
constexpr double kChargeText = 0.7;  // of the default font size

// The list is searched with the number as a double; event numbers are small whole numbers, which a
// double holds exactly, so comparing for equality works.
bool inMixedList(const Instrument& instrument, int n) {
    const auto& mixed = instrument.EventList.Mixed;
    return std::find(mixed.begin(), mixed.end(), double(n)) != mixed.end();
}

}  // namespace

void EventScene::create(const SceneParams&) {
    drawWhiteBackground(view());
    drawScreenBackground(view());
    // Taken once and kept, so the instrument must outlive the scene's frames. Without a master it
    // stays null, only the backgrounds are drawn, and show starts no frame callback.
    instrument_ = myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
    if (!instrument_) return;
    // Brought into 1 to 20 before the glyph below looks the event up by this number.
    if (instrument_->LibID < 1 || instrument_->LibID > 20) instrument_->LibID = 1;
    drawBanner();
    menuBar_ = view().add<TopMenuBar>(manager(), TopMenuBar::Options::fromLayout());

    const AppData& data = appData();
    const double W = data.screenW;
    const double H = data.screenH;
    drawEventGlyph();
    drawStepButtons();
    // Under the chart: where they overlap, the handles take the touch.
    delayStrip_ = addStrip(kChartX * W, kDelayStripY * H, kChartW * W, kStripH * H);
    // The member pointer tells the shared handler which field to edit; the period strip passes its
    // own, so both run the same code.
    delayStrip_->addTouchListener(
        [this](const TouchEvent& e) { return onTimeStripTouch(*delayStrip_, &Event::Delay, e); });
    drawChart();

    const double side = kSwitchSide * W;
    handleSwitch_ = view().add<Rect>(0.65 * W, 0.7 * H, side, side);
    handleSwitch_->setFill(Paint::none());
    handleSwitch_->setStroke(Color(0, 0, 0));
    handleSwitch_->setStrokeWidth(5);
    handleSwitch_->setHitWhenTransparent(true);
    // The 0.4 keeps the switch visible when the handles' alpha is 0; otherwise it could not be
    // found to show them again.
    handleSwitch_->setOpacity(appData().screens.eventRectAlpha + 0.4);
    handleSwitch_->addTapListener([this](const TapEvent&) {
        toggleHandles();
        return true;
    });
    drawHandleSwitchLabel();
    // Needs the banner to have been built already, since its relay buttons supply the targets.
    menuBar_->addTooltipTargets(banner_->relayButtons().tooltipTargets());
    menuBar_->addTooltipTargets({{handleSwitch_, tr("Show or hide the chart's handles.")}});
    drawMarks();
    drawCharge();

    // Over the chart.
    ampStrip_ = addStrip((kChartX - kChartW / 2 - kAmpStripW / 2) * W, kChartY * H, kAmpStripW * W,
                         kChartH * H);
    ampStrip_->addTouchListener([this](const TouchEvent& e) { return onAmpTouch(e); });
    periodStrip_ =
        addStrip(kChartX * W, (kChartY + kChartH / 2 + kStripH / 2) * H, kChartW * W, kStripH * H);
    periodStrip_->addTouchListener(
        [this](const TouchEvent& e) { return onTimeStripTouch(*periodStrip_, &Event::Period, e); });
    tabBar_ = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());
}

void EventScene::drawBanner() {
    banner_ = view().add<Banner>(manager(), Banner::Options::fromLayout());
}

void EventScene::updateBanner() {
    if (banner_) banner_->update();
}

void EventScene::drawEventGlyph() {
    const AppData& data = appData();
    const Train& train = instrument_->Train;
    const int n = instrument_->LibID;
    PulseGlyphOptions options;
    options.x = kChartX * data.screenW;
    options.y = kGlyphY * data.screenH;
    options.w = kChartW * data.screenW;
    options.h = kGlyphH * data.screenH;
    options.r = 0;
    options.id = n;
    options.event = sourceFor(instrument_->event(n));
    options.getFull = true;
    options.getDelay = true;
    // The train's level is the base the pulses stand on.
    const QString base = train.OffsetOrHold.value_or(QString());
    // A base that is absent or is neither word sets neither option, so the glyph keeps its
    // defaults for both.
    if (base == "offset") options.offset = train.Level;
    if (base == "hold") options.hold = train.Level;
    options.stroke = Paint::image("images/Picture5.png");
    options.strokeWidth = 6;
    options.outline.visible = false;
    options.outline.isHitTestable = false;
    options.text.x = 0.25 * data.screenW;
    options.text.y = -0.65 * data.screenH;
    options.text.fontSize = 3 * data.defaultFontSize;
    options.text.fontColor = Color(0, 0, 0, 0.6);
    options.text.text = QString::number(instrument_->event(n).Description);
    glyph_ = view().add<PulseGlyph>(std::move(options));
    // Remembers which event the glyph shows, so onFrame gives it a new source only once LibID has
    // moved on.
    glyphEvent_ = n;
}

void EventScene::drawStepButtons() {
    const double W = appData().screenW;
    const double x = kChartX * W;
    next_ = addStepButton("images/entypo-57-3555.png", x + kStepButtonOffset * W, +1);
    previous_ = addStepButton("images/entypo-162-3704.png", x - kStepButtonOffset * W, -1);
}

Image* EventScene::addStepButton(const QString& image, double x, int direction) {
    const AppData& data = appData();
    const double side = kStepButtonSide * data.screenW;
    Image* button = view().add<Image>(image, x, kGlyphY * data.screenH, side, side);
    button->addTouchListener([this, button, direction](const TouchEvent& e) {
        return onStepTouch(*button, direction, e);
    });
    return button;
}

void EventScene::drawChart() {
    const AppData& data = appData();
    StimulusChartOptions options;
    options.x = kChartX * data.screenW;
    options.y = kChartY * data.screenH;
    options.w = kChartW * data.screenW;
    options.h = kChartH * data.screenH;
    options.numX = 3;
    options.numY = 3;
    options.fontSize = 0.75 * data.defaultFontSize;
    chart_ = view().add<StimulusChart>(std::move(options));
    // The first drawing of the pulse; after this onFrame keeps it up to date through updatePulse.
    chart_->drawPulse();
}

void EventScene::drawMarks() {
    const AppData& data = appData();
    const double W = data.screenW;
    const double H = data.screenH;
    const double icon = kMarkIconSide * W;
    const auto mark = [&](const QString& letter, double y) {
        Group* group = view().add<Group>();
        group->setPosition(0.53 * W, y);
        Image* image = group->add<Image>("images/ecg2.png", 0, 0, icon, icon);
        image->setTint(Color(0, 0, 0));
        TextStyle style;
        style.font = data.defaultFont;
        style.size = data.defaultFontSize;
        Text* text = group->add<Text>(letter, 0.6 * icon, 0, style);
        text->setAnchor(0, 0.5);
        // The marks lie over the chart and the delay strip, so they must let touches through.
        group->setTouchEnabled(false);
        // Hidden until showMarks decides on the first frame which of them apply.
        group->setVisible(false);
        return group;
    };
    mixedMark_ = mark(tr("M"), 0.2 * H);
    uniformMark_ = mark(tr("U"), 0.2 * H + 1.1 * icon);
}

void EventScene::drawCharge() {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = kChargeText * data.defaultFontSize;
    style.color = defaultTextColor();
    // The figures from the chart's left edge, the note ending at its right edge.
    const double left = (kChartX - kChartW / 2) * data.screenW;
    const double right = (kChartX + kChartW / 2) * data.screenW;
    chargeText_ = view().add<Text>(QString(), left, kChargeY * data.screenH, style);
    chargeText_->setAnchor(0, 0.5);
    chargeText_->setTouchEnabled(false);
    style.color = panelStyle::kWarningText;
    chargeNote_ =
        view().add<Text>(QCoreApplication::translate("orvex::ChargeFigures", kChargeImbalanceNote),
                         right, kChargeY * data.screenH, style);
    chargeNote_->setAnchor(1, 0.5);
    chargeNote_->setTouchEnabled(false);
    chargeNote_->setVisible(false);
    style.color = defaultTextColor();
    densityText_ = view().add<Text>(QString(), left, kDensityY * data.screenH, style);
    densityText_->setAnchor(0, 0.5);
    densityText_->setTouchEnabled(false);
    // Fills the empty texts at once, so they are not blank until the first frame.
    updateCharge();
}

// Text and visibility change only when the figures do, so an idle screen is not repainted.
void EventScene::updateCharge() {
    // Clamps a copy for the lookups and leaves LibID as it is.
    const int n = std::clamp(instrument_->LibID, 1, 20);
    // Density and k against the envelope; red while anything of the event exceeds it.
    const EventEnvelopeFigures figures = eventEnvelopeFigures(
        *instrument_, n, effectiveEnvelope(instrument_->Envelope, labEnvelope()));
    // Any breach of the event turns the density line red, even one that is not about density or k.
    const bool beyond = !eventEnvelopeBreaches(*instrument_, n).empty();
    QString density = densityLine(figures);
    if (beyond) density += tr(" · beyond the envelope");
    densityText_->setText(density);
    densityText_->setColor(beyond ? panelStyle::kDanger : defaultTextColor());
    // Without a current per amplitude unit in this mode there is no charge to work out: the text
    // says so, the note is hidden and the method ends here. The density line has already been set
    // above, so it stays current in either case.
    const std::optional<double> scale = currentPerAmplitudeUnit(instrument_->Config.Mode);
    if (!scale) {
        chargeText_->setText(
            QCoreApplication::translate("orvex::ChargeFigures", kChargeNotAvailable));
        if (chargeNote_->isVisible()) chargeNote_->setVisible(false);
        return;
    }
    const EventCharge charge = eventCharge(instrument_->event(n), n, *scale);
    chargeText_->setText(chargeSummary(charge));
    if (chargeNote_->isVisible() != charge.imbalanced) chargeNote_->setVisible(charge.imbalanced);
}

Rect* EventScene::addStrip(double x, double y, double w, double h) {
    Rect* strip = view().add<Rect>(x, y, w, h);
    strip->setFill(Paint::none());
    // The strip draws nothing, so it must be told to take touches all the same.
    strip->setHitWhenTransparent(true);
    return strip;
}

// A press takes the stage's focus, and the other phases count only while the button holds it.
// Sliding off gives the focus up, so the release that follows steps nowhere.
bool EventScene::onStepTouch(Image& button, int direction, const TouchEvent& event) {
    const bool holding = stage().focus() == &button;
    const auto letGo = [&] {
        button.setOpacity(1);
        stage().setFocus(nullptr);
    };
    switch (event.phase) {
        case TouchPhase::Began:
            stage().setFocus(&button);
            button.setOpacity(kPressedOpacity);
            return true;
        case TouchPhase::Moved: {
            if (!holding) return false;
            if (slidOff(button, event)) letGo();
            return true;
        }
        case TouchPhase::Ended: {
            if (!holding) return false;
            letGo();
            int& n = instrument_->LibID;
            // Wraps at both ends: next from 20 gives 1, previous from 1 gives 20. Since n refers
            // to LibID itself, this is the whole change, and onFrame picks up the new event.
            n = direction > 0 ? (n >= 20 ? 1 : n + 1) : (n <= 1 ? 20 : n - 1);
            return true;
        }
        // Restores the button as a release does, but without the step.
        case TouchPhase::Cancelled:
            if (!holding) return false;
            letGo();
            return true;
    }
    return false;
}

// The delay and period strips: a sideways drag edits the field in whole time steps, and the
// release sends it. The chart follows the period while it moves, since it spans it.
bool EventScene::onTimeStripTouch(Rect& strip, double Event::*field, const TouchEvent& event) {
    const int number = std::clamp(instrument_->LibID, 1, 20);
    const Event& edited = instrument_->event(number);
    const bool isPeriod = field == &Event::Period;
    const bool holding = stage().focus() == &strip;
    switch (event.phase) {
        case TouchPhase::Began:
            stage().setFocus(&strip);
            // Each move starts again from this position and value rather than from the last
            // result, so rounding to steps does not pile up. A delay of 100 dragged from x 200 to
            // 300 with a step of 10 becomes 150, by whatever moves it got there.
            dragStart_ = event.x;
            startValue_ = edited.*field;
            // Holds back the edits made by the moves; it must be lifted when the drag ends, or
            // they would stay held.
            instrument_->holdChanges(true);
            return true;
        case TouchPhase::Moved: {
            if (!holding) return false;
            const QRectF bounds = strip.contentBounds();
            // Past the strip's ends the value stands still but the strip keeps the focus, so the
            // drag resumes when the touch comes back within them.
            if (event.x >= bounds.left() && event.x <= bounds.right()) {
                const double step = myData().settings.timeSteps;
                if (isPeriod) {
                    edit(*instrument_, Setting::EventPeriod,
                         draggedPeriod(startValue_, dragStart_, event.x, step,
                                       pulseSpan(PulseValues::of(edited))),
                         number);
                } else {
                    edit(*instrument_, Setting::EventDelay,
                         draggedDelay(startValue_, dragStart_, event.x, step), number);
                }
            }
            return true;
        }
        case TouchPhase::Ended:
        // A cancelled drag ends like a released one: the last value stays, nothing goes back to
        // startValue_, and the hold is lifted.
        case TouchPhase::Cancelled:
            if (!holding) return false;
            stage().setFocus(nullptr);
            // The drag's edits go out once, now.
            instrument_->holdChanges(false);
            return true;
    }
    return false;
}

// Works like the time strips but changes only the screen state's scale, never the event, so there
// are no edits to hold back.
bool EventScene::onAmpTouch(const TouchEvent& event) {
    ScreenState& state = appData().screens;
    const double chartHeight = kChartH * appData().screenH;
    const bool holding = stage().focus() == ampStrip_;
    switch (event.phase) {
        case TouchPhase::Began:
            stage().setFocus(ampStrip_);
            dragStart_ = event.y;
            // The amplitude a quarter of the chart's height shows now.
            startValue_ = chartHeight / state.ampScale / 4;
            // Stays set for the length of the drag; both ways of ending clear it, so a cancelled
            // touch cannot leave it on.
            state.scalingAmplitude = true;
            return true;
        case TouchPhase::Moved: {
            if (!holding) return false;
            const QRectF strip = ampStrip_->contentBounds();
            if (event.y >= strip.top() && event.y <= strip.bottom()) {
                const Event& edited = instrument_->event(instrument_->LibID);
                // With a chart 400 high and a scale of 2 the drag begins at 400 / 2 / 4 = 50. At
                // twice the starting y the quarter shows 100 and the scale becomes 1, provided 100
                // is a whole number of steps and the event's largest amplitude is not above it.
                const std::optional<double> scale =
                    draggedAmpScale(dragStart_, event.y, startValue_, myData().settings.ampSteps,
                                    largestAmplitude(PulseValues::of(edited)), chartHeight);
                // A drag that began at y 0 has no ratio and gives no scale either, so the last one
                // is kept.
                if (scale) state.ampScale = *scale;
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!holding) return false;
            stage().setFocus(nullptr);
            state.scalingAmplitude = false;
            return true;
    }
    return false;
}

void EventScene::toggleHandles() {
    double& alpha = appData().screens.eventRectAlpha;
    // Switches between 0.3 and 0, which puts the switch's own opacity at 0.7 or 0.4.
    // showHandleState tests against the same 0.2, so the two must change together or the label
    // would contradict the handles.
    alpha = alpha < 0.2 ? 0.3 : 0;
    handleSwitch_->setOpacity(alpha + 0.4);
    showHandleState();
}

// Beside the switch, what it does and what it is at.
void EventScene::drawHandleSwitchLabel() {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = kChargeText * data.defaultFontSize;
    style.color = Color(0, 0, 0);
    // On its left, inside the chart: on the right it would run over the banner.
    handleState_ = view().add<Text>(QString(), handleSwitch_->x() - 0.7 * handleSwitch_->width(),
                                    handleSwitch_->y(), style);
    handleState_->setAnchor(1, 0.5);
    handleState_->setTouchEnabled(false);
    showHandleState();
}

void EventScene::showHandleState() {
    const bool shown = appData().screens.eventRectAlpha >= 0.2;
    handleState_->setText(shown ? tr("Handles: shown") : tr("Handles: hidden"));
}

void EventScene::show(Phase phase, const SceneParams&) {
    if (!instrument_) return;
    // The id doubles as the sign that the callback is running, so a repeated call does not start a
    // second one.
    if (phase == Phase::Will && !frameCallback_) {
        frameCallback_ = view().onEveryFrame([this] { onFrame(); });
    }
    if (phase == Phase::Did) dprint("Event Screen Entered.");
}

void EventScene::hide(Phase phase) {
    if (phase != Phase::Will) return;
    // The callback captures this scene, so it is cancelled before the scene goes out of view;
    // setting the id to 0 lets show start it again.
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    frameCallback_ = 0;
    // Leaving the screen is when its edits are stored; the master can be absent, since the scene
    // also opens without one.
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

void EventScene::onFrame() {
    chart_->updateChart();
    chart_->updatePulse();
    updateBanner();
    tabBar_->update();
    menuBar_->update();
    const int n = std::clamp(instrument_->LibID, 1, 20);
    // Tells a change of event from an edit of the same one: only a new number replaces the glyph's
    // source.
    if (glyphEvent_ != n) {
        glyph_->setSource(sourceFor(instrument_->event(n)), n);
        glyphEvent_ = n;
    }
    showMarks();
    updateCharge();
}

void EventScene::showMarks() {
    const int n = instrument_->LibID;
    // The list and the uniform event are checked independently, so both marks, one or neither can
    // show.
    mixedMark_->setVisible(inMixedList(*instrument_, n));
    uniformMark_->setVisible(instrument_->EventList.Uniform == n);
}

}  // namespace orvex
