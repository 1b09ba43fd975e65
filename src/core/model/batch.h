#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

#include "core/link/queued_message.h"

namespace orvex {

// What a batch of commands does. Uploads, train changes, event sends and downloads are sent
// again whole when the connection drops before all of them were answered; the reads that
// identify the instrument or check it are simply started anew.
enum class BatchKind { Upload, TrainChange, EventSend, Download, Identity, Check };

inline bool resentAfterDrop(BatchKind kind) {
    return kind == BatchKind::Upload || kind == BatchKind::TrainChange ||
           kind == BatchKind::EventSend || kind == BatchKind::Download;
}

// Commands queued together, counted until every one has left the queue.
struct Batch {
    quint64 id = 0;
    BatchKind kind = BatchKind::Upload;
    bool open = true;                     // still taking commands
    size_t pending = 0;                   // queued and not yet answered
    size_t queued = 0;                    // queued in all
    size_t refused = 0;                   // answered "Bad Pin"
    size_t unreadable = 0;                // answered with a value that does not read
    std::vector<QueuedMessage> commands;  // as queued, for sending again
    std::function<void()> done;           // once all were answered
};

}  // namespace orvex
