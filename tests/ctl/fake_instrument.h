#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <vector>

namespace orvex::test {

// A minimal instrument peer: records every command line and answers it with its echo, the
// value set for that exact line (if any) and "*".
class FakeInstrument {
public:
    FakeInstrument() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                connectionStarts_.push_back(received_.size());
                socket->setParent(&server_);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { serve(*socket); });
            }
        });
    }

    int port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    const std::vector<QByteArray>& received() const { return received_; }
    // Where in received() each connection's first line is.
    const std::vector<size_t>& connectionStarts() const { return connectionStarts_; }

    std::map<QByteArray, QByteArray> values;
    // Answers "g m A B" with the value last written by "s m A B V", as an instrument holds it.
    bool rememberWrites = false;
    // Drops the connection, unanswered, when the Nth line (over all connections) arrives.
    size_t closeAt = 0;

private:
    void serve(QTcpSocket& socket) {
        pending_ += socket.readAll();
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (line.isEmpty()) continue;  // the link's wake-up
            received_.push_back(line);
            if (received_.size() == closeAt) {
                pending_.clear();
                socket.abort();
                return;
            }
            if (rememberWrites && line.startsWith("s m ")) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 5) values["g m " + words[2] + " " + words[3]] = words[4];
            }
            QByteArray reply = line + "\r\n";
            if (const auto found = values.find(line); found != values.end())
                reply += found->second + "\r\n";
            socket.write(reply + "*\r\n");
        }
    }

    QTcpServer server_;
    QByteArray pending_;
    int connections_ = 0;
    std::vector<size_t> connectionStarts_;
    std::vector<QByteArray> received_;
};

}  // namespace orvex::test
