/*
 * Derives the train screen's geometry from the screen size, the font size and the bars around it.
 * forScreen() sets the fields once, and the other methods compute points and rectangles from them,
 * with the list's places being the library's moved down by listOffset.
 */
#include "app/scenes/train_layout.h"

#include "app/app_data.h"

namespace orvex {

namespace {
// A caption's line height, in font sizes.
constexpr double kLineHeight = 1.4;
}  // namespace

TrainLayout TrainLayout::forScreen(double screenW, double screenH, const GuiLayout& gui,
                                   double fontSize) {
    TrainLayout layout;
    layout.tile = 0.065 * screenW;
    layout.pitch = 1.1 * layout.tile;
    layout.centreX = 0.365 * screenW;
    layout.listOffset = 0.325 * screenH;
    const double line = kLineHeight * fontSize;
    layout.captionLift = 0.6 * layout.tile + 0.5 * line;

    const double roomTop = gui.topMenu.midY + gui.topMenu.mHeight / 2;
    const double roomBottom = gui.bottomGraph.y - gui.bottomGraph.h / 2;
    // Both relative to the library's upper row.
    const double blockTop = -(layout.captionLift + 0.5 * line);
    // From the upper library row down to the bottom edge of the lower slot row.
    const double blockBottom = layout.pitch + layout.listOffset + 0.5 * layout.tile;
    // Puts the block's middle on the room's middle. With room from 100 to 600 and a block from -80
    // to 320, the row lies at 350 - 120 = 230, leaving 50 above and below.
    layout.libraryY = (roomTop + roomBottom) / 2 - (blockTop + blockBottom) / 2;
    return layout;
}

QPointF TrainLayout::libraryCentre(int n) const {
    const int row = (n - 1) / kPerRow;
    const int column = (n - 1) % kPerRow;
    // Tile 1 lies 4.5 pitches left of centreX, tile 10 as far right, and tile 11 under tile 1.
    return {centreX + (column - (kPerRow - 1) / 2.0) * pitch, libraryY + row * pitch};
}

QPointF TrainLayout::slotCentre(int n) const {
    return libraryCentre(n) + QPointF(0, listOffset);
}

QRectF TrainLayout::rowsBounds(double topRowY) const {
    const double halfWidth = (kPerRow - 1) / 2.0 * pitch + tile / 2;
    return {centreX - halfWidth, topRowY - tile / 2, 2 * halfWidth, pitch + tile};
}

QRectF TrainLayout::libraryBounds() const {
    return rowsBounds(libraryY);
}

QRectF TrainLayout::slotBounds() const {
    return rowsBounds(libraryY + listOffset);
}

QRectF TrainLayout::veil() const {
    const QPointF middle = slotBounds().center();
    const double w = 11 * tile;
    const double h = 2.25 * tile;
    return {middle.x() - w / 2, middle.y() - h / 2, w, h};
}

QPointF TrainLayout::libraryCaption() const {
    return {centreX, libraryY - captionLift};
}

QPointF TrainLayout::listCaption() const {
    return libraryCaption() + QPointF(0, listOffset);
}

}  // namespace orvex
