#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/link/host_lookup.h"
#include "core/link/line_reader.h"
#include "core/link/line_transport.h"

namespace orvex {

// TCP to an instrument on a non-blocking socket of the system's, which the event loop
// watches: Qt's core alone, so that the command line and Python start without Qt's network
// library and what it loads. Host names are looked up on a thread; the attempt timer bounds
// the lookup as well as the connecting.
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
    template <typename Take>
    ReadResult read(QByteArray& into, Take take);
    void closeSocket();
    void checkLookup();
    void tryNextAddress();
    void onWritable();
    void onReadable();
    // Reads what has arrived, within a bound; true when it took bytes or the stream's end.
    bool takeIn();
    void endStream();
    void flushUnsent();
    void onAttemptFailed();
    void awaitReply();

    int fd_ = -1;
    QSocketNotifier readNotifier_{QSocketNotifier::Read};
    QSocketNotifier writeNotifier_{QSocketNotifier::Write};
    QTimer attemptTimer_;
    QTimer lookupTimer_;                    // polls the host name lookup
    std::unique_ptr<HostLookup> lookup_;    // the one under way, if any
    std::vector<SocketAddress> addresses_;  // still to try in this attempt
    LineReader reader_;
    QByteArray unsent_;  // what the system did not take yet, sent when it can
    bool connecting_ = false;
    bool connected_ = false;
    bool ended_ = false;  // the peer closed the stream or the socket failed
    Tuning tuning_;
    int writesWithoutSpin_ = 0;  // after a reply that outlasted the spin, spin again only later
    bool replyArrived_ = false;  // the spin took a reply in
};

}  // namespace orvex
