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
    struct Tuning {
        // After a command is written, watch the socket for up to this long before going back
        // to the event loop, so that a quick reply is taken without the thread going to sleep
        // and waking again. For a program that does nothing but talk to its instrument (a
        // script, the command line), never for the application, whose frames cannot wait.
        int spinMicros = 0;
    };

    // What the command line and Python wait: a reply on loopback or a local network comes
    // within this.
    static constexpr int kScriptSpinMicros = 1500;

    TcpLineTransport() : TcpLineTransport(Tuning{}) {}
    explicit TcpLineTransport(Tuning tuning);
    ~TcpLineTransport() override;

    void connectToHost(const QString& address, quint16 port, int timeoutMs) override;
    bool isConnecting() const override;
    ReadResult readLine(QByteArray& line) override;
    ReadResult readBytes(QByteArray& bytes, qsizetype count) override;
    void write(const QByteArray& bytes) override;
    bool takeReplyArrived() override;
    void reset() override;

private:
    void makeSocket();
    template <typename Take>
    ReadResult read(QByteArray& into, Take take);
    void onConnected();
    void onAttemptFailed();
    void awaitReply();
    void takeInArrived();

    std::unique_ptr<QTcpSocket> socket_;
    QTimer attemptTimer_;
    LineReader reader_;
    bool connecting_ = false;
    Tuning tuning_;
    int writesWithoutSpin_ = 0;  // after a reply that outlasted the spin, spin again only later
    bool replyArrived_ = false;  // the spin took a reply in
    bool peerClosed_ = false;    // the spin read the end of the stream
};

}  // namespace orvex
