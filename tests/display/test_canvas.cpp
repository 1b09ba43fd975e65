/*
 * Checks how a screen's pixel size sets the size of the landscape canvas, and which image suffix
 * goes with a content scale. Each table row is tried both ways round and once more as a bare
 * ratio, and all three must give the same canvas.
 */
#include <gtest/gtest.h>

#include "display/canvas.h"
#include "qt_print.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// From a ratio of 1.5 up the height stays 800 and the width grows, rounded up: 1920 / 1080 * 800 =
// 1422.2 gives 1423. Below 1.5 the width stays 1200 and the height grows: 1200 / (4/3) = 900.
struct CanvasCase {
    int pixelWidth;
    int pixelHeight;
    int width;
    int height;
};

void PrintTo(const CanvasCase& c, std::ostream* os) {
    *os << c.pixelWidth << "x" << c.pixelHeight << " px";
}

class CanvasTable : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(CanvasTable, LandscapeCanvasFollowsTheScreenAspect) {
    const CanvasCase c = GetParam();
    EXPECT_EQ(Canvas::forPixels(c.pixelWidth, c.pixelHeight), (Canvas{c.width, c.height}));
    // Orientation of the screen does not matter.
    EXPECT_EQ(Canvas::forPixels(c.pixelHeight, c.pixelWidth), (Canvas{c.width, c.height}));
    const double r = static_cast<double>(std::max(c.pixelWidth, c.pixelHeight)) /
                     std::min(c.pixelWidth, c.pixelHeight);
    EXPECT_EQ(Canvas::forAspect(r), (Canvas{c.width, c.height}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasTable,
    ::testing::Values(CanvasCase{1024, 768, 1200, 900},    // 4/3
                      CanvasCase{2048, 1536, 1200, 900},   // 4/3
                      CanvasCase{1200, 800, 1200, 800},    // exactly 1.5
                      CanvasCase{1920, 1080, 1423, 800},   // 16/9
                      CanvasCase{2560, 1600, 1280, 800},   // 16/10
                      CanvasCase{1000, 1000, 1200, 1200},  // square
                      CanvasCase{2436, 1125, 1733, 800}),
    [](const auto& info) {
        return test::testName(
            QString("%1 by %2").arg(info.param.pixelWidth).arg(info.param.pixelHeight));
    });  // wide phone

// Both limits belong to the larger variant: 1.5 already takes "@2x" and 3.0 "@4x".
TEST(Canvas, ImageVariantFollowsContentScale) {
    EXPECT_EQ(Canvas::imageSuffix(1.0), "");
    EXPECT_EQ(Canvas::imageSuffix(1.49), "");
    EXPECT_EQ(Canvas::imageSuffix(1.5), "@2x");
    EXPECT_EQ(Canvas::imageSuffix(2.99), "@2x");
    EXPECT_EQ(Canvas::imageSuffix(3.0), "@4x");
}

}  // namespace
}  // namespace orvex
