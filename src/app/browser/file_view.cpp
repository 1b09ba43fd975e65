/*
 * Shows a folder as a scrolling grid of tiles, two a row, and makes tiles only for the rows near
 * the visible part. A rebuild runs in a fixed order: the old tiles go, the folder is scanned into
 * entries, then empty tile slots are laid out for them. After that each frame works out the rows
 * in sight from the scroll offset, makes or drops tiles and updates the visible ones. Tiles,
 * delete buttons and entries share one numbering from 1, so the slot vectors must match the
 * entries in length.
 */
#include "app/browser/file_view.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/app_data.h"
#include "app/charts/glyph_source.h"
#include "app/charts/line_graph.h"
#include "app/charts/pulse_glyph.h"
#include "core/files/directories.h"
#include "core/files/export_functions.h"
#include "core/link/unlinked_transport.h"
#include "core/model/instrument.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/stage.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

constexpr double kTileWidth = 0.325;   // of the content width
constexpr double kTileHeight = 0.095;  // of the content height
constexpr double kPitch = 1.1;         // tile sizes from one tile to the next
constexpr double kDeleteSize = 0.3;    // of the tile height
constexpr double kPressedOpacity = 0.5;
constexpr size_t kReleasedPerFrame = 100;  // retired entries released in one frame
constexpr int kRowsKept = 10;              // rows beyond those in sight whose tiles are kept made
constexpr Color kFolderFill = Color(1, 0.97, 0.88);
constexpr Color kFolderColor = Color(0.93, 0.78, 0.4);

// The browser's instruments are never connected: they need no socket.
std::unique_ptr<Instrument> unlinkedInstrument() {
    Instrument::Options options;
    options.transport = std::make_unique<UnlinkedTransport>();
    return std::make_unique<Instrument>(std::move(options));
}

// For tiles with nothing to plot: the point list is empty and only the caption remains. The
// caption is captured by value, so the source outlives the string it was made from.
GlyphSource captionOnly(const QString& caption) {
    return {[](const EventCoordsOptions&) { return PointList{}; }, [] { return quint64(1); },
            [caption] { return caption; }, [] { return false; }};
}

}  // namespace

QString FileView::unreadableCaption(const QString& filename) {
    return QCoreApplication::translate("orvex::FileView", "%1 cannot be read").arg(filename);
}

// Only sets up the empty list and its frame; entries and tiles appear with the first scan and
// build. Tile sizes come from the application's content size, not from the view's own, so a
// smaller view shows tiles of the same size.
FileView::FileView(Options options) : options_(std::move(options)) {
    const AppData& data = appData();
    if (options_.width <= 0) options_.width = data.contentW;
    if (options_.height <= 0) options_.height = data.contentH;
    if (options_.directory.isEmpty()) options_.directory = documentsDirectory();
    tileW_ = kTileWidth * data.contentW;
    tileH_ = kTileHeight * data.contentH;
    setName("fileView");

    scroll_ = add<ScrollView>(options_.x, options_.y, options_.width, options_.height);
    frame_ = add<RoundedRect>(options_.x, options_.y, options_.width, options_.height,
                              0.01 * options_.width);
    frame_->setFill(Paint::none());
    frame_->setStroke(Color(0, 0, 0, 0.8));
    frame_->setStrokeWidth(3);
    // The frame covers the same area as the list, so it must not take the touches meant for the
    // tiles.
    frame_->setTouchEnabled(false);
}

FileView::~FileView() = default;

void FileView::scanDirectory() {
    // No folder: nothing to list (never the working folder's files).
    if (options_.directory.isEmpty()) {
        retireEntries();
        return;
    }
    const bool folders = options_.withFolders && options_.withFolders();
    auto scanned = orvex::scanDirectory(options_.directory, folders, &decoded_);
    if (!scanned) return;
    // The old entries leave only once the scan has succeeded; a folder that cannot be read keeps
    // the list as it was.
    retireEntries();
    for (ScanEntry& scan : *scanned) {
        Entry entry;
        entry.instrument = unlinkedInstrument();
        if (scan.isDir) {
            entry.instrument->Description = scan.filename;
        } else if (scan.snapshot) {
            entry.instrument->setMenuVals(*scan.snapshot);
        } else {
            entry.instrument->Description = unreadableCaption(scan.filename);
        }
        // Moved last, because the branches above still read the scan. The instrument is on the
        // heap, so its address stays the same while the entries move and the vector grows.
        entry.scan = std::move(scan);
        entries_.push_back(std::move(entry));
    }
}

// Expects removeTiles to have run: the slots are overwritten with null here, and numbers left in
// made_ would then point at empty slots. An odd count still gets its last row, so 11 entries make
// 6 rows.
void FileView::generateView() {
    const int rows = (count() + 1) / 2;
    // Tiles are made as their rows come in sight, so a long list costs only what shows.
    tiles_.assign(size_t(count()), nullptr);
    deleteButtons_.assign(size_t(count()), nullptr);
    scroll_->setScrollLength(rows * kPitch * tileH_);
    if (count() < kScrollFrom) {
        scroll_->setLocked(true);
        // A list that was scrolled down and has become short would otherwise stay displaced, with
        // no way to scroll it back.
        scroll_->scrollToStart();
    } else {
        scroll_->setLocked(false);
    }
    updateTilesInSight();
}

void FileView::regenerateView(const std::optional<QString>& directory) {
    if (directory) options_.directory = *directory;
    // The tiles go before the scan, since their sources were made from the instruments of the old
    // entries and their numbers refer to the old list. If the scan fails, the tiles are built
    // again from the entries that were kept.
    removeTiles();
    scanDirectory();
    generateView();
}

PulseGlyph* FileView::tile(int number) const {
    if (number < 1 || number > int(tiles_.size())) return nullptr;
    return tiles_[size_t(number - 1)];
}

Image* FileView::deleteButton(int number) const {
    if (number < 1 || number > int(deleteButtons_.size())) return nullptr;
    return deleteButtons_[size_t(number - 1)];
}

int FileView::tilesMade() const {
    return int(made_.size());
}

// Needs a number from 1 to count() whose slot is empty. The caller puts the returned tile into its
// slot and into made_; the delete button enters its own slot in addDeleteButton.
PulseGlyph* FileView::makeTile(int number) {
    // Numbers run row by row: 5 gives row 3, column 1, and 6 gives row 3, column 2.
    const int row = (number + 1) / 2;
    const int column = number - 2 * (row - 1);
    const double w = tileW_;
    const double h = tileH_;
    PulseGlyphOptions options;
    // The columns lie 0.55 tile widths to either side of 0.48 of the view's width, which puts
    // their centres one pitch of 1.1 widths apart. The first row is centred at 0.6 tile heights,
    // the second at 1.7.
    options.x = 0.48 * options_.width - (1.5 - column) * kPitch * w;
    options.y = 0.6 * h + (row - 1) * kPitch * h;
    options.w = w;
    options.h = h;
    options.r = 0.05 * h;
    options.id = number;
    const Entry& entry = entries_[size_t(number - 1)];
    const bool folder = entry.scan.isDir;
    const bool unreadable = !folder && !entry.scan.snapshot;
    const QString caption =
        entry.scan.filename == ".."
            ? QCoreApplication::translate("orvex::FileView", "Up: parent folder")
            : entry.instrument->Description;
    // A file whose settings cannot be read shows no waveform: there is none to show; nor does
    // a folder, which shows a folder.
    options.event = unreadable || folder ? captionOnly(caption) : sourceFor(*entry.instrument);
    options.stroke = Paint::image("images/Picture5.png");
    options.strokeWidth = 3;
    options.text.text = caption;
    options.text.width = 0.8 * w;
    options.text.align = TextAlign::Left;
    options.text.x = -0.05 * w;
    options.text.y = -h / 4;
    options.text.fontColor = Color(0, 0, 0, 0.75);
    options.text.singleLine = true;
    options.pulse.y = h / 4;
    options.pulse.w = 0.9 * w;
    options.pulse.h = h / 2;
    // updateTilesInSight calls update() on the tiles in sight, so those kept out of sight cost no
    // updates.
    options.selfUpdating = false;
    if (folder) options.outline.fill = kFolderFill;
    auto* tile = scroll_->add<PulseGlyph>(std::move(options));
    tile->setName(entry.scan.filename);
    if (folder) drawFolderMark(*tile);
    // Greyed, with its caption left readable: it says why.
    if (unreadable) {
        tile->outline().setOpacity(kUnreadableOpacity);
        tile->pulse().setOpacity(kUnreadableOpacity);
    }
    // The listener holds the number, not the entry, and a view without a listener leaves the touch
    // untaken.
    tile->outline().addTouchListener([this, number](const TouchEvent& event) {
        return options_.listener && options_.listener(number, event);
    });
    if (!entry.scan.isDir) addDeleteButton(number, *tile);
    return tile;
}

// A folder drawn in the tile's lower half, where a file's waveform would be.
void FileView::drawFolderMark(PulseGlyph& tile) {
    const double h = tileH_;
    const double w = tileW_;
    const double body = 0.42 * h;
    const double x = -0.5 * w + 0.1 * w;
    const double y = 0.2 * h;
    // Positions are relative to the tile's centre. The flap reaches from 0.675 to 0.425 body
    // heights above the front's centre, while the front begins at 0.5, so the two overlap and
    // leave no gap.
    auto* flap = tile.add<RoundedRect>(x - 0.2 * body, y - 0.55 * body, 0.6 * body, 0.25 * body,
                                       0.05 * body);
    auto* front = tile.add<RoundedRect>(x, y, 1.4 * body, body, 0.08 * body);
    for (RoundedRect* part : {flap, front}) {
        part->setFill(kFolderColor);
        part->setStroke(Color(0, 0, 0, 0.6));
        part->setStrokeWidth(1.5);
        part->setTouchEnabled(false);
    }
}

void FileView::attachedToStage() {
    // Scrolling needs no signal of its own, because the offset is read afresh in every frame.
    onEveryFrame([this] {
        releaseSomeRetired();
        updateTilesInSight();
    });
}

void FileView::retireEntries() {
    // With nothing waiting, the whole list changes hands in one swap, however long it is. If an
    // earlier list is still being released, the entries are appended to it instead, so none is
    // destroyed at this point.
    if (retiring_.empty()) {
        retiring_.swap(entries_);
        return;
    }
    std::move(entries_.begin(), entries_.end(), std::back_inserter(retiring_));
    entries_.clear();
}

void FileView::releaseSomeRetired() {
    // A few milliseconds' worth: each entry holds a whole instrument.
    const size_t count = std::min(retiring_.size(), kReleasedPerFrame);
    // Taken from the end, so no remaining entry has to shift. 250 retired entries go in three
    // frames: 100, 100 and 50.
    retiring_.erase(retiring_.end() - std::ptrdiff_t(count), retiring_.end());
}

void FileView::updateTilesInSight() {
    updatedLastFrame_ = 0;
    if (tiles_.empty()) return;
    // Rows are laid out evenly, so the rows in sight follow from the offset alone.
    const double pitch = kPitch * tileH_;
    // The content offset turns negative as the list scrolls down, so its negation is the distance
    // from the list's start to the upper edge of the view.
    const double top = -scroll_->contentOffset().y();
    const double bottom = top + options_.height;
    const int rows = (count() + 1) / 2;
    // Compares tile edges with the view and may include one row too many, never one too few. With
    // tiles 100 high the pitch is 110: a top of 400 gives floor(290 / 110) + 1 = 3, though row 4
    // is the first to show. A bottom of 900 gives ceil(890 / 110) + 1 = 10, though row 9 is the
    // last.
    const int first = std::max(1, int(std::floor((top - 0.6 * tileH_ - tileH_ / 2) / pitch)) + 1);
    const int last =
        std::min(rows, int(std::ceil((bottom - 0.6 * tileH_ + tileH_ / 2) / pitch)) + 1);
    // Tiles well out of sight go, unless a touch holds one; they are made again on return.
    const int keepFirst = first - kRowsKept;
    const int keepLast = last + kRowsKept;
    const DisplayObject* held = stage() ? stage()->focus() : nullptr;
    // The test also does the removal, so a number leaves made_ in the same step as its slots
    // become null. The references matter here: they clear the vectors' slots, not copies.
    std::erase_if(made_, [&](int n) {
        const int row = (n + 1) / 2;
        if (row >= keepFirst && row <= keepLast) return false;
        PulseGlyph*& tile = tiles_[size_t(n - 1)];
        Image*& button = deleteButtons_[size_t(n - 1)];
        // A tile or button that has the focus is kept until a later frame, when this test runs
        // again; the stage would otherwise be left with a removed object in focus.
        if (held && (held == &tile->outline() || held == button)) return false;
        tile->removeSelf();
        tile = nullptr;
        if (button) button->removeSelf();
        button = nullptr;
        return true;
    });
    for (int row = first; row <= last; ++row) {
        // The second bound stops at the last entry: with 11 entries, row 6 holds only tile 11.
        for (int n = 2 * row - 1; n <= 2 * row && n <= count(); ++n) {
            PulseGlyph*& made = tiles_[size_t(n - 1)];
            if (!made) {
                made = makeTile(n);
                made_.push_back(n);
            }
            // Also runs for a tile made just now, so it is up to date in the frame in which it
            // appears.
            made->update();
            ++updatedLastFrame_;
        }
    }
}

void FileView::addDeleteButton(int number, PulseGlyph& tile) {
    const double size = kDeleteSize * tileH_;
    // The button is a child of the scroll view, not of the tile, so it is placed from the tile's
    // position and has to be removed separately wherever the tile is.
    auto* button = scroll_->add<Image>(kDeleteImage, tile.x() + 0.47 * tileW_,
                                       tile.y() - 0.3 * tileH_, size, size);
    button->setName("delete");
    button->addTouchListener([this, button, number](const TouchEvent& event) {
        return onDeleteTouch(*button, number, event);
    });
    deleteButtons_[size_t(number - 1)] = button;
}

// A press takes the focus, and the file is removed only when the same touch ends inside the
// button.
bool FileView::onDeleteTouch(Image& button, int number, const TouchEvent& event) {
    Stage* onStage = stage();
    if (!onStage) return false;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(&button);
            button.setOpacity(kPressedOpacity);
            return true;
        case TouchPhase::Moved:
            return onStage->focus() == &button;
        case TouchPhase::Cancelled:
            button.setOpacity(1);
            return true;
        case TouchPhase::Ended: {
            if (onStage->focus() != &button) return false;
            button.setOpacity(1);
            // The focus is given up before the rebuild below removes the button that holds it.
            onStage->setFocus(nullptr);
            // Sliding off the button before letting go takes the touch but keeps the file.
            if (!button.contentBounds().contains(QPointF(event.x, event.y))) return true;
            // scanDirectory can be called without rebuilding the tiles, so a button's number may
            // lie past the end of a shorter list.
            if (number > count()) return true;
            // Refers into entries_, so it must not be used after regenerateView, which retires
            // them.
            const ScanEntry& scan = entry(number).scan;
            if (options_.remove)
                options_.remove(scan.folder, scan.filename);
            else
                exportFunctions::removeFile(scan.folder, scan.filename);
            // The button goes with the tiles; it is released once this touch is over. The next
            // listing is compared afresh: the file may come back before it.
            regenerateView();
            oldListing.clear();
            return true;
        }
    }
    return false;
}

void FileView::removeTiles() {
    // Last first: each goes from the top of the list, which is quick however long it is.
    for (size_t i = tiles_.size(); i-- > 0;) {
        // The button was added after its tile, so it goes first to keep the order from last to
        // first.
        if (i < deleteButtons_.size() && deleteButtons_[i]) deleteButtons_[i]->removeSelf();
        if (tiles_[i]) tiles_[i]->removeSelf();
    }
    tiles_.clear();
    deleteButtons_.clear();
    // Old numbers left here would make the next frame look for tiles in slots that are empty or
    // gone.
    made_.clear();
}

}  // namespace orvex
