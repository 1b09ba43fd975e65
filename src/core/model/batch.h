#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

#include "core/link/queued_message.h"

namespace orvex {

// What a batch of commands does. Uploads, edits and downloads are sent again whole when the
// connection drops before all of them were answered (never their starts); the reads that
// identify the instrument or check it are simply started anew.
enum class BatchKind { Upload, Edit, Download, Identity, Check };

inline bool resentAfterDrop(BatchKind kind) {
    return kind == BatchKind::Upload || kind == BatchKind::Edit || kind == BatchKind::Download;
}

// Commands queued together, counted until every one has left the queue.
struct Batch {
    quint64 id = 0;
    BatchKind kind = BatchKind::Upload;
    bool open = true;                        // still taking commands
    size_t pending = 0;                      // queued and not yet answered
    size_t queued = 0;                       // queued in all
    size_t refused = 0;                      // answered "Bad Pin", or "?" to a write
    size_t unreadable = 0;                   // answered with a value that does not read
    size_t unproven = 0;                     // writes answered without the value sent
    bool stopRefused = false;                // its stop was refused: nothing after it was sent
    std::vector<QueuedMessage> commands;     // as queued, for sending again
    std::function<void(const Batch&)> done;  // once all were answered

    // Every command was taken as sent.
    bool proven() const { return refused == 0 && unreadable == 0 && unproven == 0 && !stopRefused; }
};

}  // namespace orvex
