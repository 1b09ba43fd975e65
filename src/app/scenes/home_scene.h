#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "app/browser/storage_options.h"
#include "core/files/cloud_store.h"
#include "core/files/export_functions.h"
#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class Banner;
class FileView;
class Group;
class Image;
class Instrument;
class InstrumentTabBar;
class MenuTooltip;
class PulseGlyph;
class Rect;
class Text;
class TopMenuBar;
struct KeyEvent;
struct SettingsSnapshot;
struct TouchEvent;

// Where settings are stored and loaded. Dragging the current tile into the list or onto a
// storage icon stores the current settings; dragging a stored tile onto the current tile loads
// it into the current instrument at once. Where a drop lands is where the finger lifts. Every
// action answers in the status line. The list follows the selected location's folder, rebuilt
// only when its listing changes.
class HomeScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(HomeScene)

public:
    static constexpr double kRefreshMs = 500;
    static constexpr double kGlideMs = 200;
    static constexpr double kKeyScrollMs = 100;
    static constexpr double kBounceMs = 200;
    // How long a delete can be undone.
    static constexpr qint64 kUndoMs = 8000;
    // A folder unchanged for this long is not listed again while its modification time stays.
    static constexpr qint64 kSettledMs = 2000;
    static constexpr double kPressedOpacity = 0.5;
    static constexpr double kCopyFillOpacity = 0.75;

    // Null until built.
    Banner* banner() const { return banner_; }
    FileView* fileView() const { return fileView_; }
    PulseGlyph* currentTile() const { return currentTile_; }
    Image* icon(const QString& id) const;
    Rect* mark(const QString& id) const;
    Rect* thumb() const { return thumb_; }
    Rect* track() const { return track_; }
    Text* directoryText() const { return directoryText_; }
    Text* nameLabel() const { return nameLabel_; }
    Group* dragLayer() const { return dragLayer_; }
    MenuTooltip* tooltip() const { return tooltip_; }
    // Shown while a Dropbox sign-in waits for the browser; a tap cancels it.
    Rect* cancelSignIn() const { return cancelSignIn_; }
    // Shown in the Dropbox location while signed in; a tap signs out.
    Rect* signOut() const { return signOut_; }
    // Under the Dropbox icon while uploads run; as wide as the latest one's share sent.
    Rect* uploadProgress() const { return uploadBar_; }
    int dragCopies() const;
    const Instrument* stagedInstrument() const { return staged_.get(); }
    bool needsCommit() const { return needsCommit_; }
    // The list with its thumb, track and folder line.
    QRectF listArea() const;
    // The folder the selected location lists and stores into; empty when there is none (no
    // Documents folder).
    QString locationDirectory() const;
    // The folder line: the folder listed, or why there is none.
    QString locationCaption() const;

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    struct Icon {
        StorageOption option;
        Image* image = nullptr;
        Rect* mark = nullptr;  // location icons only
    };
    struct Drag {
        PulseGlyph* copy = nullptr;
        bool fromCurrent = false;
        int number = 0;  // the stored tile's
        QString folder, filename;
        QPointF offset;
    };

    // The parameter banner in its home form: drawn at create, refreshed first every frame.
    void drawBanner();
    void updateBanner();

    void drawIcons();
    void drawList();
    void drawCurrentTile();
    void drawDropboxControls();

    bool onIconTouch(Icon& icon, const TouchEvent& event);
    void selectLocation(const QString& id);
    bool onCurrentTouch(const TouchEvent& event);
    bool onStoredTouch(int number, const TouchEvent& event);
    bool onFolderTouch(int number, const TouchEvent& event);
    bool onCopyTouch(PulseGlyph* copy, const TouchEvent& event);
    bool onTrackTouch(const TouchEvent& event);
    bool onKey(const KeyEvent& event);
    PulseGlyph* makeCopy(PulseGlyph& tile);
    void releaseCurrent(PulseGlyph* copy, QPointF finger);
    void releaseStored(PulseGlyph* copy, QPointF finger);
    void enterFolder(const QString& name);

    void storeInLocation(const SettingsSnapshot& snapshot);
    void storeInDropbox(const SettingsSnapshot& snapshot);
    void describeInLocation(const SettingsSnapshot& snapshot);
    void refreshDropbox();
    void signOutOfDropbox();
    void removeStored(const QString& folder, const QString& filename);
    void showUploadProgress(qint64 sent, qint64 total);
    // Uploads are counted while they run: the bar under the Dropbox icon shows until the last
    // one has ended.
    void uploadStarted();
    CloudListener uploadEnded();
    CloudProgress uploadProgressListener();
    // A listener that posts the result's message to the status line, then runs `then` if this
    // screen still exists: Dropbox answers may come after it was left.
    CloudListener dropboxListener(std::function<void(HomeScene&, const CloudResult&)> then);
    void dropOnIcons(QPointF point, const SettingsSnapshot& snapshot);
    void mailSnapshot(const SettingsSnapshot& snapshot);
    void storeLocally(const exportFunctions::StoreResult& result, const QString& description);
    // The Documents folder, made when it can be and a store needs it.
    QString documentsFolderForStore();
    void commit();
    void clearDragLayer();
    void bounceList();

    void refresh();
    void onFrame();
    void placeThumb();

    Instrument* instrument_ = nullptr;
    Banner* banner_ = nullptr;
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    FileView* fileView_ = nullptr;
    Rect* thumb_ = nullptr;
    Rect* track_ = nullptr;
    Text* directoryText_ = nullptr;
    PulseGlyph* currentTile_ = nullptr;
    Text* nameLabel_ = nullptr;
    Group* dragLayer_ = nullptr;
    MenuTooltip* tooltip_ = nullptr;
    Rect* cancelSignIn_ = nullptr;
    Text* cancelSignInText_ = nullptr;
    Rect* signOut_ = nullptr;
    Text* signOutText_ = nullptr;
    Rect* uploadTrack_ = nullptr;
    Rect* uploadBar_ = nullptr;
    std::vector<Icon> icons_;
    double listTop_ = 0, listHeight_ = 0, thumbHeight_ = 0;

    std::unique_ptr<Instrument> staged_;
    bool needsCommit_ = false;
    // The instrument the staged settings are for; compared with the open ones, never followed
    // before that.
    const Instrument* stagedFor_ = nullptr;
    Drag drag_;
    int holdingFolder_ = 0;

    QString documentsDir_, dropboxDir_;
    QDateTime listedModified_;
    bool refreshingDropbox_ = false;
    int uploads_ = 0;
    std::shared_ptr<HomeScene*> alive_ = std::make_shared<HomeScene*>(this);

    FrameClock::Id frameCallback_ = 0;
    FrameClock::Id refreshTimer_ = 0;
    int keyHandler_ = 0;
};

}  // namespace orvex
