/*
 * Plays the Dropbox web, API and content hosts on one loopback port, so that client code can be
 * tested without the network. onConnection() collects bytes into requests, handle() turns each
 * into an Answer, and the answer is then sent whole, kept waiting, trickled or cut, depending on
 * the switches a test has set. Signing in runs through approve(), which hands out a code, and
 * tokenAnswer(), which exchanges it for tokens; the other calls need the current access token.
 * Broken client expectations are gathered in problems and do not stop the server.
 */
#include "support/dropbox_stand_in.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>
#include <utility>

namespace orvex::test {

namespace {

// Limits what one connection may have unprocessed, head and body together, before it is aborted.
constexpr qsizetype kMaxRequestBytes = 1024 * 1024;

QByteArray json(const QJsonObject& record) {
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// For "not_found" the summary is "path/not_found/..", and error holds a "path" tag with the inner
// tag nested below it.
QByteArray pathError(const QString& tag) {
    return json({{"error_summary", "path/" + tag + "/.."},
                 {"error", QJsonObject{{".tag", "path"}, {"path", QJsonObject{{".tag", tag}}}}}});
}

// Serves both places an argument can travel, the body of a delete and the header of a download.
// Text that is not JSON gives an empty path, which then matches no file name sent with a slash.
QString pathOf(const QByteArray& argument) {
    return QJsonDocument::fromJson(argument).object().value("path").toString();
}

}  // namespace

// Listening on port 0 takes a free port, so base() is meaningful only after this has run.
DropboxStandIn::DropboxStandIn() {
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, &DropboxStandIn::onConnection);
}

QUrl DropboxStandIn::base() const {
    return QUrl(QString("http://127.0.0.1:%1").arg(server.serverPort()));
}

// All three hosts get the same address, so requests are told apart by path alone. The variables
// belong to the whole process and stay set until clearHosts() removes them.
void DropboxStandIn::exportHosts() const {
    const QByteArray url = base().toString().toUtf8();
    qputenv("ORVEXQ7_DROPBOX_WEB_URL", url);
    qputenv("ORVEXQ7_DROPBOX_API_URL", url);
    qputenv("ORVEXQ7_DROPBOX_CONTENT_URL", url);
}

void DropboxStandIn::clearHosts() {
    qunsetenv("ORVEXQ7_DROPBOX_WEB_URL");
    qunsetenv("ORVEXQ7_DROPBOX_API_URL");
    qunsetenv("ORVEXQ7_DROPBOX_CONTENT_URL");
}

// Stands for the user agreeing on the consent page. It checks the address the client built and
// remembers the challenge and the redirect, which tokenAnswer() compares later. With no token
// issued yet the code is "code-1"; a second call replaces the code, so an earlier one stops
// working.
QString DropboxStandIn::approve(const QUrl& authorizeAddress) {
    const QUrlQuery query(authorizeAddress);
    auto item = [&](const char* name) { return query.queryItemValue(name, QUrl::FullyDecoded); };
    expect(authorizeAddress.path() == "/oauth2/authorize", "authorize path");
    expect(item("client_id") == appKey, "authorize client_id");
    expect(item("response_type") == "code", "authorize response_type");
    expect(item("code_challenge_method") == "S256", "authorize code_challenge_method");
    expect(item("token_access_type") == "offline", "authorize token_access_type");
    expect(!item("state").isEmpty(), "authorize state");
    challenge = item("code_challenge");
    redirect = item("redirect_uri");
    code = "code-" + QString::number(tokensIssued + 1);
    return code;
}

// Returns its condition, so a caller can either note a problem and go on or use the result to
// refuse the request.
bool DropboxStandIn::expect(bool ok, const QString& what) {
    if (!ok) problems << what;
    return ok;
}

QString DropboxStandIn::issueToken() {
    // Only the latest token is kept, so issuing a new one makes the one before it invalid.
    accessToken = QString("sl.standin-access-%1").arg(++tokensIssued);
    return accessToken;
}

// 16 hex digits are the first 64 bits of the hash. Equal contents give equal revisions, whatever
// the file is called.
QString DropboxStandIn::revisionOf(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

// The head already announces the full Content-Length, so after this first byte the client keeps
// waiting for the rest. Without a trickle interval nothing more is sent.
void DropboxStandIn::hold(QTcpSocket* socket, const QByteArray& head, const QByteArray& body) {
    socket->write(head + body.left(1));
    if (trickleMs <= 0) return;
    // One byte at a time, never the last one: the answer never ends.
    auto* tick = new QTimer(socket);
    // The count must outlive this function, so the timer's callback shares it. It starts at 1
    // because the first byte has gone out. For a body of 10 bytes the ticks send those at index 1
    // to 8 and stop at 9.
    auto sent = std::make_shared<qsizetype>(1);
    connect(tick, &QTimer::timeout, socket, [socket, body, sent] {
        if (*sent >= body.size() - 1) return;
        socket->write(body.mid((*sent)++, 1));
    });
    tick->start(trickleMs);
}

void DropboxStandIn::onConnection() {
    // One signal may stand for several connections, so all that are pending are taken.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (offline) return socket->abort();
            // A request may be spread over several reads. What was left unfinished is kept on the
            // socket itself, so connections do not mix.
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            if (buffer.size() > kMaxRequestBytes) return socket->abort();
            // Goes round once per complete request, since one read may hold several.
            for (;;) {
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0) break;
                // Splitting at LF leaves the CR on each line; the trimming below removes it.
                const QList<QByteArray> lines = buffer.left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                Request request;
                request.method = first.value(0);
                request.path = QString::fromLatin1(first.value(1));
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0) {
                        // Names are stored in lower case because header names ignore case and the
                        // lookups here use lower case.
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                    }
                }
                const qsizetype length = request.header("content-length").toLongLong();
                // The 4 is the blank line that ends the head. A head of 100 bytes with a length of
                // 20 needs 124 bytes; until they are there the buffer stays whole and the head is
                // parsed again on the next read.
                if (buffer.size() < end + 4 + length) break;
                request.body = buffer.mid(end + 4, length);
                buffer.remove(0, end + 4 + length);
                // Recorded before it is judged, so refused requests are in the list too.
                requests.push_back(request);
                // Runs before handle(), so a change the callback makes to files or switches
                // already affects this answer.
                if (onRequest) onRequest(request);
                const Answer answer = handle(request);
                QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
                for (const auto& [name, value] : answer.headers)
                    out += name + ": " + value + "\r\n";
                out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
                // The request has been carried out by now: an upload is already stored while its
                // answer waits for releaseWaiting().
                if (waitingPaths.contains(request.path)) {
                    waiting_.emplace_back(socket, out + answer.body);
                    break;
                }
                if (answer.held) {
                    hold(socket, out, answer.body);
                    break;
                }
                // The client is promised the full length and gets half: of 1000 bytes 500 arrive,
                // then the connection closes. disconnectFromHost() sends what is still buffered
                // first, which abort() would discard.
                if (answer.cut) {
                    socket->write(out + answer.body.left(answer.body.size() / 2));
                    socket->disconnectFromHost();
                    break;
                }
                socket->write(out + answer.body);
            }
            socket->setProperty("buffer", buffer);
        });
    }
}

void DropboxStandIn::releaseWaiting() {
    // The list is emptied before writing, so each answer goes out at most once. An entry whose
    // socket has become null is dropped.
    for (auto& [socket, bytes] : std::exchange(waiting_, {})) {
        if (socket) socket->write(bytes);
    }
}

// The checks go from general to particular: method, token, content type, header characters, then
// the endpoint. A request that fails an early one never reaches the files.
DropboxStandIn::Answer DropboxStandIn::handle(const Request& request) {
    const QString& path = request.path;
    // Comes first because the token endpoint is used without a bearer token, which the checks
    // below demand.
    if (path == "/oauth2/token") return tokenEndpoint(request);

    const bool content = path == "/2/files/upload" || path == "/2/files/download";
    const QByteArray wantedMethod = path == "/2/files/download" ? "GET" : "POST";
    if (!expect(request.method == wantedMethod, path + " method")) return {400, "method", {}};
    const QByteArray authorization = request.header("authorization");
    if (!expect(authorization.startsWith("Bearer "), path + " authorization")) {
        return {400, "authorization", {}};
    }
    // 7 is the length of "Bearer ".
    const QString token = QString::fromUtf8(authorization.mid(7));
    // Looked at before the current token, so a test can expire the token in use and have the
    // client refresh it.
    if (expiredTokens.contains(token)) {
        return {401,
                json({{"error_summary", "expired_access_token/"},
                      {"error", QJsonObject{{".tag", "expired_access_token"}}}}),
                {{"Content-Type", "application/json"}}};
    }
    // The access token is empty before sign-in and after a revoke; the first test keeps an empty
    // token from matching it.
    if (token.isEmpty() || token != accessToken) {
        return {401,
                json({{"error_summary", "invalid_access_token/"},
                      {"error", QJsonObject{{".tag", "invalid_access_token"}}}}),
                {{"Content-Type", "application/json"}}};
    }
    const QByteArray contentType = request.header("content-type");
    if (!content && path != "/2/files/download") {
        if (!expect(contentType == "application/json", path + " content type")) {
            return {400, "content type", {}};
        }
    }
    const QByteArray argument = request.header("dropbox-api-arg");
    for (const char c : argument) {
        // The argument travels in an HTTP header, so other characters must be escaped in the JSON.
        // The cast matters where char is signed, since such bytes would be negative there.
        if (uchar(c) >= 0x80) {
            expect(false, path + " Dropbox-API-Arg is not ASCII");
            return {400, "header", {}};
        }
    }

    if (path == "/2/auth/token/revoke") {
        expect(request.body == "null", "revoke body");
        // Only the access token goes; the refresh token can still obtain a new one.
        accessToken.clear();
        return {200, "null", {{"Content-Type", "application/json"}}};
    }
    if (path == "/2/files/upload") {
        expect(contentType == "application/octet-stream", "upload content type");
        // A forced failure returns before anything is stored.
        if (uploadStatus != 0) return {uploadStatus, "Internal Server Error", {}};
        const QJsonObject arg = QJsonDocument::fromJson(argument).object();
        // isBool() tells a mute that was sent as false from one that was left out.
        expect(arg.value("mode").toString() == "add" && arg.value("autorename").toBool() &&
                   arg.value("mute").isBool() && !arg.value("mute").toBool(),
               "upload mode, autorename, mute");
        QString name = arg.value("path").toString().mid(1);
        if (!expect(arg.value("path").toString().startsWith('/'), "upload path"))
            return {400, "", {}};
        // Each round starts again from the requested name, so a second and third "a.txt" become "a
        // (1).txt" and "a (2).txt", without numbers piling up.
        for (int n = 1; files.contains(name); ++n) {
            name = arg.value("path").toString().mid(1);
            const qsizetype dot = name.lastIndexOf('.');
            name = name.left(dot) + QString(" (%1)").arg(n) + name.mid(dot);
        }
        files.insert(name, request.body);
        return {200,
                json({{"name", name},
                      {"path_display", "/" + name},
                      {"size", request.body.size()},
                      {"rev", revisionOf(request.body)}}),
                {{"Content-Type", "application/json"}}};
    }
    if (path == "/2/files/delete") {
        if (deleteStatus != 0) return {deleteStatus, json({{"error", "not_found"}}), {}};
        const QString name = pathOf(request.body).mid(1);
        if (!files.remove(name))
            return {409, pathError("not_found"), {{"Content-Type", "application/json"}}};
        return {200, json({{"name", name}}), {{"Content-Type", "application/json"}}};
    }
    if (path == "/2/files/list_folder") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        expect(body.keys() == QStringList{"path"} && body.value("path").toString().isEmpty(),
               "list_folder body");
        return held(listing(0), 0);
    }
    if (path == "/2/files/list_folder/continue") {
        // The cursor itself carries the page, "page-2" meaning page 2, so nothing has to be
        // remembered between the calls.
        const QString cursor =
            QJsonDocument::fromJson(request.body).object().value("cursor").toString();
        if (!cursor.startsWith("page-")) return {409, pathError("reset"), {}};
        return held(listing(cursor.mid(5).toInt()), cursor.mid(5).toInt());
    }
    if (path == "/2/files/download") {
        expect(request.body.isEmpty(), "download body");
        const QString name = pathOf(argument).mid(1);
        if (!files.contains(name))
            return {409, pathError("not_found"), {{"Content-Type", "application/json"}}};
        Answer answer{200,
                      files.value(name),
                      {{"Content-Type", "application/octet-stream"},
                       {"Dropbox-API-Result", json({{"name", name}})}}};
        answer.cut = cutDownloads.contains(name);
        return answer;
    }
    expect(false, "unknown path " + path);
    return {404, "", {}};
}

// The status is replaced after the exchange has run, so a forced failure still uses up the code or
// issues a token.
DropboxStandIn::Answer DropboxStandIn::tokenEndpoint(const Request& request) {
    Answer answer = tokenAnswer(request);
    if (tokenStatus != 0) answer.status = tokenStatus;
    return answer;
}

DropboxStandIn::Answer DropboxStandIn::tokenAnswer(const Request& request) {
    expect(request.method == "POST", "token method");
    expect(request.header("content-type") == "application/x-www-form-urlencoded",
           "token content type");
    expect(request.header("authorization").isEmpty(), "token needs no app secret");
    const QUrlQuery form(QString::fromLatin1(request.body));
    auto field = [&](const char* name) { return form.queryItemValue(name, QUrl::FullyDecoded); };
    const QList<QPair<QByteArray, QByteArray>> jsonType{{"Content-Type", "application/json"}};
    auto refused = [&](const char* why) {
        return Answer{400, json({{"error", "invalid_grant"}, {"error_description", why}}),
                      jsonType};
    };
    if (field("client_id") != appKey) return refused("unknown client_id");
    // A refresh gives a new access token but no refresh token in the answer; the client must keep
    // the one it has.
    if (field("grant_type") == "refresh_token") {
        if (refreshFails || field("refresh_token") != refreshToken)
            return refused("refresh token is invalid");
        return {
            200,
            json({{"access_token", issueToken()}, {"token_type", "bearer"}, {"expires_in", 14400}}),
            jsonType};
    }
    if (field("grant_type") != "authorization_code") return refused("unsupported grant_type");
    // PKCE with S256: the challenge is the hash of the verifier in URL-safe base64 without
    // padding, 43 characters for 32 bytes.
    const QByteArray digest =
        QCryptographicHash::hash(field("code_verifier").toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // A used code is cleared, so without the test for empty a request that left the field out
    // would match it.
    if (code.isEmpty() || field("code") != code)
        return refused("code doesn't exist or has expired");
    if (!expect(QString::fromLatin1(digest) == challenge, "PKCE verifier matches the challenge")) {
        return refused("invalid code verifier");
    }
    if (field("redirect_uri") != redirect) return refused("redirect_uri mismatch");
    // The code works once, but a refusal above leaves it valid for another attempt.
    code.clear();
    // Set before issueToken() raises the count, so both tokens of one exchange carry the same
    // number.
    refreshToken = QString("standin-refresh-%1").arg(tokensIssued + 1);
    return {200,
            json({{"access_token", issueToken()},
                  {"token_type", "bearer"},
                  {"expires_in", 14400},
                  {"refresh_token", refreshToken},
                  {"account_id", "dbid:standin"},
                  {"uid", "12345"}}),
            jsonType};
}

DropboxStandIn::Answer DropboxStandIn::held(Answer answer, int page) const {
    answer.held = page == holdListPage;
    return answer;
}

// Builds the complete list anew for every page and cuts the page out, so files added or removed
// between two calls shift the later pages.
DropboxStandIn::Answer DropboxStandIn::listing(int page) {
    QJsonArray all;
    for (auto it = files.begin(); it != files.end(); ++it) {
        all.append(QJsonObject{{".tag", "file"},
                               {"name", it.key()},
                               {"path_display", "/" + it.key()},
                               {"size", claimedSizes.value(it.key(), it.value().size())},
                               {"rev", revisionOf(it.value())}});
    }
    for (const QJsonValue entry : extraEntries) all.append(entry);
    QJsonArray entries;
    // With a page size of 2, page 1 starts at index 2 and takes entries 2 and 3. A page past the
    // end comes out empty.
    for (qsizetype i = qsizetype(page) * pageSize; i < all.size() && entries.size() < pageSize;
         ++i) {
        entries.append(all[i]);
    }
    // With a page size of 2, five entries give more after page 1 (4 < 5) and none after page 2;
    // exactly four end with page 1.
    const bool more = qsizetype(page + 1) * pageSize < all.size();
    return {200,
            json({{"entries", entries},
                  {"cursor", QString("page-%1").arg(page + 1)},
                  {"has_more", more}}),
            {{"Content-Type", "application/json"}}};
}

}  // namespace orvex::test
