// Arbitrary bytes from an instrument, cut into lines as the TCP transport does and fed to a
// link that has commands of every reply kind queued.
#include <algorithm>

#include "core/link/connection.h"
#include "core/link/line_reader.h"
#include "core/model/instrument.h"
#include "fuzz_app.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

class FuzzTransport final : public LineTransport {
public:
    void connectToHost(const QString&, quint16, int) override { connecting_ = true; }
    bool isConnecting() const override { return connecting_; }
    ReadResult readLine(QByteArray& line) override {
        if (auto next = reader.takeLine()) {
            line = *next;
            return ReadResult::Line;
        }
        return ReadResult::NoData;
    }
    ReadResult readBytes(QByteArray& bytes, qsizetype count) override {
        if (auto next = reader.takeBytes(count)) {
            bytes = *next;
            return ReadResult::Line;
        }
        return ReadResult::NoData;
    }
    void write(const QByteArray&) override {}
    void reset() override { connecting_ = false; }
    void accept() {
        connecting_ = false;
        callbacks_.connected();
    }
    void arrive() { callbacks_.dataArrived(); }

    LineReader reader{256};

private:
    bool connecting_ = false;
};

// The replies to every command queued, and enough silent passes to drop the connection, fit in
// well under this; what comes after them only costs time, so a longer input is read no further.
constexpr size_t kMaxInputBytes = 1024;

// The reads or the writes of one block, which the input chooses: every block's listeners are
// reachable, while each run queues at most a few dozen commands rather than the whole download.
void queueBlock(Instrument& instrument, uint8_t choice) {
    const bool writes = (choice & 0x80) != 0;
    switch (choice % 4) {
        case 0:
            if (writes)
                instrument.Config.setMenuVals();
            else
                instrument.Config.getMenuVals();
            break;
        case 1:
            if (writes)
                instrument.Train.setMenuVals();
            else
                instrument.Train.getMenuVals();
            break;
        case 2:
            if (writes)
                instrument.EventList.set();
            else
                instrument.EventList.get();
            break;
        default: {
            Event& event = instrument.event(1 + ((choice & 0x7f) / 4) % 20);
            if (writes)
                event.setMenuVals();
            else
                event.getMenuVals();
            break;
        }
    }
}

}  // namespace

int linkReplies(const uint8_t* data, size_t size) {
    ensureApplication();
    if (size == 0) return 0;
    size = std::min(size, kMaxInputBytes);

    auto transport = std::make_unique<FuzzTransport>();
    FuzzTransport* peer = transport.get();
    Instrument::Options options;
    options.transport = std::move(transport);
    Instrument instrument(std::move(options));
    instrument.connection.sendReceive();
    peer->accept();  // queues the serial number and revision reads

    queueBlock(instrument, data[0]);
    instrument.getStatus();
    instrument.Run();
    instrument.setConsentRequest(
        [](Instrument&, std::function<void(bool)> answer) { answer(true); });

    // Bytes arrive in chunks whose sizes the input chooses too, each followed by the timer's
    // pass unless its length byte has the top bit set.
    size_t offset = 1;
    while (offset < size) {
        const size_t chunk = 1 + data[offset] % 64;
        const bool timerPass = (data[offset] & 0x80) == 0;
        const size_t end = std::min(size, offset + 1 + chunk);
        peer->reader.append(QByteArray::fromRawData(
            reinterpret_cast<const char*>(data) + offset + 1, qsizetype(end - offset - 1)));
        peer->arrive();
        if (timerPass) instrument.connection.runPass();
        offset = end;
    }
    instrument.getCoords();
    instrument.checkTrainParameters();
    return 0;
}

}  // namespace orvex::fuzz
