#pragma once

#include <QString>
#include <functional>

#include "core/model/event.h"
#include "core/model/point_list.h"

namespace orvex {

class Instrument;

// What a pulse glyph shows: anything that yields an outline, a caption and an error flag. The
// functions read their source afresh on every call; `revision` says when the outline may have
// changed, so a glyph asks for it again only then (without one it asks every frame).
struct GlyphSource {
    std::function<PointList(const EventCoordsOptions&)> coords;
    std::function<quint64()> revision;
    std::function<QString()> description;
    std::function<bool()> err;

    bool isEmpty() const { return !coords; }
};

// One event of an instrument: its outline, its number, its own check.
GlyphSource sourceFor(const Event& event);
// A whole instrument: the outline of its train, its description, no error of its own.
GlyphSource sourceFor(const Instrument& instrument);
// The same as it is now, kept: for a tile that may outlive the instrument it shows.
GlyphSource frozenSourceFor(const Instrument& instrument);

}  // namespace orvex
