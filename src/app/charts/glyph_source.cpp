#include "app/charts/glyph_source.h"

#include "core/model/instrument.h"

namespace orvex {

namespace {

// A whole stimulus never draws more than this, whatever the outline gave.
constexpr size_t kMaxTrainPoints = 2000;

// A train that plays no event has nothing to draw: a level alone, fitted to the tile, would lie
// along its edge as a stray line.
PointList trainOutline(const Instrument& instrument) {
    if (instrument.playedEventNumbers().empty()) return {};
    PointList coords = instrument.getCoords();
    coords.truncate(kMaxTrainPoints);
    return coords;
}

}  // namespace

// Events and instruments outlive every screen that shows them, so the source refers to them.
GlyphSource sourceFor(const Event& event) {
    const Event* source = &event;
    return {
        [source](const EventCoordsOptions& options) { return source->getCoords(options); },
        [source] { return source->settingsRevision(); },
        [source] { return QString::number(source->Description); },
        [source] { return source->err; },
    };
}

GlyphSource sourceFor(const Instrument& instrument) {
    const Instrument* source = &instrument;
    return {
        [source](const EventCoordsOptions&) { return trainOutline(*source); },
        [source] { return source->settingsRevision(); },
        [source] { return source->Description; },
        [] { return false; },
    };
}

GlyphSource frozenSourceFor(const Instrument& instrument) {
    const PointList coords = trainOutline(instrument);
    const QString description = instrument.Description;
    return {
        [coords](const EventCoordsOptions&) { return coords; },
        [] { return quint64(1); },
        [description] { return description; },
        [] { return false; },
    };
}

}  // namespace orvex
