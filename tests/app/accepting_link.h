#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "core/model/instrument.h"
#include "core/scripted_transport.h"

namespace orvex::test {

// Puts an instrument's scripted link in touch with a stimulator that accepts every command
// (echo, the value sent, "*"). Null when the instrument has no scripted link.
inline ScriptedTransport* acceptEveryCommand(Instrument& instrument) {
    auto* peer = dynamic_cast<ScriptedTransport*>(&instrument.connection.transport());
    if (!peer) return nullptr;
    peer->responder = [](const QByteArray& command) {
        QList<QByteArray> reply{command};
        if (command == "g r") reply << "M1,F0";
        if (command.startsWith("s m ")) reply << command.split(' ').last();
        reply << "*";
        return reply;
    };
    peer->accept();
    return peer;
}

// Runs the link until its queue is empty, then returns the settings and output commands the
// stimulator received since the last call (status and identity reads left out).
inline std::vector<QString> sentSettingsCommands(Instrument& instrument, ScriptedTransport& peer) {
    Connection& link = instrument.connection;
    for (int i = 0; i < 10000 && link.queuedCount() > 0; ++i) link.runPass();
    std::vector<QString> commands;
    for (const QString& c : peer.commands) {
        if (!c.startsWith("g ")) commands.push_back(c);
    }
    peer.commands.clear();
    return commands;
}

}  // namespace orvex::test
