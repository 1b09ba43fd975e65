/*
 * Calls `done` before returning; while `reachable` is false, saving and clearing leave `tokens` as
 * they were.
 */
#include "dropbox/token_store.h"

namespace orvex::dropbox {

void MemoryTokenStore::load(LoadDone done) {
    done(reachable ? tokens : StoredTokens{}, reachable);
}

void MemoryTokenStore::save(const StoredTokens& saved, Done done) {
    if (reachable) tokens = saved;
    done(reachable);
}

void MemoryTokenStore::clear(Done done) {
    if (reachable) tokens = {};
    done(reachable);
}

}  // namespace orvex::dropbox
