#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "dropbox/dropbox_hosts.h"
#include "dropbox/dropbox_request.h"
#include "dropbox/dropbox_sign_in.h"
#include "dropbox/token_store.h"

namespace orvex::dropbox {

// What a call tells its caller: done, or a one-line "Dropbox: <summary>" message. A done result
// may still carry a notice (a sign-in that cannot be remembered). `cut` marks an answer that
// never arrived whole: it stalled, ran past its deadline or the connection dropped.
struct DropboxResult {
    bool done = false;
    QString message;
    QJsonDocument answer;  // the decoded answer, when it decodes
    QByteArray body;       // the answer's bytes (a download's file)
    bool cut = false;
    int status = 0;  // the HTTP status, 0 when none came
};

using DropboxListener = std::function<void(const DropboxResult& result)>;
using DropboxProgress = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

// A download larger than this is refused, whatever the listing said.
inline constexpr qint64 kMaxDownloadBytes = 10000;

struct DropboxOptions {
    QString appKey;
    DropboxHosts hosts;
    TokenStore* store = nullptr;  // not owned; outlives the client
    OpenUrl openUrl;
    std::chrono::milliseconds signInTimeout = std::chrono::minutes(5);
    // A call that receives and sends nothing for this long is cut.
    std::chrono::milliseconds stallTimeout = std::chrono::seconds(30);
    // A whole listing, every page, gets this long.
    std::chrono::milliseconds listDeadline = std::chrono::minutes(1);
    // Returns a token kept the old way (in the clear) and removes it from where it was.
    std::function<QString()> takeLegacyToken;
};

// The application's only client of Dropbox's web interface. Every file call first makes sure a
// token is at hand (from memory, the store, or a sign-in), then examines the answer's status: a
// 401 expired_access_token refreshes once and repeats the call; any other 401, or a failed
// refresh, clears the stored tokens and signs in afresh once; everything else that is not 2xx
// ends in a message. A call that makes no progress for `stallTimeout`, or whose answer is cut
// off, ends cut. Tokens never reach a trace, a message or an address.
class DropboxOauthV2 : public QObject {
    Q_OBJECT
public:
    explicit DropboxOauthV2(DropboxOptions options, QObject* parent = nullptr);
    ~DropboxOauthV2() override;

    // Runs `listener` once a token is at hand: at once when one is held, after reading the store
    // or after a sign-in in the system browser otherwise.
    void getToken(DropboxListener listener);
    // A sign-in even when a token is held.
    void authorize(DropboxListener listener);
    // Reads the stored tokens, when not read yet, without ever signing in.
    void loadStored(std::function<void()> done);
    // A token an older version kept in the clear: it goes into the store when the store holds
    // none.
    void adoptToken(const QString& token);
    void cancelSignIn();
    bool signingIn() const { return signIn != nullptr; }
    // Told when a sign-in starts waiting for the browser (true) and when it ends (false).
    void setSignInWatcher(std::function<void(bool waiting)> watcher);

    void upload(const QString& filename, const QByteArray& bytes, DropboxListener listener,
                DropboxProgress progress = {});
    void deleteFile(const QString& filename, DropboxListener listener);
    // The whole root listing, following has_more: the answer is {"entries": [...]}. Past
    // `listDeadline` it ends cut, its answer holding the entries listed so far.
    void listFolder(DropboxListener listener);
    void download(const QString& filename, DropboxListener listener);
    // Revokes the token at Dropbox (refreshing an expired one first) and forgets it here,
    // whatever the answer.
    void revokeToken(DropboxListener listener);

    bool hasToken() const { return !accessToken.isEmpty(); }
    quint16 signInPort() const { return signIn ? signIn->port() : 0; }

private:
    struct Call;
    struct Listing;
    void run(const std::shared_ptr<Call>& call);
    void send(const std::shared_ptr<Call>& call);
    void onAnswer(const std::shared_ptr<Call>& call, QNetworkReply* reply);
    void refresh(std::function<void(bool ok)> done);
    void forgetTokens(const QString& used);
    void startSignIn();
    void tokensReady(const DropboxResult& result);
    void listPage(const std::shared_ptr<Listing>& listing, const QString& cursor, int page);
    void endListing(const std::shared_ptr<Listing>& listing, const DropboxResult& result);

    DropboxOptions options;
    QNetworkAccessManager manager;
    QString accessToken;
    QString refreshToken;
    bool storeRead = false;
    bool loading = false;
    bool obtaining = false;
    bool refreshing = false;
    QString adopted;
    DropboxSignIn* signIn = nullptr;
    std::function<void(bool)> signInWatcher;
    std::vector<DropboxListener> tokenWaiters;
    std::vector<std::function<void()>> loadWaiters;
    std::vector<std::function<void(bool)>> refreshWaiters;
};

}  // namespace orvex::dropbox
