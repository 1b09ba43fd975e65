/*
 * Connects the program's settings snapshots with a Dropbox folder through a local temporary
 * directory. One shared client is built on first use and serves every request; results come back
 * through listeners. An export saves the snapshot to the temporary directory and uploads that file
 * a little later, while a refresh empties the directory of configuration files and downloads the
 * listed ones again. The URL opener and the sign-in watcher are kept beside the client, so they
 * can be changed at any time and outlast a reset.
 */
#include "dropbox/dropbox_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/files/user_folders.h"
#include "core/format/dprint.h"
#include "core/session/my_data.h"
#include "core/util/platform.h"
#include "dropbox/dropbox_answer.h"

namespace orvex {

namespace {

constexpr int kUploadDelayMs = 500;

// The client holds a plain pointer to its token store. Members are destroyed in reverse order, so
// the keychain must stay declared before the client to outlive it.
struct Module {
    std::unique_ptr<dropbox::TokenStore> keychain;
    std::unique_ptr<dropbox::DropboxOauthV2> client;
    std::optional<DropboxClientSetup> setup;
    dropbox::OpenUrl openUrl;
    std::function<void(bool)> watcher;
};

Module& module() {
    static Module instance;
    return instance;
}

bool openInBrowser(const QUrl& url) {
    // Looked up on each call, so setDropboxOpenUrl also affects a client that already exists. A
    // setup with its own opener bypasses this function.
    if (module().openUrl) return module().openUrl(url);
    return QProcess::startDetached("xdg-open", {url.toString(QUrl::FullyEncoded)});
}

// A token kept in the clear by older versions, in "settings.json" or in a file of the token's
// name: taken out of both so that it can move into the keychain.
QString takeLegacyToken() {
    QString token;
    UserSettings& settings = myData().settings;
    if (settings.dropboxAccessToken) {
        token = settings.dropboxAccessToken->trimmed();
        settings.dropboxAccessToken.reset();
        // Stored at once, so the token is gone from the settings on disk as well as in memory.
        storeUserSettings(settings);
    }
    const QString path = QDir(documentsDirectory()).filePath(dropbox::kTokenFileName);
    if (QFileInfo(path).isFile()) {
        const auto bytes = jsonStore::readFile(path, 64 * 1024);
        // The token from the settings wins; the file's content counts only when that one was
        // absent or blank.
        if (token.isEmpty() && bytes) token = QString::fromUtf8(*bytes).trimmed();
        QFile::remove(path);
    }
    return token;
}

std::optional<SettingsSnapshot> snapshotOf(const QByteArray& body) {
    // A body that starts as a configuration file goes to that decoder; otherwise it is tried as
    // JSON, and must be an object to hold settings.
    if (configFile::hasHeader(body)) return configFile::decode(body);
    const auto document = dropbox::decodeAnswer(body);
    if (!document || !document->isObject()) return std::nullopt;
    return SettingsSnapshot::fromJson(document->object());
}

DropboxResult failed(const QString& message) {
    return {false, message, {}, {}};
}

}  // namespace

// The setup is read only while the client is being built, so a later change needs
// resetDropboxClient. References returned here become invalid at that reset and should not be
// kept.
dropbox::DropboxOauthV2& dropboxClient() {
    Module& m = module();
    if (!m.client) {
        dropbox::DropboxOptions options;
        options.hosts = dropbox::dropboxHosts();
        options.openUrl = openInBrowser;
        options.takeLegacyToken = takeLegacyToken;
        if (m.setup) {
            options.appKey = m.setup->appKey;
            options.store = m.setup->store;
            if (m.setup->openUrl) options.openUrl = m.setup->openUrl;
            options.signInTimeout = m.setup->signInTimeout;
        } else {
            options.appKey = QStringLiteral(ORVEXQ7_DROPBOX_APP_KEY);
        }
        if (!options.store) {
            // Used when the setup brings no store. The keychain store belongs to the module and is
            // reused by the next client after a reset.
            if (!m.keychain) m.keychain = dropbox::makeKeychainTokenStore();
            options.store = m.keychain.get();
        }
        m.client = std::make_unique<dropbox::DropboxOauthV2>(std::move(options));
        // The lambda looks the watcher up when it fires, so it can be set before or after the
        // client is built, or left empty.
        m.client->setSignInWatcher([](bool waiting) {
            if (module().watcher) module().watcher(waiting);
        });
    }
    return *m.client;
}

void resetDropboxClient(std::optional<DropboxClientSetup> setup) {
    // The old client goes first, since it may still be using the store named in the old setup.
    module().client.reset();
    module().setup = std::move(setup);
}

void setDropboxOpenUrl(dropbox::OpenUrl openUrl) {
    module().openUrl = std::move(openUrl);
}

void setDropboxSignInWatcher(std::function<void(bool)> watcher) {
    module().watcher = std::move(watcher);
}

void cancelDropboxSignIn() {
    // Does not go through dropboxClient(), which would build a client just to cancel nothing;
    // dropboxSigningIn takes the same care.
    if (module().client) module().client->cancelSignIn();
}

bool dropboxSigningIn() {
    return module().client && module().client->signingIn();
}

bool dropboxWebClientInUse() {
    const QString platform = platformName();
    if (platform == "Win" || platform == "Mac OS X") return false;
    const auto home = getUserDirectory();
    // On the remaining platforms a "Dropbox" folder in the home directory means that the web
    // client is not used; an unknown home directory counts as having no such folder.
    return !home || !QFileInfo(QDir(*home).filePath("Dropbox")).isDir();
}

QString dropboxTempDirectory() {
    const QString directory = QDir(documentsDirectory()).filePath("dropboxTemp");
    QDir().mkpath(directory);
    return directory;
}

void verifyDropboxAuthorization(DropboxListener listener) {
    dropboxClient().getToken(std::move(listener));
}

void uploadDropboxFile(const QString& filename, DropboxListener listener,
                       DropboxProgress progress) {
    const QString path = QDir(dropboxTempDirectory()).filePath(filename);
    // The name is checked before the file is opened, so a name with a path in it cannot read
    // outside the temporary directory. A refused name and an unreadable file give the same
    // message, and the listener is then called before this function returns.
    const auto bytes = dropbox::isPlainFileName(filename)
                           ? jsonStore::readFile(path, configFile::kMaxFileBytes)
                           : std::nullopt;
    if (!bytes) return listener(failed("Dropbox: " + filename.simplified() + " cannot be read"));
    dprint("Upload started.");
    dropboxClient().upload(
        filename, *bytes,
        [listener](const DropboxResult& result) {
            dprint(result.done ? "Upload finished" : result.message);
            listener(result);
        },
        std::move(progress));
}

void deleteDropboxFile(const QString& filename, DropboxListener listener) {
    dropboxClient().deleteFile(filename, std::move(listener));
}

void clearDropboxTempDirectory() {
    QDir directory(dropboxTempDirectory());
    for (const QFileInfo& entry : directory.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Both the name and the header must match before a file is removed; other files that
        // happen to be in the directory stay.
        if (!configFile::hasConfigurationName(entry.fileName())) continue;
        const auto contents = jsonStore::readFile(entry.filePath(), configFile::kMaxFileBytes);
        if (contents && configFile::hasHeader(*contents)) QFile::remove(entry.filePath());
    }
}

void loadDropboxTempDirectory(DropboxListener listener) {
    dropboxClient().listFolder([listener](const DropboxResult& listing) {
        if (!listing.done) return listener(listing);
        const QStringList names =
            dropbox::downloadableNames(listing.answer.object().value("entries").toArray());
        // With nothing to download no callback would ever run, so the listener has to be answered
        // here.
        if (names.isEmpty()) return listener({true, {}, {}, {}});
        // Downloads run all at once; the listener hears the first failure, or done.
        struct Progress {
            qsizetype pending;
            QString firstError;
        };
        // Shared by all the callbacks and set to the full count before the first download starts,
        // so one that answers at once cannot bring it to zero early.
        auto progress = std::make_shared<Progress>(Progress{names.size(), {}});
        for (const QString& name : names) {
            dropboxClient().download(name, [name, listener, progress](const DropboxResult& result) {
                QString error = result.message;
                if (result.done) {
                    const auto snapshot = snapshotOf(result.body);
                    if (!snapshot) {
                        error = "Dropbox: " + name + " is not a configuration file";
                    } else if (!configFile::saveTable(*snapshot, name, dropboxTempDirectory())) {
                        error = "Dropbox: " + name + " cannot be written";
                    }
                }
                if (!error.isEmpty() && progress->firstError.isEmpty())
                    progress->firstError = error;
                // Every download counts down, failed or not. With three files the first two
                // answers leave 2 and 1 and return; the third reaches 0 and calls the listener,
                // exactly once. A failure therefore does not stop the others, and the files that
                // did arrive stay saved.
                if (--progress->pending > 0) return;
                if (progress->firstError.isEmpty()) return listener({true, {}, {}, {}});
                listener(failed(progress->firstError));
            });
        }
    });
}

void refreshDropboxTempDirectory(DropboxListener listener) {
    // Cleared first, so that configurations no longer in the Dropbox folder do not linger locally.
    // If the listing then fails, the directory stays without them.
    clearDropboxTempDirectory();
    loadDropboxTempDirectory(std::move(listener));
}

// Returns the generated file name before the upload has begun, or nothing when the local save
// failed. The upload's outcome reaches the listener later.
std::optional<QString> dropboxExport(const SettingsSnapshot& snapshot, DropboxListener listener,
                                     DropboxProgress progress) {
    const QString filename = configFile::generateFilename(snapshot);
    const bool saved = configFile::saveTable(snapshot, filename, dropboxTempDirectory());
    // The timer needs a running event loop. Name and callbacks are captured by value because this
    // call has returned by then, and the upload reads the snapshot back from the saved file.
    QTimer::singleShot(kUploadDelayMs, [filename, listener, progress] {
        uploadDropboxFile(filename, listener, progress);
    });
    if (!saved) return std::nullopt;
    return filename;
}

void removeDropboxFile(const QString& filename, DropboxListener listener) {
    // Checked before either copy is touched, as the name becomes part of a local path. The local
    // file is removed first and its result is not reported; the listener hears about the deletion
    // in Dropbox only.
    if (!dropbox::isPlainFileName(filename))
        return listener(failed("Dropbox: " + filename.simplified() + " is not a file name"));
    QFile::remove(QDir(dropboxTempDirectory()).filePath(filename));
    deleteDropboxFile(filename, std::move(listener));
}

}  // namespace orvex
