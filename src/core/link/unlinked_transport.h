#pragma once

#include "core/link/line_transport.h"

namespace orvex {

// A link that never reaches the network, for instruments that are only ever a model: the file
// browser's tiles, the fuzz targets and the benchmarks that must not measure socket work.
class UnlinkedTransport final : public LineTransport {
public:
    void connectToHost(const QString&, quint16, int) override {}
    bool isConnecting() const override { return false; }
    ReadResult readLine(QByteArray&) override { return ReadResult::NoData; }
    ReadResult readBytes(QByteArray&, qsizetype) override { return ReadResult::NoData; }
    void write(const QByteArray&) override {}
    void reset() override {}
};

}  // namespace orvex
