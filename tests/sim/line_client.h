#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

#include "support/wait_until.h"

namespace orvex::test {

// A client of the simulator that collects the raw bytes it receives.
class LineClient {
public:
    bool connectTo(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }

    void send(const QByteArray& line) { sendRaw(line + "\r\n"); }
    void sendRaw(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }

    // The next count lines, each of which must end with CR LF; fewer when they do not come.
    std::vector<QByteArray> lines(int count, int timeoutMs = 5000) {
        waitUntil(
            [&] {
                received_ += socket_.readAll();
                return received_.count("\r\n") >= count;
            },
            timeoutMs);
        std::vector<QByteArray> result;
        while (int(result.size()) < count) {
            const qsizetype end = received_.indexOf("\r\n");
            if (end < 0) break;
            result.push_back(received_.left(end));
            received_.remove(0, end + 2);
        }
        return result;
    }

    // Bytes received beyond the lines taken so far.
    QByteArray rest() {
        received_ += socket_.readAll();
        return received_;
    }

    bool waitForClose() {
        return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
    }

    void close() {
        socket_.disconnectFromHost();
        waitForClose();
    }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

}  // namespace orvex::test
