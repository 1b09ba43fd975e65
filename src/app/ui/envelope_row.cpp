/*
 * Builds a labelled value box and keeps its text and colour in step with an instrument. The
 * constructor leaves the value empty, so update has to be called before the row says anything, and
 * again after the settings change.
 */
#include "app/ui/envelope_row.h"

#include <QCoreApplication>

#include "app/app_data.h"
#include "app/scenes/envelope_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "display/rect.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {
const Color kWhite(1, 1, 1);
const Color kBeyond(1, 0, 0, 0.25);  // the banner's red tint
}  // namespace

EnvelopeRow::EnvelopeRow(SceneManager& manager, double x, double y, double w, double h,
                         double fontSize)
    : manager_(manager) {
    setName("envelopeRow");
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = fontSize;
    style.color = defaultTextColor();
    box_ = add<Rect>(x, y, w, h);
    box_->setFill(kWhite);
    box_->setStroke(Color(0, 0, 0, 0.6));
    box_->setStrokeWidth(2);
    box_->setName("envelopeBox");
    // Anchored at its right end, so a longer translation grows to the left and does not run into
    // the box.
    Text* label = add<Text>(QCoreApplication::translate("orvex::EnvelopeRow", "Envelope") + ": ",
                            x - w / 2 - 0.005 * data.screenW, y, style);
    label->setAnchor(1, 0.5);
    label->setTouchEnabled(false);
    value_ = add<Text>(QString(), x, y, style);
    // The text lies on the box and must not catch the taps meant for it.
    value_->setTouchEnabled(false);
    box_->addTapListener([this](const TapEvent&) {
        manager_.showOverlay(sceneNames::envelope, sceneChange("fade", EnvelopeScene::kFadeMs));
        return true;
    });
}

void EnvelopeRow::update(const Instrument& instrument) {
    value_->setText(envelopeRowText(instrument));
    // The check is made afresh on each call, so the tint goes as soon as the settings are back
    // within the envelope.
    box_->setFill(checkEnvelope(instrument).breaches.empty() ? kWhite : kBeyond);
}

}  // namespace orvex
