/*
 * Directs stores, uploads, removals and refreshes either to a plain folder or to a local copy that
 * goes through the cloud store. The choice is made afresh at each call: a desktop folder wins over
 * the store, so the route can change while the program runs. Everything works on one shared module
 * object, which stays empty until setCloud fills it.
 */
#include "app/browser/storage_locations.h"

#include <QDir>

#include "core/files/cloud_copy.h"

namespace orvex::storageLocations {

namespace {

struct Module {
    Cloud cloud;
    // Declared after the cloud so that it is destroyed first: it is built on the store the cloud
    // owns.
    std::unique_ptr<CloudCopy> copy;
};

Module& module() {
    static Module instance;
    return instance;
}

// The local copy, made for the copy folder of now (tests move the documents directory).
CloudCopy* copy() {
    Module& m = module();
    if (!m.cloud.store || !m.cloud.copyFolder) return nullptr;
    const QString folder = m.cloud.copyFolder();
    // A changed folder replaces the copy object, and with it whatever the old one knew. Paths are
    // cleaned first, so a trailing slash alone does not cause this.
    if (!m.copy || QDir::cleanPath(m.copy->folder()) != QDir::cleanPath(folder)) {
        m.copy = std::make_unique<CloudCopy>(*m.cloud.store, folder);
    }
    return m.copy.get();
}

std::optional<QString> desktopFolder() {
    const Module& m = module();
    // An unset function means no desktop folder; calling an empty std::function would throw.
    return m.cloud.desktopFolder ? m.cloud.desktopFolder() : std::nullopt;
}

CloudCopy* copyHolding(const QString& folder) {
    if (!throughStore()) return nullptr;
    CloudCopy* local = copy();
    if (!local || QDir::cleanPath(folder) != QDir::cleanPath(local->folder())) return nullptr;
    return local;
}

}  // namespace

void setCloud(Cloud cloud) {
    Module& m = module();
    // The old copy goes before the assignment destroys the store it was built on.
    m.copy.reset();
    m.cloud = std::move(cloud);
}

void clearCloud() {
    setCloud({});
}

bool throughStore() {
    return module().cloud.store && !desktopFolder();
}

QString cloudDirectory() {
    if (const auto folder = desktopFolder()) return *folder;
    CloudCopy* local = copy();
    return local ? local->folder() : QString();
}

void refreshCloud(CloudListener listener) {
    CloudCopy* local = throughStore() ? copy() : nullptr;
    if (!local) return listener({true, {}, false});
    local->refresh(std::move(listener));
}

CloudStoreResult cloudExport(const SettingsSnapshot& snapshot, CloudListener uploaded,
                             CloudProgress progress) {
    CloudStoreResult stored;
    CloudCopy* local = throughStore() ? copy() : nullptr;
    if (!local) {
        // The desktop program sends what lands in its folder.
        stored.result = exportFunctions::storeIn(cloudDirectory(), snapshot);
        return stored;
    }
    stored.result = local->store(snapshot, std::move(uploaded), std::move(progress));
    // A failed local write starts no upload to wait for.
    stored.uploads = stored.result.stored;
    return stored;
}

bool uploadWritten(const QString& folder, const QString& filename, CloudListener uploaded,
                   CloudProgress progress) {
    CloudCopy* local = copyHolding(folder);
    // False also tells the caller that neither callback will run.
    if (!local) return false;
    local->upload(filename, std::move(uploaded), std::move(progress));
    return true;
}

void removeFile(const QString& folder, const QString& filename, CloudListener listener) {
    if (CloudCopy* local = copyHolding(folder)) return local->remove(filename, std::move(listener));
    const bool removed = exportFunctions::removeFile(folder, filename);
    // Without the local copy the listener runs before this function returns.
    listener({removed, {}, false});
}

bool signedIn() {
    return throughStore() && module().cloud.store->signedIn();
}

bool signingIn() {
    return module().cloud.store && module().cloud.store->signingIn();
}

void cancelSignIn() {
    if (module().cloud.store) module().cloud.store->cancelSignIn();
}

void signOut(CloudListener listener) {
    CloudStore* store = module().cloud.store.get();
    if (!store) return listener({true, {}, false});
    // The copy is looked up when the answer arrives, not captured beforehand, because setCloud or
    // a changed folder may have replaced it by then.
    store->signOut([listener](const CloudResult& result) {
        // Signed out here whatever the provider answered: what was known to be in the store
        // was known for that sign-in only.
        if (CloudCopy* local = copy()) local->forgetKnown();
        listener(result);
    });
}

}  // namespace orvex::storageLocations
