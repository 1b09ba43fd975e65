#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/model/settings_snapshot.h"
#include "dropbox/dropbox_oauth_v2.h"

// The Dropbox half of the export functions: one client for the life of the application, and the
// local copy of the app folder in "dropboxTemp" in the documents directory, which the home screen
// lists like any other folder. Every operation ends by calling its listener exactly once with
// done, or with a one-line "Dropbox: <summary>" message for the status line; nothing is reported
// as done that was not.
namespace orvex {

using dropbox::DropboxListener;
using dropbox::DropboxProgress;
using dropbox::DropboxResult;

// Whether Dropbox is reached through the web client: on every platform but Windows and macOS,
// when the user's home has no "Dropbox" folder of the desktop program.
bool dropboxWebClientInUse();
// "dropboxTemp" in the documents directory, made when missing.
QString dropboxTempDirectory();

// Runs `listener` once a token is at hand; signs in through the system browser when none is
// stored. "Dropbox is not set up in this build" without an app key.
void verifyDropboxAuthorization(DropboxListener listener);
// Uploads "dropboxTemp/<filename>" to the app folder's root (Dropbox renames on a clash).
void uploadDropboxFile(const QString& filename, DropboxListener listener,
                       DropboxProgress progress = {});
void deleteDropboxFile(const QString& filename, DropboxListener listener);

// Deletes the configuration files of "dropboxTemp"; other files remain.
void clearDropboxTempDirectory();
// Lists the whole app folder and downloads each configuration file under 10000 bytes into
// "dropboxTemp"; names that could leave the folder are skipped. The listener runs once every
// download has ended.
void loadDropboxTempDirectory(DropboxListener listener);
void refreshDropboxTempDirectory(DropboxListener listener);

// Writes the snapshot into "dropboxTemp" (it lists at once) and uploads it 500 ms later;
// returns the file name, or nothing when the file could not be written (the upload then reports
// the missing file).
std::optional<QString> dropboxExport(const SettingsSnapshot& snapshot, DropboxListener listener,
                                     DropboxProgress progress = {});
// Deletes "dropboxTemp/<filename>" and the file in the app folder.
void removeDropboxFile(const QString& filename, DropboxListener listener);

void cancelDropboxSignIn();
bool dropboxSigningIn();
// Told true while a sign-in waits for the browser (show "Cancel sign-in"), false when it ends.
void setDropboxSignInWatcher(std::function<void(bool waiting)> watcher);
// How the sign-in page is opened; the application passes the desktop's URL opener.
void setDropboxOpenUrl(dropbox::OpenUrl openUrl);

// The client, created on first use from the build's app key, the configured hosts and the system
// keychain. Tests replace the token store and the settings the next client is made with.
dropbox::DropboxOauthV2& dropboxClient();
struct DropboxClientSetup {
    QString appKey;
    dropbox::TokenStore* store = nullptr;  // nullptr: the system keychain
    dropbox::OpenUrl openUrl;
    std::chrono::milliseconds signInTimeout = std::chrono::minutes(5);
};
void resetDropboxClient(std::optional<DropboxClientSetup> setup = std::nullopt);

}  // namespace orvex
