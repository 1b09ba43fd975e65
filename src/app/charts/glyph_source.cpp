#include "app/charts/glyph_source.h"

#include "core/model/instrument.h"

namespace orvex {

namespace {

// A whole stimulus never draws more than this, whatever the outline gave.
constexpr size_t kMaxTrainPoints = 2000;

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
        [source](const EventCoordsOptions&) {
            PointList coords = source->getCoords();
            coords.truncate(kMaxTrainPoints);
            return coords;
        },
        [source] { return source->settingsRevision(); },
        [source] { return source->Description; },
        [] { return false; },
    };
}

GlyphSource frozenSourceFor(const Instrument& instrument) {
    PointList coords = instrument.getCoords();
    coords.truncate(kMaxTrainPoints);
    const QString description = instrument.Description;
    return {
        [coords](const EventCoordsOptions&) { return coords; },
        [] { return quint64(1); },
        [description] { return description; },
        [] { return false; },
    };
}

}  // namespace orvex
