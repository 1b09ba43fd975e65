#pragma once

#include <QPointF>
#include <QRectF>

namespace orvex {

struct GuiLayout;

// Where the train screen puts its pieces: the library's two rows of ten tiles, the event list's
// slots a fixed distance below them, the two captions and the veil over the list.
struct TrainLayout {
    static constexpr int kTiles = 20;
    static constexpr int kPerRow = 10;

    double tile = 0;         // side of a tile and of a slot
    double pitch = 0;        // centre to centre, across and down
    double centreX = 0;      // both rows are centred here
    double libraryY = 0;     // centre of the library's upper row
    double listOffset = 0;   // slot n lies this far below library tile n
    double captionLift = 0;  // a caption's centre above the centre of the row under it

    // The library sits so that its caption, the tiles, the list caption and the slots fit
    // between the top menu bar and the train glyph with equal room above and below.
    static TrainLayout forScreen(double screenW, double screenH, const GuiLayout& gui,
                                 double fontSize);

    // n from 1 to 20.
    QPointF libraryCentre(int n) const;
    QPointF slotCentre(int n) const;
    QRectF libraryBounds() const;
    QRectF slotBounds() const;
    // Over the whole event list: 11 tile widths by 2.25 tile heights.
    QRectF veil() const;
    QPointF libraryCaption() const;
    QPointF listCaption() const;

private:
    QRectF rowsBounds(double topRowY) const;
};

}  // namespace orvex
