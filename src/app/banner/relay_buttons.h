#pragma once

#include <functional>

#include "display/group.h"

namespace orvex {

class Image;

// The two relay buttons at the foot of the banner's panel. The coloured one marks the state
// the instrument last reported; both send their command whatever is shown.
class RelayButtons : public Group {
public:
    struct Options {
        double openX = 0, closedX = 0, y = 0, size = 0;
        std::function<void()> open;
        std::function<void()> close;
    };

    explicit RelayButtons(Options options);

    // From the instrument's condition, every frame.
    void showClosed(bool relayClosed);

    Image& openColored() const { return *openColored_; }
    Image& openGrey() const { return *openGrey_; }
    Image& closedColored() const { return *closedColored_; }
    Image& closedGrey() const { return *closedGrey_; }

private:
    bool onTouch(Image& button, const std::function<void()>& action, const TouchEvent& event);

    Options options_;
    Image* openColored_ = nullptr;
    Image* openGrey_ = nullptr;
    Image* closedColored_ = nullptr;
    Image* closedGrey_ = nullptr;
};

}  // namespace orvex
