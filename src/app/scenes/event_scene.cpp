#include "app/scenes/event_scene.h"

#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/ui/background.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "core/app/my_data.h"
#include "core/model/instrument.h"
#include "core/model/instrument_master.h"
#include "display/group.h"
#include "display/stage.h"

namespace orvex {

void EventScene::create(const SceneParams&) {
    const AppData& data = appData();
    drawWhiteBackground(view());
    drawScreenBackground(view());
    const InstrumentMaster* master = myData().orvexMaster.get();
    const int number = master ? master->current().LibID : 1;
    addCaption(view(), QString("Event %1").arg(number), 0.365 * data.screenW, 0.2 * data.screenH);
    banner_ = view().add<Banner>(manager(), Banner::Options::fromLayout());
    menuBar_ = view().add<TopMenuBar>(manager(), TopMenuBar::Options::fromLayout());
    tabBar_ = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());
}

void EventScene::show(Phase phase, const SceneParams&) {
    if (phase != Phase::Will) return;
    frameCallback_ = view().onEveryFrame([this] {
        banner_->update();
        menuBar_->update();
        tabBar_->update();
    });
}

void EventScene::hide(Phase phase) {
    if (phase != Phase::Will) return;
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    frameCallback_ = 0;
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

}  // namespace orvex
