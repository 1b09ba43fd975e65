#pragma once

#include <QByteArrayList>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// The open instruments, one per tab, and the instruments the file browser made from files.
class InstrumentMaster {
public:
    static constexpr const char* kSettingsFile = "instrumentSettings.json";
    static constexpr const char* kNewInstrumentResource = "OrvexQ7TemporarySettings.orvexq7";
    // Progress of the migration of saved records, so that a start cut short repeats nothing.
    static constexpr const char* kMigrationJournal = ".instrumentSettings.json.migrating";
    // What one start loads is bounded; the rest waits in the file, which keeps it.
    static constexpr size_t kMaxOpenInstruments = 64;
    static constexpr qsizetype kMaxMigratedPerStart = 1000;
    // The settings file is written compact and never larger than kMaxWrittenSettingsBytes; a
    // start reads half as much again, so it never refuses a file that a start wrote, nor one
    // that an earlier version wrote indented.
    static constexpr qint64 kMaxWrittenSettingsBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxSettingsBytes = kMaxWrittenSettingsBytes / 2 * 3;

    struct Options {
        QString path = "orvexq7-M2F1.";
        // Written as "version" into the settings file.
        QString revision = ORVEXQ7_APP_REVISION;
        // Makes each instrument; tests give instruments a scripted transport this way.
        std::function<std::unique_ptr<Instrument>()> makeInstrument;
        // The largest settings file written; one half as large again is read.
        qint64 maxWrittenSettingsBytes = kMaxWrittenSettingsBytes;
    };

    InstrumentMaster();
    explicit InstrumentMaster(Options options);

    std::vector<std::unique_ptr<Instrument>> active;
    std::vector<std::unique_ptr<Instrument>> stored;

    // The endpoint, when given, is the instrument's before its link starts.
    Instrument& addActive(std::optional<Endpoint> endpoint = std::nullopt);
    // The last instrument is never removed. A removed instrument stops talking to its
    // stimulator at once. Removing the current one makes current the instrument before it, or
    // the next one when it was the first.
    void removeActive(std::optional<size_t> position = std::nullopt);
    // Whether the instrument is one of the open ones (compared only, never followed).
    bool isOpen(const Instrument* instrument) const;
    // The instrument the screens show and edit: always one of `active`, the first at the start.
    Instrument& current() const { return *current_; }
    // False, and nothing changes, for an instrument that is not active (one already removed).
    bool setCurrent(const Instrument* instrument);

    Instrument& addStored();
    void removeStored(size_t position);

    // The open instruments first, then the saved ones left closed; under "stored" the saved
    // records still waiting to become files, and while some wait, under "migrated" how many
    // earlier starts made into files.
    QJsonObject settingsRecord() const;
    // False, with the reason in the status line, when the file could not be written.
    bool storeSettings() const;
    void loadSettings();
    // Applies a settings record already read to the open instruments (at most
    // kMaxOpenInstruments) and returns the saved records it carries that this start makes into
    // files; the others wait for later starts.
    // `text`, when given, is the file the record was read from: its carried records are then
    // written back as they are there, not encoded again.
    std::vector<SettingsSnapshot> applySettings(const QJsonObject& record,
                                                const QByteArray& text = {});
    // Saved instruments that the last load left closed, and saved records still to migrate.
    qsizetype closedCount() const { return closedActive_.size(); }
    qsizetype waitingRecordCount() const { return waitingRecords_.size(); }

private:
    std::unique_ptr<Instrument> makeInstrument() const;
    void applyOlderLayout(const QJsonObject& record);
    void applyActiveList(const QJsonObject& record, const std::optional<QByteArrayList>& raw);
    void migrateSavedRecords(const QByteArray& fileBytes);
    void encodeCarried();
    QJsonObject settingsHeader() const;
    // The parts of the settings file as storeSettings writes it: the header without its date,
    // and the open instruments' records.
    struct Encoded {
        QByteArray undatedHeader;
        QByteArray open;
        QByteArray closed, waiting;  // the carried records, shared with closedJson_, waitingJson_
        bool operator==(const Encoded& other) const;
    };
    Encoded encodedParts() const;
    QByteArray encodedSettings(const Encoded& parts) const;

    Options options_;
    QJsonArray closedActive_;
    QJsonArray waitingRecords_;
    qint64 migratedBefore_ = 0;
    // The records carried over from the file, encoded once rather than at every store (they
    // may be many megabytes): the members of each list, without its brackets.
    QByteArray closedJson_, waitingJson_;
    // The same records as the file's text holds them, when it was read whole.
    std::optional<QByteArrayList> closedRaw_, waitingRaw_;
    Instrument* current_ = nullptr;
    // The file as storeSettings last wrote it. Writing it whole costs two syncs, too long for
    // the screen change that stores, so the same settings are not written again while the file
    // stands as written (its date is the time they were written).
    struct Written {
        QString path;
        Encoded parts;
        jsonStore::FileStamp stamp;
    };
    mutable std::optional<Written> written_;
};

}  // namespace orvex
