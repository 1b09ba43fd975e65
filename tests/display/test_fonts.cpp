/*
 * Checks how a font family or font file name resolves to a family, first without the Open Sans
 * directory and then with it on the search path.
 */
#include <QFileInfo>

#include <gtest/gtest.h>
#include "display/fonts.h"
#include "qt_print.h"

namespace orvex {
namespace {

constexpr const char* kSystemOpenSans = "/usr/share/fonts/truetype/open-sans";

TEST(Fonts, FontFileNamesResolveToTheirFamilyOrTheDefault) {
    EXPECT_EQ(Fonts::family(""), Fonts::defaultFamily());
    EXPECT_EQ(Fonts::family("DejaVu Sans"), "DejaVu Sans");  // a family is taken as it is
    EXPECT_EQ(Fonts::family("NoSuchFont-Regular.ttf"), Fonts::defaultFamily());
    if (!QFileInfo::exists(QString(kSystemOpenSans) + "/OpenSans-Regular.ttf")) {
        GTEST_SKIP() << "fonts-open-sans is not installed";
    }
    Fonts::setSearchPath(kSystemOpenSans);
    EXPECT_EQ(Fonts::family("OpenSans-Regular.ttf"), "Open Sans");
    // Clears the search path, which is static and would otherwise carry over into later tests.
    Fonts::setSearchPath({});
}

}  // namespace
}  // namespace orvex
