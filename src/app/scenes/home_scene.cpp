/*
 * Moves settings between the current instrument and stored files by dragging tiles. A press on the
 * instrument's tile or on a file's tile puts a copy in the drag layer and gives it the touch; its
 * release either stores a settings snapshot in a location or stages a file's settings, which
 * commit() then writes into the instrument. The chosen location lives in
 * appData().screens.fileview, and a timer relists its folder when that has changed. create() must
 * have found an instrument before the touch, frame and list methods can run, and hide() stops the
 * callbacks, commits and saves.
 */
#include "app/scenes/home_scene.h"

#include <QDir>
#include <algorithm>

#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/browser/describe_export.h"
#include "app/browser/file_notices.h"
#include "app/browser/file_view.h"
#include "app/browser/storage_locations.h"
#include "app/charts/glyph_source.h"
#include "app/charts/pulse_glyph.h"
#include "app/ui/background.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/menu_tooltip.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/files/directory_scan.h"
#include "core/files/file_ops.h"
#include "core/files/json_store.h"
#include "core/files/user_folders.h"
#include "core/format/dprint.h"
#include "core/model/action_log.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/platform.h"
#include "core/util/status_notices.h"
#include "display/image.h"
#include "display/key_event.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/slide_off.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

constexpr double kIconSize = 0.05;  // of the screen height
constexpr double kIconPitch = 1.4;  // icon sizes from one icon to the next
// Heights of the icon centres, as fractions of the screen height. On a screen 1000 high the icons
// are 50 high and centred at 857 and 925, which leaves 18 between the rows for the location mark
// and the upload bar.
constexpr double kLocationRowY = 0.857;
constexpr double kSendRowY = 0.925;
constexpr double kIconsLeft = 0.035;  // of the screen width
constexpr double kRowHeight = 0.095;  // of the screen height: one list row, and the thumb
constexpr Color kMarkColor = Color(0, 0, 0, 0.8);
constexpr Color kTrackColor = Color(0.6, 0.6, 0.6, 1);
constexpr Color kThumbColor = Color(0.3, 0.3, 0.3, 1);

// False without an instrument master. commit() asks this before it follows stagedFor_, because the
// instrument a file was staged for need not be open any longer.
bool isOpen(const Instrument* instrument) {
    const InstrumentMaster* master = myData().orvexMaster.get();
    return master && master->isOpen(instrument);
}

}  // namespace

// Null when this platform's rows have no such icon, so a caller must check before using it.
Image* HomeScene::icon(const QString& id) const {
    for (const Icon& icon : icons_) {
        if (icon.option.id == id) return icon.image;
    }
    return nullptr;
}

// Null for an unknown id and also for an icon that is no location, since only locations get a
// mark.
Rect* HomeScene::mark(const QString& id) const {
    for (const Icon& icon : icons_) {
        if (icon.option.id == id) return icon.mark;
    }
    return nullptr;
}

// Zero also before create() has made the layer, or when it stopped early for want of an
// instrument.
int HomeScene::dragCopies() const {
    return dragLayer_ ? dragLayer_->numChildren() : 0;
}

// The list, its scroll bar and the folder line above it count as one drop target. Before the list
// is built the rectangle is empty and contains no point. The other three objects are made in
// drawList() together with the list, so testing the list alone is enough.
QRectF HomeScene::listArea() const {
    if (!fileView_) return {};
    QRectF area = fileView_->scrollView().contentBounds();
    area = area.united(track_->contentBounds()).united(thumb_->contentBounds());
    return area.united(directoryText_->contentBounds());
}

// An empty result means that the location has no folder behind it at present, and refresh() then
// empties the list. An unset location counts as internalSave. The active directory is read anew at
// each call, so enterFolder() only has to change the setting, while the other two folders are
// fixed in create().
QString HomeScene::locationDirectory() const {
    const QString location = appData().screens.fileview.value_or("internalSave");
    if (location == "localExport") {
        const QString& active = myData().settings.activeDirectory;
        return QFileInfo(active).isDir() ? active : QString();
    }
    if (location == "dropbox") return dropboxDir_;
    return documentsDir_;
}

void HomeScene::create(const SceneParams&) {
    // Without a master there is no instrument: create() then draws the backgrounds and stops, the
    // other members stay null, and show() installs no callbacks that would use them.
    instrument_ = myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
    drawWhiteBackground(view());
    drawScreenBackground(view());
    if (!instrument_) return;
    // Each new scene starts at this location, whatever was chosen before. drawIcons() shows the
    // same location's mark, so the two must be changed together.
    appData().screens.fileview = QString("internalSave");
    documentsDir_ = documentsDirectory();
    dropboxDir_ = storageLocations::cloudDirectory();
    staged_ = std::make_unique<Instrument>();

    // The order matters. The menu bar takes tooltip targets from the banner's relay buttons, the
    // Dropbox controls look up an icon that drawIcons() has made, and the drag layer comes after
    // the tiles and icons so that a dragged copy lies over them.
    drawBanner();
    menuBar_ = view().add<TopMenuBar>(manager(), TopMenuBar::Options::fromLayout());
    menuBar_->addTooltipTargets(banner_->relayButtons().tooltipTargets());
    drawIcons();
    drawCurrentTile();
    drawList();
    drawDropboxControls();
    dragLayer_ = view().add<Group>();
    dragLayer_->setName("dragLayer");
    tabBar_ = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());

    const AppData& data = appData();
    tooltip_ = view().add<MenuTooltip>();
    MenuTooltip::Options tip;
    tip.x = kIconsLeft * data.screenW;
    // Above the location row: 0.857 - 1.4 * 0.05 = 0.787 of the screen height.
    tip.y = (kLocationRowY - 1.4 * kIconSize) * data.screenH;
    tip.width = 0.25 * data.screenW;
    tip.font = data.defaultFont;
    tip.fontSize = 0.9 * data.defaultFontSize;
    tooltip_->setOptions(tip);

    // The timer belongs to the stage's clock and calls into this scene, so hide() has to cancel
    // it.
    refreshTimer_ = view().every(kRefreshMs, [this] { refresh(); });
}

// ---- Building -----------------------------------------------------------------------------

void HomeScene::drawBanner() {
    banner_ = view().add<Banner>(manager(), Banner::Options::fromLayout());
}

void HomeScene::updateBanner() {
    if (banner_) banner_->update();
}

void HomeScene::drawIcons() {
    const AppData& data = appData();
    const double size = kIconSize * data.screenH;
    const StorageRows rows = storageRowsFor(platformName());
    auto addRow = [&](const std::vector<StorageOption>& row, double y) {
        for (size_t i = 0; i < row.size(); ++i) {
            Icon icon;
            icon.option = row[i];
            // x is the icon's centre, hence the added half size. On a screen of 1600 by 1000 the
            // size is 50, the first centre is 56 + 25 = 81 and the next is 70 further, at 151.
            const double x = kIconsLeft * data.screenW + size / 2 + double(i) * kIconPitch * size;
            icon.image = view().add<Image>(row[i].image, x, y, size, size);
            icon.image->setName(row[i].id);
            icon.image->setTint(Color(0, 0, 0));
            if (row[i].isLocation) {
                // The mark lies just under the icon: the icon ends 0.5 of its size below its
                // centre, and the mark is centred at 0.58.
                icon.mark = view().add<Rect>(x, y + 0.58 * size, size, 0.07 * size);
                icon.mark->setFill(kMarkColor);
                icon.mark->setVisible(row[i].id == "internalSave");
            }
            icons_.push_back(std::move(icon));
        }
    };
    addRow(rows.locations, kLocationRowY * data.screenH);
    addRow(rows.send, kSendRowY * data.screenH);
    // Listeners are attached only after both rows are in place. icons_ may move its elements while
    // it grows, so a listener keeps the index and not a reference; the order of icons_ must
    // therefore not change after this.
    for (size_t i = 0; i < icons_.size(); ++i) {
        icons_[i].image->addTouchListener(
            [this, i](const TouchEvent& event) { return onIconTouch(icons_[i], event); });
    }
}

void HomeScene::drawList() {
    const AppData& data = appData();
    const double W = data.screenW;
    const double H = data.screenH;
    FileView::Options options;
    options.x = 0.365 * W;
    options.y = 0.525 * H;
    options.width = 0.725 * W;
    options.height = 0.6 * H;
    options.directory = documentsDir_;
    // The list calls this with a tile's number, and numbers up to and including count() are
    // accepted. A number beyond the present count is refused before entry() is asked for it.
    // Folders are entered, files are dragged.
    options.listener = [this](int number, const TouchEvent& event) {
        if (!fileView_ || number > fileView_->count()) return false;
        return fileView_->entry(number).scan.isDir ? onFolderTouch(number, event)
                                                   : onStoredTouch(number, event);
    };
    // A function rather than a fixed flag, so that the answer follows the location chosen at the
    // time. Folders are shown in localExport only.
    options.withFolders = [] { return appData().screens.fileview == "localExport"; };
    options.remove = [this](const QString& folder, const QString& filename) {
        removeStored(folder, filename);
    };
    fileView_ = view().add<FileView>(std::move(options));
    fileView_->scanDirectory();
    fileView_->generateView();

    // The list is placed by its centre, the scroll code works from its top edge: 0.525 - 0.3 =
    // 0.225 of the screen height, with the bottom at 0.825. The track, the thumb and the folder
    // line are placed from the same values.
    listTop_ = 0.525 * H - 0.3 * H;
    listHeight_ = 0.6 * H;
    thumbHeight_ = kRowHeight * H;
    // The list's right edge is at 0.365 + 0.3625 = 0.7275 of the width. Half the bar's own width
    // is taken off, so the bar ends flush with that edge.
    const double barX = 0.365 * W + 0.3625 * W - 0.005 * W;
    track_ = view().add<Rect>(barX, 0.525 * H, 0.01 * W, listHeight_);
    track_->setFill(kTrackColor);
    track_->setOpacity(0.5);
    track_->setName("scrollBarMask");
    track_->addTouchListener([this](const TouchEvent& event) { return onTrackTouch(event); });
    thumb_ = view().add<Rect>(barX, listTop_, 0.01 * W, thumbHeight_);
    // Anchored at its top edge, because placeThumb() computes the thumb's top and not its centre.
    thumb_->setAnchor(0.5, 0);
    thumb_->setFill(kThumbColor);
    thumb_->setName("scrollBar");
    // Touches pass through the thumb to the track beneath it, which does the scrolling for both.
    thumb_->setTouchEnabled(false);

    TextStyle style;
    style.font = data.defaultFont;
    style.size = 0.6 * data.defaultFontSize;
    style.color = defaultTextColor();
    directoryText_ =
        view().add<Text>(documentsDir_, 0.0025 * W, listTop_ - 0.6 * style.size, style);
    directoryText_->setAnchor(0, 0.5);
    directoryText_->setName("directoryText");
}

void HomeScene::drawCurrentTile() {
    const AppData& data = appData();
    const double w = 0.325 * data.screenW;
    const double h = 0.095 * data.screenH;
    PulseGlyphOptions options;
    // The tile is placed by its centre. Its left edge comes out at 0.365 W + 0.05 w, which is
    // 0.38125 of the screen width, and the name label ends 0.01 of the width to the left of that.
    options.x = 0.365 * data.screenW + 0.55 * w;
    options.y = 0.89 * data.screenH;
    options.w = w;
    options.h = h;
    options.r = 0.05 * h;
    // Number 0 stands for the current instrument's tile; the copies dragged from the list carry
    // their list number instead.
    options.id = 0;
    options.event = sourceFor(*instrument_);
    options.stroke = Paint::image("images/Picture5.png");
    options.strokeWidth = 3;
    options.text.text = instrument_->Description;
    options.text.width = 0.8 * w;
    options.text.align = TextAlign::Left;
    options.text.x = -0.05 * w;
    options.text.y = -h / 4;
    options.text.fontColor = Color(0, 0, 0, 0.75);
    options.text.singleLine = true;
    options.pulse.y = h / 4;
    options.pulse.w = 0.9 * w;
    options.pulse.h = h / 2;
    currentTile_ = view().add<PulseGlyph>(std::move(options));
    currentTile_->setName("Current");
    currentTile_->outline().addTouchListener(
        [this](const TouchEvent& event) { return onCurrentTouch(event); });

    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = defaultTextColor();
    nameLabel_ =
        view().add<Text>(instrument_->InstrumentName + ":",
                         currentTile_->x() - w / 2 - 0.01 * data.screenW, currentTile_->y(), style);
    // Anchored at its right end, so that a longer instrument name grows away from the tile and not
    // into it.
    nameLabel_->setAnchor(1, 0.5);
}

void HomeScene::drawDropboxControls() {
    const AppData& data = appData();
    const double W = data.screenW;
    const double H = data.screenH;
    // Over the list, which is empty while the local copy waits for the sign-in.
    cancelSignIn_ = view().add<RoundedRect>(0.365 * W, 0.525 * H, 0.22 * W, 0.08 * H, 0.01 * H);
    cancelSignIn_->setName("cancelSignIn");
    cancelSignIn_->setFill(Color(0.93, 0.93, 0.93, 1));
    cancelSignIn_->setStroke(Paint(kThumbColor));
    cancelSignIn_->setStrokeWidth(2);
    cancelSignIn_->addTapListener([](const TapEvent&) {
        storageLocations::cancelSignIn();
        return true;
    });
    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = Color(0, 0, 0);
    cancelSignInText_ =
        view().add<Text>(tr("Cancel sign-in"), cancelSignIn_->x(), cancelSignIn_->y(), style);
    // The caption lets touches through, so a tap on the words reaches the button under them.
    cancelSignInText_->setTouchEnabled(false);
    // The sign-in and sign-out controls start hidden; onFrame() sets their visibility again in
    // every frame, so showing them from anywhere else would not last.
    cancelSignIn_->setVisible(false);
    cancelSignInText_->setVisible(false);

    // Above the list's right end, clear of the folder line.
    signOut_ = view().add<RoundedRect>(0.6675 * W, 0.185 * H, 0.12 * W, 0.05 * H, 0.01 * H);
    signOut_->setName("signOut");
    signOut_->setFill(Color(0.93, 0.93, 0.93, 1));
    signOut_->setStroke(Paint(kThumbColor));
    signOut_->setStrokeWidth(2);
    signOut_->addTapListener([this](const TapEvent&) {
        signOutOfDropbox();
        return true;
    });
    style.size = 0.8 * data.defaultFontSize;
    signOutText_ = view().add<Text>(tr("Sign out"), signOut_->x(), signOut_->y(), style);
    signOutText_->setTouchEnabled(false);
    signOut_->setVisible(false);
    signOutText_->setVisible(false);

    Image* dropbox = icon("dropbox");
    // On a platform without a Dropbox icon the two upload bars stay null, which
    // showUploadProgress() checks.
    if (!dropbox) return;
    const double size = kIconSize * H;
    // Below the location mark: the mark ends at about 0.615 of the icon size under the centre, and
    // this track begins at 0.68.
    const double y = dropbox->y() + 0.72 * size;
    uploadTrack_ = view().add<Rect>(dropbox->x(), y, size, 0.08 * size);
    uploadTrack_->setFill(kTrackColor);
    uploadTrack_->setTouchEnabled(false);
    // Starts at the track's left end with no width and is anchored there, so that setting its
    // width makes it grow to the right.
    uploadBar_ = view().add<Rect>(dropbox->x() - size / 2, y, 0, 0.08 * size);
    uploadBar_->setAnchor(0, 0.5);
    uploadBar_->setFill(kThumbColor);
    uploadBar_->setName("uploadProgress");
    uploadBar_->setTouchEnabled(false);
    uploadTrack_->setVisible(false);
    uploadBar_->setVisible(false);
}

// ---- Icons --------------------------------------------------------------------------------

bool HomeScene::onIconTouch(Icon& icon, const TouchEvent& event) {
    Stage& onStage = stage();
    Image& image = *icon.image;
    // The stage's focus is the only record of a press. A move, release or cancel that reaches an
    // icon without the focus is refused, so a finger pressed elsewhere and lifted here does
    // nothing.
    const bool holding = onStage.focus() == &image;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage.setFocus(&image);
            image.setOpacity(kPressedOpacity);
            return true;
        case TouchPhase::Moved:
            if (!holding) return false;
            // Sliding off gives up the focus, so the release that follows no longer counts and
            // nothing is selected. Sliding back on does not resume the press.
            if (slidOff(image, event)) {
                image.setOpacity(1);
                onStage.setFocus(nullptr);
            }
            return true;
        case TouchPhase::Ended:
            if (!holding) return false;
            image.setOpacity(1);
            onStage.setFocus(nullptr);
            // A location is chosen by a tap. The other icons work by dropping a tile on them, so a
            // tap only answers with a hint. In both cases the list goes back to its start.
            if (icon.option.isLocation)
                selectLocation(icon.option.id);
            else
                StatusNotices::answer(fileNotices::dragHint(icon.option.id));
            fileView_->scrollView().scrollToStart();
            return true;
        case TouchPhase::Cancelled:
            if (!holding) return false;
            image.setOpacity(1);
            onStage.setFocus(nullptr);
            return true;
    }
    return false;
}

// Changes the marks and the stored choice, but not the list: refresh() sees the new directory at
// its next tick and relists. For Dropbox the cloud copy is also asked to update, which relists
// once more when it answers.
void HomeScene::selectLocation(const QString& id) {
    for (Icon& icon : icons_) {
        if (icon.mark) icon.mark->setVisible(icon.option.id == id);
    }
    appData().screens.fileview = id;
    if (id == "dropbox") refreshDropbox();
}

// ---- Drags --------------------------------------------------------------------------------

PulseGlyph* HomeScene::makeCopy(PulseGlyph& tile) {
    PulseGlyph* copy = tile.copy();
    // The drag layer holds the copy until removeSelf() or clearDragLayer() takes it out.
    dragLayer_->insert(copy);
    // The tile's origin is converted to content coordinates and from there to the layer's, so the
    // copy starts exactly over the tile even when the list is scrolled.
    copy->setPosition(dragLayer_->contentToLocal(tile.localToContent(QPointF(0, 0))));
    copy->outline().setFill(Color(1, 1, 1, kCopyFillOpacity));
    copy->outline().addTouchListener(
        [this, copy](const TouchEvent& event) { return onCopyTouch(copy, event); });
    // The finger went down on the tile, but from here the copy holds the focus: the moves and the
    // release of this same touch go to onCopyTouch().
    stage().setFocus(&copy->outline());
    return copy;
}

bool HomeScene::onCurrentTouch(const TouchEvent& event) {
    // One drag at a time: while a copy exists, a second press on any tile is refused.
    if (event.phase != TouchPhase::Began || drag_.copy) return false;
    PulseGlyph* copy = makeCopy(*currentTile_);
    copy->setSource(frozenSourceFor(*instrument_), 0);
    drag_ = Drag{};
    drag_.copy = copy;
    drag_.fromCurrent = true;
    const QPointF finger = dragLayer_->contentToLocal(QPointF(event.x, event.y));
    // Where in the copy the finger holds it. With the finger at (500, 400) and the copy at (450,
    // 390) the offset is (50, 10); once the finger reaches (600, 300), onCopyTouch() puts the copy
    // at (550, 290).
    drag_.offset = finger - copy->position();
    return true;
}

bool HomeScene::onStoredTouch(int number, const TouchEvent& event) {
    if (event.phase != TouchPhase::Began || drag_.copy) return false;
    PulseGlyph* tile = fileView_->tile(number);
    if (!tile) return false;
    const FileView::Entry& entry = fileView_->entry(number);
    PulseGlyph* copy = makeCopy(*tile);
    copy->setSource(frozenSourceFor(*entry.instrument), number);
    const QPointF finger = dragLayer_->contentToLocal(QPointF(event.x, event.y));
    // A stored tile's copy is centred on the finger vertically and keeps its hold horizontally,
    // which is why the offset below has no vertical part.
    copy->setY(finger.y());
    drag_ = Drag{};
    drag_.copy = copy;
    drag_.number = number;
    // The folder and file name are copied now. The timer may relist the folder during the drag,
    // after which the number could stand for another file; the release therefore goes by name.
    drag_.folder = entry.scan.folder;
    drag_.filename = entry.scan.filename;
    drag_.offset = QPointF(finger.x() - copy->x(), 0);
    return true;
}

bool HomeScene::onCopyTouch(PulseGlyph* copy, const TouchEvent& event) {
    // Touches for a copy that is no longer the one being dragged are ignored, for instance after
    // clearDragLayer() has reset the drag.
    if (copy != drag_.copy) return false;
    const QPointF finger = dragLayer_->contentToLocal(QPointF(event.x, event.y));
    switch (event.phase) {
        case TouchPhase::Began:
            return false;
        case TouchPhase::Moved:
            copy->setPosition(finger - drag_.offset);
            return true;
        case TouchPhase::Ended:
            if (drag_.fromCurrent)
                releaseCurrent(copy, QPointF(event.x, event.y));
            else
                releaseStored(copy, QPointF(event.x, event.y));
            return true;
        case TouchPhase::Cancelled:
            // Reset first, so that drag_ never points to a removed copy. A cancelled drag stores
            // nothing and loads nothing.
            drag_ = Drag{};
            copy->removeSelf();
            return true;
    }
    return false;
}

void HomeScene::releaseCurrent(PulseGlyph* copy, QPointF finger) {
    drag_ = Drag{};
    // The settings are taken at the release, so an edit made while the tile was in the air is
    // included.
    const SettingsSnapshot snapshot = instrument_->getSettings();
    copy->removeSelf();
    // Where the finger lifts, wherever on the copy it held it.
    if (listArea().contains(finger)) {
        // The list is tested before the icons. A release over neither ends the drag without any
        // effect.
        storeInLocation(snapshot);
    } else {
        dropOnIcons(finger, snapshot);
    }
}

void HomeScene::releaseStored(PulseGlyph* copy, QPointF finger) {
    // Kept aside because drag_ is cleared at once, which lets a new drag begin whichever way this
    // one ends.
    const Drag drag = drag_;
    drag_ = Drag{};
    dprint(QString("Processing save slot %1").arg(drag.number));
    // Read again: another program may have changed or removed the file since the scan. A
    // file whose settings cannot be read is never staged nor stored elsewhere: nothing changes.
    const auto entry = readEntry(drag.folder, drag.filename);
    // Two different failures: no entry means that the file is gone, while an entry without a
    // snapshot is there but could not be read and brings its own reason.
    if (!entry || !entry->snapshot) {
        copy->removeSelf();
        const QString why = entry ? entry->unreadable : tr("it is no longer there");
        StatusNotices::post(FileView::unreadableCaption(drag.filename) + ": " + why);
        return;
    }
    const SettingsSnapshot snapshot = *entry->snapshot;
    // Anywhere but on the current tile the file's settings can still go to an icon, which copies
    // them to that place. Dropped back on the list, the tile just disappears.
    if (!currentTile_->contentBounds().contains(finger)) {
        copy->removeSelf();
        dropOnIcons(finger, snapshot);
        return;
    }
    // A file that names only some settings changes only those: the rest stay the instrument's.
    staged_->setMenuVals(instrument_->getSettings());
    staged_->setMenuVals(snapshot);
    // These two members hand the staged settings to commit(), which takes them up once.
    needsCommit_ = true;
    stagedFor_ = instrument_;
    // Removed before commit(), which empties the whole drag layer; the copy must not be used after
    // that.
    copy->removeSelf();
    // Loaded at once: the current tile and the banner show the file's settings from this frame.
    commit();
    StatusNotices::answer(
        {tr("Loaded \"%1\" into %2")
             .arg(snapshot.Description.value_or(drag.filename), instrument_->InstrumentName),
         snapshot.Description.value_or(drag.filename),
         {},
         {},
         0});
}

bool HomeScene::onFolderTouch(int number, const TouchEvent& event) {
    PulseGlyph* tile = fileView_->tile(number);
    if (!tile) return false;
    Stage& onStage = stage();
    switch (event.phase) {
        case TouchPhase::Began:
            // The press is remembered by number, and the folder is entered on release. Unlike an
            // icon, a folder does not lose its press when the finger slides off it.
            holdingFolder_ = number;
            onStage.setFocus(&tile->outline());
            return true;
        case TouchPhase::Moved:
            return holdingFolder_ == number;
        case TouchPhase::Ended: {
            if (holdingFolder_ != number) return false;
            // The press is ended before the folder is entered. Zero means that no folder is held.
            holdingFolder_ = 0;
            onStage.setFocus(nullptr);
            enterFolder(fileView_->entry(number).scan.filename);
            return true;
        }
        case TouchPhase::Cancelled:
            holdingFolder_ = 0;
            return true;
    }
    return false;
}

void HomeScene::enterFolder(const QString& name) {
    // A reference into the settings, written only at the end, so a failed step leaves the active
    // directory as it was. From /data/a, ".." leads to /data and "b" to /data/a/b, if that exists;
    // "b/c" is refused with a message. The list itself follows at the next refresh.
    QString& active = myData().settings.activeDirectory;
    if (active.isEmpty()) return;
    QDir dir(active);
    const auto couldNotOpen = [&name] {
        StatusNotices::answer({tr("Could not open the folder %1").arg(name), name, {}, {}, 0});
    };
    if (name == "..") {
        // Never above the root.
        if (dir.isRoot() || !dir.cdUp()) return couldNotOpen();
    } else {
        // A name from the listing, never a path.
        if (name.isEmpty() || name == "." || name.contains('/') || name.contains('\\') ||
            !dir.cd(name)) {
            return couldNotOpen();
        }
    }
    active = dir.absolutePath();
}

// ---- Storing and committing ---------------------------------------------------------------

QString HomeScene::documentsFolderForStore() {
    // May return an empty path when there is no active folder and none could be made. A missing
    // folder other than the default one is returned as it stands and is not replaced here.
    QString& active = myData().settings.activeDirectory;
    // The folder of the start, or one removed since: made again where the Documents folder is.
    if (active.isEmpty() || (!QFileInfo(active).exists() && active == myDocumentsFolderPath())) {
        if (const QString made = getMyDocumentsDirectory(); !made.isEmpty()) active = made;
    }
    return active;
}

void HomeScene::mailSnapshot(const SettingsSnapshot& snapshot) {
    // The mail program answers later, perhaps once this screen has gone.
    struct Mail {
        // Shared by this call and the callback, so it lives as long as either needs it. It holds
        // nothing of the scene.
        exportFunctions::StoreResult result;
        std::optional<bool> opened;
        bool returned = false;
    };
    auto mail = std::make_shared<Mail>();
    mail->result = exportFunctions::emailExport(snapshot, [mail](bool opened) {
        // The callback may also run before emailExport() has returned. The result is not assigned
        // yet then, so the answer is only recorded and the code below reports it; a later callback
        // reports it itself. Either way the outcome is told once.
        mail->opened = opened;
        if (mail->returned) StatusNotices::answer(fileNotices::mailed(mail->result, opened));
    });
    mail->returned = true;
    if (!mail->result.stored) {
        StatusNotices::answer(
            fileNotices::stored(mail->result, snapshot.Description.value_or(QString())));
    } else if (mail->opened) {
        StatusNotices::answer(fileNotices::mailed(mail->result, *mail->opened));
    } else {
        // Stored, but the mail program has not answered yet. The callback replaces this with the
        // outcome if it comes.
        StatusNotices::answer({tr("Opening a new e-mail with %1").arg(mail->result.filename),
                               mail->result.filename,
                               {},
                               {},
                               0});
    }
}

void HomeScene::storeLocally(const exportFunctions::StoreResult& result,
                             const QString& description) {
    StatusNotices::answer(fileNotices::stored(result, description));
}

// Uses the same default as locationDirectory(), so that a tile dropped on an unset location goes
// to the folder the list is showing.
void HomeScene::storeInLocation(const SettingsSnapshot& snapshot) {
    const QString location = appData().screens.fileview.value_or("internalSave");
    const QString description = snapshot.Description.value_or(QString());
    if (location == "dropbox") {
        storeInDropbox(snapshot);
    } else if (location == "localExport") {
        storeLocally(exportFunctions::localExport(snapshot, documentsFolderForStore()),
                     description);
    } else {
        storeLocally(exportFunctions::internalSave(snapshot), description);
    }
}

void HomeScene::dropOnIcons(QPointF point, const SettingsSnapshot& snapshot) {
    const QString description = snapshot.Description.value_or(QString());
    for (const Icon& icon : icons_) {
        // The point is in content coordinates, as the bounds are. The first icon hit ends the
        // search, so one drop has at most one effect, and an icon with no case below takes the
        // drop without doing anything.
        if (!icon.image->contentBounds().contains(point)) continue;
        const QString& id = icon.option.id;
        dprint("Current rect dropped over " + id);
        if (id == "dropbox") {
            storeInDropbox(snapshot);
        } else if (id == "localExport") {
            storeLocally(exportFunctions::localExport(snapshot, documentsFolderForStore()),
                         description);
        } else if (id == "openNative") {
            // Starts as false, so a copy that could not be stored also counts as not opened.
            bool opened = false;
            const auto result = exportFunctions::openNative(snapshot, &opened);
            StatusNotices::answer(fileNotices::openedCopy(result, description, opened));
        } else if (id == "email") {
            mailSnapshot(snapshot);
        } else if (id == "internalSave") {
            storeLocally(exportFunctions::internalSave(snapshot), description);
        } else if (id == "describe") {
            describeInLocation(snapshot);
        }
        return;
    }
}

// ---- Dropbox ------------------------------------------------------------------------------

CloudListener HomeScene::dropboxListener(std::function<void(HomeScene&, const CloudResult&)> then) {
    // A cloud answer can arrive after the scene has gone. The listener holds alive_ weakly: the
    // message is still posted, but the step that needs the scene runs only while lock() succeeds.
    return [alive = std::weak_ptr<HomeScene*>(alive_), then](const CloudResult& result) {
        if (!result.message.isEmpty()) StatusNotices::post(result.message);
        if (const auto scene = alive.lock()) then(**scene, result);
    };
}

void HomeScene::refreshDropbox() {
    if (!storageLocations::throughStore() || refreshingDropbox_) return;
    // Set before the call, so that a listener run from inside it still clears the flag last. While
    // it is set, further taps on the icon start no second update.
    refreshingDropbox_ = true;
    storageLocations::refreshCloud(dropboxListener([](HomeScene& scene, const CloudResult&) {
        scene.refreshingDropbox_ = false;
        // Relisted now rather than at the next refresh tick.
        scene.refresh();
    }));
}

void HomeScene::signOutOfDropbox() {
    storageLocations::signOut(dropboxListener([](HomeScene&, const CloudResult&) {}));
}

void HomeScene::uploadStarted() {
    // Each call must be paired with one run of an uploadEnded() listener, or the bar would stay
    // up. The progress of 0 out of 1 shows the bar empty at once.
    ++uploads_;
    showUploadProgress(0, 1);
}

CloudListener HomeScene::uploadEnded() {
    return [alive = std::weak_ptr<HomeScene*>(alive_)](const CloudResult& result) {
        // Failures say why; a finished upload says where the file is now.
        if (!result.message.isEmpty())
            StatusNotices::post(result.message);
        else if (result.done)
            StatusNotices::post(tr("Uploaded to Dropbox"));
        const auto scene = alive.lock();
        if (!scene) return;
        HomeScene& home = **scene;
        // The bar goes away with the last upload: with two running, the first to end leaves the
        // count at 1 and the bar in view.
        if (--home.uploads_ == 0) {
            home.uploadTrack_->setVisible(false);
            home.uploadBar_->setVisible(false);
        }
    };
}

CloudProgress HomeScene::uploadProgressListener() {
    // Uploads running together share one bar, which shows whichever of them reported last.
    return [alive = std::weak_ptr<HomeScene*>(alive_)](qint64 sent, qint64 total) {
        if (const auto scene = alive.lock()) (*scene)->showUploadProgress(sent, total);
    };
}

void HomeScene::storeInDropbox(const SettingsSnapshot& snapshot) {
    // The upload starts half a second later at the earliest, so it is counted here.
    const auto stored =
        storageLocations::cloudExport(snapshot, uploadEnded(), uploadProgressListener());
    // Counted only when an upload is really to follow, as only that brings the uploadEnded() call
    // that takes the count down again.
    if (stored.uploads) uploadStarted();
    StatusNotices::Notice notice =
        fileNotices::stored(stored.result, snapshot.Description.value_or(QString()));
    if (stored.uploads) notice.text = tr("Stored in Dropbox; uploading");
    StatusNotices::answer(notice);
}

void HomeScene::describeInLocation(const SettingsSnapshot& snapshot) {
    // Beside the files of the location the list shows; in the Dropbox copy its configuration
    // file goes up with the others.
    const QString folder = appData().screens.fileview == "localExport" ? documentsFolderForStore()
                                                                       : locationDirectory();
    const exportFunctions::StoreResult result = describeExport(folder, snapshot);
    StatusNotices::answer(fileNotices::described(result, snapshot.Description.value_or(QString())));
    // The cloud part is for files written into the local Dropbox copy. Paths are compared in their
    // cleaned form, so "/a/b/" and "/a/b" count as the same folder.
    if (!result.stored || !storageLocations::throughStore() ||
        QDir::cleanPath(result.folder) != QDir::cleanPath(dropboxDir_)) {
        return;
    }
    // Counted before the upload is handed over, so that an early end cannot lower the count first.
    uploadStarted();
    storageLocations::uploadWritten(result.folder, result.filename, uploadEnded(),
                                    uploadProgressListener());
}

void HomeScene::showUploadProgress(qint64 sent, qint64 total) {
    if (!uploadBar_) return;
    const double size = uploadTrack_->width();
    // A total of 0 gives an empty bar instead of a division by zero, and a count beyond the total
    // stays at full width. With a track 50 wide, 25 of 100 bytes gives 12.5.
    const double share = total > 0 ? std::clamp(double(sent) / double(total), 0.0, 1.0) : 0.0;
    uploadBar_->setSize(share * size, uploadBar_->height());
    uploadTrack_->setVisible(true);
    uploadBar_->setVisible(true);
}

namespace {

// Offers to bring a deleted file back for a while; `restore` does it and says why not.
void offerUndo(const QString& text, const QString& filename,
               std::function<bool(QString* error)> restore) {
    StatusNotices::Notice notice;
    notice.text = text;
    notice.shortenable = filename;
    notice.action = HomeScene::tr("Undo");
    notice.showMs = HomeScene::kUndoMs;
    // The action owns its copies of the name and of the restore step and holds nothing of the
    // scene, so it can still be used after this screen has closed.
    notice.onAction = [filename, restore = std::move(restore)] {
        QString error;
        if (restore(&error)) {
            StatusNotices::answer({HomeScene::tr("%1 is back").arg(filename), filename, {}, {}, 0});
        } else {
            StatusNotices::answer(
                {HomeScene::tr("Could not bring %1 back: %2").arg(filename, error),
                 filename,
                 {},
                 {},
                 0});
        }
    };
    StatusNotices::answer(std::move(notice));
}

// Writes a kept copy back, never over a file that came there meanwhile.
bool writeBack(const QString& path, const QByteArray& kept, QString* error) {
    // When the name is taken again the newer file stays untouched, and the reason goes into the
    // undo's answer.
    if (QFileInfo::exists(path)) {
        *error = HomeScene::tr("a file of that name is there again");
        return false;
    }
    const jsonStore::WriteResult written = jsonStore::writeFileWhole(path, kept);
    if (!written.ok()) *error = written.error;
    return written.ok();
}

}  // namespace

void HomeScene::removeStored(const QString& folder, const QString& filename) {
    // Empty names, "." and "..", and names with a slash such as "a/b" are refused before anything
    // is read or deleted.
    if (filename.isEmpty() || filename == "." || filename == ".." || filename.contains('/')) return;
    const QString path = QDir(folder).filePath(filename);
    // What the file held, for an undo that no trash keeps.
    const auto kept = jsonStore::readFile(path, configFile::kMaxFileBytes);
    // The local copy of the cloud folder: the file goes from the cloud as well, and an undo
    // puts it back in both.
    if (storageLocations::throughStore() &&
        QDir::cleanPath(folder) == QDir::cleanPath(storageLocations::cloudDirectory())) {
        // The answer comes through the listener, which captures values and not the scene. A
        // message means trouble: it is posted and no undo is offered.
        storageLocations::removeFile(
            folder, filename, [filename, folder, path, kept](const CloudResult& result) {
                if (!result.message.isEmpty()) return StatusNotices::post(result.message);
                if (!kept)
                    return StatusNotices::answer(tr("Deleted %1 from Dropbox").arg(filename));
                offerUndo(tr("Deleted %1 from Dropbox").arg(filename), filename,
                          [folder, filename, path, kept](QString* error) {
                              // The local file comes first, and without it nothing is uploaded.
                              // Once it is written the undo counts as done; an upload that fails
                              // later posts its own message.
                              if (!writeBack(path, *kept, error)) return false;
                              storageLocations::uploadWritten(
                                  folder, filename,
                                  [](const CloudResult& r) {
                                      if (!r.message.isEmpty()) StatusNotices::post(r.message);
                                  },
                                  {});
                              return true;
                          });
            });
        return;
    }
    const TrashResult trashed = moveToTrash(path);
    if (trashed.outcome == TrashOutcome::Trashed) {
        // Here the trash itself keeps the file, so the undo moves it back and needs no copy in
        // memory.
        offerUndo(
            tr("Moved %1 to the trash").arg(filename), filename,
            [trashed, path](QString* error) { return restoreFromTrash(trashed, path, error); });
        return;
    }
    const auto couldNot = [filename](const QString& why) {
        StatusNotices::answer(
            {tr("Could not delete %1: %2").arg(filename, why), filename, {}, {}, 0});
    };
    // A failed move ends here with its reason. What remains is the case of having no trash, and
    // only that one leads to the question below.
    if (trashed.outcome == TrashOutcome::Failed) return couldNot(trashed.error);
    // Without a trash the file goes for good, and only once the operator has agreed to that;
    // for a few seconds a copy kept here can still bring it back.
    stage().showAlert(
        tr("Orvex Q7"),
        tr("There is no trash for %1 (%2). Delete it for good? It can be brought back only in the "
           "next %3 seconds.")
            .arg(filename, trashed.error, QString::number(kUndoMs / 1000)),
        {tr("Cancel"), tr("Delete")}, [path, filename, kept, couldNot](int index) {
            // The index follows the button list: 0 is Cancel and 1 is Delete. Whatever else closes
            // the alert deletes nothing.
            if (index != 1) return;
            QString error;
            if (!deleteForGood(path, &error)) return couldNot(error);
            if (!kept) return StatusNotices::answer(tr("Deleted %1").arg(filename));
            offerUndo(tr("Deleted %1").arg(filename), filename,
                      [path, kept](QString* why) { return writeBack(path, *kept, why); });
        });
}

void HomeScene::commit() {
    if (needsCommit_) {
        // Cleared before the work, so staged settings are applied once. If their instrument has
        // been closed meanwhile, they are dropped.
        needsCommit_ = false;
        // The instrument it was staged for, even when another tab is current by now.
        auto* target = const_cast<Instrument*>(stagedFor_);
        if (isOpen(target)) {
            SettingsSnapshot staged = staged_->getSettings();
            // The tab keeps its instrument's name.
            staged.InstrumentName = target->InstrumentName;
            // Logged ahead of the edit, with the digest of exactly the settings that are about to
            // be written, including the kept name.
            logAction(*target, QStringLiteral("commit staged configuration"),
                      QStringLiteral("edited"), {{"sha256", snapshotDigest(staged)}});
            editAll(*target, staged);
        }
    }
    // Runs with or without staged settings: hide() relies on it to remove the copy of a drag that
    // was never finished.
    clearDragLayer();
}

void HomeScene::clearDragLayer() {
    // The drag is forgotten first, so that drag_ does not point to a copy the loop removes.
    drag_ = Drag{};
    while (dragLayer_ && dragLayer_->numChildren() > 0) dragLayer_->child(0)->removeSelf();
}

// ---- Scrolling ----------------------------------------------------------------------------

bool HomeScene::onTrackTouch(const TouchEvent& event) {
    Stage& onStage = stage();
    ScrollView& list = fileView_->scrollView();
    switch (event.phase) {
        case TouchPhase::Began:
            onStage.setFocus(track_);
            return true;
        case TouchPhase::Moved: {
            if (onStage.focus() != track_) return false;
            const double c = list.contentLength();
            const double h = listHeight_;
            // A list that fits into its area does not scroll, and the division by spare length is
            // never needed for it.
            if (c > h) {
                // Offsets run from 0 at the start to negative values. With a height of 600,
                // content of 1600, a thumb of 95 and the top at 225, a finger at 325 gives -100 /
                // 600 * 1095 = -182.5. The added thumb height lets the end, -1000, be reached
                // before the finger is at the track's foot; what goes beyond is brought back on
                // release.
                const double y = -(event.y - listTop_) / h * (c - h + thumbHeight_);
                list.setContentOffset(QPointF(0, y));
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (onStage.focus() != track_) return false;
            onStage.setFocus(nullptr);
            bounceList();
            return true;
    }
    return false;
}

void HomeScene::bounceList() {
    ScrollView& list = fileView_->scrollView();
    const double y = list.contentOffset().y();
    // Brings an offset beyond either end back to that end. One between minOffset() and 0 is left
    // alone.
    if (y > 0) list.scrollToStart(kBounceMs);
    if (y < list.minOffset()) list.scrollToEnd(kBounceMs);
}

bool HomeScene::onKey(const KeyEvent& event) {
    // Acts when the key is let go, not when it goes down. Other keys return false and stay free
    // for other handlers.
    if (event.phase != KeyPhase::Up || (event.keyName != "up" && event.keyName != "down")) {
        return false;
    }
    ScrollView& list = fileView_->scrollView();
    // A locked list does not move, but the key still counts as handled.
    if (list.isLocked()) return true;
    const double row = kRowHeight * appData().screenH;
    // One row per key. With rows of 95 and an offset of -190, "down" gives -285 and "up" gives
    // -95. At the start "up" goes to 95, and bounceList() brings it back once the movement is
    // over.
    const double y = list.contentOffset().y() + (event.keyName == "up" ? row : -row);
    list.setContentOffset(QPointF(0, y), kKeyScrollMs, [this] { bounceList(); });
    return true;
}

// ---- Every frame --------------------------------------------------------------------------

void HomeScene::show(Phase phase, const SceneParams&) {
    // A frame callback that is already set means that the scene is showing, so it is not
    // registered twice, which would leave one that hide() cannot cancel.
    if (phase != Phase::Will || !instrument_ || frameCallback_) return;
    frameCallback_ = view().onEveryFrame([this] { onFrame(); });
    keyHandler_ = stage().addKeyHandler([this](const KeyEvent& event) { return onKey(event); });
}

void HomeScene::hide(Phase phase) {
    if (phase != Phase::Will) return;
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    if (refreshTimer_) stage().clock().cancel(refreshTimer_);
    if (keyHandler_) stage().removeKeyHandler(keyHandler_);
    // Zero marks them as not registered, which lets a later show() install its callbacks again.
    frameCallback_ = refreshTimer_ = 0;
    keyHandler_ = 0;
    // Commit comes before storeSettings(), so that settings still staged are part of what is
    // saved.
    if (instrument_) commit();
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

void HomeScene::refresh() {
    const QString directory = locationDirectory();
    if (directory.isEmpty()) {
        // No folder behind the location: an empty list, never another location's files.
        if (!fileView_->directory().isEmpty() || fileView_->count() > 0) {
            // Happens once: afterwards the view has no directory and no entries, and the next
            // ticks skip this.
            fileView_->oldListing.clear();
            fileView_->regenerateView(QString());
        }
        return;
    }
    // A folder whose names cannot have changed is not listed again: its modification time is
    // as it was, and old enough that a change within the file system's time step would show.
    const QDateTime modified = QFileInfo(directory).lastModified();
    const bool settled =
        modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) > kSettledMs;
    if (directory == fileView_->directory() && settled && modified == listedModified_) return;
    const auto listing = directoryListing(directory);
    // A folder that could not be listed leaves the present list standing. listedModified_ is not
    // touched, so the next tick tries again.
    if (!listing) return;
    // This time was read before the listing. A file added while listing changes the folder's time,
    // so the next tick lists it again.
    listedModified_ = modified;
    // A new folder is listed anew even when its names happen to be the old folder's.
    if (*listing == fileView_->oldListing && directory == fileView_->directory()) return;
    fileView_->oldListing = *listing;
    fileView_->regenerateView(directory);
}

QString HomeScene::locationCaption() const {
    // The caption is the folder itself when there is one. Otherwise it names what is missing.
    const QString directory = locationDirectory();
    if (!directory.isEmpty()) return directory;
    const QString& active = myData().settings.activeDirectory;
    if (active.isEmpty() || active == myDocumentsFolderPath()) {
        // The parent of the default folder is named: for /x/docs/app the message speaks of
        // /x/docs.
        const QString documents = QFileInfo(myDocumentsFolderPath()).path();
        return tr("No Documents folder: %1 is not there")
            .arg(exportFunctions::shownFolder(documents.isEmpty() ? "Documents" : documents));
    }
    return tr("The folder %1 is not there").arg(exportFunctions::shownFolder(active));
}

void HomeScene::onFrame() {
    updateBanner();
    tabBar_->update();
    menuBar_->update();
    tooltip_->update(QPointF(appData().mouse.x, appData().mouse.y), stage().clock().now(), [this] {
        std::vector<MenuTooltip::Target> targets;
        for (const Icon& icon : icons_) {
            targets.push_back({icon.image, icon.option.toolTip});
        }
        return targets;
    }());
    // Polled in each frame, so the controls follow the sign-in without being told of a change.
    // Cancel shows while it is under way; sign-out shows only after it, and only with Dropbox as
    // the chosen location.
    const bool signingIn = storageLocations::signingIn();
    cancelSignIn_->setVisible(signingIn);
    cancelSignInText_->setVisible(signingIn);
    const bool signedIn =
        !signingIn && appData().screens.fileview == "dropbox" && storageLocations::signedIn();
    signOut_->setVisible(signedIn);
    signOutText_->setVisible(signedIn);
    // Set again in each frame, so a new name reaches the label without a notification.
    nameLabel_->setText(instrument_->InstrumentName + ":");
    directoryText_->setText(locationCaption());
    placeThumb();
}

void HomeScene::placeThumb() {
    const ScrollView& list = fileView_->scrollView();
    const double h = listHeight_;
    const double c = list.contentLength();
    const double t = thumbHeight_;
    const double y = list.contentOffset().y();
    // Maps the scrolled share of the list to the thumb's free travel. With a height of 600,
    // content of 1600, a thumb of 95, the top at 225 and an offset of -500, the thumb goes to 225
    // + 505 * 500 / 1000 = 477.5. A list that fits would make the divisor zero or negative, so the
    // thumb then stays at the top.
    double top = c > h ? listTop_ - (h - t) * y / (c - h) : listTop_;
    // While the list is pulled beyond an end, the thumb stops at the end of its track.
    top = std::clamp(top, listTop_, listTop_ + h - t);
    thumb_->setY(top);
}

}  // namespace orvex
