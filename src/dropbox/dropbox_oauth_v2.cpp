#include "dropbox/dropbox_oauth_v2.h"

#include <QJsonObject>
#include <QNetworkProxy>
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

DropboxResult failure(const QString& message) {
    return {false, message, {}, {}};
}

}  // namespace

struct DropboxOauthV2::Call {
    std::function<DropboxRequest(const QString& token)> build;
    DropboxListener listener;
    DropboxProgress progress;
    qint64 maxBytes = kMaxAnswerBytes;
    QString tooLargeMessage = "Dropbox: the answer is too large";
    bool retries = true;  // false: an error answer is reported, never recovered from
    bool refreshed = false;
    bool signedInAgain = false;
    bool tooLarge = false;
    QString usedToken;
};

DropboxOauthV2::DropboxOauthV2(DropboxOptions options, QObject* parent)
    : QObject(parent), options(std::move(options)) {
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

void DropboxOauthV2::getToken(DropboxListener listener) {
    if (!accessToken.isEmpty()) return listener({true, {}, {}, {}});
    tokenWaiters.push_back(std::move(listener));
    if (loading || signIn) return;
    if (storeRead) return startSignIn();
    loading = true;
    options.store->load([this](const StoredTokens& stored, bool reachable) {
        loading = false;
        storeRead = true;
        StoredTokens tokens = stored;
        const QString legacy = options.takeLegacyToken ? options.takeLegacyToken() : QString();
        if (tokens.empty() && !legacy.isEmpty()) {
            tokens.access = legacy;
            if (reachable) options.store->save(tokens, [](bool) {});
        }
        accessToken = tokens.access;
        refreshToken = tokens.refresh;
        if (!accessToken.isEmpty()) return tokensReady({true, {}, {}, {}});
        if (refreshToken.isEmpty()) return startSignIn();
        refresh([this](bool ok) {
            if (ok) return tokensReady({true, {}, {}, {}});
            forgetTokens({});
            startSignIn();
        });
    });
}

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
        signIn = nullptr;
        if (signInWatcher) signInWatcher(false);
        if (!result.ok) return tokensReady(failure(result.message));
        accessToken = result.tokens.access;
        refreshToken = result.tokens.refresh;
        options.store->save(result.tokens, [this](bool saved) {
            tokensReady({true, saved ? QString() : kNotRemembered, {}, {}});
        });
    });
}

void DropboxOauthV2::tokensReady(const DropboxResult& result) {
    const auto waiters = std::exchange(tokenWaiters, {});
    for (const auto& waiter : waiters) waiter(result);
}

void DropboxOauthV2::forgetTokens(const QString& used) {
    // A call that failed with an older token must not forget a newer one.
    if (!used.isEmpty() && used != accessToken) return;
    accessToken.clear();
    refreshToken.clear();
    options.store->clear([](bool) {});
}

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

void DropboxOauthV2::send(const std::shared_ptr<Call>& call) {
    call->usedToken = accessToken;
    call->tooLarge = false;
    QNetworkReply* reply = sendRequest(manager, call->build(accessToken));
    if (!reply) return call->listener(failure("Dropbox: the Dropbox address is not usable"));
    connect(reply, &QNetworkReply::downloadProgress, this, [call, reply](qint64 received, qint64) {
        if (received > call->maxBytes) {
            call->tooLarge = true;
            reply->abort();
        }
    });
    if (call->progress) {
        connect(reply, &QNetworkReply::uploadProgress, this, [call](qint64 sent, qint64 total) {
            if (total > 0) call->progress(sent, total);
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, call, reply] { onAnswer(call, reply); });
}

void DropboxOauthV2::onAnswer(const std::shared_ptr<Call>& call, QNetworkReply* reply) {
    reply->deleteLater();
    const QByteArray body = reply->read(call->maxBytes + 1);
    if (call->tooLarge || body.size() > call->maxBytes) {
        return call->listener(failure(call->tooLargeMessage));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        dprint("Network error!");
        return call->listener(failure("Dropbox: no connection"));
    }
    const AnswerKind kind =
        call->retries ? classifyAnswer(status, body)
                      : (status >= 200 && status < 300 ? AnswerKind::Ok : AnswerKind::Failed);
    auto signInAgain = [this, call] {
        if (call->signedInAgain) {
            forgetTokens(call->usedToken);
            return call->listener(failure("Dropbox: the sign-in was not accepted"));
        }
        call->signedInAgain = true;
        forgetTokens(call->usedToken);
        run(call);
    };
    switch (kind) {
        case AnswerKind::Ok:
            return call->listener({true, {}, decodeAnswer(body).value_or(QJsonDocument()), body});
        case AnswerKind::ExpiredToken:
            if (call->refreshed || refreshToken.isEmpty()) return signInAgain();
            call->refreshed = true;
            return refresh([this, call, signInAgain](bool ok) {
                if (ok) return send(call);
                signInAgain();
            });
        case AnswerKind::InvalidToken:
            return signInAgain();
        case AnswerKind::Failed:
            return call->listener(failure(failureMessage(status, body)));
    }
}

void DropboxOauthV2::upload(const QString& filename, const QByteArray& bytes,
                            DropboxListener listener, DropboxProgress progress) {
    auto call = std::make_shared<Call>();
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
    call->tooLargeMessage = QString("Dropbox: %1 is larger than %2 bytes")
                                .arg(filename.simplified())
                                .arg(kMaxDownloadBytes);
    run(call);
}

void DropboxOauthV2::listFolder(DropboxListener listener) {
    listPage(std::make_shared<QJsonArray>(), {}, 0, std::move(listener));
}

void DropboxOauthV2::listPage(const std::shared_ptr<QJsonArray>& entries, const QString& cursor,
                              int page, DropboxListener listener) {
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts, cursor, page](const QString& token) {
        return page == 0 ? listFolderRequest(hosts, token)
                         : listFolderContinueRequest(hosts, token, cursor);
    };
    call->listener = [this, entries, page, listener](const DropboxResult& result) {
        if (!result.done) return listener(result);
        const ListingPage answer = readListingPage(result.answer);
        for (const QJsonValue entry : answer.entries) {
            if (entries->size() >= kMaxListEntries) break;
            entries->append(entry);
        }
        if (answer.hasMore) {
            if (page + 1 >= kMaxListPages || entries->size() >= kMaxListEntries) {
                return listener(failure("Dropbox: the app folder listing is too long"));
            }
            return listPage(entries, answer.cursor, page + 1, listener);
        }
        listener({true, {}, QJsonDocument(QJsonObject{{"entries", *entries}}), {}});
    };
    run(call);
}

void DropboxOauthV2::revokeToken(DropboxListener listener) {
    if (accessToken.isEmpty()) {
        forgetTokens({});
        return listener({true, {}, {}, {}});
    }
    auto call = std::make_shared<Call>();
    call->build = [hosts = options.hosts](const QString& token) {
        return revokeRequest(hosts, token);
    };
    call->retries = false;
    call->listener = [this, listener](const DropboxResult& result) {
        forgetTokens({});
        listener(result);
    };
    send(call);
}

}  // namespace orvex::dropbox
