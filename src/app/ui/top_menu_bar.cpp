#include "app/ui/top_menu_bar.h"

#include <algorithm>

#include <QPointF>
#include <cmath>

#include "app/app_data.h"
#include "app/scenes/in_step_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/envelope_alert.h"
#include "app/ui/output_state.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "app/ui/stop_all_control.h"
#include "app/ui/timing_alert.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/app_clock.h"
#include "core/util/status_notices.h"
#include "display/image.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/scene_manager.h"
#include "display/slide_off.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

const QString kProductName = "Orvex Q7";
const QString kNoAnswer = "The instrument does not answer.";

constexpr double kStatusWidth = 0.21;  // of the bar's width
constexpr double kStatusGap = 0.01;    // of the bar's width, after the first divider
constexpr double kStatusFontScale = 0.85;
constexpr double kTriggerPitch = 1.2;  // button widths from one trigger button to the next
constexpr double kTooltipWidth = 4;    // button widths: every tooltip fits on two lines
constexpr double kTooltipFontScale = 0.9;
constexpr double kTooltipGap = 0.1;  // button heights between the bar and the tooltip

Color lit(bool on) {
    return on ? panelStyle::kActive : panelStyle::kResting;
}

}  // namespace

QString stopFailureText(const std::vector<const Instrument*>& instruments) {
    QStringList failed;
    for (const Instrument* instrument : instruments) {
        if (instrument && !instrument->stopFailure.isEmpty())
            failed << instrument->InstrumentName + ": " + instrument->stopFailure;
    }
    return failed.isEmpty() ? QString() : "Could not stop " + failed.join(", ");
}

QString statusTextFor(const Instrument& instrument, qint64 nowMs) {
    // Said through the drop and reconnect that the silence causes, not only while it lasts.
    if (instrument.connection.timeout || instrument.connection.isSilent()) return kNoAnswer;
    if (!instrument.connection.connected) return kProductName;
    // Only instruments that check the PIN can refuse one; others never report theirs.
    if (instrument.pinMismatch()) return "BAD PIN";
    if (!instrument.linkDropNotice.isEmpty()) return instrument.linkDropNotice;
    // What the instrument refused or garbled since the last transfer began.
    if (const int refused = instrument.refusedCommands(); refused > 0) {
        if (refused == 1) return "1 command refused (Bad Pin).";
        return QString("%1 commands refused (Bad Pin).").arg(refused);
    }
    if (const int questioned = instrument.questionedCommands(); questioned > 0) {
        if (questioned == 1) return "1 command not taken (?).";
        return QString("%1 commands not taken (?).").arg(questioned);
    }
    if (const int unreadable = instrument.unreadableValues(); unreadable > 0) {
        if (unreadable == 1) return "1 value could not be read.";
        return QString("%1 values could not be read.").arg(unreadable);
    }
    if (!instrument.restartNotice.isEmpty()) return instrument.restartNotice;
    if (!instrument.envelopeNotice.isEmpty()) return instrument.envelopeNotice;
    // What the instrument does is never hidden by the notice that it holds other settings.
    const InStep& inStep = instrument.inStep();
    if (inStep.state == InStep::State::NotInStep) {
        const QString notice =
            QString("Not in step: %1 settings differ. Tap to see.").arg(inStep.differences.size());
        const QString activity = instrument.activityRead ? instrument.Active : QString();
        return activity.isEmpty() ? notice : notice + "\n" + activity;
    }
    if (inStep.state == InStep::State::InStep && inStep.afterUpload && inStep.checkedAtMs >= 0 &&
        nowMs - inStep.checkedAtMs < TopMenuBar::kVerifiedShownMs) {
        return "Verified";
    }
    // Flags and activity never read on this connection say nothing yet.
    QString text = instrument.activityRead ? instrument.Active : QString();
    if (!instrument.conditionRead) return text;
    // The last that holds is shown: the most urgent fault comes last.
    const ConditionFlags& condition = instrument.condition;
    if (!condition.RelayClosed) text = "Internal relay disengaged.  Toggle ENABLE button.";
    if (!condition.Enable) text = "ENABLE button out.";
    if (condition.Vmon) text = "Over voltage monitor triggered.";
    if (condition.Imon) text = "Over current monitor triggered.";
    return text;
}

TopMenuBar::Options TopMenuBar::Options::fromLayout() {
    const AppData& data = appData();
    Options options;
    options.midX = data.gui.topMenu.midX;
    options.midY = data.gui.topMenu.midY;
    options.mWidth = data.gui.topMenu.mWidth;
    options.mHeight = data.gui.topMenu.mHeight;
    options.divLineX = data.gui.topMenu.divLineX;
    options.bWidth = options.bHeight = 0.045 * data.screenW;
    options.font = data.defaultFont;
    options.fontSize = data.defaultFontSize;
    options.fontColor = defaultTextColor();
    return options;
}

TopMenuBar::TopMenuBar(SceneManager& scenes, Options options)
    : scenes_(scenes), options_(std::move(options)) {
    const AppData& data = appData();
    Options& o = options_;
    if (o.mWidth <= 0) o.mWidth = data.screenW;
    if (o.mHeight <= 0) o.mHeight = data.screenH;
    if (o.midX == 0) o.midX = data.screenW / 2;
    if (o.midY == 0) o.midY = data.screenH / 2;
    if (o.divLineX == 0) o.divLineX = data.screenW / 2;
    if (o.bWidth <= 0) o.bWidth = 0.045 * data.screenW;
    if (o.bHeight <= 0) o.bHeight = o.bWidth;
    if (o.font.isEmpty()) o.font = data.defaultFont;
    if (o.fontSize <= 0) o.fontSize = data.defaultFontSize;
    setName("topMenuBar");

    drawPanel();

    const double left = o.midX - o.mWidth / 2;
    const double right = o.midX + o.mWidth / 2;
    const double linkEnd = left + o.mWidth / 4;
    const double navStart = right - o.divLineX;

    // Link group spread over the first quarter, navigation group over the part after the
    // second divider, trigger group packed against that divider so that the status text and
    // the batch progress fit between.
    static const ButtonInfo kLink[] = {
        {"upload", "images/upload.png", "Send settings to instrument and start."},
        {"download", "images/download.png", "Retrieve settings from instrument."},
        {"run", "images/start-stop.png", "Start or stop the output."},
        {"refresh", "images/refresh57.png", "Connection status."},
        {"status", "images/warning9.png", "Dangerous outputs."},
    };
    static const ButtonInfo kTrigger[] = {
        {"triggerNone", "images/bnc.png", "External trigger."},
        {"triggerOnce", "images/loop-arrow-1.png", "Single trigger."},
        {"triggerFreeRun", "images/repeat.png", "Free run."},
        {"triggerStop", "images/delete-button.png", "Stop all triggering."},
    };
    static const ButtonInfo kNavigation[] = {
        {"home", "images/home4.png", "Home/config screen."},
        {"train", "images/train4.png", "Train screen."},
        {"event", "images/ecg2.png", "Event screen."},
    };
    constexpr int kLinkButtons = int(std::size(kLink));
    const double linkPitch = (linkEnd - left) / kLinkButtons;
    for (int i = 0; i < kLinkButtons; ++i) addButton(kLink[i], left + (i + 0.5) * linkPitch);

    const double statusLeft = linkEnd + kStatusGap * o.mWidth;
    const double statusWidth = kStatusWidth * o.mWidth;
    TextStyle statusStyle;
    statusStyle.font = o.font;
    statusStyle.size = kStatusFontScale * o.fontSize;
    statusStyle.color = o.fontColor;
    statusStyle.width = statusWidth;
    statusStyle.align = TextAlign::Center;
    statusText_ = add<Text>(kProductName, statusLeft + statusWidth / 2, o.midY, statusStyle);
    // A tap on the status shows what the instrument holds differently.
    statusText_->addTouchListener([this](const TouchEvent& event) {
        if (event.phase != TouchPhase::Ended) return event.phase == TouchPhase::Began;
        return openInStep();
    });

    const double triggerPitch = kTriggerPitch * o.bWidth;
    const double triggerStart = navStart - 4 * triggerPitch;
    for (int i = 0; i < 4; ++i) addButton(kTrigger[i], triggerStart + (i + 0.5) * triggerPitch);

    // Red, alone in the gap between the status text and the trigger group.
    static const ButtonInfo kStopAll = {"stopAll", "images/stop-all.png",
                                        "Stop every instrument (or hold Escape)."};
    addButton(kStopAll, (statusLeft + statusWidth + triggerStart) / 2)
        ->setTint(panelStyle::kDanger);

    drawProgressText(statusStyle);

    const double navPitch = (right - navStart) / 3;
    for (int i = 0; i < 3; ++i) addButton(kNavigation[i], navStart + (i + 0.5) * navPitch);

    tooltipOptions_.x = statusText_->x();
    // The top of the box, below the bar: a tooltip never covers a bar button.
    tooltipOptions_.y = o.midY + o.mHeight / 2 + kTooltipGap * o.bHeight;
    tooltipOptions_.width = kTooltipWidth * o.bWidth;
    tooltipOptions_.font = o.font;
    tooltipOptions_.fontSize = kTooltipFontScale * o.fontSize;
    tooltipOptions_.fontColor = o.fontColor;
}

void TopMenuBar::drawProgressText(const TextStyle& statusStyle) {
    // One line where the status text stands, which makes way for it while a transfer runs.
    progressText_ = add<Text>(QString(), statusText_->x(), statusText_->y(), statusStyle);
    progressText_->setVisible(false);
}

void TopMenuBar::drawPanel() {
    const Options& o = options_;
    const double left = o.midX - o.mWidth / 2;
    const double right = o.midX + o.mWidth / 2;
    const double top = o.midY - o.mHeight / 2;
    const double bottom = o.midY + o.mHeight / 2;

    Rect* panel = add<Rect>(o.midX, o.midY, o.mWidth, o.mHeight);
    panel->setFill(panelStyle::kPanel);
    auto line = [this, &o](QPointF from, QPointF to) {
        auto* polyline = add<Polyline>(from, to);
        polyline->setStroke(o.stroke);
        polyline->setStrokeWidth(o.strokeWidth);
    };
    line({left, top}, {right, top});
    line({left, bottom}, {right, bottom});
    const double firstDivider = left + o.mWidth / 4;
    const double secondDivider = right - o.divLineX;
    line({firstDivider, top}, {firstDivider, bottom});
    line({secondDivider, top}, {secondDivider, bottom});
}

Image* TopMenuBar::addButton(const ButtonInfo& info, double x) {
    const QString id = info.id;
    Image* image = add<Image>(info.image, x, options_.midY, options_.bWidth, options_.bHeight);
    image->setName(id);
    image->setTint(panelStyle::kResting);
    image->addTouchListener(
        [this, image, id](const TouchEvent& event) { return onButtonTouch(*image, id, event); });
    buttons_.insert(id, image);
    tooltipTargets_.push_back({image, info.toolTip});
    return image;
}

bool TopMenuBar::onButtonTouch(Image& button, const QString& id, const TouchEvent& event) {
    Stage* onStage = stage();
    if (!onStage) return false;
    const bool holding = onStage->focus() == &button;
    auto letGo = [&] {
        button.setOpacity(1);
        onStage->setFocus(nullptr);
    };
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(&button);
            button.setOpacity(kPressedOpacity);
            return true;
        case TouchPhase::Moved: {
            if (!holding) return false;
            if (slidOff(button, event)) letGo();
            return true;
        }
        case TouchPhase::Ended:
            if (!holding) return false;
            letGo();
            return runAction(id);
        case TouchPhase::Cancelled:
            // A touch taken away (the window lost focus) is not a release: nothing is sent.
            if (!holding) return false;
            letGo();
            return true;
    }
    return false;
}

bool TopMenuBar::runAction(const QString& id) {
    if (id == "refresh" || id == "status") return false;  // indicators only
    if (id == "stopAll") {
        StopAllControl::forStage(*stage()).stopEvery();
        return true;
    }
    if (id == "home") {
        goTo(scenes_.currentSceneName() == sceneNames::home ? sceneNames::help : sceneNames::home);
        return true;
    }
    if (id == "train" || id == "event") {
        goTo(id == "train" ? sceneNames::train : sceneNames::event);
        return true;
    }
    Instrument* instrument = currentInstrument();
    if (!instrument) return true;
    if (id == "upload") {
        upload(*instrument);
    } else if (id == "run") {
        startOrStop(*instrument);
    } else if (id == "download") {
        download(*instrument);
    } else if (id == "triggerNone") {
        instrument->TriggerNone();
    } else if (id == "triggerOnce") {
        instrument->TriggerOnce();
        lightSingleTrigger();
    } else if (id == "triggerFreeRun") {
        instrument->TriggerFreeRun();
    } else if (id == "triggerStop") {
        instrument->TriggerStop();
    }
    return true;
}

void TopMenuBar::upload(Instrument& asked) {
    // One transfer at a time: a press while one runs is ignored.
    if (asked.transferBusy()) return;
    if (Stage* onStage = stage();
        !onStage || !withinEnvelope(*onStage, asked, EnvelopeAction::Upload))
        return;
    // Settings that cannot play as drawn go only once the user has said so.
    sendUnlessTimingRefused(*this, asked, [this, wanted = &asked] {
        // Compared only: the instrument asked about may have gone while the alert was open.
        Instrument* instrument = currentInstrument();
        if (!instrument || instrument != wanted || instrument->transferBusy()) return;
        // The output stops while every setting is sent anew, then starts again; then the
        // settings are read back.
        progress_.start(instrument->connection, "Upload",
                        [instrument] { instrument->uploadSettings(); });
        progressFor_ = instrument;
    });
}

// The operator's own start, onto whatever the instrument holds, or stop.
void TopMenuBar::startOrStop(Instrument& instrument) {
    if (instrument.running) {
        instrument.cancelStarts();
        instrument.Stop();
    } else if (Stage* onStage = stage();
               onStage && withinEnvelope(*onStage, instrument, EnvelopeAction::Start)) {
        instrument.Run();
    }
}

void TopMenuBar::download(Instrument& instrument) {
    if (instrument.transferBusy()) return;
    progress_.start(instrument.connection, "Download",
                    [&instrument] { instrument.downloadSettings(); });
    progressFor_ = &instrument;
}

bool TopMenuBar::openInStep() {
    Instrument* instrument = currentInstrument();
    if (!instrument) return false;
    const bool differs = instrument->inStep().state == InStep::State::NotInStep;
    if (!differs && instrument->linkDropNotice.isEmpty()) return false;
    SceneOptions options = sceneChange("fade", InStepScene::kFadeMs);
    options.params = SceneParams(InStepScene::Params{instrument});
    return scenes_.showOverlay(sceneNames::inStep, options);
}

Instrument* TopMenuBar::currentInstrument() const {
    if (options_.instrument) return options_.instrument();
    return myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
}

void TopMenuBar::goTo(const QString& sceneName) {
    if (scenes_.currentSceneName() == sceneName) return;
    scenes_.gotoScene(sceneName, sceneChange("fade", kFadeMs));
}

void TopMenuBar::update() {
    if (!stage() || isRemoved()) return;
    // Escape held stops everything on every screen that has a bar.
    if (!stopAll_) stopAll_ = &StopAllControl::forStage(*stage());
    const Instrument* instrument = currentInstrument();
    updateStatus(instrument);
    updateProgress(instrument);
    updateTrigger(instrument);
    updateNavigation();
    updateTooltip();
}

void TopMenuBar::updateStatus(const Instrument* instrument) {
    // A silent instrument is as far out of reach as an unlinked one, and stays shown linked
    // but silent while its link drops and connects again for the silence.
    const bool silent =
        instrument && (instrument->connection.timeout || instrument->connection.isSilent());
    const bool connected = instrument && (instrument->connection.connected || silent);
    const bool answering = connected && !silent;
    const double reach = answering ? 1 : panelStyle::kUnreachableOpacity;
    for (const char* id : {"upload", "download", "run"}) button(id)->setOpacity(reach);
    button("run")->setTint(instrument ? colorOf(outputStateOf(*instrument)) : panelStyle::kResting);
    button("refresh")->setOpacity(connected ? 1 : panelStyle::kUnreachableOpacity);
    // The transfer under way lights its button; presses meanwhile are ignored.
    const bool busy = instrument && instrument->transferBusy();
    button("upload")->setTint(lit(busy && progress_.label() != "Download"));
    button("download")->setTint(lit(busy && progress_.label() == "Download"));
    // The confirmation of a stop all goes first, then a notice about the application itself
    // ("Could not save settings: …").
    const double now = stage()->clock().now();
    const QString stopped = stopAll_ ? stopAll_->text(now) : QString();
    const auto notice = StatusNotices::showing(qint64(now));
    showingStopAll_ = !stopped.isEmpty();
    // A stop that an instrument did not confirm stays named until it does, whichever tab is
    // shown.
    std::vector<const Instrument*> open;
    if (myData().orvexMaster) {
        for (const auto& each : myData().orvexMaster->active) open.push_back(each.get());
    }
    if (std::find(open.begin(), open.end(), instrument) == open.end()) open.push_back(instrument);
    const QString unstopped = stopFailureText(open);
    statusText_->setText(!stopped.isEmpty()     ? stopped
                         : !unstopped.isEmpty() ? unstopped
                         : notice               ? *notice
                         : instrument           ? statusTextFor(*instrument, appClockMs())
                                                : kProductName);
    statusText_->setColor(!stopped.isEmpty() || unstopped.isEmpty() ? options_.fontColor
                                                                    : panelStyle::kDanger);

    Image* danger = button("status");
    if (instrument && isDangerousActivity(instrument->Active)) {
        danger->setTint(panelStyle::kDanger);
        danger->setOpacity(1);
    } else {
        danger->setTint(panelStyle::kResting);
        danger->setOpacity(panelStyle::kUnreachableOpacity);
    }

    Image* link = button("refresh");
    link->setTint(lit(answering));
    // It turns for work being sent (uploads, downloads, edits), never for the status poll,
    // so an idle screen paints nothing however slow or silent the instrument.
    if (instrument && instrument->connection.isExchanging() &&
        instrument->connection.queuedWork() > 0) {
        link->setRotation(std::fmod(link->rotation() + kSpinDegreesPerFrame, 360.0));
    }
}

void TopMenuBar::updateProgress(const Instrument* instrument) {
    // A stop all's count is not hidden behind the progress of a transfer.
    const QString text = instrument && instrument == progressFor_ && !showingStopAll_
                             ? progress_.text(instrument->connection)
                             : QString();
    progressText_->setText(text);
    progressText_->setVisible(!text.isEmpty());
    statusText_->setVisible(text.isEmpty());
}

void TopMenuBar::updateTrigger(const Instrument* instrument) {
    // Each tint is set once per frame, so that an unchanged bar repaints nothing.
    const QString trigger = instrument ? instrument->trigger : QString();
    button("triggerStop")->setTint(lit(trigger == "stop"));
    button("triggerNone")->setTint(lit(trigger == "none"));
    button("triggerFreeRun")->setTint(lit(trigger == "freeRun"));
    // Lit while the instrument has not acknowledged, and for a moment after.
    if (trigger == "once") lightSingleTrigger();
}

void TopMenuBar::lightSingleTrigger() {
    // From the press on, however fast the instrument acknowledges: the user sees the press.
    button("triggerOnce")->setTint(panelStyle::kActive);
    if (singleTriggerTimer_ && stage()) stage()->clock().cancel(singleTriggerTimer_);
    singleTriggerTimer_ = after(kSingleTriggerLitMs, [this] {
        singleTriggerTimer_ = 0;
        button("triggerOnce")->setTint(panelStyle::kResting);
    });
}

void TopMenuBar::updateNavigation() {
    const QString showing = scenes_.currentSceneName();
    button("home")->setTint(lit(showing == sceneNames::home || showing == sceneNames::help));
    button("train")->setTint(lit(showing == sceneNames::train));
    button("event")->setTint(lit(showing == sceneNames::event));
}

void TopMenuBar::updateTooltip() {
    if (!tooltip_) {
        tooltip_ = &MenuTooltip::forStage(*stage());
        tooltip_->setOptions(tooltipOptions_);
    }
    const MouseState& mouse = appData().mouse;
    // Nothing to name while the screen changes or an overlay lies over the bar.
    const bool covered = scenes_.isChanging() || scenes_.overlay() != nullptr;
    tooltip_->update(QPointF(mouse.x, mouse.y), stage()->clock().now(),
                     covered ? std::vector<MenuTooltip::Target>{} : tooltipTargets_);
}

}  // namespace orvex
