#pragma once

#include <QString>
#include <functional>

#include "app/ui/output_state.h"
#include "display/group.h"
#include "display/text.h"

namespace orvex {

class RoundedRect;
class ScrollView;

// One tab of the instrument tab bar: a rounded button labelled with its instrument's name. It
// acts on release; a touch that slides sideways is handed to the strip the tab lies in, which
// scrolls instead.
class TabButton : public Group {
public:
    static constexpr double kHandOverDistance = 10;  // content units, sideways from the start
    static constexpr double kPressedOpacity = 0.5;
    // The other tabs' labels, still 4.5:1 against the panel.
    static constexpr double kInactiveLabelOpacity = 0.6;
    static constexpr double kCornerRadius = 2;
    static constexpr double kOutlineWidth = 4;
    static constexpr double kMarkSize = 0.3;  // of the button's height

    struct Options {
        int number = 1;
        double x = 0, y = 0, width = 0, height = 0;  // centre and size within the strip
        TextStyle label;
        Color outline = Color(0, 0, 0, 0.8);
        bool active = false;
        std::function<void(int number)> released;
    };

    TabButton(ScrollView& strip, Options options);

    int number() const { return number_; }
    bool isActive() const { return active_; }
    bool isPressed() const { return pressed_; }
    RoundedRect& face() const { return *face_; }
    Text& label() const { return *label_; }
    // The red dot in the upper right corner that says the instrument is not in step.
    RoundedRect& mark() const { return *mark_; }

    // Shows or hides the mark; unchanged, it repaints nothing.
    void showNotInStep(bool notInStep);
    // The dot in the upper left corner that says the output runs: lit, red while dangerous,
    // hidden while stopped. Unchanged, it repaints nothing.
    void showOutput(OutputState state);
    RoundedRect& runningDot() const { return *running_; }

    // Shows the name whole: a name too long for the button gets a smaller font.
    void showName(const QString& name);

private:
    bool onTouch(const TouchEvent& event);
    void setPressed(bool pressed);
    bool slidOff(const TouchEvent& event) const;

    ScrollView& strip_;
    int number_;
    bool active_;
    bool pressed_ = false;
    std::function<void(int)> released_;
    RoundedRect* face_ = nullptr;
    Text* label_ = nullptr;
    RoundedRect* mark_ = nullptr;
    RoundedRect* running_ = nullptr;
    OutputState shownOutput_ = OutputState::Stopped;
};

}  // namespace orvex
