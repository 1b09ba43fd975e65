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
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/slide_off.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

constexpr double kStatusWidth = 0.21;  // of the bar's width
constexpr double kStatusGap = 0.01;    // of the bar's width, after the first divider
constexpr double kStatusFontScale = 0.85;
constexpr double kTriggerPitch = 1.2;  // button widths from one trigger button to the next
constexpr double kTooltipWidth = 4;    // button widths: every tooltip fits on two lines
constexpr double kTooltipFontScale = 0.9;
constexpr double kTooltipGap = 0.1;    // button heights between the bar and the tooltip
constexpr double kActionWidth = 1.2;   // button widths: the notice's action button
constexpr double kActionHeight = 0.6;  // button heights
constexpr int kStatusLines = 2;
constexpr double kShortenAtScale = 0.75;
constexpr double kSmallestStatusScale = 0.6;

// `name` with its middle cut out, `keep` characters of it kept around "…".
QString shortenedInTheMiddle(const QString& name, qsizetype keep) {
    if (keep >= name.size()) return name;
    const qsizetype right = keep / 2;
    const qsizetype left = keep - right;
    return name.left(left) + QStringLiteral("\u2026") + name.right(right);
}

// The product's name, which the status line shows when it has nothing else to say.
QString productName() {
    return QStringLiteral("Orvex Q7");
}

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
    return failed.isEmpty() ? QString()
                            : TopMenuBar::tr("Could not stop %1").arg(failed.join(", "));
}

QString statusTextFor(const Instrument& instrument, qint64 nowMs) {
    // Said through the drop and reconnect that the silence causes, not only while it lasts.
    if (instrument.connection.timeout || instrument.connection.isSilent())
        return TopMenuBar::tr("The instrument does not answer.");
    // While the link is down it is named, with where it tries to reach.
    if (!instrument.connection.connected) {
        return TopMenuBar::tr("No connection to %1 (%2); retrying")
            .arg(instrument.InstrumentName,
                 endpointText(instrument.connection.address, instrument.connection.port));
    }
    // Only instruments that check the PIN can refuse one; others never report theirs.
    if (instrument.pinMismatch()) return TopMenuBar::tr("BAD PIN");
    if (!instrument.linkDropNotice.isEmpty()) return instrument.linkDropNotice;
    // What the instrument refused or garbled since the last transfer began.
    if (const int refused = instrument.refusedCommands(); refused > 0) {
        if (refused == 1) return TopMenuBar::tr("1 command refused (Bad Pin).");
        return TopMenuBar::tr("%1 commands refused (Bad Pin).").arg(refused);
    }
    if (const int questioned = instrument.questionedCommands(); questioned > 0) {
        if (questioned == 1) return TopMenuBar::tr("1 command not taken (?).");
        return TopMenuBar::tr("%1 commands not taken (?).").arg(questioned);
    }
    if (const int unreadable = instrument.unreadableValues(); unreadable > 0) {
        if (unreadable == 1) return TopMenuBar::tr("1 value could not be read.");
        return TopMenuBar::tr("%1 values could not be read.").arg(unreadable);
    }
    if (!instrument.restartNotice.isEmpty()) return instrument.restartNotice;
    if (!instrument.envelopeNotice.isEmpty()) return instrument.envelopeNotice;
    // What the instrument does is never hidden by the notice that it holds other settings.
    const InStep& inStep = instrument.inStep();
    if (inStep.state == InStep::State::NotInStep) {
        const QString notice = TopMenuBar::tr("Not in step: %1 settings differ. Tap to see.")
                                   .arg(inStep.differences.size());
        const QString activity = instrument.activityRead ? instrument.Active : QString();
        return activity.isEmpty() ? notice : notice + "\n" + activity;
    }
    if (inStep.state == InStep::State::InStep && inStep.afterUpload && inStep.checkedAtMs >= 0 &&
        nowMs - inStep.checkedAtMs < TopMenuBar::kVerifiedShownMs) {
        return TopMenuBar::tr("Verified");
    }
    // Flags and activity never read on this connection say nothing yet.
    QString text = instrument.activityRead ? instrument.Active : QString();
    if (!instrument.conditionRead) return text;
    // The last that holds is shown: the most urgent fault comes last.
    const ConditionFlags& condition = instrument.condition;
    if (!condition.RelayClosed)
        text = TopMenuBar::tr("Internal relay disengaged.  Toggle ENABLE button.");
    if (!condition.Enable) text = TopMenuBar::tr("ENABLE button out.");
    if (condition.Vmon) text = TopMenuBar::tr("Over voltage monitor triggered.");
    if (condition.Imon) text = TopMenuBar::tr("Over current monitor triggered.");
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
        {"upload", "images/upload.png", QT_TR_NOOP("Send settings to instrument and start.")},
        {"download", "images/download.png", QT_TR_NOOP("Retrieve settings from instrument.")},
        {"run", "images/start-stop.png", QT_TR_NOOP("Start or stop the output.")},
        {"refresh", "images/refresh57.png", QT_TR_NOOP("Connection status.")},
        {"status", "images/warning9.png", QT_TR_NOOP("Dangerous outputs.")},
    };
    static const ButtonInfo kTrigger[] = {
        {"triggerNone", "images/bnc.png", QT_TR_NOOP("External trigger.")},
        {"triggerOnce", "images/loop-arrow-1.png", QT_TR_NOOP("Single trigger.")},
        {"triggerFreeRun", "images/repeat.png", QT_TR_NOOP("Free run.")},
        {"triggerStop", "images/delete-button.png", QT_TR_NOOP("Stop all triggering.")},
    };
    static const ButtonInfo kNavigation[] = {
        {"home", "images/home4.png", QT_TR_NOOP("Home/config screen.")},
        {"train", "images/train4.png", QT_TR_NOOP("Train screen.")},
        {"event", "images/ecg2.png", QT_TR_NOOP("Event screen.")},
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
    statusText_ = add<Text>(productName(), statusLeft + statusWidth / 2, o.midY, statusStyle);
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
                                        QT_TR_NOOP("Stop every instrument (or hold Escape).")};
    addButton(kStopAll, (statusLeft + statusWidth + triggerStart) / 2)
        ->setTint(panelStyle::kDanger);

    statusWidth_ = statusWidth;
    statusCentre_ = statusText_->x();
    statusFontSize_ = statusStyle.size;
    drawProgressText(statusStyle);
    drawNoticeAction(statusStyle);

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

void TopMenuBar::drawNoticeAction(const TextStyle& statusStyle) {
    const Options& o = options_;
    const double w = kActionWidth * o.bWidth;
    const double h = kActionHeight * o.bHeight;
    const double x = statusText_->x() + statusWidth_ / 2 - w / 2;
    noticeAction_ = add<RoundedRect>(x, o.midY, w, h, 4);
    noticeAction_->setName("noticeAction");
    noticeAction_->setFill(Color(1, 1, 1));
    noticeAction_->setStroke(panelStyle::kBorder);
    noticeAction_->setStrokeWidth(2);
    TextStyle style = statusStyle;
    style.width = 0;
    style.size = 0.8 * statusStyle.size;
    noticeActionText_ = add<Text>(QString(), x, o.midY, style);
    noticeActionText_->setTouchEnabled(false);
    noticeAction_->addTapListener([this](const TapEvent&) {
        if (Stage* onStage = stage()) StatusNotices::act(qint64(onStage->clock().now()));
        return true;
    });
    noticeAction_->setVisible(false);
    noticeActionText_->setVisible(false);
}

void TopMenuBar::showStatus(const QString& text, const QString& shortenable, bool withAction) {
    if (text == fittedFrom_ && withAction == fittedWithAction_) return;
    fittedFrom_ = text;
    fittedWithAction_ = withAction;
    // Room is made for the action's button at the right end of the status.
    const double width =
        withAction ? statusWidth_ - noticeAction_->width() - 0.01 * options_.mWidth : statusWidth_;
    statusText_->setWidth(width);
    statusText_->setX(statusCentre_ - (statusWidth_ - width) / 2);
    // Set a little smaller first, then with the file name shortened in the middle, then smaller
    // still, down to a size that is still read.
    const auto fits = [this](const QString& candidate) {
        return statusText_->fitsIn(candidate, kStatusLines);
    };
    QString fitted = text;
    double size = statusFontSize_;
    statusText_->setFontSize(size);
    while (!fits(fitted) && size > kShortenAtScale * statusFontSize_) {
        size *= 0.95;
        statusText_->setFontSize(size);
    }
    const qsizetype at = shortenable.isEmpty() ? -1 : text.indexOf(shortenable);
    if (at >= 0 && !fits(fitted)) {
        for (qsizetype keep = shortenable.size() - 1; keep >= 2; --keep) {
            fitted = text.left(at) + shortenedInTheMiddle(shortenable, keep) +
                     text.mid(at + shortenable.size());
            if (fits(fitted)) break;
        }
    }
    while (!fits(fitted) && size > kSmallestStatusScale * statusFontSize_) {
        size *= 0.95;
        statusText_->setFontSize(size);
    }
    statusText_->setText(fitted);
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
    tooltipTargets_.push_back({image, tr(info.toolTip)});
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
        progress_.start(instrument->connection, QT_TRANSLATE_NOOP("orvex::BatchProgress", "Upload"),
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
    progress_.start(instrument.connection, QT_TRANSLATE_NOOP("orvex::BatchProgress", "Download"),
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
    const StatusNotices::Notice* notice = StatusNotices::showingNotice(qint64(now));
    showingStopAll_ = !stopped.isEmpty();
    // A stop that an instrument did not confirm stays named until it does, whichever tab is
    // shown.
    std::vector<const Instrument*> open;
    if (myData().orvexMaster) {
        for (const auto& each : myData().orvexMaster->active) open.push_back(each.get());
    }
    if (std::find(open.begin(), open.end(), instrument) == open.end()) open.push_back(instrument);
    const QString unstopped = stopFailureText(open);
    const bool noticeShown = stopped.isEmpty() && unstopped.isEmpty() && notice;
    const bool withAction = noticeShown && !notice->action.isEmpty() && notice->onAction;
    showStatus(!stopped.isEmpty()     ? stopped
               : !unstopped.isEmpty() ? unstopped
               : noticeShown          ? notice->text
               : instrument           ? statusTextFor(*instrument, appClockMs())
                                      : productName(),
               noticeShown ? notice->shortenable : QString(), withAction);
    noticeAction_->setVisible(withAction);
    noticeActionText_->setVisible(withAction);
    if (withAction) noticeActionText_->setText(notice->action);
    statusText_->setColor(!stopped.isEmpty() || unstopped.isEmpty() ? options_.fontColor
                                                                    : panelStyle::kDangerText);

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

void TopMenuBar::addTooltipTargets(const std::vector<MenuTooltip::Target>& targets) {
    for (MenuTooltip::Target target : targets) {
        target.besideObject = true;
        tooltipTargets_.push_back(std::move(target));
    }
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
