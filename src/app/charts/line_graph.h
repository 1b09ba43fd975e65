#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "core/model/point_list.h"
#include "display/color.h"
#include "display/group.h"
#include "display/paint.h"

namespace orvex {

class Container;
class Polyline;
class RoundedRect;

// The data range a line is fitted to.
struct LineRange {
    double xMin = -2;
    double xMax = 2;
    double yMin = -2;
    double yMax = 2;
    bool operator==(const LineRange&) const = default;
};

// Where a line's points land in a box of w × h centred on the origin (y down on screen).
struct LineMapping {
    LineRange range;  // after autoscaling and symmetry
    double xScale = 1;
    double yScale = 1;
    std::vector<QPointF> points;  // consecutive duplicates dropped
};

// Fits coords into the box: the range from the data when autoscaling (else `range`), made
// symmetric about zero when asked, scaled to fill the box and centred. A range of zero width
// keeps scale 1, so that such data lies on the middle of the box instead of at infinity.
// Points that are not finite, or map to no finite place, are left out.
LineMapping mapLine(const PointList& coords, double w, double h, LineRange range, bool autoscale,
                    bool ySymmetry);

struct LineGraphOptions {
    std::optional<double> x, y;  // the centre of the content area
    std::optional<double> w, h;  // half the content width and height
    double r = 0;                // corner radius of the frame; 0 gives a plain rectangle
    LineRange range;             // used when not autoscaling, and by the labels
    double xScale = 1;           // divisors of the label values
    double yScale = 1;
    bool autoscale = true;
    bool ySymmetry = true;
    // Off for a graph whose owner calls updateLine() itself, only when it matters (a tile out of
    // sight does no work at all).
    bool selfUpdating = true;
    struct {
        int numX = 3;
        int numY = 3;
        double strokeWidth = 2;
        Paint stroke = Color(0, 0, 0, 0.2);
        bool visible = true;
    } grid;
    struct {
        QString xFormat = "%3.2f";
        QString yFormat = "%3.2f";
        QString xUnits;
        QString yUnits;
        QString font;                    // "" for the default family
        std::optional<double> fontSize;  // the application's default size
        Color color = Color::gray(0.5);
        bool visible = true;
    } label;
    struct {
        double strokeWidth = 3;
        Paint fill;  // transparent
        Paint stroke = Color(0, 0, 0);
        bool visible = true;
    } outline;
    // The owner animates the graph by writing here; the graph looks once per frame.
    struct {
        PointList coords = {{-1, 1}, {-1, 1}};
        double alpha = 1;
        double strokeWidth = 3;
        Paint stroke = Color(0, 0, 0);
        // Tints the paint at the next redraw: a colour paint takes it (keeping its own
        // opacity); an image paint keeps its artwork under black and takes any other colour.
        std::optional<Color> strokeColor;
        bool visible = true;
    } line;
};

// One polyline fitted into a box, with an optional frame, grid and axis labels. The graph is
// the group at its centre. Every frame it compares the line's coordinates and opacity with
// what it last drew and redraws only on a difference; paint and width changes wait for that.
class LineGraph : public Group {
public:
    explicit LineGraph(LineGraphOptions options);

    LineGraphOptions& options() { return options_; }
    const LineGraphOptions& options() const { return options_; }
    double boxWidth() const { return w_; }
    double boxHeight() const { return h_; }

    // Redraws the line if its coordinates or opacity changed since it was last drawn.
    void updateLine();
    // Rebuilds the labels when what they show has changed.
    void updateAxisLabels();
    void destroyLine();
    void destroyGridLines();
    void destroyOutline();
    void destroyLabels();

    // The parts, or nullptr once destroyed (or never built).
    RoundedRect* outline() const { return outline_; }
    Group* grid() const { return grid_; }
    Group* labels() const { return labels_; }
    Polyline* linePolyline() const { return polyline_; }
    // The range, scales and points of the last drawing.
    const LineMapping& lastMapping() const { return mapping_; }
    // How often the line has been drawn, the first drawing included.
    int redrawCount() const { return redrawCount_; }

protected:
    void attachedToStage() override;

private:
    struct Snapshot {
        PointList coords;
        double alpha = 1;
    };

    void drawOutline();
    void drawGrid();
    void drawLabels();
    void drawLine();
    bool lineChanged() const;
    QStringList labelTexts() const;

    LineGraphOptions options_;
    double w_;
    double h_;
    RoundedRect* outline_ = nullptr;
    Group* grid_ = nullptr;
    Group* labels_ = nullptr;
    QStringList shownLabels_;
    Container* lineBox_ = nullptr;
    Polyline* polyline_ = nullptr;
    Snapshot snapshot_;
    LineMapping mapping_;
    int redrawCount_ = 0;
};

}  // namespace orvex
