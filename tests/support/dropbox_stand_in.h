#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <vector>

class QTcpSocket;

namespace orvex::test {

// A local stand-in for Dropbox's three hosts on one loopback port. It checks each request's
// method, path, headers and body as the client must send them (a mismatch is recorded in
// `problems` and answered 400), answers as Dropbox does, and records what it received.
class DropboxStandIn : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    DropboxStandIn();
    QUrl base() const;
    // Points the client's three hosts at this server for the life of the stand-in.
    void exportHosts() const;
    static void clearHosts();

    // The user approving the sign-in at the web host: remembers the challenge and redirect of the
    // authorization address and returns the code the browser would be sent back with.
    QString approve(const QUrl& authorizeAddress);

    QString appKey = "standinappkey01";
    QString accessToken;  // accepted
    QSet<QString> expiredTokens;
    QString refreshToken;  // accepted by the token endpoint
    bool refreshFails = false;
    int pageSize = 100;
    QMap<QString, QByteArray> files;  // the app folder's root
    QJsonArray extraEntries;          // listed as they are, after the files
    QMap<QString, qint64> claimedSizes;
    int uploadStatus = 0;  // when set, every upload is answered with this status
    // When set, every delete is answered with this status and an error naming "not_found" (a
    // server that has no such address, not Dropbox's answer about the file).
    int deleteStatus = 0;
    int tokenStatus = 0;   // when set, token answers carry this status and their usual body
    bool offline = false;  // every connection is dropped before it is answered
    // The listing page (0 for the first) that is never finished: its headers and first byte
    // are sent, then nothing, or one more byte every `trickleMs` when that is set.
    int holdListPage = -1;
    int trickleMs = 0;
    // Downloads of these files stop halfway and the connection closes.
    QSet<QString> cutDownloads;
    // Runs as each request arrives, before it is answered.
    std::function<void(const Request&)> onRequest;
    // Answers to requests for these paths are made at once but sent only by `releaseWaiting`.
    QSet<QString> waitingPaths;
    void releaseWaiting();

    // A file's revision as listed: it changes with the file's contents.
    static QString revisionOf(const QByteArray& bytes);

    std::vector<Request> requests;
    QStringList problems;
    int tokensIssued = 0;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool held = false;
        bool cut = false;
    };
    void onConnection();
    void hold(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);
    Answer handle(const Request& request);
    Answer tokenEndpoint(const Request& request);
    Answer tokenAnswer(const Request& request);
    Answer listing(int page);
    Answer held(Answer answer, int page) const;
    bool expect(bool ok, const QString& what);
    QString issueToken();

    QTcpServer server;
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> waiting_;
    QString code;
    QString challenge;
    QString redirect;
};

}  // namespace orvex::test
