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

// Reads and writes of one block, which the input chooses: every block's listeners are
// reachable, while each run queues a few dozen commands rather than the whole download.
void queueBlock(Instrument& instrument, uint8_t choice) {
    switch (choice % 4) {
        case 0:
            instrument.Config.getMenuVals();
            instrument.Config.setMenuVals();
            break;
        case 1:
            instrument.Train.getMenuVals();
            instrument.Train.setMenuVals();
            break;
        case 2:
            instrument.EventList.get();
            instrument.EventList.set();
            break;
        default: {
            Event& event = instrument.event(1 + (choice / 4) % 20);
            event.getMenuVals();
            event.setMenuVals();
            break;
        }
    }
}

}  // namespace

int linkReplies(const uint8_t* data, size_t size) {
    ensureApplication();
    if (size == 0) return 0;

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

    // Bytes arrive in chunks whose sizes the input chooses too.
    size_t offset = 1;
    while (offset < size) {
        const size_t chunk = 1 + data[offset] % 64;
        const size_t end = std::min(size, offset + 1 + chunk);
        peer->reader.append(QByteArray(reinterpret_cast<const char*>(data) + offset + 1,
                                       qsizetype(end - offset - 1)));
        peer->arrive();
        instrument.connection.runPass();
        offset = end;
    }
    instrument.getCoords();
    instrument.checkTrainParameters();
    return 0;
}

}  // namespace orvex::fuzz
