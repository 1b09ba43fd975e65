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

// What the browser's request to the sign-in's loopback address says, as far as it has arrived.
struct SignInRedirect {
    enum class Kind {
        Incomplete,    // the request's head has not arrived whole yet
        TooLarge,      // far more than any browser sends, and still no end of the head
        NotAGet,       // not a request line of a GET
        NotOurs,       // another address, or a state that is not this sign-in's
        Code,          // the code to trade for tokens
        NotCompleted,  // Dropbox sent the user back without a code; `reason` says why, if it did
    };
    Kind kind = Kind::Incomplete;
    QString code;
    QString reason;
};
// Reads the request head in `bytes` (everything received so far) for the sign-in of `state`.
SignInRedirect readSignInRedirect(const QByteArray& bytes, const QString& state);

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
    void onRequest(QTcpSocket* socket, const SignInRedirect& redirect);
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
