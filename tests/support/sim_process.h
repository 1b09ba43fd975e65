#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace orvex::test {

// orvexq7sim on a free port, for as long as the object lives.
class SimProcess {
public:
    // Starts the simulator and waits (bounded) for its "listening on" line; port() is 0 when
    // that line did not come.
    explicit SimProcess(const QStringList& arguments = {}) {
        process_.start(QStringLiteral(ORVEXQ7SIM_PATH), QStringList{"--port", "0"} + arguments);
        if (!process_.waitForStarted(10000)) return;
        // Any address it was given: "127.0.0.2", "[::1]".
        const QRegularExpression listening(R"(listening on \S+:(\d+)\n)");
        const QDeadlineTimer deadline(10000);
        QByteArray output;
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            output += process_.readAllStandardOutput();
            if (const auto match = listening.match(QString::fromLatin1(output)); match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return;
            }
            process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    ~SimProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

}  // namespace orvex::test
