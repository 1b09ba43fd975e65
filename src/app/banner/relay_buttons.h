#pragma once

#include <QCoreApplication>
#include <functional>
#include <vector>

#include "app/ui/menu_tooltip.h"

#include "display/group.h"

namespace orvex {

class Image;
class Text;

// The two relay buttons at the foot of the banner's panel. The coloured one marks the state
// the instrument last reported; both send their command whatever is shown.
class RelayButtons : public Group {
    Q_DECLARE_TR_FUNCTIONS(RelayButtons)

public:
    struct Options {
        double openX = 0, closedX = 0, y = 0, size = 0;
        QString font;
        double fontSize = 16;  // of the state line above the buttons
        std::function<void()> open;
        std::function<void()> close;
    };

    explicit RelayButtons(Options options);

    // From the instrument's condition, every frame; `known` is false until the condition has
    // been read on this link.
    void showClosed(bool relayClosed, bool known = true);

    Image& openColored() const { return *openColored_; }
    Image& openGrey() const { return *openGrey_; }
    Image& closedColored() const { return *closedColored_; }
    Image& closedGrey() const { return *closedGrey_; }
    // Above the buttons: "Relay: closed", "Relay: open" or "Relay: not reported".
    Text& stateText() const { return *state_; }
    // What each button does, for the tooltip.
    std::vector<MenuTooltip::Target> tooltipTargets() const;

private:
    bool onTouch(Image& button, const std::function<void()>& action, const TouchEvent& event);

    Options options_;
    Image* openColored_ = nullptr;
    Image* openGrey_ = nullptr;
    Image* closedColored_ = nullptr;
    Image* closedGrey_ = nullptr;
    Text* state_ = nullptr;
};

}  // namespace orvex
