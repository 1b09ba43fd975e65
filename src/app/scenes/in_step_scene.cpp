#include "app/scenes/in_step_scene.h"

#include "app/app_data.h"
#include "app/ui/envelope_alert.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "core/model/instrument.h"
#include "display/group.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

enum Choice { SendScreen, TakeInstrument, Close };

}  // namespace

QString differenceLine(const SettingDifference& d) {
    const QString setting = d.block == "Instrument" ? d.key : d.block + " " + d.key;
    return setting + ": " + d.screen + QStringLiteral(" \u2014 ") + d.instrument;
}

void InStepScene::create(const SceneParams& params) {
    const AppData& data = appData();
    if (const Params* given = params.get<Params>()) instrument_ = given->instrument;

    // The veil takes every touch outside the box.
    Rect* veil = view().add<Rect>(data.screenW / 2, data.screenH / 2, data.screenW, data.screenH);
    veil->setFill(Color(0, 0, 0, 0.4));
    veil->addTouchListener([](const TouchEvent&) { return true; });

    const double w = 0.7 * data.screenW;
    const double h = 0.8 * data.screenH;
    const double cx = data.screenW / 2;
    const double cy = data.screenH / 2;
    RoundedRect* box = view().add<RoundedRect>(cx, cy, w, h, 8);
    box->setFill(Color(1, 1, 1));
    box->setStroke(Color(0, 0, 0));
    box->setStrokeWidth(3);

    const double size = data.defaultFontSize;
    TextStyle title;
    title.font = data.defaultFont;
    title.size = size;
    title.color = defaultTextColor();
    title.width = 0.9 * w;
    title.align = TextAlign::Center;
    view().add<Text>("The instrument holds other settings than the screen shows", cx, cy - 0.42 * h,
                     title);

    QStringList lines;
    if (instrument_) {
        const auto& differences = instrument_->inStep().differences;
        for (size_t i = 0; i < differences.size() && i < size_t(kMaxLines); ++i)
            lines << differenceLine(differences[i]);
        if (differences.size() > size_t(kMaxLines))
            lines << QString("and %1 more").arg(differences.size() - size_t(kMaxLines));
        if (!instrument_->linkDropNotice.isEmpty()) lines.prepend(instrument_->linkDropNotice);
    }
    TextStyle list = title;
    list.size = 0.7 * size;
    list.align = TextAlign::Left;
    Text* listed = view().add<Text>(lines.join("\n"), cx, cy - 0.05 * h, list);
    listed->setName("inStepList");

    const double bw = 0.28 * w;
    const double bh = 0.09 * h;
    const double by = cy + 0.4 * h;
    addChoice("Send screen settings", cx - 0.31 * w, by, bw, bh, SendScreen);
    addChoice("Take instrument settings", cx, by, bw, bh, TakeInstrument);
    addChoice("Close", cx + 0.31 * w, by, bw, bh, Close);
}

void InStepScene::addChoice(const QString& label, double x, double y, double w, double h,
                            int choice) {
    const AppData& data = appData();
    RoundedRect* button = view().add<RoundedRect>(x, y, w, h, 4);
    button->setFill(panelStyle::kPanel);
    button->setStroke(Color(0, 0, 0));
    button->setStrokeWidth(2);
    button->setName(label);
    TextStyle style;
    style.font = data.defaultFont;
    style.size = 0.7 * data.defaultFontSize;
    style.color = defaultTextColor();
    style.width = w;
    style.align = TextAlign::Center;
    view().add<Text>(label, x, y, style);
    button->addTouchListener([this, button, choice](const TouchEvent& event) {
        Stage& onStage = stage();
        switch (event.phase) {
            case TouchPhase::Began:
                onStage.setFocus(button);
                return true;
            case TouchPhase::Moved:
                return onStage.focus() == button;
            case TouchPhase::Ended:
                if (onStage.focus() != button) return false;
                onStage.setFocus(nullptr);
                choose(choice);
                return true;
            case TouchPhase::Cancelled:
                if (onStage.focus() == button) onStage.setFocus(nullptr);
                return true;
        }
        return false;
    });
}

void InStepScene::choose(int choice) {
    // Settings beyond the envelope are not sent: the alert says why.
    if (instrument_ && choice == SendScreen &&
        withinEnvelope(stage(), *instrument_, EnvelopeAction::Upload))
        instrument_->uploadSettings();
    if (instrument_ && choice == TakeInstrument) instrument_->downloadSettings();
    manager().hideOverlay("fade", kFadeMs);
}

}  // namespace orvex
