#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "core/link/line_reader.h"
#include "core/link/line_transport.h"

namespace orvex::test {

// A peer scripted by the test: it decides when an attempt succeeds, which lines arrive and
// sees every byte written. Nothing happens unless the test makes it happen.
class ScriptedTransport final : public LineTransport {
public:
    // Answers one command line with the instrument's reply lines.
    using Responder = std::function<QList<QByteArray>(const QByteArray& command)>;

    void connectToHost(const QString& address, quint16 port, int timeoutMs) override {
        attempts.push_back({address, port, timeoutMs});
        connecting_ = true;
        if (acceptAttempts) accept();
    }
    bool isConnecting() const override { return connecting_; }

    ReadResult readLine(QByteArray& line) override {
        bool cut = false;
        const ReadResult result = read(line, [this, &cut] { return stream_.takeLine(&cut); });
        return result == ReadResult::Line && cut ? ReadResult::CutLine : result;
    }
    ReadResult readBytes(QByteArray& bytes, qsizetype count) override {
        return read(bytes, [this, count] { return stream_.takeBytes(count); });
    }

    void write(const QByteArray& bytes) override {
        written += bytes;
        for (const QByteArray& line : bytes.split('\n')) {
            const QByteArray command = line.endsWith('\r') ? line.chopped(1) : line;
            if (command.isEmpty()) continue;
            commands.push_back(QString::fromLatin1(command));
            if (responder) {
                for (const QByteArray& reply : responder(command)) incoming.push_back(reply);
                replyArrived_ = replyArrivedOnWrite;
            }
        }
    }
    bool takeReplyArrived() override { return std::exchange(replyArrived_, false); }

    void reset() override {
        connecting_ = false;
        closedByPeer = false;
        incoming.clear();
        stream_.clear();
        ++resets;
    }

    void accept() {
        connecting_ = false;
        if (callbacks_.connected) callbacks_.connected();
    }
    void refuse() {
        connecting_ = false;
        if (callbacks_.connectFailed) callbacks_.connectFailed();
    }
    // Lines from the instrument, each sent with CR LF; `notify` wakes the link as arriving data
    // would. A line may hold any bytes, CR and LF too, for replies with raw bytes.
    void send(std::initializer_list<const char*> lines, bool notify = false) {
        for (const char* line : lines) incoming.push_back(line);
        if (notify && callbacks_.dataArrived) callbacks_.dataArrived();
    }

    // Bytes exactly as given, after the lines sent so far: a reply that arrives in pieces.
    void sendBytes(const QByteArray& bytes, bool notify = false) {
        flushIncoming();
        stream_.append(bytes);
        if (notify && callbacks_.dataArrived) callbacks_.dataArrived();
    }

    struct Attempt {
        QString address;
        quint16 port;
        int timeoutMs;
    };
    std::vector<Attempt> attempts;
    std::deque<QByteArray> incoming;  // lines that the link has not read into its stream yet
    QByteArray written;
    std::vector<QString> commands;  // every non-empty line written
    Responder responder;
    bool acceptAttempts = false;
    // Says that the responder's reply was taken in as the command was written, as a transport
    // that watches for quick replies does.
    bool replyArrivedOnWrite = false;
    bool closedByPeer = false;
    int resets = 0;

private:
    // Lines go on the wire as a real peer sends them and are cut as the TCP transport cuts them.
    template <typename Take>
    ReadResult read(QByteArray& into, Take take) {
        flushIncoming();
        if (auto next = take()) {
            into = std::move(*next);
            return ReadResult::Line;
        }
        return closedByPeer ? ReadResult::Closed : ReadResult::NoData;
    }

    void flushIncoming() {
        for (const QByteArray& line : incoming) stream_.append(line + "\r\n");
        incoming.clear();
    }

    LineReader stream_;
    bool connecting_ = false;
    bool replyArrived_ = false;
};

// Answers like an instrument that accepts everything: echo, optional value, "*".
inline ScriptedTransport::Responder echoResponder(
    std::function<QByteArray(const QByteArray&)> value = nullptr) {
    return [value](const QByteArray& command) {
        QList<QByteArray> reply{command};
        if (value) {
            const QByteArray v = value(command);
            if (!v.isNull()) reply.push_back(v);
        }
        reply.push_back("*");
        return reply;
    };
}

}  // namespace orvex::test
