#pragma once

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <map>

#include "core/model/instrument.h"
#include "display/qt_print.h"
#include "scripted_transport.h"

namespace orvex::test {

// An instrument linked to a scripted stimulator that answers like a real one: echo, value
// lines and "*", with the revision and PIN the test chooses.
class InstrumentFixture : public ::testing::Test {
protected:
    InstrumentFixture() {
        auto transport = std::make_unique<ScriptedTransport>();
        peer = transport.get();
        Instrument::Options options;
        options.transport = std::move(transport);
        instrument = std::make_unique<Instrument>(std::move(options));
        peer->acceptAttempts = true;
        peer->responder = [this](const QByteArray& command) { return answer(command); };
    }

    // Connects, lets the identity reads complete and forgets what was written so far.
    void connect(const QString& revision = "M2,F1") {
        this->revision = revision;
        instrument->startComms();
        drain();
        ASSERT_EQ(instrument->Revision, revision);
        peer->commands.clear();
    }

    // Runs passes until the queue is empty.
    void drain() {
        for (int i = 0; i < 100000 && instrument->connection.queuedCount() > 0; ++i) {
            instrument->connection.runPass();
        }
    }

    QList<QByteArray> answer(const QByteArray& line) {
        QByteArray command = line;
        const QByteArray pinPrefix = QByteArray::number(pin) + " ";
        if (command.startsWith(pinPrefix)) command = command.mid(pinPrefix.size());
        if (auto found = values.find(command); found != values.end()) {
            return {line, found->second, "*"};
        }
        if (command == "g r") return {line, revision.toLatin1(), "*"};
        if (command == "g m 1 6") return {line, "4242", "*"};
        if (command == "g m 3 3") return {line, QByteArray::number(pin), "*"};
        if (command == "g a") return {line, "Stopped", "*"};
        if (command == "g c") return {line, "AB", "*"};
        if (command.startsWith("s m ")) return {line, command.split(' ').last(), "*"};
        return {line, "*"};
    }

    std::vector<QString> commands() const { return peer->commands; }

    ScriptedTransport* peer = nullptr;
    std::unique_ptr<Instrument> instrument;
    QString revision = "M2,F1";
    int pin = kDefaultPin;
    std::map<QByteArray, QByteArray> values;  // reply value per command, PIN stripped
};

}  // namespace orvex::test
