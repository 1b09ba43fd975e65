/*
 * Checks how a pulse glyph turns its source, an event or a whole instrument, into a small waveform
 * with a caption. Tests change the model's fields directly and then run frames, because the glyph
 * compares its source with what it last drew during a frame and redraws only on a difference. The
 * line's colour, its points and the redraw count are read back through the glyph's graph. Building
 * a glyph already draws it once, so several tests check both the state after construction and the
 * state after the first frame.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGraphicsView>
#include <functional>

#include "app/charts/line_graph.h"
#include "app/charts/pulse_glyph.h"
#include "core/model/instrument.h"
#include "core/scripted_transport.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/stage_fixture.h"

namespace orvex {
namespace {

// The two line colours the tests tell apart: the texture given by tile() for a valid event, and
// the red that replaces it on an error.
const Paint kTexture = Paint::image("images/Picture5.png");
const Paint kRed = Color(1, 0, 0, 1);

class PulseGlyphTest : public StageTest {
protected:
    PulseGlyphTest() : instrument(instrumentOptions()) {}

    static Instrument::Options instrumentOptions() {
        Instrument::Options options;
        // The options own the transport and hand it on to the instrument, so each test has a link
        // of its own.
        options.transport = std::make_unique<test::ScriptedTransport>();
        return options;
    }

    // A library tile as the train screen draws it: the event with its delay and all pulses,
    // the textured line at width 5, the number in the upper left quarter.
    static PulseGlyphOptions tile(const Event& event, double x = 100, double y = 100) {
        PulseGlyphOptions options;
        options.x = x;
        options.y = y;
        options.w = 60;
        options.h = 60;
        options.r = 6;
        options.id = event.Description;
        // The source stays tied to the event: fields changed after the glyph is built show up in
        // later frames, which most tests here rely on.
        options.event = sourceFor(event);
        options.getFull = true;
        options.getDelay = true;
        options.stroke = kTexture;
        options.strokeWidth = 5;
        options.text.text = QString::number(event.Description);
        options.text.x = -15;
        options.text.y = -15;
        options.pulse.y = 10;
        options.pulse.h = 20;
        return options;
    }

    // The stage's root owns the glyph, so it stays on the stage after the caller's reference goes
    // out of scope and takes part in all later frames of the test.
    PulseGlyph& make(PulseGlyphOptions options) {
        return *stage.root().add<PulseGlyph>(std::move(options));
    }

    static const Polyline& lineOf(const PulseGlyph& glyph) { return *glyph.pulse().linePolyline(); }

    Instrument instrument;
};

TEST_F(PulseGlyphTest, WaveformIsABareGraphWithOneMiddleLine) {
    PulseGlyph& glyph = make(tile(instrument.event(1)));
    const LineGraph& graph = glyph.pulse();
    EXPECT_EQ(graph.position(), QPointF(0, 10));
    EXPECT_EQ(graph.boxWidth(), 60);
    EXPECT_EQ(graph.boxHeight(), 20);
    EXPECT_FALSE(graph.outline()->isVisible());
    EXPECT_EQ(graph.labels(), nullptr);
    ASSERT_EQ(graph.grid()->numChildren(), 1);
    const auto* middle = static_cast<const Polyline*>(graph.grid()->child(0));
    // Points are measured from the centre of the graph, so a width of 60 gives a line from -30 to
    // 30 at height 0.
    EXPECT_EQ(middle->points(), (std::vector<QPointF>{{-30, 0}, {30, 0}}));
    // The outline has to take touches even where nothing is painted, or a tap between the lines of
    // the tile would miss it.
    EXPECT_TRUE(glyph.outline().hitWhenTransparent());
}

TEST_F(PulseGlyphTest, LineTurnsRedAndBackWithTheRedrawsOfItsEvent) {
    Event& event = instrument.event(3);
    event.Dur1 = 20000;  // longer than the period
    // True means that the parameters are in error. The check has to run before the glyph is built,
    // or the first drawing would not be red.
    ASSERT_TRUE(instrument.checkEventParameters(3));
    PulseGlyph& glyph = make(tile(event));
    EXPECT_EQ(lineOf(glyph).stroke(), kRed) << "red from the first drawing";
    frames(1);
    EXPECT_EQ(lineOf(glyph).stroke(), kRed);

    // The shorter duration both clears the error and changes the outline; it is the changed
    // outline that brings the redraw in which the colour returns.
    event.Dur1 = 1000;
    ASSERT_FALSE(instrument.checkEventParameters(3));
    frames(1);
    EXPECT_EQ(lineOf(glyph).stroke(), kTexture);

    // An error while the outline stays the same waits for the next change of the outline.
    const int redraws = glyph.pulse().redrawCount();
    event.err = true;
    frames(3);
    EXPECT_EQ(lineOf(glyph).stroke(), kTexture);
    EXPECT_EQ(glyph.pulse().redrawCount(), redraws);
    // A new amplitude changes the outline, so the error set above is picked up now, in exactly one
    // redraw.
    event.Amp1 = 2000000;
    frames(1);
    EXPECT_EQ(lineOf(glyph).stroke(), kRed);
    EXPECT_EQ(glyph.pulse().redrawCount(), redraws + 1);
}

TEST_F(PulseGlyphTest, CaptionBecomesTheSourcesDescriptionAtTheFirstFrame) {
    instrument.Description = "Saved rig";
    struct Case {
        GlyphSource source;
        QString given;
        QString shown;
    };
    // For the event, the given and the shown caption are both "7". For the instrument the caption
    // starts empty and is filled from its Description, which shows that the text is taken from the
    // source.
    const Case cases[] = {
        {sourceFor(instrument.event(7)), "7", "7"},
        {sourceFor(instrument), "", "Saved rig"},
    };
    for (const Case& c : cases) {
        PulseGlyphOptions options;
        options.w = 60;
        options.h = 60;
        options.event = c.source;
        options.text.text = c.given;
        PulseGlyph& glyph = make(options);
        EXPECT_EQ(glyph.caption().text(), c.given);
        frames(1);
        EXPECT_EQ(glyph.caption().text(), c.shown);
    }
}

TEST_F(PulseGlyphTest, RepointedGlyphShowsTheNewSourceFromTheNextFrame) {
    PulseGlyph& glyph = make(tile(instrument.event(1)));
    Event& other = instrument.event(2);
    // Three monophasic pulses give event 2 an outline of its own, so the old and the new source
    // can be told apart.
    other.Quantity = 3;
    other.Type = "monophasic";
    frames(1);
    // This is a copy of the points. A reference would follow the polyline and make the comparison
    // after setSource() pass whatever happened.
    const std::vector<QPointF> before = lineOf(glyph).points();

    glyph.setSource(sourceFor(other), 2);
    EXPECT_EQ(lineOf(glyph).points(), before);
    frames(1);
    const PointList expected = other.getCoords({.getFull = true, .getDelay = true});
    EXPECT_EQ(glyph.pulse().options().line.coords, expected);
    // The expected points are mapped into the 60 by 20 graph box with the function for graph
    // lines, so the check covers the drawn line and not just the stored coordinates.
    EXPECT_EQ(lineOf(glyph).points(), mapLine(expected, 60, 20, {}, true, true).points);
    EXPECT_EQ(glyph.caption().text(), "2");
    EXPECT_EQ(glyph.options().id, 2);
}

TEST_F(PulseGlyphTest, CopyDrawsTheDefaultLineWithTheSameSettings) {
    PulseGlyphOptions options = tile(instrument.event(4));
    options.alpha = 0.25;
    PulseGlyph& original = make(options);
    frames(1);

    PulseGlyph& copy = *original.copy();
    // The copy is a child of the original, so position (0, 0) puts it exactly on top of it,
    // wherever the original stands on the stage.
    EXPECT_EQ(copy.parent(), &original);
    EXPECT_EQ(copy.position(), QPointF(0, 0));
    EXPECT_EQ(copy.options().stroke, Paint(Color(0, 0, 0, 0.8)));
    EXPECT_EQ(copy.options().strokeWidth, 2);
    EXPECT_EQ(lineOf(copy).stroke(), Paint(Color(0, 0, 0, 0.8)));
    EXPECT_EQ(lineOf(copy).strokeWidth(), 2);
    // The line of the copy is fully opaque although the original was given an alpha of 0.25.
    EXPECT_EQ(lineOf(copy).opacity(), 1);
    EXPECT_EQ(lineOf(original).strokeWidth(), 5);

    EXPECT_EQ(copy.options().id, 4);
    EXPECT_EQ(copy.outline().width(), 60);
    EXPECT_EQ(copy.outline().cornerRadius(), 6);
    EXPECT_EQ(copy.caption().text(), "4");
    EXPECT_EQ(copy.caption().position(), QPointF(-15, -15));
    EXPECT_EQ(copy.pulse().position(), QPointF(0, 10));
    // The points are compared after a frame, when both glyphs have had the chance to draw from the
    // shared source.
    frames(1);
    EXPECT_EQ(lineOf(copy).points(), lineOf(original).points());
}

TEST_F(PulseGlyphTest, WholeTrainHoldsAtMostTwoThousandPoints) {
    Train& train = instrument.Train;
    train.Type = "mixed";
    train.Quantity = 100;
    train.Dur = train.Period = 1e9;
    // Slots of Mixed count from 0 and events from 1, so slot 0 holds event 1. Twenty events of 100
    // pulses come to 2000 pulses in a single pass, so the outline must be thinned to stay within
    // 2000 points.
    for (int n = 1; n <= 20; ++n) {
        instrument.EventList.Mixed[size_t(n - 1)] = n;
        instrument.event(n).Quantity = 100;
    }
    PulseGlyphOptions options;
    options.w = 400;
    options.h = 60;
    options.event = sourceFor(instrument);
    PulseGlyph& glyph = make(options);
    EXPECT_LE(lineOf(glyph).points().size(), 2000u);
    frames(1);
    // The coordinates are filled right up to the limit, while the drawn line may end up with fewer
    // points after mapping, hence the looser check on it.
    EXPECT_EQ(glyph.pulse().options().line.coords.size(), 2000u);
    EXPECT_LE(lineOf(glyph).points().size(), 2000u);
}

// Counts how often a glyph asks its source for an outline.
GlyphSource counted(GlyphSource source, int& calls) {
    // The old function is copied into the lambda before the assignment replaces it, so inner is
    // the real source and not the counter itself. The counter is held by reference and must live
    // as long as frames run.
    source.coords = [inner = source.coords, &calls](const EventCoordsOptions& options) {
        ++calls;
        return inner(options);
    };
    return source;
}

TEST_F(PulseGlyphTest, IdleFramesReuseTheOutlineUntilASettingChanges) {
    // Event 6 is made part of the train, so that the last case can change the train's outline
    // through one of its events.
    instrument.EventList.Mixed[0] = 6;
    struct Case {
        const char* name;
        GlyphSource source;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"event", sourceFor(instrument.event(6)), [this] { instrument.event(6).Dur1 = 300; }},
        {"instrument", sourceFor(instrument), [this] { instrument.EventList.Mixed[1] = 6; }},
        {"instrument, event of the train", sourceFor(instrument),
         [this] { instrument.event(6).setAmp1(2000); }},
    };
    // Glyphs of earlier cases stay on the stage and keep counting their own calls.
    int counts[std::size(cases)] = {};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        int& calls = counts[k];
        PulseGlyphOptions options = tile(instrument.event(6));
        options.event = counted(c.source, calls);
        PulseGlyph& glyph = make(options);
        frames(1);
        // The baseline is taken after the first frame, so it does not matter how often building
        // and first drawing ask for the outline.
        const int afterFirstFrame = calls;
        const int redraws = glyph.pulse().redrawCount();
        frames(10);
        EXPECT_EQ(calls, afterFirstFrame) << c.name << ": idle frames ask nothing";

        c.change();
        // Ten frames follow a single change; a glyph that failed to remember the new state would
        // ask again in each of them.
        frames(10);
        EXPECT_EQ(calls, afterFirstFrame + 1) << c.name << ": one change, one outline";
        EXPECT_EQ(glyph.pulse().redrawCount(), redraws + 1) << c.name;
        // This calls the uncounted source, so the comparison itself does not raise the count
        // checked below.
        EXPECT_EQ(glyph.pulse().options().line.coords,
                  c.source.coords({.getFull = true, .getDelay = true}))
            << c.name;

        // The source is unchanged here. The second extra call comes from the glyph's own setting,
        // which has to be part of what it compares.
        glyph.options().getDelay = false;
        frames(3);
        EXPECT_EQ(calls, afterFirstFrame + 2) << c.name << ": the glyph's own options count";
    }
}

// A few glyphs as a person sees them; written when ORVEXQ7_SCREENSHOT_DIR names a folder.
TEST_F(PulseGlyphTest, EventErrorAndTrainSideBySide) {
    // The backdrop is added first so that the glyphs are drawn over it.
    stage.root().add<Rect>(600, 400, 1200, 800);
    instrument.event(2).Dur1 = 8000;
    // The check marks event 2 as failing, which gives the middle tile its red line.
    instrument.checkEventParameters(2);
    instrument.event(5).Type = "ramp";
    instrument.EventList.Mixed[0] = 1;
    instrument.EventList.Mixed[1] = 2;
    instrument.EventList.Mixed[2] = 5;
    instrument.Description = "Orvex Q7 - 1";
    make(tile(instrument.event(1), 100, 100));
    PulseGlyph& failing = make(tile(instrument.event(2), 170, 100));
    make(tile(instrument.event(5), 240, 100));
    PulseGlyphOptions train;
    train.x = 240;
    train.y = 220;
    train.w = 420;
    train.h = 100;
    train.event = sourceFor(instrument);
    train.outline.visible = false;
    train.stroke = kTexture;
    train.strokeWidth = 5;
    // The train is 100 high, so its top edge lies at -50 and the caption at -64 stands 14 above
    // it.
    train.text.y = -64;
    PulseGlyph& trainGlyph = make(train);
    frames(1);
    EXPECT_EQ(trainGlyph.caption().text(), "Orvex Q7 - 1");
    EXPECT_EQ(lineOf(failing).stroke(), kRed);

    const QString folder = qEnvironmentVariable("ORVEXQ7_SCREENSHOT_DIR");
    // Without a folder the test ends here and passes on the checks above.
    if (folder.isEmpty()) return;
    settle();
    EXPECT_TRUE(stage.view()->grab().save(QDir(folder).filePath("glyphs.png"), "PNG"));
}

}  // namespace
}  // namespace orvex
