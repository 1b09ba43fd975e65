#pragma once

#include <QString>
#include <memory>

#include "display/frame_clock.h"
#include "display/group.h"

namespace orvex {

class Stage;
struct KeyEvent;

// Stop all, shared by every bar on a stage: one press of a bar's button, or Escape held for
// half a second on a keyboard, stops every open instrument at once. It keeps the confirmation
// the bars show in the status text's place ("Stopped 1 of 2", then "All stopped" for a while),
// so the count carries on across a screen change.
class StopAllControl : public Group {
public:
    static constexpr double kHoldMs = 500;
    static constexpr double kShownMs = 3000;

    static StopAllControl& forStage(Stage& stage);

    StopAllControl();
    ~StopAllControl() override;

    // Stops every open instrument; returns how many stops were sent.
    int stopEvery();
    // The confirmation to show at `nowMs` of the stage's clock, or "" when there is none.
    QString text(double nowMs) const;

protected:
    void attachedToStage() override;
    void detachedFromStage() override;

private:
    struct Round {
        int total = 0;
        int answered = 0;
        int failed = 0;
        double doneAtMs = -1;
    };

    bool onKey(const KeyEvent& event);
    void releaseKeys();

    std::shared_ptr<Round> round_;
    Stage* keyStage_ = nullptr;
    int keyHandler_ = 0;
    FrameClock::Id holdTimer_ = 0;
};

}  // namespace orvex
