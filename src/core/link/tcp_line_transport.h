#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "core/link/line_reader.h"
#include "core/link/line_transport.h"

namespace orvex {

class TcpLineTransport final : public QObject, public LineTransport {
    Q_OBJECT

public:
    TcpLineTransport();
    ~TcpLineTransport() override;

    void connectToHost(const QString& address, quint16 port, int timeoutMs) override;
    bool isConnecting() const override;
    ReadResult readLine(QByteArray& line) override;
    ReadResult readBytes(QByteArray& bytes, qsizetype count) override;
    void write(const QByteArray& bytes) override;
    void reset() override;

private:
    void makeSocket();
    template <typename Take>
    ReadResult read(QByteArray& into, Take take);
    void onConnected();
    void onAttemptFailed();

    std::unique_ptr<QTcpSocket> socket_;
    QTimer attemptTimer_;
    LineReader reader_;
    bool connecting_ = false;
};

}  // namespace orvex
