#pragma once

#include <QString>
#include <optional>

#include "core/link/queued_message.h"
#include "core/model/block_options.h"
#include "core/model/field_table.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// The pulse train: uniform or mixed, its delay, duration, period, repetitions and level.
class Train {
public:
    explicit Train(BlockOptions options);

    std::optional<QString> Type = QStringLiteral("mixed");
    double Delay = 5000;
    double Dur = 50000;
    double Period = 50000;
    double Quantity = 1;
    std::optional<QString> OffsetOrHold = QStringLiteral("hold");
    double Level = 1000;
    std::optional<double> Frequency;
    double PreDelay = 5000;
    double PostDelay = 5000;
    bool perError = false;
    bool durError = false;
    struct {
        double Period = 50000;
        double Dur = 50000;
        double Quantity = 1;
    } Stored;

    Instrument* parent;
    BlockOptions options;

    void setDelay(double value);
    void setPeriod(double value);
    void setQuantity(double value);
    void getOffsetOrHold();
    void setOffsetOrHold(const QString& name);
    void setLevel(double value);

    void getMenuVals();
    void setMenuVals(const std::optional<TrainRecord>& record = std::nullopt);

    // The level as an offset under every pulse, or held between them: anything but "offset"
    // holds it.
    struct Levels {
        double offset = 0;
        double hold = 0;
    };
    Levels levels() const {
        if (OffsetOrHold && *OffsetOrHold == u"offset") return {Level, 0};
        return {0, Level};
    }

    TrainRecord toRecord() const { return fields().toRecord(*this); }

    // Every setting of the block, in download and upload order.
    static const FieldTable<Train, TrainRecord>& fields();
};

}  // namespace orvex
