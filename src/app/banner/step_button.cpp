/*
 * Draws one square step button and reports its row id and sign when a touch that began on it ends.
 * The face takes the stage's focus at the start, and the release counts only while it still holds
 * it. The button changes no value itself; the pressed callback does the work.
 */
#include "app/banner/step_button.h"

#include "display/rounded_rect.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

constexpr double kGlyphScale = 1.35;  // of the banner font
constexpr double kGlyphRaise = 0.2;   // of the button's size
// Also a fraction of the button's size: a button of 30 gets a radius of 3.
constexpr double kCornerRadius = 0.1;

}  // namespace

StepButton::StepButton(Options options) : options_(std::move(options)) {
    const Options& o = options_;
    // The sign keeps the two buttons of a row apart by name, as in "Time Step -" and "Time Step
    // +".
    setName(o.id + (o.sign < 0 ? " -" : " +"));
    face_ = add<RoundedRect>(o.x, o.y, o.size, o.size, kCornerRadius * o.size);
    face_->setStroke(o.color);
    face_->setStrokeWidth(2);
    face_->addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
    TextStyle style;
    style.font = o.font;
    style.size = kGlyphScale * o.fontSize;
    style.color = o.color;
    // The glyphs sit low in their line; raised, they look centred in the square.
    add<Text>(o.sign < 0 ? "-" : "+", o.x, o.y - kGlyphRaise * o.size, style);
}

bool StepButton::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (!onStage) return true;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(face_);
            break;
        case TouchPhase::Moved:
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (onStage->focus() != face_) break;
            // Released before the callback, so the callback runs with the focus already free.
            onStage->setFocus(nullptr);
            if (options_.pressed) options_.pressed(options_.id, options_.sign);
            break;
    }
    return true;
}

}  // namespace orvex
