// Arbitrary bytes from an instrument, cut into lines as the TCP transport does and fed to a
// link that has commands of every reply kind queued.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/link/connection.h"
#include "core/link/line_reader.h"
#include "core/model/instrument.h"
#include "fuzz_app.h"

namespace {

using namespace orvex;

// Plays the instrument's side of a link in memory: connecting only sets a flag, writes are
// dropped, and reads take what the input has put into the reader. The entry point completes the
// connection, queues commands, then alternates between adding bytes, announcing them and running a
// pass of the link.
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
        // Cleared first, so that isConnecting() is already false inside the callback.
        connecting_ = false;
        callbacks_.connected();
    }
    void arrive() { callbacks_.dataArrived(); }

    LineReader reader{256};

private:
    bool connecting_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvex::fuzz::ensureApplication();

    auto transport = std::make_unique<FuzzTransport>();
    // Kept before the move below, which leaves transport null.
    FuzzTransport* peer = transport.get();
    Instrument::Options options;
    options.transport = std::move(transport);
    Instrument instrument(std::move(options));
    instrument.connection.sendReceive();
    peer->accept();

    instrument.getMenuVals();
    instrument.getStatus();
    instrument.Run();
    // Consent is granted within the call, and set before setMenuVals() so that no request waits
    // for an operator.
    instrument.setConsentRequest(
        [](Instrument&, std::function<void(bool)> answer) { answer(true); });
    instrument.setMenuVals();

    // Bytes arrive in chunks whose sizes the input chooses too.
    size_t offset = 0;
    while (offset < size) {
        // A length byte precedes each chunk of 1 to 64 bytes. With 130 at offset 0, 130 % 64 = 2
        // gives 3 bytes: 1 to 3 are fed and the next length is read at 4. A length byte at the
        // very end feeds an empty chunk.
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
