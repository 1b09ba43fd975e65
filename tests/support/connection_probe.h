#pragma once

#include "core/link/connection.h"

namespace orvex {

// Sets up link states that no public path reaches in a few steps: commands placed in the queue
// without waking the link, commands leaving it as if answered, counters at their limit.
struct ConnectionProbe {
    static QueuedMessage& place(Connection& link, QueuedMessage message) {
        link.sendBuffer.push_back(std::move(message));
        return link.sendBuffer.back();
    }
    static void answerHead(Connection& link) { link.endExchange(); }
    static void setGivenUpExchanges(Connection& link, int count) { link.numSendTries = count; }
};

}  // namespace orvex
