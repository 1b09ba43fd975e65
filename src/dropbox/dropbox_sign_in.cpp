/*
 * Runs a browser sign-in from a loopback listener to a pair of tokens. start() listens, builds the
 * page address from the port it got and opens the browser; the redirect comes back through
 * onConnection, is parsed by readSignInRedirect and judged by onRequest, and a good code goes on
 * to exchange(). Failures, success, timeout and cancel all meet in finish(), which reports only
 * while `done` is set. That callback is therefore both the result channel and the mark of a
 * running sign-in.
 */
#include "dropbox/dropbox_sign_in.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>

#include "dropbox/dropbox_answer.h"
#include "dropbox/dropbox_request.h"
#include "dropbox/dropbox_transport.h"

namespace orvex::dropbox {

namespace {

// Applies only while the end of the head is missing: 8192 bytes without a blank line still wait
// for more, 8193 are too many.
constexpr qsizetype kMaxRequestBytes = 8192;

QString randomText(int length) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString text;
    text.reserve(length);
    auto* random = QRandomGenerator::system();
    // The alphabet holds 26 + 26 + 10 + 4 = 66 characters, the ones PKCE allows in a verifier.
    // bounded(66) gives 0 to 65, so the terminating zero is never picked; change both together.
    for (int i = 0; i < length; ++i) text += QChar(alphabet[random->bounded(66)]);
    return text;
}

// Puts `text` into the HTML as it stands, so pass fixed sentences and nothing taken from the
// request. disconnectFromHost() closes only after the pending bytes are written.
void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& text) {
    const QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvex Q7"
        "</title></head><body><p>" +
        text + "</p></body></html>";
    socket->write("HTTP/1.1 " + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                  "Content-Length: " +
                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
    socket->disconnectFromHost();
}

}  // namespace

// Works on the whole head at once and keeps nothing between calls. "GET /?state=S&code=C HTTP/1.1"
// gives Code with "C" when `state` is "S"; the state is compared before the code is looked at, so
// a redirect of some other sign-in is never traded.
SignInRedirect readSignInRedirect(const QByteArray& bytes, const QString& state) {
    using Kind = SignInRedirect::Kind;
    if (bytes.indexOf("\r\n\r\n") < 0)
        return {bytes.size() > kMaxRequestBytes ? Kind::TooLarge : Kind::Incomplete, {}, {}};
    const QList<QByteArray> line = bytes.left(bytes.indexOf("\r\n")).split(' ');
    if (line.size() != 3 || line[0] != "GET") return {Kind::NotAGet, {}, {}};
    // Browsers write a space in a query as "+".
    const QUrl url(QString::fromLatin1(QByteArray(line[1]).replace('+', "%20")));
    const QUrlQuery query(url);
    if (url.path() != "/" || query.queryItemValue("state", QUrl::FullyDecoded) != state)
        return {Kind::NotOurs, {}, {}};
    const QString code = query.queryItemValue("code", QUrl::FullyDecoded);
    if (!code.isEmpty()) return {Kind::Code, code, {}};
    QString reason = query.queryItemValue("error_description", QUrl::FullyDecoded);
    if (reason.isEmpty()) reason = query.queryItemValue("error", QUrl::FullyDecoded);
    return {Kind::NotCompleted, {}, reason};
}

DropboxSignIn::DropboxSignIn(QNetworkAccessManager& manager, DropboxHosts hosts, QString appKey,
                             QObject* parent)
    : QObject(parent), manager(manager), hosts(std::move(hosts)), appKey(std::move(appKey)) {
    timeoutTimer.setSingleShot(true);
    connect(&timeoutTimer, &QTimer::timeout, this, [this] {
        finish({false, {}, "Dropbox: sign-in timed out"});
    });
    connect(&server, &QTcpServer::newConnection, this, &DropboxSignIn::onConnection);
}

DropboxSignIn::~DropboxSignIn() {
    if (tokenReply) tokenReply->abort();
}

QString DropboxSignIn::challengeFor(const QString& verifier) {
    // The verifier is ASCII, so Latin-1 loses nothing. The 32 digest bytes become 43 characters
    // once the one padding "=" is left off.
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void DropboxSignIn::start(const OpenUrl& openUrl, std::chrono::milliseconds timeout,
                          Done whenDone) {
    // Set before anything can fail, since finish() does nothing without it.
    done = std::move(whenDone);
    // Port 0 lets the system choose a free port; the redirect address below can only be built once
    // listening has begun.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return finish({false, {}, "Dropbox: cannot wait for the sign-in on this computer"});
    }
    // 64 characters lie within the 43 to 128 that PKCE demands of a verifier.
    verifier = randomText(64);
    state = randomText(24);
    redirect = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    const QUrl page = authorizeUrl(hosts, appKey, challengeFor(verifier), redirect, state);
    if (!page.isValid()) return finish({false, {}, "Dropbox: the sign-in address is not usable"});
    // Runs on through the token exchange as well: only finish() stops it, so the limit covers the
    // whole sign-in and not just the wait for the browser.
    timeoutTimer.start(timeout);
    if (!openUrl || !openUrl(page)) {
        finish({false, {}, "Dropbox: cannot open the browser for the sign-in"});
    }
}

void DropboxSignIn::cancel() {
    finish({false, {}, "Dropbox: sign-in cancelled"});
}

void DropboxSignIn::onConnection() {
    // One newConnection signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // The page must reach the browser even when the sign-in ends (and goes) at once.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A head may come in several pieces. What has arrived is kept as a property of its own
            // socket, so parallel connections don't mix, and is parsed again from the start each
            // time.
            const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            const SignInRedirect redirect = readSignInRedirect(buffer, state);
            if (redirect.kind == SignInRedirect::Kind::TooLarge) return socket->abort();
            const bool waitForMore = redirect.kind == SignInRedirect::Kind::Incomplete;
            socket->setProperty("buffer", waitForMore ? buffer : QByteArray());
            if (!waitForMore) onRequest(socket, redirect);
        });
    }
}

void DropboxSignIn::onRequest(QTcpSocket* socket, const SignInRedirect& redirect) {
    using Kind = SignInRedirect::Kind;
    if (redirect.kind == Kind::NotAGet)
        return answer(socket, "400 Bad Request", "This is not a sign-in address.");
    // A stray request, such as a browser asking for /favicon.ico, gets a 404 and the sign-in goes
    // on waiting. Once a token request is under way, a repeated redirect ends here too and cannot
    // start a second exchange.
    if (redirect.kind == Kind::NotOurs || !waiting() || tokenReply)
        return answer(socket, "404 Not Found", "This is not a sign-in address.");
    if (redirect.kind == Kind::NotCompleted) {
        answer(socket, "200 OK", "The sign-in to Dropbox did not complete.");
        if (redirect.reason.isEmpty()) return finish({false, {}, "Dropbox: sign-in not completed"});
        // Wrapped like an OAuth error body so that failureMessage() words it just as it does a
        // refused token request; status 0 stands for no HTTP answer.
        const QJsonObject record{
            {"error_description", "sign-in not completed: " + redirect.reason}};
        return finish({false, {}, failureMessage(0, QJsonDocument(record).toJson())});
    }
    answer(socket, "200 OK",
           "Signed in to Dropbox. You can close this page and return to Orvex Q7.");
    server.close();
    exchange(redirect.code);
}

void DropboxSignIn::exchange(const QString& code) {
    tokenReply = sendRequest(manager, tokenRequest(hosts, appKey, code, verifier, redirect));
    if (!tokenReply) return finish({false, {}, "Dropbox: the token address is not usable"});
    connect(tokenReply, &QNetworkReply::finished, this, [this, reply = tokenReply.data()] {
        reply->deleteLater();
        // Without an HTTP answer the attribute is unset and reads as 0, which is how a lost
        // connection is told from a refusal by Dropbox.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->read(1024 * 1024);
        if (status == 0) return finish({false, {}, "Dropbox: no connection"});
        const std::optional<StoredTokens> tokens = readTokenAnswer(status, body);
        if (!tokens) return finish({false, {}, failureMessage(status, body)});
        finish({true, *tokens, {}});
    });
}

void DropboxSignIn::finish(const SignInResult& result) {
    if (!done) return;
    timeoutTimer.stop();
    server.close();
    if (tokenReply) {
        // abort() emits finished(), and the handler would then report "no connection" in place of
        // the real result, such as a cancel. Disconnecting has to come first.
        tokenReply->disconnect(this);
        tokenReply->abort();
    }
    verifier.clear();
    // `done` is emptied before the call, so waiting() is already false inside the callback and a
    // nested finish() returns at once. Nothing here touches a member afterwards, so the callback
    // may destroy this object.
    const Done whenDone = std::exchange(done, {});
    whenDone(result);
}

}  // namespace orvex::dropbox
