#pragma once

#include <QString>
#include <optional>

#include "app/charts/glyph_source.h"
#include "display/color.h"
#include "display/group.h"
#include "display/paint.h"
#include "display/text.h"

namespace orvex {

class LineGraph;
class RoundedRect;
class Text;

// Once the glyph is made, its options hold what it resolved: the sizes filled in, and x and y
// back at 0 (the glyph's group holds the position, and owners move the group).
struct PulseGlyphOptions {
    double x = 0;
    double y = 0;
    std::optional<double> w;  // 0.065 × content width
    std::optional<double> h;  // 0.065 × content height
    double r = 1;             // corner radius; 0 gives a plain rectangle
    int id = 1;               // the owner's number for this glyph
    GlyphSource event;
    bool getFull = false;
    bool getDelay = false;
    double offset = 0;
    double hold = 0;
    double alpha = 1;                    // opacity of the waveform line
    Paint stroke = Color(0, 0, 0, 0.8);  // paint of the waveform line
    double strokeWidth = 2;
    struct {
        double x = 0, y = 0;
        Paint fill;  // transparent
        Paint stroke = Color::gray(0.5);
        double strokeWidth = 3;
        bool isHitTestable = true;  // takes touches where it is transparent
        bool visible = true;
    } outline;
    struct {
        double x = 0, y = 0;
        double width = 0;
        TextAlign align = TextAlign::Center;
        QString text;
        QString font;
        std::optional<double> fontSize;  // the application's default size
        Color fontColor = Color::gray(0.4);
        bool visible = true;
        // One line, cut with "…" where it would be wider than `width`.
        bool singleLine = false;
    } text;
    // Off for a glyph whose owner runs update() itself, only while it can be seen.
    bool selfUpdating = true;
    struct {
        double x = 0, y = 0;
        std::optional<double> w, h;  // the glyph's size
    } pulse;
};

// A small tile that shows the waveform of a source with a caption and keeps itself current:
// every frame it asks the source for its caption and error (red line), and for its outline
// when the source's revision or the glyph's outline options changed; its line graph redraws
// only when the outline changes. Its outline is the touch target of the owner.
class PulseGlyph : public Group {
public:
    explicit PulseGlyph(PulseGlyphOptions options);

    PulseGlyphOptions& options() { return options_; }
    const PulseGlyphOptions& options() const { return options_; }
    RoundedRect& outline() const { return *outline_; }
    Text& caption() const { return *text_; }
    LineGraph& pulse() const { return *pulse_; }

    // Re-points the glyph; it shows the new source from the next frame on.
    void setSource(GlyphSource source, int id);
    // A new glyph with these options and the caption shown now (the line with the default
    // paint, width and opacity), made inside this glyph's group at its origin; the owner moves
    // it where it belongs.
    PulseGlyph* copy();
    // One frame's work; the glyph runs it on every frame itself unless its owner does.
    void update();

protected:
    void attachedToStage() override;

private:
    PulseGlyphOptions options_;
    RoundedRect* outline_ = nullptr;
    Text* text_ = nullptr;
    LineGraph* pulse_ = nullptr;
    // What the line's coordinates were computed for; none until the first frame.
    struct Shown {
        quint64 revision = 0;
        EventCoordsOptions options;
    };
    std::optional<Shown> shown_;
};

}  // namespace orvex
