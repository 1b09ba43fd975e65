/*
 * Turns Dropbox operations into plain request values (method, address, headers, body) without
 * sending them. Each address is a base from DropboxHosts plus a fixed path; an unusable base gives
 * an invalid URL, which sendRequest later answers with nullptr. File contents travel through the
 * content host with their argument as JSON in a header, while the other requests post JSON or form
 * fields to the api host. For a sign-in, authorizeUrl comes first, tokenRequest trades the code it
 * leads to, and refreshRequest gets a new access token later.
 */
#include "dropbox/dropbox_request.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace orvex::dropbox {

namespace {

QUrl endpoint(const QUrl& base, const QString& path) {
    if (!base.isValid()) return {};
    QUrl url = base;
    QString prefix = url.path();
    if (prefix.endsWith('/')) prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QByteArray bearer(const QString& token) {
    return "Bearer " + token.toUtf8();
}

QByteArray json(const QJsonObject& record) {
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

DropboxRequest jsonPost(const QUrl& url, const QString& token, const QByteArray& body) {
    return {"POST",
            url,
            {{"Authorization", bearer(token)}, {"Content-Type", "application/json"}},
            body};
}

// Form bodies percent-encode everything but the unreserved characters.
QByteArray form(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // A separator goes in only once something is written: {"a", "1"}, {"b", "x y"} becomes
        // "a=1&b=x%20y".
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

DropboxRequest formPost(const QUrl& url, const QByteArray& body) {
    return {"POST", url, {{"Content-Type", "application/x-www-form-urlencoded"}}, body};
}

}  // namespace

// Returns the first match, whatever its case, as HTTP header names are case-insensitive. A missing
// header and one with an empty value look the same to the caller.
QByteArray DropboxRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QByteArray apiArg(const QJsonObject& argument) {
    const QString text = QString::fromUtf8(json(argument));
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x7f) {
            out += char(unit);
        } else {
            out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
        }
    }
    return out;
}

QString rootPath(const QString& filename) {
    return "/" + filename;
}

DropboxRequest uploadRequest(const DropboxHosts& hosts, const QString& token,
                             const QString& filename, const QByteArray& bytes) {
    // "add" with autorename never overwrites: when the name is taken, Dropbox stores the file
    // under another one, so the caller has to read the final name from the answer.
    const QJsonObject argument{
        {"path", rootPath(filename)}, {"mode", "add"}, {"autorename", true}, {"mute", false}};
    return {"POST",
            endpoint(hosts.content, "/2/files/upload"),
            {{"Authorization", bearer(token)},
             {"Content-Type", "application/octet-stream"},
             {"Dropbox-API-Arg", apiArg(argument)}},
            bytes};
}

DropboxRequest deleteRequest(const DropboxHosts& hosts, const QString& token,
                             const QString& filename) {
    return jsonPost(endpoint(hosts.api, "/2/files/delete"), token,
                    json({{"path", rootPath(filename)}}));
}

DropboxRequest listFolderRequest(const DropboxHosts& hosts, const QString& token) {
    // Dropbox names the root folder with an empty path, not with "/".
    return jsonPost(endpoint(hosts.api, "/2/files/list_folder"), token, json({{"path", ""}}));
}

DropboxRequest listFolderContinueRequest(const DropboxHosts& hosts, const QString& token,
                                         const QString& cursor) {
    return jsonPost(endpoint(hosts.api, "/2/files/list_folder/continue"), token,
                    json({{"cursor", cursor}}));
}

DropboxRequest downloadRequest(const DropboxHosts& hosts, const QString& token,
                               const QString& filename) {
    return {"GET",
            endpoint(hosts.content, "/2/files/download"),
            {{"Authorization", bearer(token)},
             {"Dropbox-API-Arg", apiArg({{"path", rootPath(filename)}})}},
            {}};
}

DropboxRequest revokeRequest(const DropboxHosts& hosts, const QString& token) {
    // The call takes no argument, which a JSON body expresses as null.
    return jsonPost(endpoint(hosts.api, "/2/auth/token/revoke"), token, "null");
}

QUrl authorizeUrl(const DropboxHosts& hosts, const QString& appKey, const QString& challenge,
                  const QString& redirect, const QString& state) {
    QUrl url = endpoint(hosts.web, "/oauth2/authorize");
    // Setting a query on an empty URL would make it count as valid, and the caller's isValid()
    // check would no longer notice the unusable base.
    if (!url.isValid()) return url;
    QUrlQuery query;
    const QList<QPair<QString, QString>> items{{"client_id", appKey},
                                               {"response_type", "code"},
                                               {"code_challenge", challenge},
                                               {"code_challenge_method", "S256"},
                                               {"redirect_uri", redirect},
                                               {"token_access_type", "offline"},
                                               {"state", state}};
    for (const auto& [name, value] : items) {
        // Encoded beforehand because QUrlQuery leaves a "+" as it is and the receiver would read
        // it as a space; "&" and "=" inside a value are kept from splitting it too.
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
    return url;
}

// `redirect` must be the same text that authorizeUrl was given, and `verifier` the one its
// challenge was made from; otherwise the server refuses the code.
DropboxRequest tokenRequest(const DropboxHosts& hosts, const QString& appKey, const QString& code,
                            const QString& verifier, const QString& redirect) {
    return formPost(endpoint(hosts.api, "/oauth2/token"),
                    form({{"grant_type", "authorization_code"},
                          {"code", code},
                          {"client_id", appKey},
                          {"code_verifier", verifier},
                          {"redirect_uri", redirect}}));
}

DropboxRequest refreshRequest(const DropboxHosts& hosts, const QString& appKey,
                              const QString& refreshToken) {
    return formPost(endpoint(hosts.api, "/oauth2/token"), form({{"grant_type", "refresh_token"},
                                                                {"refresh_token", refreshToken},
                                                                {"client_id", appKey}}));
}

}  // namespace orvex::dropbox
