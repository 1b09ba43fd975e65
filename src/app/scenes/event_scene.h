#pragma once

#include <QCoreApplication>

#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class Banner;
class Event;
class Group;
class Image;
class Instrument;
class InstrumentTabBar;
class PulseGlyph;
class Rect;
class Text;
class StimulusChart;
class TopMenuBar;
struct TouchEvent;

// Where one event of the current instrument (its number is `LibID`) is shaped: its pulse on
// the stimulus chart, the whole event along the bottom, next and previous buttons, invisible
// strips for the delay, the period and the chart's amplitude scale, and the "M" and "U" marks
// that tell whether the train uses the event. A change is sent on the next frame, with the
// output stopped and started again only when the train plays the event.
class EventScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(EventScene)

public:
    // Null until built.
    Banner* banner() const { return banner_; }
    StimulusChart* chart() const { return chart_; }
    PulseGlyph* eventGlyph() const { return glyph_; }
    Image* nextButton() const { return next_; }
    Image* previousButton() const { return previous_; }
    Rect* delayStrip() const { return delayStrip_; }
    Rect* periodStrip() const { return periodStrip_; }
    Rect* ampStrip() const { return ampStrip_; }
    Rect* handleSwitch() const { return handleSwitch_; }
    // Beside the switch: "Handles: shown" or "Handles: hidden".
    Text* handleState() const { return handleState_; }
    Group* mixedMark() const { return mixedMark_; }
    Group* uniformMark() const { return uniformMark_; }
    // Under the chart: the shown event's charge figures, and the amber imbalance note.
    Text* chargeText() const { return chargeText_; }
    Text* chargeNote() const { return chargeNote_; }
    // Under the charge figures: the charge density and Shannon's k, red beyond the envelope.
    Text* densityText() const { return densityText_; }

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    void drawEventGlyph();
    void drawStepButtons();
    void drawChart();
    void drawMarks();
    void drawCharge();
    void updateCharge();
    Rect* addStrip(double x, double y, double w, double h);
    Image* addStepButton(const QString& image, double x, int direction);
    bool onStepTouch(Image& button, int direction, const TouchEvent& event);
    bool onTimeStripTouch(Rect& strip, double Event::*field, const TouchEvent& event);
    bool onAmpTouch(const TouchEvent& event);
    void toggleHandles();
    void drawHandleSwitchLabel();
    void showHandleState();
    // The parameter banner's place: drawn with the screen, refreshed every frame.
    void drawBanner();
    void updateBanner();
    void onFrame();
    void showMarks();

    Instrument* instrument_ = nullptr;
    Banner* banner_ = nullptr;
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    StimulusChart* chart_ = nullptr;
    PulseGlyph* glyph_ = nullptr;
    int glyphEvent_ = 0;
    Image* next_ = nullptr;
    Image* previous_ = nullptr;
    Rect* delayStrip_ = nullptr;
    Rect* periodStrip_ = nullptr;
    Rect* ampStrip_ = nullptr;
    Rect* handleSwitch_ = nullptr;
    Text* handleState_ = nullptr;
    Group* mixedMark_ = nullptr;
    Group* uniformMark_ = nullptr;
    Text* chargeText_ = nullptr;
    Text* chargeNote_ = nullptr;
    Text* densityText_ = nullptr;
    FrameClock::Id frameCallback_ = 0;

    // Where the strip drags began and what they began from.
    double dragStart_ = 0;
    double startValue_ = 0;
};

}  // namespace orvex
