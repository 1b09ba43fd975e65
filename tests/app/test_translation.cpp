#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/scenes/home_scene.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/train_scene.h"
#include "app/ui/menu_tooltip.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "display/image.h"
#include "display/text.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

// A language in which every text reads "[text]": what a shipped translation would do, without
// shipping one.
class Brackets : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

class TranslationTest : public test::AppTest {
protected:
    void SetUp() override { QCoreApplication::installTranslator(&brackets_); }
    void TearDown() override { QCoreApplication::removeTranslator(&brackets_); }

    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        std::function<void(const Group&)> walk = [&](const Group& group) {
            for (int i = 0; i < group.numChildren(); ++i) {
                if (const auto* text = dynamic_cast<const Text*>(group.child(i)))
                    texts.push_back(text->text());
                if (const auto* inner = dynamic_cast<const Group*>(group.child(i))) walk(*inner);
            }
        };
        walk(app->scenes().currentScene()->view());
        return texts;
    }
    bool shows(const QString& text) const {
        const auto texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    Brackets brackets_;
};

// The screens' words come from the installed translation, so a language can be added without
// changing the code.
TEST_F(TranslationTest, TheScreensWordsComeFromTheInstalledTranslation) {
    start();
    step(2000);
    ASSERT_EQ(sceneName(), sceneNames::train);
    EXPECT_TRUE(shows("[Library]"));
    EXPECT_TRUE(shows("[Delay]: "));
    EXPECT_TRUE(shows("[Relay: not reported]"));
    auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->statusText().text().startsWith("[No connection to"))
        << bar->statusText().text().toStdString();

    TouchDriver touch(app->stage());
    const QPointF at = bar->button("triggerNone")->contentBounds().center();
    touch.hoverTo(at.x() + 1, at.y());
    step(20);
    touch.hoverTo(at.x(), at.y());
    step(1100);
    EXPECT_EQ(MenuTooltip::forStage(app->stage()).text(), "[External trigger.]");

    app->scenes().gotoScene(sceneNames::home, sceneChange("cut", 0));
    step(600);
    EXPECT_TRUE(shows("[Voltage]"));  // a setting's shown name
    EXPECT_TRUE(shows("[Mode]: "));
    app->scenes().gotoScene(sceneNames::help, sceneChange("cut", 0));
    step(600);
    EXPECT_TRUE(shows("[Load Default Settings]"));
}

}  // namespace
}  // namespace orvex
