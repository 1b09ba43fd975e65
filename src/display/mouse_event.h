#pragma once

#include <QString>

namespace orvex {

// The pointer as desktops report it: every move, press and release, buttons or not.
struct MouseEvent {
    QString name = QStringLiteral("mouse");
    double x = 0;  // content units
    double y = 0;
    double time = 0;  // ms on the stage's clock
    bool primaryButtonDown = false;
    bool secondaryButtonDown = false;
    bool middleButtonDown = false;
};

}  // namespace orvex
