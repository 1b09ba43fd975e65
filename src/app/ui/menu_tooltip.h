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

// The name of a menu-bar button, shown below the bar once the mouse pointer has rested on it
// for more than a second, in at most two lines; it closes when the pointer leaves the button,
// a touch begins, an alert opens or the bar stops feeding it. One per stage, on the stage's root
// above every screen, so that it outlives the bars that feed it and is never part of a screen's
// view.
class MenuTooltip : public Group {
public:
    static constexpr double kRestMs = 1000;

    struct Options {
        double x = 0;
        double y = 0;      // the top of the box
        double width = 0;  // of the text, which wraps within it
        QString font;
        double fontSize = 16;
        Color fontColor = Color(0, 0, 0, 0.75);
    };

    // Something the pointer may rest on, and the text it shows.
    struct Target {
        const DisplayObject* object = nullptr;
        QString text;
        // Shown just above the object rather than under the menu bar: for controls elsewhere
        // on the screen.
        bool besideObject = false;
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
    // The text object while one is shown.
    const Text* label() const { return text_; }

protected:
    void attachedToStage() override;

private:
    void show(const Target& target);
    void hide();

    Options options_;
    Text* text_ = nullptr;
    RoundedRect* background_ = nullptr;
    const DisplayObject* shownFor_ = nullptr;  // compared only, never followed once hidden
    qint64 updatedAt_ = -1;                    // the frame of the last update
    QPointF old_;
    double startTime_ = 0;  // when the pointer was last seen moving
};

}  // namespace orvex
