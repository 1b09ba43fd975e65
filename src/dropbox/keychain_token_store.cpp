/*
 * Keeps the token pair in the system keychain as two entries under one service name. Each
 * operation chains a job for the access token and then one for the refresh token, passing the
 * first outcome along in the callback. The helpers are static and the callbacks capture no store,
 * so a job under way doesn't depend on the store object still existing.
 */
#include <qt6keychain/keychain.h>

#include <memory>

#include "dropbox/token_store.h"

namespace orvex::dropbox {

namespace {

// Part of the key of each entry: with another name, tokens already stored would no longer be
// found.
const QString kService = "Orvex Q7 Control";

// Both entries are read, written or deleted one after the other; `done` runs once.
class KeychainTokenStore : public TokenStore {
public:
    // An entry that doesn't exist comes back as empty text with `reachable` true. The second read
    // is skipped when the keychain failed on the first.
    void load(LoadDone done) override {
        read(kTokenFileName, [done](const QString& access, bool reachable) {
            if (!reachable) return done({}, false);
            read(kRefreshTokenName, [done, access](const QString& refresh, bool reachable) {
                done({access, refresh}, reachable);
            });
        });
    }

    // An empty refresh token deletes the old entry, so it can't stay behind next to a new access
    // token. A false result may come after the access token was already written.
    void save(const StoredTokens& tokens, Done done) override {
        write(kTokenFileName, tokens.access, [done, refresh = tokens.refresh](bool ok) {
            if (!ok) return done(false);
            write(kRefreshTokenName, refresh, done);
        });
    }

    void clear(Done done) override {
        remove(kTokenFileName, [done](bool first) {
            // Tried even when the first removal failed, so that as little as possible stays
            // behind; success needs both.
            remove(kRefreshTokenName, [done, first](bool second) { done(first && second); });
        });
    }

private:
    template <typename Job>
    static Job* makeJob(const QString& key) {
        auto* job = new Job(kService);
        // The job deletes itself after it has finished, so the handlers take what they need from
        // it at once and keep no pointer.
        job->setAutoDelete(true);
        job->setInsecureFallback(false);  // never a plain file when the keychain is missing
        job->setKey(key);
        return job;
    }

    static void read(const QString& key, std::function<void(const QString&, bool)> done) {
        auto* job = makeJob<QKeychain::ReadPasswordJob>(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            auto* reader = static_cast<QKeychain::ReadPasswordJob*>(finished);
            if (reader->error() == QKeychain::NoError) return done(reader->textData(), true);
            done({}, reader->error() == QKeychain::EntryNotFound);
        });
        job->start();
    }

    // An empty value deletes the entry rather than storing an empty secret.
    static void write(const QString& key, const QString& value, Done done) {
        if (value.isEmpty()) return remove(key, done);
        auto* job = makeJob<QKeychain::WritePasswordJob>(key);
        job->setTextData(value);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            done(finished->error() == QKeychain::NoError);
        });
        job->start();
    }

    static void remove(const QString& key, Done done) {
        auto* job = makeJob<QKeychain::DeletePasswordJob>(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            const auto error = finished->error();
            // Nothing to delete counts as done, so clearing an empty store succeeds.
            done(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
        });
        job->start();
    }
};

}  // namespace

std::unique_ptr<TokenStore> makeKeychainTokenStore() {
    return std::make_unique<KeychainTokenStore>();
}

}  // namespace orvex::dropbox
