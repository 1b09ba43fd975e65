#pragma once

#include <memory>

#include "core/link/line_transport.h"
#include "core/model/instrument.h"

namespace orvex::fuzz {

// A link that never reaches the network: fuzzed instruments stay offline.
class NullTransport final : public LineTransport {
public:
    void connectToHost(const QString&, quint16, int) override {}
    bool isConnecting() const override { return false; }
    ReadResult readLine(QByteArray&) override { return ReadResult::NoData; }
    ReadResult readBytes(QByteArray&, qsizetype) override { return ReadResult::NoData; }
    void write(const QByteArray&) override {}
    void reset() override {}
};

inline std::unique_ptr<Instrument> offlineInstrument() {
    Instrument::Options options;
    options.transport = std::make_unique<NullTransport>();
    return std::make_unique<Instrument>(std::move(options));
}

}  // namespace orvex::fuzz
