/*
 * Draws one tab of the strip and turns touches on it into either a choice or a scroll. A touch
 * that begins here takes the stage's focus and dims the tab; lifting it calls the released
 * callback with the tab's number. Moving far enough sideways passes the touch to the strip
 * instead, and sliding off the face drops it. The pressed flag and the focus must both still hold
 * for a later event to count.
 */
#include "app/ui/tab_button.h"

#include <cmath>

#include "app/ui/panel_style.h"
#include "app/ui/tab_naming.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/slide_off.h"
#include "display/stage.h"

namespace orvex {

TabButton::TabButton(ScrollView& strip, Options options)
    : strip_(strip),
      number_(options.number),
      active_(options.active),
      released_(std::move(options.released)) {
    setPosition(options.x, options.y);
    face_ = add<RoundedRect>(0, 0, options.width, options.height, kCornerRadius);
    face_->setFill(Color(1, 1, 1));
    face_->setStroke(options.outline);
    face_->setStrokeWidth(kOutlineWidth);
    TextStyle style = options.label;
    style.color = Color(0, 0, 0, active_ ? 1 : kInactiveLabelOpacity);
    style.align = TextAlign::Center;
    style.width = 0;
    label_ = add<Text>(QString(), 0, 0, style);
    // Drawn above the label, inside the face, so that a long name never hides it.
    const double side = kMarkSize * options.height;
    // Half a side of space is left to the edges: a side of 10 on a 200 by 40 face puts the centre
    // at (90, -10), reaching to 95 and -15.
    mark_ = add<RoundedRect>(options.width / 2 - side, -options.height / 2 + side, side, side,
                             side / 2);
    mark_->setName("notInStep");
    mark_->setFill(panelStyle::kDanger);
    mark_->setStrokeWidth(0);
    mark_->setVisible(false);
    running_ = add<RoundedRect>(-options.width / 2 + side, -options.height / 2 + side, side, side,
                                side / 2);
    running_->setName("running");
    running_->setStrokeWidth(0);
    running_->setVisible(false);
    addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
}

void TabButton::showName(const QString& name) {
    // An unchanged name returns early, so calling this every frame does not fit the label again.
    if (label_->text() == name) return;
    label_->setFontSize(tabLabelFontSize(label_->style().size, name, face_->width()));
    label_->setText(name);
}

void TabButton::showNotInStep(bool notInStep) {
    mark_->setVisible(notInStep);
}

void TabButton::showOutput(OutputState state) {
    if (state == shownOutput_) return;
    shownOutput_ = state;
    running_->setFill(colorOf(state));
    running_->setVisible(state != OutputState::Stopped);
}

void TabButton::setPressed(bool pressed) {
    pressed_ = pressed;
    setOpacity(pressed ? kPressedOpacity : 1);
}

bool TabButton::slidOff(const TouchEvent& event) const {
    return orvex::slidOff(*face_, event);
}

bool TabButton::onTouch(const TouchEvent& event) {
    Stage* on = stage();
    if (!on) return false;
    switch (event.phase) {
        case TouchPhase::Began:
            on->setFocus(this);
            setPressed(true);
            return true;
        case TouchPhase::Moved:
            if (!pressed_ || on->focus() != this) return false;
            // Tested before sliding off, so a sideways drag that also leaves the face scrolls the
            // strip rather than being dropped. Distance counts in either direction.
            if (std::abs(event.x - event.xStart) > kHandOverDistance) {
                setPressed(false);
                strip_.takeFocus(event);
            } else if (slidOff(event)) {
                // With the pressed flag down, the rest of this touch is ignored, even if it
                // returns to the face.
                setPressed(false);
                on->setFocus(nullptr);
            }
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!pressed_ || on->focus() != this) return false;
            setPressed(false);
            on->setFocus(nullptr);
            // A cancelled touch only restores the look. The callback comes last, after the focus
            // is freed, and no member is used after it.
            if (event.phase == TouchPhase::Ended && released_) released_(number_);
            return true;
        }
    }
    return false;
}

}  // namespace orvex
