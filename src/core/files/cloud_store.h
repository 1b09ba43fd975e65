#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace orvex {

// What a call to a cloud store tells its caller: done, or a one-line "<store>: <summary>"
// message for the status line. A done result may still carry a notice. `cut` marks an answer
// that never arrived whole (it stalled, ran past its deadline or the connection dropped), as
// opposed to one that said no.
struct CloudResult {
    bool done = false;
    QString message;
    bool cut = false;
};

// One entry of the store's root folder. `revision` changes whenever the file's contents do.
struct CloudEntry {
    QString name;
    bool isFile = false;
    qint64 size = -1;
    QString revision;
};

struct CloudListing {
    CloudResult result;
    std::vector<CloudEntry> entries;  // what was listed, even when the listing was cut
};

struct CloudDownload {
    CloudResult result;
    QByteArray bytes;
};

struct CloudUpload {
    CloudResult result;
    QString name;  // the name the store keeps it under (another one when the name was taken)
    QString revision;
};

using CloudListener = std::function<void(const CloudResult& result)>;
using CloudProgress = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

// A cloud provider's folder for this application, reached over the network. Every call ends by
// calling its listener exactly once, on the event loop; a call that needs a sign-in waits for
// it. Names are names at the folder's root, never paths.
class CloudStore {
public:
    virtual ~CloudStore() = default;

    // The provider's name, as messages begin with it.
    virtual QString name() const = 0;

    // The whole root listing. It has an overall deadline and ends early when no progress is made
    // for a while; either way the result is cut and holds what was listed so far.
    virtual void list(std::function<void(const CloudListing&)> listener) = 0;
    virtual void download(const QString& name,
                          std::function<void(const CloudDownload&)> listener) = 0;
    // Adds a file; a name that is taken makes the store choose another one.
    virtual void upload(const QString& name, const QByteArray& bytes,
                        std::function<void(const CloudUpload&)> listener,
                        CloudProgress progress = {}) = 0;
    // Done also when there was no such file.
    virtual void remove(const QString& name, CloudListener listener) = 0;

    // Done once signed in: at once when a sign-in is held.
    virtual void signIn(CloudListener listener) = 0;
    // Withdraws the sign-in at the provider and forgets it here.
    virtual void signOut(CloudListener listener) = 0;
    virtual bool signedIn() const = 0;
    // Whether a sign-in waits for the user (in the browser); cancelSignIn ends it.
    virtual bool signingIn() const = 0;
    virtual void cancelSignIn() = 0;

    // Secrets an older version kept in the clear (UserSettings::secrets): a store moves those it
    // knows into its keychain and drops the rest.
    virtual void adoptSecrets(const QJsonObject& secrets) = 0;
};

}  // namespace orvex
