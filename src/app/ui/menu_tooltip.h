#pragma once

#include <QPointF>
#include <QString>
#include <vector>

#include "display/color.h"
#include "display/group.h"

namespace orvex {

class RoundedRect;
class Stage;
class Text;

// The name of a menu-bar button, shown once the mouse pointer has rested on it for more than a
// second. One per stage, on the stage's root above every screen, so that it outlives the bars
// that feed it and is never part of a screen's view.
class MenuTooltip : public Group {
public:
    static constexpr double kRestMs = 1000;

    struct Options {
        double x = 0, y = 0, width = 0;
        QString font;
        double fontSize = 16;
        Color fontColor = Color(0, 0, 0, 0.75);
    };

    // Something the pointer may rest on, and the text it shows.
    struct Target {
        const DisplayObject* object = nullptr;
        QString text;
    };

    // The stage's tooltip, made on first use.
    static MenuTooltip& forStage(Stage& stage);

    MenuTooltip();

    void setOptions(const Options& options) { options_ = options; }
    const Options& options() const { return options_; }

    // Once per frame, with the pointer position and the time (ms).
    void update(QPointF pointer, double now, const std::vector<Target>& targets);

    bool isActive() const { return text_ != nullptr; }
    // The text shown, or "" when none is.
    QString text() const;

private:
    void show(const Target& target);
    void hide();

    Options options_;
    Text* text_ = nullptr;
    RoundedRect* background_ = nullptr;
    QPointF old_;
    double startTime_ = 0;  // when the pointer was last seen moving
};

}  // namespace orvex
