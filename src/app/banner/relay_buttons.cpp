#include "app/banner/relay_buttons.h"

#include <cmath>

#include "display/image.h"
#include "display/slide_off.h"
#include "display/stage.h"

namespace orvex {

RelayButtons::RelayButtons(Options options) : options_(std::move(options)) {
    const Options& o = options_;
    setName("relayButtons");
    auto image = [&](const char* name, double x) {
        return add<Image>(name, x, o.y, o.size, o.size);
    };
    openColored_ = image("images/relayOpenColored.png", o.openX);
    openGrey_ = image("images/relayOpenGrey.png", o.openX);
    closedColored_ = image("images/relayClosedColored.png", o.closedX);
    closedGrey_ = image("images/relayClosedGrey.png", o.closedX);
    // The grey images have no listener, so a touch on them reaches the coloured one beneath.
    openColored_->addTouchListener(
        [this](const TouchEvent& event) { return onTouch(*openColored_, options_.open, event); });
    closedColored_->addTouchListener([this](const TouchEvent& event) {
        return onTouch(*closedColored_, options_.close, event);
    });
}

void RelayButtons::showClosed(bool relayClosed) {
    closedGrey_->setVisible(!relayClosed);
    openGrey_->setVisible(relayClosed);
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
            if (holding && slidOff(button, event)) onStage->setFocus(nullptr);
            break;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!holding) break;
            onStage->setFocus(nullptr);
            if (action) action();
            break;
    }
    return true;
}

}  // namespace orvex
