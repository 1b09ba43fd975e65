#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/files/directory_scan.h"
#include "display/group.h"

namespace orvex {

class Image;
class Instrument;
class PulseGlyph;
class RoundedRect;
class ScrollView;
struct TouchEvent;

// The home screen's list: the configuration files of one directory as waveform tiles, two a
// row, and in the Documents location the folders around them. Every file that passes the
// header test becomes an instrument of the view's own, never connected, which draws its tile;
// one whose settings cannot be read is listed greyed, without a waveform. A folder tile shows a
// folder, not a waveform. Only the rows in sight and a few around them have tiles, and only the
// tiles in sight are brought up to date, once per frame.
class FileView : public Group {
public:
    static constexpr const char* kDeleteImage = "images/entypo-5-3486.png";
    // With fewer entries than this the list does not scroll.
    static constexpr int kScrollFrom = 11;
    // A file whose settings cannot be read is listed greyed (its outline at this opacity), under
    // this caption.
    static constexpr double kUnreadableOpacity = 0.4;
    static QString unreadableCaption(const QString& filename);

    // A touch on tile `number` (from 1, row by row); returns whether it was taken.
    using Listener = std::function<bool(int number, const TouchEvent& event)>;

    struct Options {
        double x = 0, y = 0;           // the centre
        double width = 0, height = 0;  // the content's size when 0
        QString directory;             // the documents directory when empty
        Listener listener;
        // Whether folder tiles are listed; asked at every scan.
        std::function<bool()> withFolders;
        // Removes the file of a delete button; the list is rebuilt right after.
        // exportFunctions::removeFile when empty.
        std::function<void(const QString& folder, const QString& filename)> remove;
    };

    struct Entry {
        ScanEntry scan;
        std::unique_ptr<Instrument> instrument;
    };

    explicit FileView(Options options);
    ~FileView() override;

    // The last listing the home screen saw.
    QStringList oldListing = {".", ".."};

    // Fills the entries from the view's directory; keeps them when it cannot be entered.
    void scanDirectory();
    // Builds the tiles from the entries.
    void generateView();
    // Takes a new directory when given, then scans and builds the tiles anew.
    void regenerateView(const std::optional<QString>& directory = std::nullopt);

    const QString& directory() const { return options_.directory; }
    int count() const { return int(entries_.size()); }
    // Entries of lists left that are still to be released.
    int retiringCount() const { return int(retiring_.size()); }
    const Entry& entry(int number) const { return entries_.at(size_t(number - 1)); }
    // Null while the tile's row is far out of sight: tiles are made as they come in sight.
    PulseGlyph* tile(int number) const;
    Image* deleteButton(int number) const;
    // How many tiles exist now.
    int tilesMade() const;
    ScrollView& scrollView() const { return *scroll_; }
    double tileWidth() const { return tileW_; }
    double tileHeight() const { return tileH_; }
    // How many tiles the last frame brought up to date: only those in sight do any work.
    int tilesUpdatedLastFrame() const { return updatedLastFrame_; }

protected:
    void attachedToStage() override;

private:
    PulseGlyph* makeTile(int number);
    void drawFolderMark(PulseGlyph& tile);
    void updateTilesInSight();
    void addDeleteButton(int number, PulseGlyph& tile);
    bool onDeleteTouch(Image& button, int number, const TouchEvent& event);
    void removeTiles();

    Options options_;
    double tileW_ = 0, tileH_ = 0;
    ScrollView* scroll_ = nullptr;
    RoundedRect* frame_ = nullptr;
    std::vector<Entry> entries_;
    // The entries of a list just left: released a few each frame, so that leaving a long
    // folder shows the next one at once.
    std::vector<Entry> retiring_;
    // What the scans decoded, so that a refresh decodes only the files that changed.
    configFile::ContentsCache decoded_;
    std::vector<PulseGlyph*> tiles_;
    std::vector<Image*> deleteButtons_;  // null for folders
    std::vector<int> made_;              // the numbers of the tiles that exist
    int updatedLastFrame_ = 0;

    void retireEntries();
    void releaseSomeRetired();
};

}  // namespace orvex
