#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include "dropbox/dropbox_hosts.h"

namespace orvex::dropbox {

// One HTTP request to Dropbox, built without any network so that its exact form can be checked.
struct DropboxRequest {
    QByteArray method;  // "GET" or "POST"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

// The compact JSON of a "Dropbox-API-Arg" header: every character outside ASCII written as
// \uXXXX (UTF-16 units), since an HTTP header carries ASCII only.
QByteArray apiArg(const QJsonObject& argument);

// The path of a file at the app folder's root.
QString rootPath(const QString& filename);

DropboxRequest uploadRequest(const DropboxHosts& hosts, const QString& token,
                             const QString& filename, const QByteArray& bytes);
DropboxRequest deleteRequest(const DropboxHosts& hosts, const QString& token,
                             const QString& filename);
DropboxRequest listFolderRequest(const DropboxHosts& hosts, const QString& token);
DropboxRequest listFolderContinueRequest(const DropboxHosts& hosts, const QString& token,
                                         const QString& cursor);
DropboxRequest downloadRequest(const DropboxHosts& hosts, const QString& token,
                               const QString& filename);
DropboxRequest revokeRequest(const DropboxHosts& hosts, const QString& token);

// The authorization-code grant with PKCE: no app secret, the verifier proves the caller.
QUrl authorizeUrl(const DropboxHosts& hosts, const QString& appKey, const QString& challenge,
                  const QString& redirect, const QString& state);
DropboxRequest tokenRequest(const DropboxHosts& hosts, const QString& appKey, const QString& code,
                            const QString& verifier, const QString& redirect);
DropboxRequest refreshRequest(const DropboxHosts& hosts, const QString& appKey,
                              const QString& refreshToken);

}  // namespace orvex::dropbox
