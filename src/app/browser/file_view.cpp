#include "app/browser/file_view.h"

#include <cmath>

#include "app/app_data.h"
#include "app/charts/glyph_source.h"
#include "app/charts/pulse_glyph.h"
#include "core/files/directories.h"
#include "core/files/export_functions.h"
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

// The browser's instruments are never connected: they need no socket.
class NoLink final : public LineTransport {
public:
    void connectToHost(const QString&, quint16, int) override {}
    bool isConnecting() const override { return false; }
    ReadResult readLine(QByteArray&) override { return ReadResult::NoData; }
    ReadResult readBytes(QByteArray&, qsizetype) override { return ReadResult::NoData; }
    void write(const QByteArray&) override {}
    void reset() override {}
};

std::unique_ptr<Instrument> unlinkedInstrument() {
    Instrument::Options options;
    options.transport = std::make_unique<NoLink>();
    return std::make_unique<Instrument>(std::move(options));
}

GlyphSource captionOnly(const QString& caption) {
    return {[](const EventCoordsOptions&) { return PointList{}; }, [] { return quint64(1); },
            [caption] { return caption; }, [] { return false; }};
}

}  // namespace

QString FileView::unreadableCaption(const QString& filename) {
    return filename + " cannot be read";
}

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
    frame_->setTouchEnabled(false);
}

FileView::~FileView() = default;

void FileView::scanDirectory() {
    const bool folders = options_.withFolders && options_.withFolders();
    auto scanned = orvex::scanDirectory(options_.directory, folders, &decoded_);
    if (!scanned) return;
    entries_.clear();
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
        entry.scan = std::move(scan);
        entries_.push_back(std::move(entry));
    }
}

void FileView::generateView() {
    const int rows = (count() + 1) / 2;
    for (int n = 1; n <= count(); ++n) tiles_.push_back(makeTile(n));
    scroll_->setScrollLength(rows * kPitch * tileH_);
    if (count() < kScrollFrom) {
        scroll_->setLocked(true);
        scroll_->scrollToStart();
    } else {
        scroll_->setLocked(false);
    }
}

void FileView::regenerateView(const std::optional<QString>& directory) {
    if (directory) options_.directory = *directory;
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

PulseGlyph* FileView::makeTile(int number) {
    const int row = (number + 1) / 2;
    const int column = number - 2 * (row - 1);
    const double w = tileW_;
    const double h = tileH_;
    PulseGlyphOptions options;
    options.x = 0.48 * options_.width - (1.5 - column) * kPitch * w;
    options.y = 0.6 * h + (row - 1) * kPitch * h;
    options.w = w;
    options.h = h;
    options.r = 0.05 * h;
    options.id = number;
    const Entry& entry = entries_[size_t(number - 1)];
    const bool unreadable = !entry.scan.isDir && !entry.scan.snapshot;
    // A file whose settings cannot be read shows no waveform: there is none to show.
    options.event =
        unreadable ? captionOnly(entry.instrument->Description) : sourceFor(*entry.instrument);
    options.stroke = Paint::image("images/Picture5.png");
    options.strokeWidth = 3;
    options.text.text = entry.instrument->Description;
    options.text.width = 0.8 * w;
    options.text.align = TextAlign::Left;
    options.text.x = -0.05 * w;
    options.text.y = -h / 4;
    options.text.fontColor = Color(0, 0, 0, 0.75);
    options.pulse.y = h / 4;
    options.pulse.w = 0.9 * w;
    options.pulse.h = h / 2;
    auto* tile = scroll_->add<PulseGlyph>(std::move(options));
    tile->setName(entry.scan.filename);
    if (unreadable) tile->setOpacity(kUnreadableOpacity);
    tile->outline().addTouchListener([this, number](const TouchEvent& event) {
        return options_.listener && options_.listener(number, event);
    });
    deleteButtons_.push_back(nullptr);
    if (!entry.scan.isDir) addDeleteButton(number, *tile);
    return tile;
}

void FileView::addDeleteButton(int number, PulseGlyph& tile) {
    const double size = kDeleteSize * tileH_;
    auto* button = scroll_->add<Image>(kDeleteImage, tile.x() + 0.47 * tileW_,
                                       tile.y() - 0.3 * tileH_, size, size);
    button->setName("delete");
    button->addTouchListener([this, button, number](const TouchEvent& event) {
        return onDeleteTouch(*button, number, event);
    });
    deleteButtons_.back() = button;
}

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
            onStage->setFocus(nullptr);
            if (!button.contentBounds().contains(QPointF(event.x, event.y))) return true;
            if (number > count()) return true;
            const ScanEntry& scan = entry(number).scan;
            if (options_.remove)
                options_.remove(scan.folder, scan.filename);
            else
                exportFunctions::removeFile(scan.folder, scan.filename);
            // The button goes with the tiles; it is released once this touch is over.
            regenerateView();
            return true;
        }
    }
    return false;
}

void FileView::removeTiles() {
    // Last first: each goes from the top of the list, which is quick however long it is.
    for (size_t i = tiles_.size(); i-- > 0;) {
        if (i < deleteButtons_.size() && deleteButtons_[i]) deleteButtons_[i]->removeSelf();
        tiles_[i]->removeSelf();
    }
    tiles_.clear();
    deleteButtons_.clear();
}

}  // namespace orvex
