#pragma once

#include <QPointF>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/scenes/train_layout.h"
#include "display/frame_clock.h"
#include "display/group.h"
#include "display/touch_event.h"

namespace orvex {

class Instrument;
class PulseGlyph;
class Rect;
class SceneManager;

// The train screen's tiles: the slots of the event list, the library of the twenty events, the
// tiles placed in the list, the layer of tiles being dragged and the veil over the list. A
// library tile never moves: a touch on it drags a copy. Dropping edits the instrument's event
// list (mixed trains), its uniform event, or copies an event onto a library event, and raises
// the instrument's `updateTrain` for the screen to send.
class TrainTiles final : public Group {
public:
    static constexpr double kSlideMs = 200;
    static constexpr double kVeilOpacity = 0.6;
    static constexpr double kFaintLine = 0.25;

    TrainTiles(SceneManager& scenes, Instrument& instrument, TrainLayout layout);

    // The slots, the library and the tiles of the event list as the instrument holds it.
    void build();
    // Once per frame: the list follows the instrument's entries, the uniform choice shows.
    void update();
    // Every slot and tile goes, dragged ones too.
    void removeTiles();

    const TrainLayout& layout() const { return layout_; }
    PulseGlyph* libraryTile(int n) const { return library_.at(size_t(n - 1)); }
    // The tile on slot n, or nullptr.
    PulseGlyph* listTile(int n) const { return placed_.at(size_t(n - 1)); }
    int listCount() const;
    int draggedCount() const { return dragLayer_->numChildren(); }
    Rect& veil() const { return *veil_; }

private:
    struct TileState {
        bool isOriginal = false;
        double x0 = 0, y0 = 0;  // where the tile was when the touch began
        double dx = 0, dy = 0;  // the touch point less the tile's centre
        bool tapped = true;
        bool dragging = false;
        bool uniformTouch = false;  // the train type when the touch began decides the release
        FrameClock::Id slide = 0;
    };

    PulseGlyph* makeLibraryTile(int n);
    PulseGlyph* makeListTile(int event, int slot);
    void listen(PulseGlyph* tile);
    bool onTouch(PulseGlyph* tile, const TouchEvent& event);
    void begin(PulseGlyph* touched, QPointF point);
    void releaseUniform(PulseGlyph* tile);
    void releaseMixed(PulseGlyph* tile);
    void putBack(PulseGlyph* tile);
    void openEvent(int n);
    void copyEvent(int from, int to);
    void removeTile(PulseGlyph* tile);
    void slideTo(PulseGlyph* tile, QPointF target, std::function<void()> done = {});
    void placeSequence(const std::vector<PulseGlyph*>& sequence);
    std::vector<PulseGlyph*> sequence() const;
    std::optional<int> nearestLibraryTile(QPointF point) const;
    bool isUniform() const;
    bool isListed(const PulseGlyph* tile) const;
    void finishTouch();

    SceneManager& scenes_;
    Instrument& instrument_;
    TrainLayout layout_;
    Group* slots_ = nullptr;
    Group* libraryLayer_ = nullptr;
    Group* listLayer_ = nullptr;
    Group* dragLayer_ = nullptr;
    Rect* veil_ = nullptr;
    std::array<PulseGlyph*, 20> library_{};
    // By slot. The screen's own edits keep it without gaps; a list read from the instrument or
    // a file may have some, and each entry then stays on its own slot.
    std::array<PulseGlyph*, 20> placed_{};
    std::unordered_map<const PulseGlyph*, TileState> states_;
};

}  // namespace orvex
