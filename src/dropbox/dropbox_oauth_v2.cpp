/*
 * Runs each Dropbox request as a Call that is given a token, sent and judged by its answer, and
 * repeats it with a new token when the old one is rejected. File calls and listing pages enter
 * through run, which waits in getToken for memory, the store, a refresh or a sign-in; revokeToken
 * goes straight to send. Callers that arrive while a token is being fetched queue in waiter lists
 * and are released together. The flags and token strings have no locks, so methods and callbacks
 * must run on one thread.
 */
#include "dropbox/dropbox_oauth_v2.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "core/format/dprint.h"
#include "dropbox/dropbox_answer.h"
#include "dropbox/dropbox_transport.h"

namespace orvex::dropbox {

namespace {

// JSON answers are small; anything far larger is not Dropbox's.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
// Bounds on a listing, so that a hostile or broken server cannot grow memory without end.
constexpr int kMaxListPages = 1000;
constexpr qsizetype kMaxListEntries = 100000;

const QString kNotRemembered =
    "Dropbox: signed in for this session only; the system keychain cannot be reached, so the "
    "sign-in will not be remembered";

DropboxResult failure(const QString& message, int status = 0) {
    return {false, message, {}, {}, false, status};
}

DropboxResult cutShort(const QString& message) {
    return {false, message, {}, {}, true, 0};
}

DropboxResult ok() {
    return {true, {}, {}, {}, false, 0};
}

}  // namespace

// One request with the state its repeats share, kept alive by the callbacks that hold it. It
// stores a builder instead of a finished request because a repeat must carry the new token.
struct DropboxOauthV2::Call {
    std::function<DropboxRequest(const QString& token)> build;
    DropboxListener listener;
    DropboxProgress progress;
    qint64 maxBytes = kMaxAnswerBytes;
    QString tooLargeMessage = "Dropbox: the answer is too large";
    bool signsInAgain = true;  // false: a token that is not accepted is reported, not replaced
    // This and signedInAgain are never reset, which bounds a call to three sends: the first, one
    // after a refresh and one after a sign-in.
    bool refreshed = false;
    bool signedInAgain = false;
    bool tooLarge = false;
    QString cutReason;  // set when the call was aborted for taking too long
    QString usedToken;
    QPointer<QNetworkReply> reply;
};

struct DropboxOauthV2::Listing {
    QJsonArray entries;
    DropboxListener listener;
    QTimer deadline;
    std::shared_ptr<Call> current;
    bool ended = false;
};

DropboxOauthV2::DropboxOauthV2(DropboxOptions options, QObject* parent)
    : QObject(parent), options(std::move(options)) {
    // The parameter of the same name hides the member and has been moved from, so the member must
    // be named through this.
    const DropboxHosts& hosts = this->options.hosts;
    // A local stand-in is reached directly, never through a proxy from the environment.
    if (isLoopback(hosts.api) && isLoopback(hosts.content)) {
        manager.setProxy(QNetworkProxy::NoProxy);
    }
}

DropboxOauthV2::~DropboxOauthV2() = default;

void DropboxOauthV2::setSignInWatcher(std::function<void(bool)> watcher) {
    signInWatcher = std::move(watcher);
}

// Reads the store at most once per client: callers during the read queue in loadWaiters, later
// ones are answered at once. An unreachable keychain also counts as read.
void DropboxOauthV2::loadStored(std::function<void()> done) {
    if (storeRead) return done();
    loadWaiters.push_back(std::move(done));
    if (loading) return;
    loading = true;
    options.store->load([this](const StoredTokens& stored, bool reachable) {
        loading = false;
        storeRead = true;
        StoredTokens tokens = stored;
        // Taken out of where it was in any case, so that it does not stay there in the clear.
        QString legacy = options.takeLegacyToken ? options.takeLegacyToken() : QString();
        // A token handed to adoptToken takes precedence over the one just taken out, but either is
        // used only when the store came back empty. If the store is unreachable, it is held in
        // memory alone.
        if (!adopted.isEmpty()) legacy = std::exchange(adopted, {});
        if (tokens.empty() && !legacy.isEmpty()) {
            tokens.access = legacy;
            if (reachable) options.store->save(tokens, [](bool) {});
        }
        // A sign-in that ended while the store was read has the newer tokens.
        if (accessToken.isEmpty() && refreshToken.isEmpty()) {
            accessToken = tokens.access;
            refreshToken = tokens.refresh;
        }
        const auto waiters = std::exchange(loadWaiters, {});
        for (const auto& waiter : waiters) waiter();
    });
}

// Before the store has been read the token is only parked in adopted, and the end of the read
// decides whether it is needed. Afterwards it is taken only when no token is held.
void DropboxOauthV2::adoptToken(const QString& token) {
    if (token.isEmpty()) return;
    if (storeRead) {
        if (!accessToken.isEmpty() || !refreshToken.isEmpty()) return;
        accessToken = token;
        // Saved without a refresh token, so when Dropbox reports it expired, the call goes
        // directly to a sign-in.
        options.store->save({accessToken, {}}, [](bool) {});
        return;
    }
    adopted = token;
    loadStored([] {});
}

// Tries the sources in order: memory, the store, a refresh, then a sign-in. Only the first caller
// without a token starts this; obtaining and signIn make the others just queue, so several calls
// at once open one sign-in page.
void DropboxOauthV2::getToken(DropboxListener listener) {
    if (!accessToken.isEmpty()) return listener(ok());
    tokenWaiters.push_back(std::move(listener));
    if (obtaining || signIn) return;
    obtaining = true;
    loadStored([this] {
        if (!accessToken.isEmpty()) {
            // Cleared before the listeners run, so that one of them asking for a token again is
            // not queued behind an attempt that has already ended.
            obtaining = false;
            return tokensReady(ok());
        }
        if (refreshToken.isEmpty()) {
            obtaining = false;
            return startSignIn();
        }
        refresh([this](bool refreshed) {
            obtaining = false;
            if (refreshed) return tokensReady(ok());
            forgetTokens({});
            startSignIn();
        });
    });
}

// Held tokens stay in use until new ones arrive, so a failed sign-in does not lose them. A sign-in
// already under way is shared, not restarted.
void DropboxOauthV2::authorize(DropboxListener listener) {
    tokenWaiters.push_back(std::move(listener));
    if (!signIn) startSignIn();
}

void DropboxOauthV2::cancelSignIn() {
    if (signIn) signIn->cancel();
}

void DropboxOauthV2::startSignIn() {
    if (options.appKey.isEmpty())
        return tokensReady(failure("Dropbox is not set up in this build"));
    signIn = new DropboxSignIn(manager, options.hosts, options.appKey, this);
    if (signInWatcher) signInWatcher(true);
    dprint("Dropbox: waiting for the sign-in in the browser.");
    signIn->start(options.openUrl, options.signInTimeout, [this](const SignInResult& result) {
        signIn->deleteLater();
        // Cleared before the watcher and the listeners run, so that they see no sign-in under way
        // and can start another.
        signIn = nullptr;
        if (signInWatcher) signInWatcher(false);
        if (!result.ok) return tokensReady(failure(result.message));
        accessToken = result.tokens.access;
        refreshToken = result.tokens.refresh;
        // The listeners wait for the store's reply because a failed save still counts as done but
        // carries the notice. Meanwhile getToken already serves new callers from memory.
        options.store->save(result.tokens, [this](bool saved) {
            DropboxResult done = ok();
            if (!saved) done.message = kNotRemembered;
            tokensReady(done);
        });
    });
}

void DropboxOauthV2::tokensReady(const DropboxResult& result) {
    // The list is emptied first because a listener may call getToken again and add to it; that
    // entry belongs to the next round and must not disturb this loop.
    const auto waiters = std::exchange(tokenWaiters, {});
    for (const auto& waiter : waiters) waiter(result);
}

// An empty argument forgets unconditionally, in memory and in the store. Otherwise only the
// current token is forgotten: if two calls used A and the first has already led to B, the second
// leaves B alone and is simply sent again with it.
void DropboxOauthV2::forgetTokens(const QString& used) {
    // A call that failed with an older token must not forget a newer one.
    if (!used.isEmpty() && used != accessToken) return;
    accessToken.clear();
    refreshToken.clear();
    options.store->clear([](bool) {});
}

// Calls whose token expires together share one request: the first starts it and the rest wait in
// refreshWaiters for the same outcome.
void DropboxOauthV2::refresh(std::function<void(bool ok)> done) {
    if (refreshToken.isEmpty()) return done(false);
    refreshWaiters.push_back(std::move(done));
    if (refreshing) return;
    refreshing = true;
    auto finish = [this](bool ok) {
        refreshing = false;
        const auto waiters = std::exchange(refreshWaiters, {});
        for (const auto& waiter : waiters) waiter(ok);
    };
    QNetworkReply* reply =
        sendRequest(manager, refreshRequest(options.hosts, options.appKey, refreshToken));
    if (!reply) return finish(false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, finish] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto tokens = readTokenAnswer(status, reply->read(kMaxAnswerBytes));
        if (!tokens) return finish(false);
        accessToken = tokens->access;
        // Only the access token is replaced; the refresh token is saved again beside it because
        // save takes the pair.
        options.store->save({accessToken, refreshToken}, [](bool) {});
        finish(true);
    });
}

void DropboxOauthV2::run(const std::shared_ptr<Call>& call) {
    getToken([this, call](const DropboxResult& result) {
        if (!result.done) return call->listener(failure(result.message));
        send(call);
    });
}

// Makes one attempt with the current token. The marks of an aborted attempt are reset here so that
// a repeat is not judged by them.
void DropboxOauthV2::send(const std::shared_ptr<Call>& call) {
    call->usedToken = accessToken;
    call->tooLarge = false;
    call->cutReason.clear();
    QNetworkReply* reply = sendRequest(manager, call->build(accessToken));
    if (!reply) return call->listener(failure("Dropbox: the Dropbox address is not usable"));
    call->reply = reply;
    // Any byte in either direction is progress; a server that sends nothing for this long is
    // not waited for.
    auto* stall = new QTimer(reply);
    stall->setSingleShot(true);
    stall->start(options.stallTimeout);
    connect(stall, &QTimer::timeout, reply, [call, reply] {
        // Once a reply has been answered, call->reply is null or belongs to a repeat, so a late
        // timeout must not mark the new attempt as cut.
        if (call->reply != reply) return;
        // Set before abort, because abort emits finished and onAnswer then reads the reason.
        call->cutReason = "Dropbox: the transfer stalled";
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [call, reply, stall](qint64 received, qint64) {
                // Without an argument, start begins the same interval again.
                stall->start();
                if (received > call->maxBytes) {
                    call->tooLarge = true;
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::uploadProgress, this, [call, stall](qint64 sent, qint64 total) {
        stall->start();
        // Qt gives -1 as the total when the size is unknown, and such reports are not passed on.
        if (call->progress && total > 0) call->progress(sent, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, call, reply, stall] {
        stall->stop();
        onAnswer(call, reply);
    });
}

void DropboxOauthV2::onAnswer(const std::shared_ptr<Call>& call, QNetworkReply* reply) {
    reply->deleteLater();
    call->reply = nullptr;
    // The call's own aborts are tested before the status and the network error, since they would
    // otherwise be reported as a lost connection or an incomplete answer.
    if (!call->cutReason.isEmpty()) return call->listener(cutShort(call->cutReason));
    // One byte beyond the limit is requested so that excess shows: with a limit of 10000, a body
    // of 10000 bytes passes and one of 10001 is refused.
    const QByteArray body = reply->read(call->maxBytes + 1);
    if (call->tooLarge || body.size() > call->maxBytes) {
        return call->listener(failure(call->tooLargeMessage));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The attribute is missing when no HTTP answer arrived, and toInt then gives 0.
    if (status == 0) {
        dprint("Network error!");
        return call->listener(failure("Dropbox: no connection"));
    }
    // A good status with the body cut off (the connection dropped) is no good answer.
    if (status >= 200 && status < 300 && reply->error() != QNetworkReply::NoError) {
        return call->listener(cutShort("Dropbox: the answer was cut short"));
    }
    // Shared by a rejected token and a failed refresh. The first time it forgets the token and
    // goes back through run, which waits for another; the second time it reports, so a server that
    // rejects every token cannot cause endless sign-ins.
    auto signInAgain = [this, call, status, body] {
        if (!call->signsInAgain)
            return call->listener(failure(failureMessage(status, body), status));
        if (call->signedInAgain) {
            forgetTokens(call->usedToken);
            return call->listener(failure("Dropbox: the sign-in was not accepted", status));
        }
        call->signedInAgain = true;
        forgetTokens(call->usedToken);
        run(call);
    };
    switch (classifyAnswer(status, body)) {
        case AnswerKind::Ok: {
            DropboxResult done = ok();
            // A body that does not decode, such as a downloaded file that is not JSON, is still a
            // success; the caller finds its bytes in body.
            done.answer = decodeAnswer(body).value_or(QJsonDocument());
            done.body = body;
            done.status = status;
            return call->listener(done);
        }
        case AnswerKind::ExpiredToken:
            // With no refresh token, or after this call has already had its refresh, only a
            // sign-in is left to try.
            if (call->refreshed || refreshToken.isEmpty()) return signInAgain();
            call->refreshed = true;
            return refresh([this, call, signInAgain](bool refreshed) {
                if (refreshed) return send(call);
                signInAgain();
            });
        case AnswerKind::InvalidToken:
            return signInAgain();
        case AnswerKind::Failed:
            return call->listener(failure(failureMessage(status, body), status));
    }
}

void DropboxOauthV2::upload(const QString& filename, const QByteArray& bytes,
                            DropboxListener listener, DropboxProgress progress) {
    auto call = std::make_shared<Call>();
    // Captured by value because the request may be built long after upload has returned, for
    // instance after a sign-in, and again for a repeat.
    call->build = [hosts = options.hosts, filename, bytes](const QString& token) {
        return uploadRequest(hosts, token, filename, bytes);
    };
    call->listener = std::move(listener);
    call->progress = std::move(progress);
    run(call);
}

void DropboxOauthV2::deleteFile(const QString& filename, DropboxListener listener) {
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts, filename](const QString& token) {
        return deleteRequest(hosts, token, filename);
    };
    call->listener = std::move(listener);
    run(call);
}

void DropboxOauthV2::download(const QString& filename, DropboxListener listener) {
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts, filename](const QString& token) {
        return downloadRequest(hosts, token, filename);
    };
    call->listener = std::move(listener);
    call->maxBytes = kMaxDownloadBytes;
    // simplified turns line breaks in the name into spaces, which keeps the message on one line.
    call->tooLargeMessage = QString("Dropbox: %1 is larger than %2 bytes")
                                .arg(filename.simplified())
                                .arg(kMaxDownloadBytes);
    run(call);
}

void DropboxOauthV2::listFolder(DropboxListener listener) {
    auto listing = std::make_shared<Listing>();
    listing->listener = std::move(listener);
    // The deadline counts from the first page, not from a sign-in the user takes time over.
    getToken([this, listing](const DropboxResult& token) {
        if (!token.done) return endListing(listing, failure(token.message));
        listing->deadline.setSingleShot(true);
        connect(&listing->deadline, &QTimer::timeout, this,
                [this, weak = std::weak_ptr<Listing>(listing)] {
                    const auto running = weak.lock();
                    if (!running) return;
                    // A copy of the pointer, because abort leads to the page's listener, which
                    // resets current while the call is still in use.
                    const std::shared_ptr<Call> call = running->current;
                    if (call && call->reply) {
                        call->cutReason = "Dropbox: the listing took too long";
                        return call->reply->abort();
                    }
                    // No request is in flight, for example during a token refresh, so there is
                    // nothing to abort. When the waiting call ends later, its listener sees ended
                    // and stops.
                    endListing(running, cutShort("Dropbox: the listing took too long"));
                });
        listing->deadline.start(options.listDeadline);
        listPage(listing, {}, 0);
    });
}

// Page 0 opens the listing and later pages continue from the cursor. Each page is a Call of its
// own, so a token that expires midway is renewed without starting over.
void DropboxOauthV2::listPage(const std::shared_ptr<Listing>& listing, const QString& cursor,
                              int page) {
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts, cursor, page](const QString& token) {
        return page == 0 ? listFolderRequest(hosts, token)
                         : listFolderContinueRequest(hosts, token, cursor);
    };
    call->listener = [this, listing, page](const DropboxResult& result) {
        // The listing holds the call and the call's listener holds the listing; this breaks the
        // cycle so both can be freed.
        listing->current.reset();
        if (listing->ended) return;
        if (!result.done) return endListing(listing, result);
        const ListingPage answer = readListingPage(result.answer);
        for (const QJsonValue entry : answer.entries) {
            if (listing->entries.size() >= kMaxListEntries) break;
            listing->entries.append(entry);
        }
        if (answer.hasMore) {
            // Pages count from 0, so page 999 is the thousandth and last; if it still announces
            // more, the listing fails instead of passing for complete.
            if (page + 1 >= kMaxListPages || listing->entries.size() >= kMaxListEntries) {
                return endListing(listing, failure("Dropbox: the app folder listing is too long"));
            }
            return listPage(listing, answer.cursor, page + 1);
        }
        endListing(listing, ok());
    };
    listing->current = call;
    run(call);
}

void DropboxOauthV2::endListing(const std::shared_ptr<Listing>& listing,
                                const DropboxResult& result) {
    // The deadline and a page's answer can both get here; the first one wins, so the listener runs
    // once.
    if (listing->ended) return;
    listing->ended = true;
    listing->deadline.stop();
    DropboxResult ended = result;
    // What was listed goes along even when the listing was cut: the caller can tell how much
    // it could not refresh.
    ended.answer = QJsonDocument(QJsonObject{{"entries", listing->entries}});
    const DropboxListener listener = std::move(listing->listener);
    listener(ended);
}

// Uses send instead of run, since getToken could open a sign-in merely to obtain a token to
// revoke.
void DropboxOauthV2::revokeToken(DropboxListener listener) {
    if (accessToken.isEmpty()) {
        forgetTokens({});
        return listener(ok());
    }
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts](const QString& token) {
        return revokeRequest(hosts, token);
    };
    call->signsInAgain = false;
    call->listener = [this, listener](const DropboxResult& result) {
        // Unconditional, because a refresh on the way may have replaced the token the call started
        // with.
        forgetTokens({});
        listener(result);
    };
    send(call);
}

}  // namespace orvex::dropbox
