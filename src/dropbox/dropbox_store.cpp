/*
 * Adapts the Dropbox client to the CloudStore interface. The operations that need Dropbox go
 * through client(), which builds the client on first use, and their listeners get a DropboxResult
 * translated into the cloud types. On the way, two refusals are turned into success because the
 * wanted state already holds: removing a file that is gone and signing out with a token that is no
 * longer accepted. The state queries and cancelSignIn() never create a client.
 */
#include "dropbox/dropbox_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "dropbox/dropbox_answer.h"

namespace orvex::dropbox {

namespace {

// Drops the HTTP status and the body, so code that decides by status must do so before converting.
CloudResult resultOf(const DropboxResult& result) {
    return {result.done, result.message, result.cut};
}

// A token file left by older versions beside the settings: taken out, to move into the keychain.
QString takeTokenFile() {
    const QString path = QDir(documentsDirectory()).filePath(kTokenFileName);
    if (!QFileInfo(path).isFile()) return {};
    const auto bytes = jsonStore::readFile(path, 64 * 1024);
    QFile::remove(path);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

}  // namespace

DropboxStore::DropboxStore(DropboxStoreSetup setup) : setup_(std::move(setup)) {}

DropboxStore::~DropboxStore() = default;

DropboxOauthV2& DropboxStore::client() {
    if (!client_) {
        DropboxOptions options;
        options.appKey = setup_.appKey;
        options.hosts = dropboxHosts();
        options.openUrl = setup_.openUrl;
        options.signInTimeout = setup_.signInTimeout;
        options.stallTimeout = setup_.stallTimeout;
        options.listDeadline = setup_.listDeadline;
        options.takeLegacyToken = takeTokenFile;
        options.store = setup_.tokens;
        if (!options.store) {
            // The client is given only a bare pointer. `keychain_` is declared before `client_`
            // and so is destroyed after it, which keeps the pointer good for the client's whole
            // life.
            keychain_ = makeKeychainTokenStore();
            options.store = keychain_.get();
        }
        client_ = std::make_unique<DropboxOauthV2>(std::move(options));
    }
    return *client_;
}

void DropboxStore::list(std::function<void(const CloudListing&)> listener) {
    client().listFolder([listener](const DropboxResult& result) {
        CloudListing listing;
        listing.result = resultOf(result);
        // When the answer holds no "entries", this reads as an empty array, so the listener must
        // look at the result to tell a failure from an empty folder.
        listing.entries = listedEntries(result.answer.object().value("entries").toArray());
        listener(listing);
    });
}

void DropboxStore::download(const QString& name,
                            std::function<void(const CloudDownload&)> listener) {
    client().download(name, [listener](const DropboxResult& result) {
        // The body is passed on only on success; otherwise an error text could be taken for the
        // file's contents.
        listener({resultOf(result), result.done ? result.body : QByteArray()});
    });
}

void DropboxStore::upload(const QString& name, const QByteArray& bytes,
                          std::function<void(const CloudUpload&)> listener,
                          CloudProgress progress) {
    client().upload(
        name, bytes,
        [listener](const DropboxResult& result) {
            // The name comes from the answer because the upload asks for autorename: "a.json" may
            // have been stored as "a (1).json".
            const QJsonObject answer = result.answer.object();
            listener({resultOf(result), answer.value("name").toString(),
                      answer.value("rev").toString()});
        },
        std::move(progress));
}

void DropboxStore::remove(const QString& name, CloudListener listener) {
    client().deleteFile(name, [listener](const DropboxResult& result) {
        // Gone already is what was asked for.
        if (!result.done && result.status == 409 && result.message.contains("not_found")) {
            return listener({true, {}, false});
        }
        listener(resultOf(result));
    });
}

void DropboxStore::signIn(CloudListener listener) {
    client().getToken([listener](const DropboxResult& result) { listener(resultOf(result)); });
}

void DropboxStore::signOut(CloudListener listener) {
    DropboxOauthV2& dropbox = client();
    // Loads first, so that a token saved by an earlier run can be revoked even if nothing has used
    // it in this one.
    dropbox.loadStored([&dropbox, listener] {
        dropbox.revokeToken([listener](const DropboxResult& result) {
            if (result.done || result.status == 401) {
                // A token Dropbox no longer takes grants nothing: that is signed out too.
                return listener({true, "Dropbox: signed out", false});
            }
            QString reason = result.message;
            // The prefix is 9 characters long; cutting it avoids a second "Dropbox: " in the
            // middle of the sentence built below.
            if (reason.startsWith("Dropbox: ")) reason = reason.mid(9);
            listener({false,
                      "Dropbox: signed out on this computer; Dropbox was not told: " + reason,
                      result.cut});
        });
    });
}

bool DropboxStore::signedIn() const {
    // False until something has made the client, even if the keychain already holds a token.
    return client_ && client_->hasToken();
}

bool DropboxStore::signingIn() const {
    return client_ && client_->signingIn();
}

void DropboxStore::cancelSignIn() {
    if (client_) client_->cancelSignIn();
}

void DropboxStore::adoptSecrets(const QJsonObject& secrets) {
    const QString token = secrets.value("dropboxAccessToken").toString().trimmed();
    if (!token.isEmpty()) client().adoptToken(token);
}

}  // namespace orvex::dropbox
