#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <functional>

#include "app/scenes/scene_names.h"
#include "app/ui/panel_style.h"
#include "app_fixture.h"
#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/text.h"
#include "support/test_name.h"

namespace orvex {
namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const Color& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The text's colour as drawn over `background`: its own opacity and every group's above it.
Color drawnOver(const Text& text, const Color& background) {
    double alpha = text.style().color.a;
    for (const DisplayObject* object = &text; object; object = object->parent())
        alpha *= object->opacity();
    const Color& c = text.style().color;
    const auto mix = [alpha](double fg, double bg) { return alpha * fg + (1 - alpha) * bg; };
    return {mix(c.r, background.r), mix(c.g, background.g), mix(c.b, background.b)};
}

double contrast(const Color& a, const Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool shown(const DisplayObject& object) {
    for (const DisplayObject* o = &object; o; o = o->parent())
        if (!o->isVisible() || o->opacity() == 0) return false;
    return true;
}

void eachText(const Group& group, const std::function<void(const Text&)>& visit) {
    for (int i = 0; i < group.numChildren(); ++i) {
        const DisplayObject* child = group.child(i);
        if (const auto* text = dynamic_cast<const Text*>(child)) visit(*text);
        if (const auto* inner = dynamic_cast<const Group*>(child)) eachText(*inner, visit);
    }
}

class TextContrast : public test::AppTest, public ::testing::WithParamInterface<const char*> {};

// Every dark text a working screen shows stands at least 4.5:1 against the panel's grey, the
// darker of the two backgrounds dark text lies on.
TEST_P(TextContrast, EveryDarkTextReadsAtLeastFourAndAHalfToOne) {
    // A file that cannot be read (its tile is greyed) and an event whose phases do not balance
    // (its note is amber): the faintest texts these screens draw.
    QFile broken(dir.path("broken.orvexq7"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(configFile::kHeader.toUtf8() + "\n{ \"Description\": \"Brok");
    broken.close();
    start();
    step(2000);
    Instrument& instrument = myData().orvexMaster->current();
    instrument.Config.Mode = QString("intCurrent");
    instrument.LibID = 1;
    Event& event = instrument.event(1);
    event.Type = QString("asymm");
    event.Period = 720;
    event.Dur1 = 150;
    event.Dur2 = 120;
    event.Amp1 = 60000;
    event.Amp2 = -80000;
    app->scenes().gotoScene(GetParam(), sceneChange("cut", 0));
    step(600);
    ASSERT_EQ(sceneName(), GetParam());
    int checked = 0;
    eachText(app->scenes().currentScene()->view(), [&](const Text& text) {
        if (text.text().trimmed().isEmpty() || !shown(text)) return;
        // Light text lies on dark fills (none of these screens has any so far).
        if (luminance(text.style().color) > 0.4) return;
        ++checked;
        EXPECT_GE(contrast(drawnOver(text, panelStyle::kPanel), panelStyle::kPanel), 4.5)
            << text.text().toStdString();
    });
    EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, TextContrast,
                         ::testing::Values("scene_train", "scene_event", "scene_home",
                                           "scene_help"),
                         [](const auto& info) { return test::testName(info.param); });

}  // namespace
}  // namespace orvex
