#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/instrument.h"

namespace orvex {

// The open instruments, one per tab, and the instruments the file browser made from files.
class InstrumentMaster {
public:
    static constexpr const char* kSettingsFile = "instrumentSettings.json";
    static constexpr const char* kNewInstrumentResource = "OrvexQ7TemporarySettings.orvexq7";

    struct Options {
        QString path = "orvexq7-M2F1.";
        // Makes each instrument; tests give instruments a scripted transport this way.
        std::function<std::unique_ptr<Instrument>()> makeInstrument;
    };

    InstrumentMaster();
    explicit InstrumentMaster(Options options);

    std::vector<std::unique_ptr<Instrument>> active;
    std::vector<std::unique_ptr<Instrument>> stored;

    Instrument& addActive();
    // The last instrument is never removed. A removed instrument stops talking to its
    // stimulator at once.
    void removeActive(std::optional<size_t> position = std::nullopt);
    Instrument& addStored();
    void removeStored(size_t position);

    QJsonObject settingsRecord() const;
    bool storeSettings() const;
    void loadSettings();

private:
    std::unique_ptr<Instrument> makeInstrument() const;
    void applyOlderLayout(const QJsonObject& record);
    void applyActiveList(const QJsonObject& record);
    void migrateSavedRecords(const QJsonObject& record);

    Options options_;
};

}  // namespace orvex
