#pragma once

#include <QString>
#include <functional>

#include "display/color.h"
#include "display/group.h"

namespace orvex {

class RoundedRect;

// One key of the keypad: a rounded face that carries the label as its identity. It acts on
// release, unless the finger slid more than half a key away first.
class KeypadKey : public Group {
public:
    struct Options {
        QString label;
        double x = 0, y = 0, width = 0, height = 0, radius = 0;
        Color fill = Color(1, 1, 1);
        Color stroke = Color(0, 0, 0, 0.8);
        double strokeWidth = 2;
        QString font;
        double fontSize = 16;
        Color fontColor = Color(0, 0, 0);
        std::function<void(const QString& label)> listener;
    };

    explicit KeypadKey(Options options);

    const QString& label() const { return options_.label; }
    RoundedRect& face() const { return *face_; }

private:
    bool onTouch(const TouchEvent& event);

    Options options_;
    RoundedRect* face_ = nullptr;
};

}  // namespace orvex
