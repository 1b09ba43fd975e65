/*
 * Sends a stop to the open instruments and counts the answers into a shared Round, from which
 * text() works out what to show. The object sits on the stage's root and listens for keys while
 * attached, so a held Escape reaches stopEvery() through a timer on the stage's clock. Each call
 * to stopEvery() replaces the round, and answers to an older one are dropped.
 */
#include "app/ui/stop_all_control.h"

#include <QCoreApplication>

#include "core/model/instrument.h"
#include "core/model/stop_all.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/key_event.h"
#include "display/stage.h"

namespace orvex {

// Looks for an existing control by type among the root's children, so repeated calls share one
// round and one key handler.
StopAllControl& StopAllControl::forStage(Stage& stage) {
    Group& root = stage.root();
    for (int i = 0; i < root.numChildren(); ++i) {
        if (auto* control = dynamic_cast<StopAllControl*>(root.child(i))) return *control;
    }
    return *root.add<StopAllControl>();
}

StopAllControl::StopAllControl() {
    setName("stopAllControl");
    setTouchEnabled(false);
}

StopAllControl::~StopAllControl() {
    releaseKeys();
}

void StopAllControl::attachedToStage() {
    releaseKeys();
    keyStage_ = stage();
    keyHandler_ = keyStage_->addKeyHandler([this](const KeyEvent& event) { return onKey(event); });
}

void StopAllControl::detachedFromStage() {
    releaseKeys();
}

// Runs on attaching, on detaching and on destruction; clearing keyStage_ makes a repeated call do
// nothing.
void StopAllControl::releaseKeys() {
    if (!keyStage_) return;
    keyStage_->removeKeyHandler(keyHandler_);
    if (holdTimer_) keyStage_->clock().cancel(holdTimer_);
    keyStage_ = nullptr;
    keyHandler_ = 0;
    holdTimer_ = 0;
}

bool StopAllControl::onKey(const KeyEvent& event) {
    if (event.keyName != "escape" || !keyStage_) return false;
    FrameClock& clock = keyStage_->clock();
    if (event.phase == KeyPhase::Down) {
        // Auto-repeat never arrives here, so a second press means the first release was lost.
        if (holdTimer_) clock.cancel(holdTimer_);
        holdTimer_ = clock.addTimer(
            kHoldMs,
            [this] {
                // Cleared first, so the later key release does not cancel a timer that has already
                // fired.
                holdTimer_ = 0;
                stopEvery();
            },
            1, this);
        return false;
    }
    // Released before the half second: a plain Escape, left to the screens.
    if (holdTimer_) clock.cancel(holdTimer_);
    holdTimer_ = 0;
    // Both press and release return false, even after a hold that stopped the instruments.
    return false;
}

int StopAllControl::stopEvery() {
    std::vector<Instrument*> instruments;
    if (myData().orvexMaster) {
        for (const auto& instrument : myData().orvexMaster->active)
            instruments.push_back(instrument.get());
    }
    auto round = std::make_shared<Round>();
    round_ = round;
    Stage* onStage = stage();
    // An answer after a newer round began, or after the stage went, counts for nothing.
    std::weak_ptr<Round> counted = round;
    round->total = stopAll(instruments, [counted, onStage](Instrument&, bool stopped) {
        const auto live = counted.lock();
        if (!live) return;
        ++(stopped ? live->answered : live->failed);
        // Failures count towards the end too: with 3 sent, 2 answered and 1 failed finish the
        // round.
        if (live->answered + live->failed == live->total && onStage)
            live->doneAtMs = onStage->clock().now();
    });
    // With nothing sent no answer will come to close the round, so it is closed here.
    if (round->total == 0 && onStage) round->doneAtMs = onStage->clock().now();
    return round->total;
}

QString StopAllControl::text(double nowMs) const {
    if (!round_) return {};
    const Round& round = *round_;
    // A stop not confirmed is named by the bar, in red, for as long as it stands.
    if (round.failed > 0 && round.doneAtMs >= 0) return {};
    if (round.doneAtMs >= 0) {
        // A round done at 10000 ms shows its text up to, but not including, 13000 ms.
        if (nowMs - round.doneAtMs >= kShownMs) return {};
        return round.total == 0
                   ? QCoreApplication::translate("orvex::StopAllControl", "No instrument to stop")
                   : QCoreApplication::translate("orvex::StopAllControl", "All stopped");
    }
    return QCoreApplication::translate("orvex::StopAllControl", "Stopped %1 of %2")
        .arg(round.answered)
        .arg(round.total);
}

}  // namespace orvex
