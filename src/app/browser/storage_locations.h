#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/files/cloud_store.h"
#include "core/files/export_functions.h"
#include "core/model/settings_snapshot.h"

// The home screen's cloud location. When the provider's desktop program keeps a folder in step,
// the location is that folder and a store is a plain file write; otherwise it is a local copy
// that the cloud store keeps in step (CloudCopy). The application says which provider it is.
namespace orvex::storageLocations {

struct Cloud {
    std::unique_ptr<CloudStore> store;
    // The desktop program's folder when there is one, made when missing; asked at every use.
    std::function<std::optional<QString>()> desktopFolder;
    // The local copy's folder, made when missing.
    std::function<QString()> copyFolder;
};

// Replaces the cloud location; without a store, the location is the desktop folder, or none.
void setCloud(Cloud cloud);
void clearCloud();

// Whether the location goes through the store (there is no desktop program's folder).
bool throughStore();
// The folder the cloud location lists and stores into; empty without one.
QString cloudDirectory();

// Brings the local copy in step; with the desktop program there is nothing to fetch and the
// listener runs at once with done.
void refreshCloud(CloudListener listener);

// What a store into the cloud location did; `uploads` tells whether the listener will hear how
// an upload ended.
struct CloudStoreResult {
    exportFunctions::StoreResult result;
    bool uploads = false;
};
// Stores into the cloud location: with the store the file lists at once and uploads 500 ms
// later.
CloudStoreResult cloudExport(const SettingsSnapshot& snapshot, CloudListener uploaded,
                             CloudProgress progress);
// Uploads a configuration file another writer put into `folder`, when that is the local copy.
bool uploadWritten(const QString& folder, const QString& filename, CloudListener uploaded,
                   CloudProgress progress);

// Removes a listed file; one in the local copy goes from the store too. The listener runs once,
// with done or a message.
void removeFile(const QString& folder, const QString& filename, CloudListener listener);

// The store's sign-in: signed in, waiting for the user, cancelled, or signed out (then nothing
// in the local copy counts as being in the store any more).
bool signedIn();
bool signingIn();
void cancelSignIn();
void signOut(CloudListener listener);

}  // namespace orvex::storageLocations
