#pragma once

#include <QString>
#include <functional>

#include "display/color.h"
#include "display/group.h"

namespace orvex {

class RoundedRect;
class Text;

// A "-" or "+" beside a banner row. It takes the touch when it begins and acts when the touch
// ends, wherever the finger went meanwhile.
class StepButton : public Group {
public:
    struct Options {
        QString id;  // the row it steps
        int sign = 1;
        double x = 0, y = 0, size = 0;
        QString font;
        double fontSize = 16;
        Color color = Color(0, 0, 0);
        std::function<void(const QString& id, int sign)> pressed;
    };

    explicit StepButton(Options options);

    const QString& id() const { return options_.id; }
    int sign() const { return options_.sign; }
    RoundedRect& face() const { return *face_; }

private:
    bool onTouch(const TouchEvent& event);

    Options options_;
    RoundedRect* face_ = nullptr;
};

}  // namespace orvex
