/*
 * Checks that setLayoutMetrics derives the sizes in AppData from the canvas width and height.
 */
#include <gtest/gtest.h>

#include "app/app_data.h"
#include "app/layout_metrics.h"

namespace orvex {
namespace {

TEST(LayoutMetrics, FollowTheCanvas) {
    struct Case {
        double w, h, contentH, tileW;
    };
    // Content height is two thirds of the width, capped by the canvas height: 1200 gives 800,
    // while 1600 would give 1067 and stays at 900.
    for (const Case& c : {Case{1200, 900, 800, 190}, Case{1600, 900, 900, 0.95 * 1600 / 6},
                          Case{1200, 800, 800, 190}}) {
        AppData data;
        setLayoutMetrics(data, c.w, c.h);
        EXPECT_DOUBLE_EQ(data.contentH, c.contentH) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(data.tileW, c.tileW);
        EXPECT_DOUBLE_EQ(data.defaultFontSize, 0.0175 * c.w);
        EXPECT_DOUBLE_EQ(data.gui.banner.bannerHeight, 0.65 * c.contentH);
        EXPECT_DOUBLE_EQ(data.gui.topMenu.divLineX, 0.25 * c.w);
    }
}

}  // namespace
}  // namespace orvex
