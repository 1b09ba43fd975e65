#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

#include "dropbox/dropbox_hosts.h"
#include "dropbox/token_store.h"

namespace orvex::dropbox {

using OpenUrl = std::function<bool(const QUrl& url)>;

struct SignInResult {
    bool ok = false;
    StoredTokens tokens;
    QString message;  // "Dropbox: ..." when not ok
};

// One sign-in with the authorization-code grant and PKCE. It listens on a loopback port chosen
// at run time, opens the authorization page in the system browser through `openUrl`, takes the
// code from the browser's redirect to http://127.0.0.1:PORT/, checks the state, and trades the
// code and the verifier for tokens. It ends exactly once: tokens, an error, cancel() or the
// timeout; then nothing listens any more.
class DropboxSignIn : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SignInResult&)>;

    DropboxSignIn(QNetworkAccessManager& manager, DropboxHosts hosts, QString appKey,
                  QObject* parent = nullptr);
    ~DropboxSignIn() override;

    void start(const OpenUrl& openUrl, std::chrono::milliseconds timeout, Done done);
    void cancel();
    bool waiting() const { return static_cast<bool>(done); }
    quint16 port() const { return server.serverPort(); }

    // PKCE's S256 challenge: base64url without padding of the verifier's SHA-256.
    static QString challengeFor(const QString& verifier);

private:
    void onConnection();
    void onRequest(QTcpSocket* socket, const QByteArray& target);
    void exchange(const QString& code);
    void finish(const SignInResult& result);

    QNetworkAccessManager& manager;
    DropboxHosts hosts;
    QString appKey;
    QTcpServer server;
    QTimer timeoutTimer;
    QPointer<QNetworkReply> tokenReply;
    QString verifier;
    QString state;
    QString redirect;
    Done done;
};

}  // namespace orvex::dropbox
