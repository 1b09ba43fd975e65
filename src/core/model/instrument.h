#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/link/connection.h"
#include "core/model/batch.h"
#include "core/model/condition_flags.h"
#include "core/model/config.h"
#include "core/model/event.h"
#include "core/model/event_list.h"
#include "core/model/field_table.h"
#include "core/model/in_step.h"
#include "core/model/pending_changes.h"
#include "core/model/point_list.h"
#include "core/model/settings_revision.h"
#include "core/model/settings_snapshot.h"
#include "core/model/train.h"

namespace orvex {

inline constexpr int kDefaultPin = ORVEXQ7_DEFAULT_PIN;

struct MenuStructure;
struct EnvelopeReport;
class DeviceReading;

// The model of one stimulator: identity, status, the four settings blocks and the link.
class Instrument final : public ConnectionOwner {
public:
    struct Options {
        QString path = "orvexq7-M2F1.";
        QString address = "127.0.0.1";
        int port = 23;
        std::unique_ptr<LineTransport> transport;  // a TCP socket when not given
    };

    // Asks the user whether the instrument may generate dangerous output; `answer` is called
    // once, with true for "OK".
    using ConsentRequest =
        std::function<void(Instrument& instrument, std::function<void(bool)> answer)>;

    static constexpr int kStatusPollMs = 1000;
    static constexpr size_t kPollQueueLimit = 5;

    Instrument();
    explicit Instrument(Options options);
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    QString InstrumentName = QStringLiteral("Orvex Q7");
    QString Description = QStringLiteral("Protocol");
    QString Revision = QStringLiteral("M0,F0");
    QJsonValue SerialNumber = QStringLiteral("100001");
    double PinNumber = kDefaultPin;
    double localPinNumber = kDefaultPin;
    int LibID = 1;
    double UniformEventNumber = 1;
    QString Active;
    bool running = false;
    QString trigger = QStringLiteral("none");
    // The user consented to dangerous output for exactly these settings (a fingerprint of what
    // the instrument was sent), on this connection; any change, a new connection or a new run
    // of the application asks again.
    std::optional<quint64> consentFor;
    ConditionFlags condition;
    // The lab's limits for this instrument (none: no limits of its own); saved and carried in
    // configuration files with the settings, never sent. Change it with editEnvelope.
    std::optional<EnvelopeRecord> Envelope;
    // Said while changes wait because the settings exceed the envelope: "" or why.
    QString envelopeNotice;
    // Whether the activity text and the condition flags were read since the connection began;
    // what was never read means nothing.
    bool activityRead = false;
    bool conditionRead = false;
    // Check after every new connection whether the instrument holds what the model does (the
    // application's instruments do; a command-line run reads back only what it asks for).
    bool checkInStep = false;
    // Said once a batch was cut by a lost connection: "" or what happened.
    QString linkDropNotice;
    // Said when a change was sent but the output was not started again: "" or why.
    QString restartNotice;
    // Set when a stop was not confirmed ("BAD PIN", "no connection"); cleared by the next
    // confirmed stop.
    QString stopFailure;

    // An amplitude that a switch of unit clamped: which (the train's level, then each event's
    // phases), what it was and what the clamp left. Switching back restores each one still as
    // the clamp left it.
    struct ClampedAmplitude {
        size_t index = 0;
        double before = 0;
        double clamped = 0;
    };
    std::vector<ClampedAmplitude> keptInVoltage;  // taken when the unit became current
    std::vector<ClampedAmplitude> keptInCurrent;  // taken when it became voltage

    Connection connection;
    const MenuStructure& menuStructure;
    orvex::Config Config;
    orvex::Train Train;
    orvex::EventList EventList;
    std::array<std::unique_ptr<orvex::Event>, 20> Event;
    std::unique_ptr<QTimer> getStatusTimer;

    // Event n, 1 to 20.
    orvex::Event& event(int n) { return *Event.at(size_t(n - 1)); }
    const orvex::Event& event(int n) const { return *Event.at(size_t(n - 1)); }

    // Queueing. Returns whether the command entered the queue.
    bool addMessageToBuffer(const QString& message, Listener listener, bool forceSend = false);
    bool getInfo(int menu, int item, Listener listener, bool forced = false);
    bool setInfo(int menu, int item, std::optional<double> value, Listener listener);

    void startComms(std::optional<Endpoint> endpoint = std::nullopt);
    // Stops the link loop and the status poll and closes the connection.
    void stopComms();
    bool commsStarted() const { return connection.isRunning(); }

    void getStatus();
    void getActive();
    void getCondition();
    void getRevision() override;
    void getSerialNumber() override;
    void getPinNumber();

    void getMenuVals();
    void setMenuVals(const std::optional<SettingsSnapshot>& snapshot = std::nullopt);
    // The same, without copying the snapshot into an optional first.
    void setMenuVals(const SettingsSnapshot& snapshot);
    // What setMenuVals stores, without queueing anything.
    void applySnapshot(const SettingsSnapshot& snapshot);
    SettingsSnapshot getSettings() const;

    // Edits (setting_edit.h) mark what they changed here; the sender takes the marks.
    // Marks what differs from `before`; false when nothing does.
    bool noteEdit(const SettingsSnapshot& before);
    const PendingChanges& pendingChanges() const { return pending_; }
    // While a gesture (a drag) is held, its edits wait: the release sends them once.
    void holdChanges(bool hold) { holdingChanges_ = hold; }
    bool holdingChanges() const { return holdingChanges_; }
    // The sender: sends exactly the marked settings as one batch. The output is stopped and
    // started again around them only when it was running when the changes began and they
    // change what it plays; the start goes out only once every write was answered with the
    // value sent. An instrument that is not connected keeps them in the model only. Returns
    // whether anything was queued.
    bool sendChanges();
    // Advances whenever a stored setting of any block has changed since it was last asked.
    quint64 settingsRevision() const { return revision_.advanceTo(settingsFingerprint(*this)); }

    // Batches. Commands queued by `queue` belong to one batch of `kind` (or to the batch that
    // is open already); `done` runs once all of them were answered, also after they were sent
    // again on a new connection. Returns whether anything was queued; when nothing was,
    // `done` never runs.
    bool runBatch(BatchKind kind, const std::function<void()>& queue,
                  std::function<void(const Batch&)> done = {});
    // The upload button's sequence: stop, send every setting (the snapshot's, or the model's
    // own), read every setting back, and start only when the instrument holds what was sent
    // (`start` false: never start). A refused stop ends it before any setting is written.
    bool uploadSettings(const std::optional<SettingsSnapshot>& snapshot = std::nullopt,
                        bool start = true);
    // A delta upload, for scripts: only the settings that differ from what the instrument was
    // last proven to hold on this connection are sent (when nothing was proven, or the front
    // panel was used since, every setting is read first), those alone are read back with the
    // condition flags, and the output starts, when `start`, only once they hold. Returns
    // whether anything was queued.
    bool uploadChanges(const SettingsSnapshot& snapshot, bool start = true);
    // What the instrument was last proven to hold on this connection: a check, a download, a
    // verified upload or a delta's read-back.
    const std::optional<SettingsSnapshot>& provenSettings() const { return proven_; }
    // How many settings the last delta upload sent.
    int lastDeltaCount() const { return lastDeltaCount_; }
    // Every setting read into the model; the application's instruments then check again.
    bool downloadSettings();
    // Whether the train plays event n now.
    bool playsEvent(int n) const;
    // An upload or download, its resending or its read-back is under way.
    bool transferBusy() const;
    // Some batch is queued, being sent again or being checked.
    bool batchesPending() const { return !batches_.empty() || !interrupted_.empty(); }
    // Batches cut by a lost connection since creation.
    int droppedBatches() const { return droppedBatches_; }
    // Lost connections that cut anything of ours short (a batch, a check, a start), since
    // creation.
    int interruptions() const { return interruptions_; }
    // Commands answered "Bad Pin", and settings answered with a value that does not read
    // ("nan"), since the last upload or download began (or since creation).
    int refusedCommands() const { return refusedCommands_; }
    // Commands that change something, answered "?": the instrument did not take them.
    int questionedCommands() const { return questionedCommands_; }
    int unreadableValues() const { return unreadableValues_; }

    // The in-step check: reads every setting into a device snapshot and compares it with the
    // model. Runs after each connection of a checking instrument and after each upload.
    void checkSettings(bool afterUpload = false);
    const InStep& inStep() const { return inStep_; }

    // The link's notices.
    void connectionMade() override;
    void connectionLost() override;
    void messageFinished(const QueuedMessage& message) override;

    // The instrument's own fields that snapshots carry.
    static const FieldTable<Instrument, SettingsSnapshot>& identityFields();

    bool usesPin() const { return Revision == "M2,F1" || Revision == "M3,F2"; }
    bool pinMismatch() const { return usesPin() && localPinNumber != PinNumber; }

    // Output, trigger and relay.
    void Run();
    void Stop();
    // Stop all: a stop ahead of everything queued, and a start still waiting is dropped, as it
    // would undo the stop. `outcome` is told once whether the instrument confirmed the stop
    // (false: refused, not sent, or the link dropped first). Returns whether it was queued.
    bool StopNow(std::function<void(bool stopped)> outcome = {});
    // The operator stopped the output: no start that is still to come goes out (a restart
    // after a change, the start after an upload's read-back, a start still queued).
    void cancelStarts();
    void OpenRelay();
    void CloseRelay();
    void TriggerStop();
    void TriggerNone();
    void TriggerOnce();
    void TriggerFreeRun();
    void setConsentRequest(ConsentRequest request) { consentRequest_ = std::move(request); }

    void pauseStatusPoll();
    void resumeStatusPoll();
    bool statusPollPaused() const { return statusPollStarted_ && !getStatusTimer->isActive(); }

    // Outlines and checks.
    struct EventCoords {
        PointList coords;
        double firstDelay = 0;
    };
    EventCoords getEventCoords() const;
    PointList getCoords() const;
    bool checkEventParameters(int n);
    bool checkTrainParameters();
    // The same checks on a model that is only read: nothing is stored.
    // The time event n's period must hold; none for a type that draws nothing.
    std::optional<double> eventShapeTime(int n) const;
    bool eventPeriodTooShort(int n) const;
    struct TrainErrors {
        bool perError = false;
        bool durError = false;
    };
    TrainErrors trainErrors() const;
    struct TotalEventDuration {
        double total = 0;
        double firstDelay = 0;
    };
    TotalEventDuration getTotalEventDuration() const;
    // The numbers of the events one train period plays, in order (a number may repeat).
    std::vector<int> playedEventNumbers() const;

private:
    // addMessageToBuffer for a command made whole by the caller.
    bool queueMessage(QueuedMessage queued);
    void handleRunReply(const ReplyValue& reply);
    void queueTrigger(const QString& command, const QString& now, const QString& onReply);

    Batch* findBatch(quint64 id);
    void finishBatch(Batch& batch);
    void afterEditBatch(bool restart, size_t refused, size_t unproven);
    void askForConsent();
    void confirmStart();
    void noteStopNotSent();
    bool dropStartsCutByDrop();
    void afterIdentity();
    void takeEnvelope(const SettingsSnapshot& snapshot);
    void resendInterrupted();
    void finishCheck(bool afterUpload, quint64 writesAtStart);
    // Queues the write of every field the changes mark, in upload order.
    void queueWrites(const PendingChanges& changes);
    void deltaFromProven();
    void deltaReadBack(const PendingChanges& sent, const SettingsSnapshot& expected);
    void startAfterReadBack();
    // A new transfer starts with no notices of the last one.
    // The upload's log digest, or nothing (logged, and the envelope notice set) when the
    // settings are beyond the envelope and must not be sent.
    std::optional<QJsonObject> uploadDigest(const SettingsSnapshot& sent,
                                            const EnvelopeReport& envelope);
    void clearTransferNotices();

    bool statusPollStarted_ = false;
    bool pollingStatus_ = false;  // the commands queued now are status reads
    ConsentRequest consentRequest_;
    std::vector<Batch> batches_;
    std::vector<Batch> interrupted_;  // waiting for the next connection
    quint64 nextBatch_ = 1;
    Batch* openBatch_ = nullptr;
    int droppedBatches_ = 0;
    int interruptions_ = 0;
    int refusedCommands_ = 0;
    int questionedCommands_ = 0;
    int unreadableValues_ = 0;
    quint64 settingWrites_ = 0;  // setting writes queued outside checks, ever
    InStep inStep_;
    std::unique_ptr<DeviceReading> reading_;
    // What the last upload sent: its read-back compares with this, not with the model, which
    // takes the instrument's answers.
    std::optional<SettingsSnapshot> uploaded_;
    mutable SettingsRevision revision_;
    PendingChanges pending_;
    bool runningWhenChangesBegan_ = false;
    bool heldByEnvelope_ = false;  // the marked changes wait for the envelope
    bool holdingChanges_ = false;
    // The upload's start waits for its read-back.
    bool startAfterReadBack_ = false;
    // Counts connections and consent questions, so that an answer given after the link dropped
    // or another question was asked confirms nothing.
    quint64 connectionNumber_ = 0;
    quint64 stopsAsked_ = 0;
    quint64 checkLoggedOn_ = 0;  // the connection whose check was logged
    std::optional<SettingsSnapshot> proven_;
    // The delta upload under way: what it is to make the instrument hold, and whether it starts.
    std::optional<SettingsSnapshot> deltaTarget_;
    bool deltaStart_ = false;
    int lastDeltaCount_ = 0;
    // Told once whether the stop under way was confirmed.
    std::vector<std::function<void(bool)>> stopWaiters_;
    void tellStopWaiters(bool stopped);
    quint64 consentAsked_ = 0;
};

}  // namespace orvex
