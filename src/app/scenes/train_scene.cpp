#include "app/scenes/train_scene.h"

#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/charts/glyph_source.h"
#include "app/charts/pulse_glyph.h"
#include "app/scenes/train_layout.h"
#include "app/scenes/train_tiles.h"
#include "app/ui/background.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/stage.h"

namespace orvex {

void TrainScene::create(const SceneParams&) {
    const AppData& data = appData();
    instrument_ = myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
    drawWhiteBackground(view());
    drawScreenBackground(view());
    if (!instrument_) return;
    banner_ = view().add<Banner>(manager(), Banner::Options::fromLayout());
    menuBar_ = view().add<TopMenuBar>(manager(), TopMenuBar::Options::fromLayout());
    menuBar_->addTooltipTargets(banner_->relayButtons().tooltipTargets());

    const TrainLayout layout =
        TrainLayout::forScreen(data.screenW, data.screenH, data.gui, data.defaultFontSize);
    const QPointF library = layout.libraryCaption();
    const QPointF list = layout.listCaption();
    addCaption(view(), tr("Library"), library.x(), library.y());
    addCaption(view(), tr("Event List"), list.x(), list.y());

    // Under the tiles, so that a tile dragged across it stays in sight.
    drawTrainGlyph();
    tiles_ = view().add<TrainTiles>(manager(), *instrument_, layout);
    tiles_->build();
    tabBar_ = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());
}

void TrainScene::drawTrainGlyph() {
    const auto& graph = appData().gui.bottomGraph;
    PulseGlyphOptions options;
    options.x = graph.x;
    options.y = graph.y;
    options.w = graph.w;
    options.h = graph.h;
    options.r = 0;
    options.id = 0;
    options.event = sourceFor(*instrument_);
    options.stroke = Paint::image("images/Picture5.png");
    options.strokeWidth = 5;
    // The autoscale takes the line to the box's edges: the stroke itself stays inside, clear
    // of the tab bar below.
    options.pulse.w = graph.w - 2 * options.strokeWidth;
    options.pulse.h = graph.h - 4 * options.strokeWidth;
    options.outline.visible = false;
    options.text.text = instrument_->Description;
    options.text.width = graph.w;
    options.text.align = TextAlign::Left;
    // Above the waveform, which the autoscale lets reach the top of its box.
    options.text.y = -0.5 * graph.h - 1.1 * appData().defaultFontSize;
    trainGlyph_ = view().add<PulseGlyph>(std::move(options));
}

void TrainScene::show(Phase phase, const SceneParams&) {
    if (phase != Phase::Will || !instrument_ || frameCallback_) return;
    frameCallback_ = view().onEveryFrame([this] { onFrame(); });
}

void TrainScene::hide(Phase phase) {
    if (phase == Phase::Did) {
        // The tiles go with the screen's fade, not before it.
        if (tiles_) tiles_->removeTiles();
        return;
    }
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    frameCallback_ = 0;
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

void TrainScene::onFrame() {
    // While the train is shown, the event screen would open on its uniform or first listed
    // event, whatever changed them (an edit, a download, a loaded file).
    followLibraryEvent(*instrument_);
    banner_->update();
    menuBar_->update();
    tabBar_->update();
    tiles_->update();
}

}  // namespace orvex
