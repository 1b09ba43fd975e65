#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/charts/chart_handles.h"
#include "display/color.h"
#include "display/group.h"
#include "display/paint.h"

namespace orvex {

class Container;
class Instrument;
class Polyline;
class Rect;
class Text;

struct StimulusChartOptions {
    double x = 0;  // the box's centre in the parent
    double y = 0;
    double w = 0;
    double h = 0;
    int numX = 3;                    // grid lines across the time axis
    int numY = 3;                    // and across the amplitude axis
    std::optional<double> fontSize;  // the application's default size
    QString font;                    // the default font
    std::optional<Color> fontColor;  // black
    Paint fill;                      // the frame's fill; none
    std::optional<Paint> stroke;     // the frame's and the grid's paint
    std::optional<double> strokeWidth;
};

// The large chart of the current instrument's library event (`LibID`): one period of its pulse
// as a thick line through handles over a framed grid, time labels below, amplitude labels to the
// left. Dragging a handle edits the durations and amplitudes it shows, in whole editing steps;
// the edits are held while the finger is down and sent once when it lifts. The chart draws the
// values the event holds, again whenever they change (a clamp, an answer, another event) while
// no handle is held; drawing never writes them. The scales live in the application's screen
// state.
//
// The owner calls updateChart() and then updatePulse() on every frame.
class StimulusChart : public Group {
public:
    explicit StimulusChart(StimulusChartOptions options);

    // Builds the handles and an empty line for the current event, with fresh scales.
    void drawPulse();
    void destroyPulse();
    // The axis labels and the handles' opacity.
    void updateChart();
    // Redraws when the event's values, the event shown or the amplitude scale changed since the
    // last drawing, then lays the line through the handles.
    void updatePulse();

    const StimulusChartOptions& options() const { return options_; }
    Container& box() const { return *box_; }
    int handleCount() const { return int(handles_.size()); }
    // Handle n (1-based), or null.
    Rect* handle(int n) const;
    const HandleSet& handleSet() const { return handles_; }
    Polyline* pulseLine() const { return pulseLine_; }
    std::vector<QString> xLabelTexts() const;
    std::vector<QString> yLabelTexts() const;
    ChartFrame frame() const;

private:
    void drawOutline();
    void drawGridlines();
    void drawAxisLabels();
    void addHandle(int n);
    bool onHandleTouch(int n, const TouchEvent& event);
    void dragTo(int n, QPointF local);
    // Puts the drawn handles where handles_ says.
    void showHandles();
    Instrument* instrument() const;

    StimulusChartOptions options_;
    Container* box_ = nullptr;
    Group* xLabels_ = nullptr;
    Group* yLabels_ = nullptr;
    Container* rects_ = nullptr;
    Polyline* pulseLine_ = nullptr;
    std::vector<Rect*> rectItems_;
    HandleSet handles_;
    HandleSet atPress_;
    PulseValues atPressValues_;  // the event's values when the handle was pressed
    int pressedEvent_ = 1;
    PulseType type_ = PulseType::Biphasic;
    QPointF grabOffset_;
    // What the last drawing showed.
    struct Drawn {
        const Instrument* instrument = nullptr;
        int event = 0;
        quint64 revision = 0;
        bool currentMode = false;
        double ampScale = 0;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawnFor() const;
    Drawn drawn_;
    bool holding_ = false;  // a handle is being dragged
};

}  // namespace orvex
