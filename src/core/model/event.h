#pragma once

#include <QString>
#include <optional>

#include "core/link/queued_message.h"
#include "core/model/block_options.h"
#include "core/model/field_table.h"
#include "core/model/point_list.h"
#include "core/model/settings_revision.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

struct EventCoordsOptions {
    bool getFull = false;   // all `Quantity` shapes, not just one
    bool getDelay = false;  // start with the event's delay
    double offset = 0;
    double hold = 0;
    bool operator==(const EventCoordsOptions&) const = default;
};

// One of the instrument's twenty pulse events (menu 9 + n for event n).
class Event {
public:
    explicit Event(BlockOptions options);

    std::optional<QString> Type = QStringLiteral("biphasic");
    double Delay = 1000;
    double Quantity = 1;
    double Period = 10000;
    double Dur1 = 1000;
    double Amp1 = 1000000;
    double Intr = 1000;
    double Dur2 = 1000;
    double Amp2 = 1000000;
    double Frequency = 100;
    bool err = false;
    int id;
    int Description;

    Instrument* parent;
    BlockOptions options;

    void getType();
    void setType(const QString& name);
    void getDelay();
    void setQuantity(double value);
    void setPeriod(double value);
    void setDur1(double value);
    void setAmp1(double value);
    void setDur2(double value);
    void getAmp2();
    void setAmp2(double value);

    void getMenuVals();
    void setMenuVals(const std::optional<EventRecord>& record = std::nullopt);
    EventRecord toRecord() const { return fields().toRecord(*this); }

    // Advances whenever one of the event's stored settings has changed since it was last asked.
    quint64 settingsRevision() const { return revision_.advanceTo(settingsFingerprint(*this)); }

    bool isBiphasic() const { return Type && *Type == QLatin1String("biphasic"); }

    // The event's outline, appended to `coords` when given.
    PointList getCoords(const EventCoordsOptions& options = {}, PointList* coords = nullptr) const;

    // Every setting of the block, in download and upload order.
    static const FieldTable<Event, EventRecord>& fields();

private:
    mutable SettingsRevision revision_;
};

}  // namespace orvex
