#pragma once

#include "display/group.h"

namespace orvex {

class Instrument;
class Rect;
class SceneManager;
class Text;

// The configure screen's "Envelope" row: a label and a value box in the summary's style that
// says whether an envelope is set and whether the lab-wide file sets limits, tinted red while
// the settings exceed it. A tap opens the envelope overlay on the current instrument.
class EnvelopeRow : public Group {
public:
    // The box is centred at (x, y), `w` by `h`; the label ends just left of it.
    EnvelopeRow(SceneManager& manager, double x, double y, double w, double h, double fontSize);

    void update(const Instrument& instrument);
    Text* valueText() const { return value_; }
    Rect* box() const { return box_; }

private:
    SceneManager& manager_;
    Rect* box_ = nullptr;
    Text* value_ = nullptr;
};

}  // namespace orvex
