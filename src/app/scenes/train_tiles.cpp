/*
 * Shows the slots of the event list and the library of events, and turns taps and drags on their
 * tiles into edits of the instrument. A touch runs from onTouch to begin, which lifts the tile or
 * a copy of it into the drag layer, and ends in one of two release methods, picked by the train
 * type noted when the touch began. Those write to the instrument, and update, called once per
 * frame, brings the placed tiles back in line with it. The record of each tile's drag and slide is
 * keyed by its pointer, so a tile has to leave that table before it is removed.
 */
#include "app/scenes/train_tiles.h"

#include <algorithm>

#include "app/app_data.h"
#include "app/charts/glyph_source.h"
#include "app/charts/line_graph.h"
#include "app/charts/pulse_glyph.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/train_drop_rules.h"
#include "core/format/dprint.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"

namespace orvex {

namespace {

const QString kStrokeImage = "images/Picture5.png";
constexpr Color kSlotColor = Color::gray(0.8);
constexpr double kSlotStrokeWidth = 2;
constexpr double kEventFadeMs = 400;
// As the home screen's drag copies.
constexpr Color kDragFill = Color(1, 1, 1, 0.75);

void setLineAlpha(PulseGlyph& tile, double alpha) {
    tile.pulse().options().line.alpha = alpha;
}

}  // namespace

TrainTiles::TrainTiles(SceneManager& scenes, Instrument& instrument, TrainLayout layout)
    : scenes_(scenes), instrument_(instrument), layout_(layout) {
    // The groups go in from the bottom up: slots, library, list, dragged tiles. The veil follows
    // last, since it has to lie over the list to take its touches.
    slots_ = add<Group>();
    libraryLayer_ = add<Group>();
    listLayer_ = add<Group>();
    dragLayer_ = add<Group>();
    const QRectF box = layout_.veil();
    veil_ = add<Rect>(box.center().x(), box.center().y(), box.width(), box.height());
    veil_->setFill(Color(1, 1, 1));
    // Clear, it lets touches through to the list; once shown it takes them all.
    veil_->setOpacity(0);
    veil_->addTouchListener([](const TouchEvent&) { return true; });
}

void TrainTiles::build() {
    for (int n = 1; n <= TrainLayout::kTiles; ++n) {
        // A period that cannot hold its pulse shows in red from the start.
        instrument_.checkEventParameters(n);
        // Events and slots count from 1 and the arrays from 0, so event 7 is held in library_[6].
        library_[size_t(n - 1)] = makeLibraryTile(n);
        const QPointF slot = layout_.slotCentre(n);
        auto* frame = slots_->add<RoundedRect>(slot.x(), slot.y(), layout_.tile, layout_.tile,
                                               0.1 * layout_.tile);
        frame->setFill(Paint::none());
        frame->setStroke(kSlotColor);
        frame->setStrokeWidth(kSlotStrokeWidth);
        frame->setName(QString::number(n));
    }
    // This waits until the library is complete, because makeListTile copies the event's library
    // tile. An entry without an event leaves its slot empty.
    for (int i = 1; i <= TrainLayout::kTiles; ++i) {
        if (auto event = eventOfEntry(instrument_.EventList.Mixed[size_t(i - 1)])) {
            placed_[size_t(i - 1)] = makeListTile(*event, i);
        }
    }
}

PulseGlyph* TrainTiles::makeLibraryTile(int n) {
    const double size = layout_.tile;
    const QPointF centre = layout_.libraryCentre(n);
    PulseGlyphOptions options;
    options.x = centre.x();
    options.y = centre.y();
    options.w = size;
    options.h = size;
    options.r = 0.1 * size;
    // The id is the event's number, and the release methods read it to know which event was
    // dropped or tapped.
    options.id = n;
    options.event = sourceFor(instrument_.event(n));
    options.getFull = true;
    options.getDelay = true;
    options.stroke = Paint::image(kStrokeImage);
    options.strokeWidth = 5;
    // The number and the pulse are placed from the tile's centre. With a size of 80 the number
    // lies 20 left of it and 20 above, and the pulse 20 below, 64 wide.
    options.text.x = -size / 4;
    options.text.y = -size / 4;
    options.text.text = QString::number(n);
    options.pulse.y = size / 4;
    options.pulse.w = 0.8 * size;
    options.pulse.h = size / 3;
    auto* tile = libraryLayer_->add<PulseGlyph>(std::move(options));
    // The mark makes begin drag a copy and leave this tile where it is.
    states_[tile].isOriginal = true;
    listen(tile);
    return tile;
}

PulseGlyph* TrainTiles::makeListTile(int event, int slot) {
    // The copy gets its own record in states_, where isOriginal stays false, so a later touch
    // moves this tile itself and not another copy.
    PulseGlyph* tile = library_[size_t(event - 1)]->copy();
    listLayer_->insert(tile);
    const QPointF at = layout_.slotCentre(slot);
    tile->setPosition(at);
    tile->setSource(sourceFor(instrument_.event(event)), event);
    TileState& state = states_[tile];
    state.x0 = at.x();
    state.y0 = at.y();
    listen(tile);
    return tile;
}

void TrainTiles::listen(PulseGlyph* tile) {
    // The listener holds the bare pointer; onTouch looks it up in states_ first, so a touch for a
    // tile already taken out of the table is declined.
    tile->outline().addTouchListener(
        [this, tile](const TouchEvent& event) { return onTouch(tile, event); });
}

int TrainTiles::listCount() const {
    return int(std::count_if(placed_.begin(), placed_.end(), [](auto* t) { return t; }));
}

bool TrainTiles::isUniform() const {
    return instrument_.Train.Type && *instrument_.Train.Type == "uniform";
}

bool TrainTiles::isListed(const PulseGlyph* tile) const {
    return std::find(placed_.begin(), placed_.end(), tile) != placed_.end();
}

// Gaps are left out: with tiles on slots 1, 2 and 4 the result has three, and an edit made from it
// moves the last one to slot 3.
std::vector<PulseGlyph*> TrainTiles::sequence() const {
    std::vector<PulseGlyph*> tiles;
    for (PulseGlyph* tile : placed_) {
        if (tile) tiles.push_back(tile);
    }
    return tiles;
}

std::optional<int> TrainTiles::nearestLibraryTile(QPointF point) const {
    std::vector<QPointF> centres;
    for (int n = 1; n <= TrainLayout::kTiles; ++n) centres.push_back(layout_.libraryCentre(n));
    const auto index = nearestTile(centres, point, appData().screenW);
    if (!index) return std::nullopt;
    // nearestTile counts from 0 and the events from 1.
    return *index + 1;
}

bool TrainTiles::onTouch(PulseGlyph* tile, const TouchEvent& event) {
    const auto found = states_.find(tile);
    if (found == states_.end()) return false;
    const QPointF point = contentToLocal(QPointF(event.x, event.y));
    if (event.phase == TouchPhase::Began) {
        begin(tile, point);
        return true;
    }
    // After the start, the focus set in begin sends the touch to the tile being dragged. A library
    // tile never has dragging set, so it declines these phases.
    TileState& state = found->second;
    if (!state.dragging) return false;
    switch (event.phase) {
        case TouchPhase::Moved:
            tile->setPosition(point.x() - state.dx, point.y() - state.dy);
            // Once cleared, the tap mark stays cleared for this touch: a tile dragged away and
            // brought back to its start still counts as dragged.
            if (!stillATap({state.x0, state.y0}, tile->position(), appData().tileW)) {
                state.tapped = false;
            }
            break;
        case TouchPhase::Ended:
            // Cleared before the release, which may erase this record through removeTile; the
            // reference must not be used after that.
            state.dragging = false;
            if (state.uniformTouch)
                releaseUniform(tile);
            else
                releaseMixed(tile);
            break;
        // A cancelled touch edits nothing: a listed tile returns to its slot and a library copy
        // goes.
        case TouchPhase::Cancelled:
            state.dragging = false;
            putBack(tile);
            finishTouch();
            break;
        case TouchPhase::Began:
            break;
    }
    return true;
}

void TrainTiles::begin(PulseGlyph* touched, QPointF point) {
    const bool uniform = isUniform();
    PulseGlyph* dragged = touched;
    if (states_[touched].isOriginal) {
        dragged = touched->copy();
        dragLayer_->insert(dragged);
        // The copy starts exactly over its library tile, so it seems to be lifted from there.
        dragged->setPosition(touched->position());
        listen(dragged);
    } else {
        // On top of every other tile while it moves.
        dragLayer_->insert(dragged);
    }
    // Filled while it moves, so that the tiles beneath do not show through.
    dragged->outline().setFill(kDragFill);
    TileState& state = states_[dragged];
    // A tile can be caught while it still slides to its slot. Left running, the slide would pull
    // it away from the finger, and x0 and y0 below would not be where the drag starts.
    if (state.slide) stage()->clock().cancel(state.slide);
    state.slide = 0;
    state.x0 = dragged->x();
    state.y0 = dragged->y();
    // The offset keeps the tile from jumping under the finger: touched at 110 with its centre at
    // 100, dx is 10, and a move to 150 puts the centre at 140.
    state.dx = point.x() - state.x0;
    state.dy = point.y() - state.y0;
    state.tapped = true;
    state.dragging = true;
    state.uniformTouch = uniform;
    // With the focus, the tile goes on getting the touch when the finger runs ahead of its
    // outline.
    stage()->setFocus(&dragged->outline());
}

void TrainTiles::releaseUniform(PulseGlyph* tile) {
    const int id = tile->options().id;
    // The first tap chooses and the second opens: with event 3 as the uniform event, a tap on 5
    // makes it 5, and another tap on 5 opens that event.
    if (states_[tile].tapped) {
        if (eventOfEntry(instrument_.EventList.Uniform) != id) {
            edit(instrument_, Setting::Uniform, double(id));
        } else {
            putBack(tile);
            openEvent(id);
            return;
        }
    }
    const QPointF centre = tile->position();
    // The centre of the tile decides where it was dropped, not the finger.
    if (layout_.libraryBounds().contains(centre)) {
        if (auto target = nearestLibraryTile(centre)) copyEvent(id, *target);
    }
    // The event list does not change while the train is uniform.
    putBack(tile);
    finishTouch();
}

void TrainTiles::releaseMixed(PulseGlyph* tile) {
    const int id = tile->options().id;
    // A tap leaves the list as it was and opens the event.
    if (states_[tile].tapped) {
        putBack(tile);
        openEvent(id);
        return;
    }
    std::vector<PulseGlyph*> tiles = sequence();
    const auto listed = std::find(tiles.begin(), tiles.end(), tile);
    const bool wasListed = listed != tiles.end();
    const QPointF centre = tile->position();
    const QRectF slotArea = layout_.slotBounds();
    // A tile moved within the list does not add to it: only a new one needs a free place.
    const size_t others = tiles.size() - (wasListed ? 1 : 0);
    if (slotArea.contains(centre) && others < size_t(TrainLayout::kTiles)) {
        std::vector<double> xs;
        for (const PulseGlyph* t : tiles) xs.push_back(t->x());
        const int p = listInsertPosition(xs, centre.x(), centre.y() < slotArea.center().y());
        // The position counts from 1, and one past the last tile means the end. The neighbour is
        // kept by its pointer because taking out the moved tile shifts the places behind it: with
        // A, B, C and A dropped at position 3, the neighbour is C, and the result is B, A, C.
        PulseGlyph* before = size_t(p) <= tiles.size() ? tiles[size_t(p - 1)] : nullptr;
        if (wasListed) tiles.erase(listed);
        tiles.insert(before ? std::find(tiles.begin(), tiles.end(), before) : tiles.end(), tile);
        listLayer_->insert(tile);
        tile->outline().setFill(Paint::none());
    } else {
        // Dropped away from the slots, a listed tile leaves the list whether or not it lands on a
        // library event. A new tile also comes here when the list is full.
        if (wasListed) tiles.erase(listed);
        const auto target =
            layout_.libraryBounds().contains(centre) ? nearestLibraryTile(centre) : std::nullopt;
        if (target) {
            // The event takes the settings now; the slide onto its tile only shows it, so
            // leaving the screen within the slide loses nothing.
            copyEvent(id, *target);
            // A tile caught on its way would have its slide cancelled, and it is the end of that
            // slide that removes it.
            tile->setTouchEnabled(false);
            slideTo(tile, layout_.libraryCentre(*target), [this, tile] { removeTile(tile); });
        } else {
            removeTile(tile);
        }
    }
    // The tiles and the instrument's entries change together, before the next update, which then
    // finds a tile with the right event on each slot and makes no second one.
    placeSequence(tiles);
    std::vector<int> events;
    for (const PulseGlyph* t : tiles) events.push_back(t->options().id);
    editMixed(instrument_, mixedEntries(events));
    finishTouch();
}

void TrainTiles::putBack(PulseGlyph* tile) {
    const auto slot = std::find(placed_.begin(), placed_.end(), tile);
    // A tile on no slot is a copy from the library, and nothing would hold it once the drag is
    // over.
    if (slot == placed_.end()) {
        removeTile(tile);
        return;
    }
    // Back from the drag layer to the list layer, so that it again lies beneath whatever is
    // dragged next.
    listLayer_->insert(tile);
    tile->outline().setFill(Paint::none());
    slideTo(tile, layout_.slotCentre(int(slot - placed_.begin()) + 1));
}

void TrainTiles::placeSequence(const std::vector<PulseGlyph*>& tiles) {
    // Emptied first, so that a list that has become shorter leaves no tile recorded on the slots
    // past its end. The tiles then fill the slots from the first on, without gaps.
    placed_.fill(nullptr);
    for (size_t k = 0; k < tiles.size() && k < placed_.size(); ++k) {
        placed_[k] = tiles[k];
        slideTo(tiles[k], layout_.slotCentre(int(k) + 1));
    }
}

void TrainTiles::slideTo(PulseGlyph* tile, QPointF target, std::function<void()> done) {
    TileState& state = states_[tile];
    // A new slide replaces the one under way; two at once would pull the tile to different places.
    if (state.slide) stage()->clock().cancel(state.slide);
    state.x0 = target.x();
    state.y0 = target.y();
    state.slide = tile->transitionTo(
        {.x = target.x(), .y = target.y(), .timeMs = kSlideMs, .onComplete = std::move(done)});
}

void TrainTiles::openEvent(int n) {
    // The scene change carries only its effect and time, so the number of the event to open is
    // left on the instrument beforehand.
    instrument_.LibID = n;
    scenes_.gotoScene(sceneNames::event, sceneChange("fade", kEventFadeMs));
}

void TrainTiles::copyEvent(int from, int to) {
    // The event takes the other's type, times, amplitudes, period and quantity.
    editEvent(instrument_, to, instrument_.event(from).toRecord());
}

void TrainTiles::removeTile(PulseGlyph* tile) {
    // Both tables let go of the tile before it is removed, so that neither keeps a pointer to it.
    // For a copy that was on no slot the replace changes nothing.
    states_.erase(tile);
    std::replace(placed_.begin(), placed_.end(), tile, static_cast<PulseGlyph*>(nullptr));
    tile->removeSelf();
}

void TrainTiles::finishTouch() {
    if (stage()) stage()->setFocus(nullptr);
}

void TrainTiles::update() {
    // Before build and after removeTiles there is no library to copy from or to dim.
    if (!library_[0]) return;
    const bool uniform = isUniform();
    const auto& autoMode = instrument_.Config.Auto;
    // In the automatic modes only the first event's delay belongs to the train.
    const bool firstDelayOnly = autoMode && (*autoMode == "fill" || *autoMode == "count");
    for (int i = TrainLayout::kTiles; i >= 1; --i) {
        // A reference into the array, so a tile made below is recorded on its slot by the
        // assignment, and removeTile empties the same place.
        PulseGlyph*& tile = placed_[size_t(i - 1)];
        if (const auto event = eventOfEntry(instrument_.EventList.Mixed[size_t(i - 1)])) {
            // When an entry changes to another event, the tile stays and only its source and id
            // are replaced.
            if (tile && tile->options().id != *event) {
                tile->setSource(sourceFor(instrument_.event(*event)), *event);
            }
            if (!tile) {
                tile = makeListTile(*event, i);
                dprint(QString("Inserting event: %1").arg(*event));
            }
            tile->options().getDelay = !(firstDelayOnly && i > 1);
        } else if (tile) {
            removeTile(tile);
        }
        // Here i stands for a library event, not a slot. In a uniform train all the lines are made
        // faint first, and the chosen event gets its full line back after the loop.
        setLineAlpha(*library_[size_t(i - 1)], uniform ? kFaintLine : 1);
    }
    if (uniform) {
        if (const auto event = eventOfEntry(instrument_.EventList.Uniform)) {
            setLineAlpha(*library_[size_t(*event - 1)], 1);
        }
        veil_->setOpacity(kVeilOpacity);
    } else {
        veil_->setOpacity(0);
    }
}

void TrainTiles::removeTiles() {
    dragLayer_->removeAllChildren();
    listLayer_->removeAllChildren();
    libraryLayer_->removeAllChildren();
    slots_->removeAllChildren();
    // With the records gone, a touch still under way is declined by onTouch, and update does
    // nothing until build has run again.
    states_.clear();
    placed_.fill(nullptr);
    library_.fill(nullptr);
}

}  // namespace orvex
