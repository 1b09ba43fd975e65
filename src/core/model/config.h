#pragma once

#include <QString>
#include <optional>

#include "core/link/queued_message.h"
#include "core/model/block_options.h"
#include "core/model/field_table.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// General configuration: output mode, monitor, trigger edge, automatic mode, output switch,
// sync outputs and whether the screens work with periods or frequencies.
class Config {
public:
    explicit Config(BlockOptions options);

    std::optional<QString> Mode = QStringLiteral("intVolt");
    std::optional<QString> Monitor = QStringLiteral("scale1VperV");
    std::optional<QString> Trigger = QStringLiteral("rising");
    std::optional<QString> Auto = QStringLiteral("none");
    std::optional<QString> Output = QStringLiteral("on");
    std::optional<QString> PeriodOrFreq = QStringLiteral("period");
    std::optional<QString> Sync1 = QStringLiteral("trainDuration");
    std::optional<QString> Sync2 = QStringLiteral("trainDuration");
    QString Revision = QStringLiteral("Orvex Q7");
    QString DurOrCount = QStringLiteral("");

    Instrument* parent;
    BlockOptions options;

    void getMode();
    void setMode(const QString& name);
    void getMonitor();
    void setMonitor(const QString& name);
    void getTrigger();
    void setAuto(const QString& name);
    void setOutput(const QString& name);
    void setSync2(const QString& name);
    // The instrument always works in periods: this writes "period", whatever the screens show.
    void getPeriodOrFreq();
    void setPeriodOrFreq();

    void getMenuVals();
    void setMenuVals(const std::optional<ConfigRecord>& record = std::nullopt);

    bool isCurrentMode() const { return Mode && *Mode == QLatin1String("intCurrent"); }

    ConfigRecord toRecord() const { return fields().toRecord(*this); }

    // Every setting of the block, in download and upload order.
    static const FieldTable<Config, ConfigRecord>& fields();
};

}  // namespace orvex
