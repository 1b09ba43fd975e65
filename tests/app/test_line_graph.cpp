/*
 * Checks how a line graph maps data to drawn points and when it redraws. mapLine is tested first
 * as a plain function, with results in box coordinates that have zero at the centre and y growing
 * downwards. The graph tests then put a LineGraph on the stage, edit its options in place and run
 * frames, since edits are picked up on a frame. The redraw count and the line's paint show which
 * edits take effect and which wait for new data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/charts/line_graph.h"
#include "display/container.h"
#include "display/polyline.h"
#include "display/rounded_rect.h"
#include "display/stage_fixture.h"
#include "display/text.h"

namespace orvex {
namespace {

using Points = std::vector<QPointF>;

struct MappingCase {
    const char* name;
    // The x values come first and the y values second; equal indices form one point.
    PointList coords;
    bool autoscale;
    bool ySymmetry;
    double xScale;
    // Negative for data with height, because larger values must appear higher while screen y grows
    // downwards.
    double yScale;
    Points points;
};

class LineMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Every case in a 100 × 50 box with the default fixed range (-2 … 2).
TEST_P(LineMappingTest, FitsTheBox) {
    const MappingCase& c = GetParam();
    // The default range matters only with autoscale off; otherwise the scales come from the data.
    const LineMapping m = mapLine(c.coords, 100, 50, LineRange{}, c.autoscale, c.ySymmetry);
    EXPECT_DOUBLE_EQ(m.xScale, c.xScale);
    EXPECT_DOUBLE_EQ(m.yScale, c.yScale);
    EXPECT_EQ(m.points, c.points);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In Pulse, x spans 20 over 100 pixels, a scale of 5, and symmetry widens y to -5 through 5,
// giving 50 / 10 = 5 with the sign turned; (10, 5) lands at (0, -25). Without symmetry, 1 through
// 3 is centred on 2 and scaled by 25. An axis with no span gets scale 1 and sits at the centre,
// which avoids dividing by zero. A point with either coordinate not finite is left out whole, and
// the rest set the scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineMappingTest,
    ::testing::Values(
        MappingCase{"Pulse",
                    {{0, 10, 10, 20}, {0, 5, 0, 0}},
                    true,
                    true,
                    5,
                    -5,
                    {{-50, 0}, {0, -25}, {0, 0}, {50, 0}}},
        MappingCase{"AllYZero", {{0, 10}, {0, 0}}, true, true, 10, 1, {{-50, 0}, {50, 0}}},
        MappingCase{"AllXEqual", {{3, 3}, {0, 5}}, true, true, 1, -5, {{0, 0}, {0, -25}}},
        MappingCase{
            "FlatYWithoutSymmetry", {{0, 10}, {7, 7}}, true, false, 10, 1, {{-50, 0}, {50, 0}}},
        MappingCase{
            "WithoutSymmetry", {{0, 10}, {1, 3}}, true, false, 10, -25, {{-50, 25}, {50, -25}}},
        MappingCase{"DuplicatesDropped",
                    {{0, 0, 10, 10}, {1, 1, -1, -1}},
                    true,
                    true,
                    10,
                    -25,
                    {{-50, -25}, {50, 25}}},
        MappingCase{"NotFiniteLeftOut",
                    {{0, kInf, 5, 10}, {0, 3, kNaN, 2}},
                    true,
                    true,
                    10,
                    -12.5,
                    {{-50, 0}, {50, -25}}},
        MappingCase{
            "FixedRange", {{-1, 1}, {-1, 1}}, false, true, 25, -12.5, {{-25, 12.5}, {25, -12.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the same data and box size as the Pulse case, so the drawn points can be checked against
// that case's values. Labels are off so that only tests about them build any.
LineGraphOptions boxOptions() {
    LineGraphOptions options;
    options.x = 600;
    options.y = 400;
    options.w = 100;
    options.h = 50;
    options.label.visible = false;
    options.line.coords = {{0, 10, 10, 20}, {0, 5, 0, 0}};
    return options;
}

class LineGraphTest : public StageTest {
protected:
    LineGraph& makeGraph(LineGraphOptions options = boxOptions()) {
        return *stage.root().add<LineGraph>(std::move(options));
    }
};

TEST_F(LineGraphTest, DrawsTheMappedLineInAClippingBox) {
    LineGraph& graph = makeGraph();
    ASSERT_NE(graph.linePolyline(), nullptr);
    const Points expected{{-50, 0}, {0, -25}, {0, 0}, {50, 0}};
    EXPECT_EQ(graph.linePolyline()->points(), expected);
    auto* box = dynamic_cast<Container*>(graph.linePolyline()->parent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width(), 100);
    EXPECT_EQ(box->height(), 50);

    graph.options().line.coords = {};
    frames(1);
    // Empty data leaves a single point at the centre, not an empty list.
    EXPECT_EQ(graph.linePolyline()->points(), Points{QPointF(0, 0)});
}

struct ChangeCase {
    const char* name;
    std::function<void(LineGraphOptions&)> change;
    // Redraws expected over the three frames after the change, not per frame.
    int redraws;
};

class LineChangeTest : public LineGraphTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LineChangeTest, RedrawsOnlyOnARealChange) {
    LineGraph& graph = makeGraph();
    frames(1);
    // Counted after the first frame, so drawing done while the graph is set up is left out.
    const int before = graph.redrawCount();
    GetParam().change(graph.options());
    // One frame would show that a change is noticed; three also show that it is remembered. This
    // matters for the NaN case: NaN is unequal to itself, so a plain comparison would redraw on
    // each frame, not once.
    frames(3);
    EXPECT_EQ(graph.redrawCount() - before, GetParam().redraws);
}

// Data is compared by value, so assigning an equal copy costs nothing. A new length or opacity
// triggers a redraw, but colour and width alone do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineChangeTest,
    ::testing::Values(
        ChangeCase{"EqualCopy",
                   [](LineGraphOptions& o) {
                       o.line.coords = {{0, 10, 10, 20}, {0, 5, 0, 0}};
                   },
                   0},
        ChangeCase{"OneValue", [](LineGraphOptions& o) { o.line.coords.y[1] = 6; }, 1},
        ChangeCase{"Shrunk", [](LineGraphOptions& o) { o.line.coords.truncate(2); }, 1},
        ChangeCase{"Grown", [](LineGraphOptions& o) { o.line.coords.append(30, 0); }, 1},
        ChangeCase{"Opacity", [](LineGraphOptions& o) { o.line.alpha = 0.25; }, 1},
        ChangeCase{"ColourAndWidth",
                   [](LineGraphOptions& o) {
                       o.line.strokeColor = Color(1, 0, 0);
                       o.line.strokeWidth = 7;
                   },
                   0},
        ChangeCase{"NotANumberKept", [](LineGraphOptions& o) { o.line.coords.y[1] = std::nan(""); },
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineGraphTest, NewColourWaitsForTheNextDataChange) {
    LineGraph& graph = makeGraph();
    graph.options().line.strokeColor = Color(1, 0, 0);
    frames(2);
    // Still the old black: the colour is stored in the options but is not applied until the data
    // changes.
    EXPECT_EQ(graph.linePolyline()->stroke(), Paint(Color(0, 0, 0)));

    graph.options().line.coords.x[3] = 30;
    frames(1);
    EXPECT_EQ(graph.linePolyline()->stroke(), Paint(Color(1, 0, 0)));
    EXPECT_EQ(graph.linePolyline()->opacity(), 1);
}

// A tint keeps an image paint's artwork under black only; a colour paint keeps its opacity.
TEST_F(LineGraphTest, ColourTintsThePaint) {
    LineGraphOptions options = boxOptions();
    options.line.stroke = Paint::image("images/Picture5.png");
    options.line.strokeColor = Color(0, 0, 0);
    LineGraph& textured = makeGraph(options);
    EXPECT_EQ(textured.linePolyline()->stroke(), Paint::image("images/Picture5.png"));

    options.line.stroke = Color(0, 0, 0, 0.8);
    options.line.strokeColor = Color(1, 0, 0);
    LineGraph& coloured = makeGraph(options);
    // The tint replaces the colour but keeps the paint's own opacity of 0.8.
    EXPECT_EQ(coloured.linePolyline()->stroke(), Paint(Color(1, 0, 0, 0.8)));
}

TEST_F(LineGraphTest, FrameGridAndLabels) {
    LineGraphOptions options = boxOptions();
    options.label.visible = true;
    options.grid.numX = 1;
    options.grid.numY = 3;
    options.outline.strokeWidth = 4;
    LineGraph& graph = makeGraph(options);

    ASSERT_NE(graph.outline(), nullptr);
    // The outline shrinks by its stroke width, 100 - 4 = 96, so that a stroke centred on its edge
    // stays inside the box.
    EXPECT_EQ(graph.outline()->width(), 96);
    EXPECT_EQ(graph.outline()->height(), 46);

    // One vertical line comes first, then three horizontal ones from the bottom up. The three
    // divide the height of 50 into steps of 12.5, so they lie at 12.5, 0 and -12.5.
    ASSERT_EQ(graph.grid()->numChildren(), 4);
    auto gridLine = [&](int i) { return static_cast<Polyline*>(graph.grid()->child(i))->points(); };
    EXPECT_EQ(gridLine(0), (Points{{0, -25}, {0, 25}}));
    EXPECT_EQ(gridLine(1), (Points{{-50, 12.5}, {50, 12.5}}));
    EXPECT_EQ(gridLine(3), (Points{{-50, -12.5}, {50, -12.5}}));

    // Labels show the given range (-2 … 2), not the line's autoscaled one.
    ASSERT_NE(graph.labels(), nullptr);
    auto* xLabels = static_cast<Group*>(graph.labels()->child(0));
    auto* yLabels = static_cast<Group*>(graph.labels()->child(1));
    // Labels cover both ends as well as the grid lines, so one line gives three labels and three
    // lines give five.
    ASSERT_EQ(xLabels->numChildren(), 3);
    ASSERT_EQ(yLabels->numChildren(), 5);
    auto text = [](Group* g, int i) { return static_cast<Text*>(g->child(i))->text(); };
    EXPECT_EQ(text(xLabels, 0), "-2.00");
    EXPECT_EQ(text(xLabels, 1), "0.00");
    EXPECT_EQ(text(yLabels, 1), "-1.00");
    EXPECT_EQ(xLabels->child(2)->x(), 50);
    EXPECT_EQ(yLabels->child(4)->y(), -25);

    Group* shown = graph.labels();
    frames(2);
    // Comparing pointers shows that the group itself survives, not merely that an equal one was
    // built.
    EXPECT_EQ(graph.labels(), shown) << "unchanged labels are kept";
    graph.options().label.yUnits = "V";
    graph.options().label.yFormat = "%s";  // refused: only number formats reach the formatter
    frames(1);
    // The changed unit rebuilds the labels, so the earlier yLabels pointer must not be used and
    // the group is fetched again.
    yLabels = static_cast<Group*>(graph.labels()->child(1));
    EXPECT_EQ(text(yLabels, 4), "2.00 V");
    // Rebuilt labels must go back in ahead of the line's box, not at the end of the children.
    EXPECT_LT(graph.indexOf(graph.labels()), graph.indexOf(graph.linePolyline()->parent()));
}

}  // namespace
}  // namespace orvex
