/*
 * Checks how ImageLibrary turns an image path into a picture, from SVG or raster files, at a
 * requested size and optional tint. The fixture points the library's static search path at a
 * temporary directory, and the tests write files there and then ask for them as images/name.png.
 * The folder and extension in the request do not have to match the file on disk, because the base
 * name decides.
 */
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "display/image_library.h"
#include "qt_print.h"

namespace orvex {
namespace {

class ImageLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ImageLibrary::setSearchPath(dir.path());
    }
    // The search path is static state that outlives the fixture, so it is cleared before the
    // temporary directory is deleted with the fixture.
    void TearDown() override { ImageLibrary::setSearchPath({}); }

    void write(const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        // A failed assertion here returns from this helper alone, and the test body goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
};

TEST_F(ImageLibraryTest, NamesResolveToSvgByBaseName) {
    EXPECT_EQ(ImageLibrary::baseName("images/upload.png"), "upload");
    EXPECT_EQ(ImageLibrary::baseName("images/entypo-5-3486.png"), "entypo-5-3486");
    write("upload.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"/>)");
    EXPECT_TRUE(ImageLibrary::exists("images/upload.png"));
    EXPECT_FALSE(ImageLibrary::exists("images/missing.png"));
    EXPECT_EQ(ImageLibrary::naturalSize("images/upload.png"), QSizeF(64, 32));
    EXPECT_TRUE(ImageLibrary::naturalSize("images/missing.png").isEmpty());
    EXPECT_TRUE(ImageLibrary::render("images/missing.png", QSize(10, 10)).isNull());
}

TEST_F(ImageLibraryTest, TintReplacesColourAndKeepsAlpha) {
    // Opaque red on the left, half-transparent green on the right quarter, nothing between.
    write("shape.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
        <rect x="0" y="0" width="10" height="10" fill="#ff0000"/>
        <rect x="15" y="0" width="5" height="10" fill="#00ff00" fill-opacity="0.5"/></svg>)");
    // Drawn at twice its natural size, so the red covers x 0 to 20, the gap 20 to 30 and the green
    // 30 to 40. The samples at x 5, 25 and 35 fall inside those bands, away from blended edges.
    const QImage plain = ImageLibrary::render("images/shape.png", QSize(40, 20));
    EXPECT_EQ(plain.pixelColor(5, 10), QColor(255, 0, 0));

    const QImage tinted = ImageLibrary::render("images/shape.png", QSize(40, 20), Color(0, 0, 1));
    EXPECT_EQ(tinted.pixelColor(5, 10), QColor(0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(25, 10).alpha(), 0);
    const QColor half = tinted.pixelColor(35, 10);
    // Half of 255 is 127.5, so the tolerance absorbs rounding.
    EXPECT_NEAR(half.alpha(), 128, 2);
    EXPECT_EQ(half.red(), 0);
    EXPECT_EQ(half.green(), 0);
    EXPECT_NEAR(half.blue(), 255, 2);
}

TEST_F(ImageLibraryTest, RasterArtworkTakesTheVariantForTheScale) {
    QImage base(10, 10, QImage::Format_ARGB32);
    base.fill(Qt::red);
    ASSERT_TRUE(base.save(dir.filePath("dot.png")));
    QImage twice(20, 20, QImage::Format_ARGB32);
    twice.fill(Qt::blue);
    ASSERT_TRUE(twice.save(dir.filePath("dot@2x.png")));
    EXPECT_EQ(ImageLibrary::naturalSize("images/dot.png"), QSizeF(10, 10));
    EXPECT_EQ(ImageLibrary::render("images/dot.png", QSize(10, 10)).pixelColor(5, 5),
              QColor(Qt::red));
    EXPECT_EQ(ImageLibrary::render("images/dot.png", QSize(20, 20)).pixelColor(5, 5),
              QColor(Qt::blue));
    // No variant is as large as 40 pixels, so the largest one is scaled up.
    EXPECT_EQ(ImageLibrary::render("images/dot.png", QSize(40, 40)).pixelColor(5, 5),
              QColor(Qt::blue));
}

}  // namespace
}  // namespace orvex
