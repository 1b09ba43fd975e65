/*
 * Builds the model of one instrument and keeps it in step with the link by queueing text commands
 * whose listeners store the replies in its fields. Reads and writes pass through queueMessage,
 * which refuses them while disconnected, adds the PIN where one is needed and books them into the
 * open batch. A timer started by startComms polls activity, condition and, on some revisions, the
 * PIN. Snapshots go the other way: setMenuVals stores one and hands its blocks on for sending,
 * applySnapshot only stores it, and getSettings collects the current state.
 */
#include "core/model/instrument.h"

#include "core/model/device_reading.h"

#include "core/protocol/menu_structure.h"
#include "core/protocol/wire_format.h"
#include "core/util/app_clock.h"

namespace orvex {

Instrument::Instrument() : Instrument(Options{}) {}

// The blocks receive the address of the menu structure, so that reference must stay declared
// before them in the class: members are initialised in declaration order, whatever the order
// written here.
Instrument::Instrument(Options options)
    : connection(Connection::Options{options.address, options.port, std::move(options.transport)}),
      menuStructure(orvex::menuStructure()),
      Config(BlockOptions{this, &menuStructure, 1}),
      Train(BlockOptions{this, &menuStructure, 1}),
      EventList(BlockOptions{this, &menuStructure, 1}),
      getStatusTimer(std::make_unique<QTimer>()) {
    // Events are numbered from 1 but stored from 0: event 1 sits at index 0 and event 20 at index
    // 19.
    for (int n = 1; n <= 20; ++n) {
        Event[size_t(n - 1)] = std::make_unique<orvex::Event>(
            BlockOptions{this, &menuStructure, menuStructure.eventMenu(n)});
    }
    connection.parent = this;
    getStatusTimer->setInterval(kStatusPollMs);
    // The timer is also the context object, so the lambda holding this is disconnected when the
    // timer goes.
    QObject::connect(getStatusTimer.get(), &QTimer::timeout, getStatusTimer.get(),
                     [this] { getStatus(); });
}

// The poll and the link stop before any member is destroyed, because the timer's lambda and the
// queued listeners use this object.
Instrument::~Instrument() {
    getStatusTimer->stop();
    connection.stop();
}

namespace {

// Marks what is queued while it lives as the instrument's own status reads (the poll, and the
// identity reads after each connect), which no activity display counts as work.
class StatusReads {
public:
    // The earlier value is kept because these guards nest: getStatus holds one while
    // getSerialNumber opens another, and the inner one must put back true, not false.
    explicit StatusReads(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~StatusReads() { flag_ = was_; }
    StatusReads(const StatusReads&) = delete;
    StatusReads& operator=(const StatusReads&) = delete;

private:
    bool& flag_;
    bool was_;
};

}  // namespace

bool Instrument::addMessageToBuffer(const QString& message, Listener listener, bool forceSend) {
    QueuedMessage queued;
    queued.message = message;
    queued.listener = std::move(listener);
    queued.forceSend = forceSend;
    return queueMessage(std::move(queued));
}

// Returns false when the command was not queued, and its listener is then dropped uncalled. A
// forced command skips the PIN comparison and travels without a PIN.
bool Instrument::queueMessage(QueuedMessage queued) {
    if (!connection.connected) return false;
    queued.time = appClockMs();
    queued.statusPoll = queued.statusPoll || pollingStatus_;
    // Revisions that use no PIN get every command forced, so neither the comparison nor the prefix
    // below applies to them.
    if (!usesPin()) queued.forceSend = true;
    if (!queued.forceSend.value_or(false)) {
        // A stop goes out even when the PINs seem to differ: the instrument decides, and a
        // refusal is said, never kept quiet.
        if (localPinNumber != PinNumber && !queued.stopsOutput) return false;
        queued.message = formatWireNumber(localPinNumber) + " " + queued.message;
    }
    // The batch id is set and the copy for resending taken before the message is moved into the
    // queue. That copy already carries its PIN prefix.
    if (openBatch_) {
        queued.batch = openBatch_->id;
        queued.background = openBatch_->kind == BatchKind::Check;
        ++openBatch_->pending;
        ++openBatch_->queued;
        if (resentAfterDrop(openBatch_->kind)) openBatch_->commands.push_back(queued);
    }
    // The write is looked for anywhere in the text, since a PIN may stand in front of it.
    if (!queued.background && queued.message.contains("s m ")) ++settingWrites_;
    connection.enqueue(std::move(queued));
    return true;
}

bool Instrument::getInfo(int menu, int item, Listener listener, bool forced) {
    // Dropped anyway while the link is down: offline instruments build no command texts.
    if (!connection.connected) return false;
    return addMessageToBuffer(QString("g m %1 %2").arg(menu).arg(item), std::move(listener),
                              forced);
}

// An absent value queues nothing and returns false, so an empty field never reaches the instrument
// as a number.
bool Instrument::setInfo(int menu, int item, std::optional<double> value, Listener listener) {
    if (!value || !connection.connected) return false;
    QueuedMessage queued;
    const QString wire = formatWireNumber(*value);
    queued.message = QString("s m %1 %2 %3").arg(menu).arg(item).arg(wire);
    queued.listener = std::move(listener);
    // The answer must hold the value as it travelled.
    queued.sentValue = parseNumber(wire);
    return queueMessage(std::move(queued));
}

void Instrument::startComms(std::optional<Endpoint> endpoint) {
    if (connection.isRunning()) return;
    connection.sendReceive(endpoint ? endpoint : Endpoint{connection.address, connection.port});
    // Records that polling is wanted, apart from whether the timer is running, so that a pause can
    // be told from a stop and resumeStatusPoll cannot start a poll after stopComms.
    statusPollStarted_ = true;
    getStatusTimer->start();
}

void Instrument::stopComms() {
    statusPollStarted_ = false;
    getStatusTimer->stop();
    connection.stop();
    // Batches are forgotten, not finished, and interrupted ones are not kept for the next
    // connection. The open batch pointer is cleared with them so that later commands are not
    // booked into a batch that is gone.
    batches_.clear();
    interrupted_.clear();
    openBatch_ = nullptr;
}

void Instrument::pauseStatusPoll() {
    if (statusPollStarted_) getStatusTimer->stop();
}

void Instrument::resumeStatusPoll() {
    // Starting an active timer would restart its interval, so repeated calls could keep putting
    // the next poll off.
    if (statusPollStarted_ && !getStatusTimer->isActive()) getStatusTimer->start();
}

void Instrument::getStatus() {
    if (!connection.connected) {
        Revision = "Orvex Q7";
        SerialNumber = QString("");
        return;
    }
    const StatusReads reads(pollingStatus_);
    // An empty serial number means none was read, so each poll asks again until a number arrives.
    if (SerialNumber == QJsonValue(QString(""))) getSerialNumber();
    if (Revision == "M0,F0") getRevision();
    // Background checks give way to everything else, so they do not hold the poll back.
    if (connection.foregroundCount() < kPollQueueLimit) {
        getActive();
        getCondition();
        if (usesPin()) getPinNumber();
    }
}

void Instrument::getActive() {
    if (connection.isQueued("g a")) return;
    addMessageToBuffer(
        "g a",
        [this](const ReplyValue& reply) {
            if (const QString* text = replyText(reply)) {
                activityRead = true;
                Active = *text;
                // Exactly these two texts count as running; any other text clears the flag, while
                // a reply without text changes nothing.
                running = *text == "Generating dangerous pulses" || *text == "Generating pulses";
            }
        },
        true);
}

void Instrument::getCondition() {
    // Only the last queued command is compared, unlike in getActive: a condition read with other
    // commands behind it does not prevent a fresh one after them.
    if (const QueuedMessage* last = connection.last(); last && last->message == "g c") return;
    QueuedMessage queued;
    queued.message = "g c";
    queued.forceSend = true;
    // Two raw bytes: any value, CR and LF included, is a condition.
    queued.rawReplyBytes = 2;
    queued.listener = [this](const ReplyValue& reply) {
        // A reply too short to hold both bytes tells nothing: the flags stay as they were.
        const QString* text = replyText(reply);
        if (text && text->size() >= 2) {
            condition.decode(text->at(0).unicode() & 0xff, text->at(1).unicode() & 0xff);
            conditionRead = true;
            // Settings changed on the front panel: nothing proven holds any more.
            if (condition.FrontPanelChanged) proven_.reset();
        }
    };
    queueMessage(std::move(queued));
}

void Instrument::getRevision() {
    const StatusReads reads(pollingStatus_);
    addMessageToBuffer(
        "g r",
        [this](const ReplyValue& reply) {
            const QString* text = replyText(reply);
            // The fallback name is not a revision that uses a PIN, so after a reply without text
            // commands go out unprefixed.
            Revision = text ? *text : QString("Orvex Q7");
        },
        true);
}

void Instrument::getSerialNumber() {
    const StatusReads reads(pollingStatus_);
    getInfo(
        menuStructure.orvexMenu.config, menuStructure.config.serialNumber,
        [this](const ReplyValue& reply) {
            const double* number = replyNumber(reply);
            SerialNumber = number ? QJsonValue(*number) : QJsonValue(QString(""));
        },
        true);
}

// Forced, because an ordinary read is refused while the PINs differ, and the stored PIN could then
// never be corrected by reading it again.
void Instrument::getPinNumber() {
    getInfo(
        menuStructure.orvexMenu.network, menuStructure.network.pinNumber,
        [this](const ReplyValue& reply) {
            const double* number = replyNumber(reply);
            PinNumber = number ? *number : kDefaultPin;
        },
        true);
}

void Instrument::getMenuVals() {
    getRevision();
    getSerialNumber();
    Config.getMenuVals();
    Train.getMenuVals();
    EventList.get();
    for (auto& event : Event) event->getMenuVals();
}

void Instrument::setMenuVals(const std::optional<SettingsSnapshot>& snapshot) {
    static const SettingsSnapshot none;
    setMenuVals(snapshot ? *snapshot : none);
}

void Instrument::setMenuVals(const SettingsSnapshot& given) {
    identityFields().copyUploaded(*this, given);
    takeEnvelope(given);
    Config.setMenuVals(given.Config);
    Train.setMenuVals(given.Train);
    EventList.set(given.EventList);
    for (size_t i = 0; i < Event.size(); ++i) {
        std::optional<EventRecord> record;
        // A shorter event list is allowed: with three events given, events 4 to 20 are handed no
        // record.
        if (given.Event && i < given.Event->size()) record = (*given.Event)[i];
        Event[i]->setMenuVals(record);
    }
}

void Instrument::applySnapshot(const SettingsSnapshot& snapshot) {
    identityFields().copyUploaded(*this, snapshot);
    takeEnvelope(snapshot);
    // A missing block is stored as an empty record, so the same storeAll call serves both cases.
    Config.fields().storeAll(Config, snapshot.Config.value_or(ConfigRecord{}));
    Train.fields().storeAll(Train, snapshot.Train.value_or(TrainRecord{}));
    const EventListRecord list = snapshot.EventList.value_or(EventListRecord{});
    if (list.Uniform) EventList.Uniform = EventList::clampUniform(*list.Uniform);
    if (list.Mixed) {
        // The shorter of the two lists sets the end, and an empty slot keeps the model's number: a
        // list holding 3, nothing, 5 changes only the first and third slots.
        for (size_t slot = 0; slot < EventList.Mixed.size() && slot < list.Mixed->size(); ++slot) {
            if ((*list.Mixed)[slot]) EventList.Mixed[slot] = *(*list.Mixed)[slot];
        }
    }
    for (size_t i = 0; i < Event.size(); ++i) {
        std::optional<EventRecord> record;
        if (snapshot.Event && i < snapshot.Event->size()) record = (*snapshot.Event)[i];
        Event[i]->fields().storeAll(*Event[i], record.value_or(EventRecord{}));
    }
}

// Name and description are the user's, LibID the event screen's and UniformEventNumber only
// carried, so of the identity only what the instrument reports of itself is compared.
const FieldTable<Instrument, SettingsSnapshot>& Instrument::identityFields() {
    using K = SettingKind;
    using S = SettingsSnapshot;
    using Field = SettingField<Instrument, SettingsSnapshot>;
    // Built once, on the first call. The member pointers pair each live field with its place in
    // the snapshot, so one table serves both copying in and getSettings.
    static const FieldTable<Instrument, SettingsSnapshot> table({
        Field{.key = "InstrumentName",
              .label = "Name",
              .kind = K::Text,
              .member = &Instrument::InstrumentName,
              .recordMember = &S::InstrumentName,
              .compared = false,
              .copiedOnUpload = true},
        Field{.key = "Description",
              .label = "Protocol",
              .kind = K::Text,
              .member = &Instrument::Description,
              .recordMember = &S::Description,
              .compared = false,
              .copiedOnUpload = true},
        Field{.key = "Revision",
              .kind = K::Text,
              .member = &Instrument::Revision,
              .recordMember = &S::Revision},
        Field{.key = "SerialNumber",
              .kind = K::Text,
              .member = &Instrument::SerialNumber,
              .recordMember = &S::SerialNumber},
        Field{.key = "LibID",
              .kind = K::Count,
              .member = &Instrument::LibID,
              .recordMember = &S::LibID,
              .compared = false},
        Field{.key = "UniformEventNumber",
              .kind = K::Count,
              .member = &Instrument::UniformEventNumber,
              .recordMember = &S::UniformEventNumber,
              .compared = false},
    });
    return table;
}

SettingsSnapshot Instrument::getSettings() const {
    SettingsSnapshot snapshot = identityFields().toRecord(*this);
    snapshot.Config = Config.toRecord();
    snapshot.Train = Train.toRecord();

    EventListRecord list;
    list.Uniform = EventList.Uniform;
    // The model's slots are plain numbers, so every slot of the snapshot's list is filled.
    list.Mixed = std::vector<std::optional<double>>(EventList.Mixed.begin(), EventList.Mixed.end());
    snapshot.EventList = list;

    std::vector<std::optional<EventRecord>> events;
    events.reserve(Event.size());
    for (const auto& event : Event) events.push_back(event->toRecord());
    snapshot.Event = events;

    // The address and port are carried for the reader of the snapshot; applySnapshot and
    // setMenuVals here do not take them back.
    snapshot.connection = ConnectionRecord{connection.address, connection.port};
    // Without limits no block is written, so applying this snapshot to another instrument leaves
    // that one's envelope standing.
    snapshot.Envelope = Envelope;
    return snapshot;
}

void Instrument::takeEnvelope(const SettingsSnapshot& snapshot) {
    // A snapshot without the block leaves the envelope as it is; an empty block clears it.
    if (!snapshot.Envelope) return;
    Envelope = snapshot.Envelope->empty() ? std::nullopt : snapshot.Envelope;
}

}  // namespace orvex
