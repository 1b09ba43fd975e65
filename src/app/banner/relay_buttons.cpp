/*
 * Draws the open and close relay buttons with a state line above them, and runs the matching
 * callback when a held button is let go. Each button is a coloured image with a grey one on top,
 * and showing or hiding the grey one is all that marks the state. Touches are tracked through the
 * stage's focus, which ties a release to the button where the touch began.
 */
#include "app/banner/relay_buttons.h"

#include <cmath>

#include "display/image.h"
#include "display/slide_off.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

RelayButtons::RelayButtons(Options options) : options_(std::move(options)) {
    const Options& o = options_;
    setName("relayButtons");
    auto image = [&](const char* name, double x) {
        return add<Image>(name, x, o.y, o.size, o.size);
    };
    // Each coloured image is added before its grey twin at the same place, so that the grey one
    // covers it when visible.
    openColored_ = image("images/relayOpenColored.png", o.openX);
    openGrey_ = image("images/relayOpenGrey.png", o.openX);
    closedColored_ = image("images/relayClosedColored.png", o.closedX);
    closedGrey_ = image("images/relayClosedGrey.png", o.closedX);
    TextStyle style;
    style.font = o.font;
    style.size = o.fontSize;
    style.color = Color(0, 0, 0);
    state_ = add<Text>(QString(), (o.openX + o.closedX) / 2, o.y - 0.62 * o.size, style);
    // The line is only for reading and must not take touches.
    state_->setTouchEnabled(false);
    // The grey images have no listener, so a touch on them reaches the coloured one beneath.
    openColored_->addTouchListener(
        [this](const TouchEvent& event) { return onTouch(*openColored_, options_.open, event); });
    closedColored_->addTouchListener([this](const TouchEvent& event) {
        return onTouch(*closedColored_, options_.close, event);
    });
}

void RelayButtons::showClosed(bool relayClosed, bool known) {
    // The grey image covers the button that does not match the report: a closed relay greys the
    // open button and uncovers the closed one.
    closedGrey_->setVisible(!relayClosed);
    openGrey_->setVisible(relayClosed);
    // The images keep the last report; the line says when there is none on this link.
    state_->setText(!known        ? tr("Relay: not reported")
                    : relayClosed ? tr("Relay: closed")
                                  : tr("Relay: open"));
}

std::vector<MenuTooltip::Target> RelayButtons::tooltipTargets() const {
    // The coloured images are the targets because they are never hidden, only covered.
    return {{closedColored_, tr("Close the output relay.")},
            {openColored_, tr("Open the output relay.")}};
}

bool RelayButtons::onTouch(Image& button, const std::function<void()>& action,
                           const TouchEvent& event) {
    Stage* onStage = stage();
    if (!onStage) return true;
    const bool holding = onStage->focus() == &button;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(&button);
            break;
        case TouchPhase::Moved: {
            // Sliding off gives up the focus for good: only a new touch sets it, so coming back
            // before release does nothing.
            if (holding && slidOff(button, event)) onStage->setFocus(nullptr);
            break;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!holding) break;
            onStage->setFocus(nullptr);
            // Calling an empty std::function would throw, so a button without a callback does
            // nothing.
            if (action) action();
            break;
    }
    return true;
}

}  // namespace orvex
