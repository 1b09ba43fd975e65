/*
 * Derives the sizes and positions of the screen layout from the canvas size. setLayoutMetrics
 * stores the canvas first, because recomputeContentMetrics reads it, and places the banner
 * afterwards from the content height and font size that gives.
 */
#include "app/layout_metrics.h"

#include "app/app_data.h"

namespace orvex {

void recomputeContentMetrics(AppData& data) {
    data.contentW = data.screenW;
    data.contentH = data.screenH;
    // Taller than 3:2 landscape: keep a 3:2 area so the screens keep their proportions.
    if (data.contentW > 0 && data.contentH / data.contentW > 2.0 / 3.0) {
        // A 1200 × 1000 screen gets a content height of 800, a tile width of 190 and a font size
        // of 21.
        data.contentH = 2 * data.contentW / 3;
    }
    data.tileW = 0.95 * data.contentW / 6;
    data.defaultFontSize = 0.0175 * data.contentW;
}

void setLayoutMetrics(AppData& data, double screenW, double screenH) {
    data.screenW = screenW;
    data.screenH = screenH;
    data.defaultFont = "OpenSans-Regular.ttf";
    recomputeContentMetrics(data);
    data.panX = 0.1 * screenW;
    data.panY = 0.3 * screenH;
    data.defaultFontColor = Rgba{0, 0, 0, 0.75};

    GuiLayout& gui = data.gui;
    gui.background = {0.365 * screenW, 0.5 * screenH, 0.65 * screenW};
    gui.topMenu = {0.5 * screenW, 0.05 * screenH, screenW, 0.1 * screenH, 0.25 * screenW};
    gui.banner = {0.87 * screenW, 0.43 * screenH, 0.65 * data.contentH, 0.125 * screenW,
                  1.6 * data.defaultFontSize};
    gui.bottomGraph = {0.375 * screenW, 0.87 * screenH, 0.7 * screenW, 0.15 * screenH};
}

}  // namespace orvex
