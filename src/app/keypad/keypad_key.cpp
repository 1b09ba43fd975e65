/*
 * Draws one keypad key and turns a touch on it into a call of its listener. The stage's focus
 * doubles as the pressed state: a touch that begins takes it, sliding away gives it up, and the
 * release acts only while the face still holds it.
 */
#include "app/keypad/keypad_key.h"

#include <QCoreApplication>

#include <cmath>

#include "display/rounded_rect.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

KeypadKey::KeypadKey(Options options) : options_(std::move(options)) {
    // Read from the member, because the parameter has been moved from.
    const Options& o = options_;
    setName(o.label);
    face_ = add<RoundedRect>(o.x, o.y, o.width, o.height, o.radius);
    face_->setName(o.label);
    face_->setFill(o.fill);
    face_->setStroke(o.stroke);
    face_->setStrokeWidth(o.strokeWidth);
    face_->addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
    TextStyle style;
    style.font = o.font;
    style.size = o.fontSize;
    style.color = o.fontColor;
    // The key's label is its name; the words among them ("Back", "OK") in the user's language.
    add<Text>(QCoreApplication::translate("orvex::KeypadKey", o.label.toUtf8().constData()), o.x,
              o.y, style);
}

bool KeypadKey::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (!onStage) return true;
    const bool holding = onStage->focus() == face_;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(face_);
            break;
        case TouchPhase::Moved:
            // A key 60 wide centred at x = 100 lets go below 70 or above 130; sliding back does
            // not press it again.
            if (holding && (std::abs(event.x - options_.x) > options_.width / 2 ||
                            std::abs(event.y - options_.y) > options_.height / 2))
                onStage->setFocus(nullptr);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!holding) break;
            onStage->setFocus(nullptr);
            if (options_.listener) options_.listener(options_.label);
            break;
    }
    return true;
}

}  // namespace orvex
