#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/files/cloud_store.h"
#include "core/files/export_functions.h"
#include "core/model/settings_snapshot.h"

namespace orvex {

// A local copy of a cloud store's root folder, which the home screen lists like any other
// folder. For each file it remembers whether the file is known to be in the store, and at which
// revision, in a hidden state file beside the files. A refresh fetches only the files the
// listing holds at a revision the copy does not have, and removes only files that were known to
// be in the store and are gone from it now. A file stored here that the store does not hold yet
// (stored offline, its upload failed, written by another screen) waits, and is uploaded by the
// next refresh whose listing is whole. A listing cut short changes nothing here.
//
// Every operation ends by calling its listener exactly once, done or with a one-line message;
// uploads, downloads and the listing run on the event loop.
class CloudCopy {
public:
    // A file this size or larger is not a configuration file: it is not fetched.
    static constexpr qint64 kMaxFileBytes = 10000;
    // The upload of a store waits this long, so that the file lists first.
    static constexpr int kUploadDelayMs = 500;
    // Transfers of one refresh that run at a time.
    static constexpr int kParallelTransfers = 4;
    inline static const QString kStateFile = ".cloud-copy-state.json";

    // Whether a listed entry is a configuration file the copy fetches: a plain name inside the
    // folder, of a size it takes. Whatever the store lists, nothing else reaches the folder.
    static bool fetches(const CloudEntry& entry);

    // `folder` is made when missing; the store outlives the copy.
    CloudCopy(CloudStore& store, QString folder);
    ~CloudCopy();
    CloudCopy(const CloudCopy&) = delete;
    CloudCopy& operator=(const CloudCopy&) = delete;

    const QString& folder() const { return folder_; }
    CloudStore& cloud() const { return store_; }

    // Brings the copy in step with the store; a refresh asked for while one runs ends with it.
    void refresh(CloudListener listener);
    bool refreshing() const { return refresh_ != nullptr; }

    // Writes the snapshot as a new configuration file here (it lists at once) and uploads it
    // after kUploadDelayMs. `uploaded` is called only when the file was written.
    exportFunctions::StoreResult store(const SettingsSnapshot& snapshot, CloudListener uploaded,
                                       CloudProgress progress = {});
    // Uploads a file of the folder the store does not hold yet; done at once when it does.
    void upload(const QString& filename, CloudListener listener, CloudProgress progress = {});
    // Removes a file here, and in the store when it is known to be there.
    void remove(const QString& filename, CloudListener listener);
    // Forgets what is known to be in the store (after a sign-out): no file is removed on the
    // word of the next sign-in's listing, and each is offered to it instead.
    void forgetKnown();

    // Known to be in the store.
    bool isKnown(const QString& filename);
    // A configuration file here that the store is not known to hold.
    bool isWaiting(const QString& filename);

    // Sets how long a store's upload waits; tests shorten it.
    void setUploadDelayMs(int ms) { uploadDelayMs_ = ms; }

private:
    struct Refresh;
    struct Upload;
    struct Plan;
    using Job = std::function<void(std::function<void()> finished)>;

    QString pathOf(const QString& filename) const;
    QString message(const QString& text) const;
    QSet<QString> localFiles() const;
    void readState();
    void saveState();
    void touchState();
    void onListing(const CloudListing& listing);
    void fetch(const Plan& plan, std::function<void()> finished);
    void onFetched(const Plan& plan, const CloudDownload& download);
    bool stillAsPlanned(const Plan& plan) const;
    void startUpload(const QString& filename, CloudListener listener, CloudProgress progress);
    void onUploaded(const QString& filename, const CloudUpload& upload);
    void failed(const CloudResult& result);
    void enqueue(Job job);
    void pump();
    void jobDone();
    void finishRefresh(const CloudResult& result);

    CloudStore& store_;
    QString folder_;
    int uploadDelayMs_ = kUploadDelayMs;
    bool stateRead_ = false;
    bool dirty_ = false;
    QHash<QString, QString> known_;    // name: the revision known to be in the store
    QHash<QString, QString> skipped_;  // name: the revision of a listed file that is not ours
    QHash<QString, std::shared_ptr<Upload>> uploads_;  // in flight, by name here
    QHash<QString, quint64> scheduled_;                // a store's upload waiting for its delay
    quint64 stores_ = 0;
    std::shared_ptr<Refresh> refresh_;
    std::deque<Job> queue_;
    int running_ = 0;
    bool pumping_ = false;
    QObject timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvex
