#include "core/files/cloud_copy.h"

#include "core/files/file_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/format/dprint.h"

namespace orvex {

namespace {

// Longer than any header line: only a file's first line is read to tell whether it is ours.
constexpr qint64 kFirstLineLimit = 256;

// A listed name is only ever a name in the folder. Dots inside it are fine.
bool isPlainName(const QString& name) {
    if (name.isEmpty() || name == "." || name == ".." || name.toUtf8().size() > 255) return false;
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c == ':' || c.category() == QChar::Other_Control) return false;
    }
    return true;
}

bool isConfigurationFile(const QString& path) {
    if (jsonStore::pathKind(path) != jsonStore::PathKind::Regular) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return configFile::hasHeader(file.readLine(kFirstLineLimit));
}

// A listed file's settings: a configuration file, or a snapshot as plain JSON.
std::optional<SettingsSnapshot> snapshotOf(const QByteArray& bytes) {
    if (configFile::hasHeader(bytes)) return configFile::decode(bytes);
    const auto record = jsonStore::parseObject(bytes);
    if (!record) return std::nullopt;
    return SettingsSnapshot::fromJson(*record);
}

QJsonObject toJson(const QHash<QString, QString>& map) {
    QJsonObject record;
    for (auto it = map.begin(); it != map.end(); ++it) record.insert(it.key(), it.value());
    return record;
}

QHash<QString, QString> fromJson(const QJsonValue& value) {
    QHash<QString, QString> map;
    const QJsonObject record = value.toObject();
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (it.value().isString() && isPlainName(it.key())) map.insert(it.key(), it->toString());
    }
    return map;
}

}  // namespace

struct CloudCopy::Refresh {
    std::vector<CloudListener> listeners;
    int pending = 0;
    int failures = 0;
    bool cut = false;
    QString firstError;
    // Removed here while the refresh ran: never brought back by it.
    QSet<QString> removed;
};

struct CloudCopy::Upload {
    std::vector<CloudListener> waiters;
};

// One listed file to fetch, and what the copy held of it when the fetch was planned.
struct CloudCopy::Plan {
    QString name;
    QString revision;
    qint64 size = -1;
    bool wasHere = false;
    std::optional<QString> knownRevision;
    // A file here of that name that the store is not known to hold: the two are compared.
    bool compare = false;
};

CloudCopy::CloudCopy(CloudStore& store, QString folder)
    : store_(store), folder_(std::move(folder)) {
    QDir().mkpath(folder_);
}

CloudCopy::~CloudCopy() {
    if (dirty_) saveState();
}

bool CloudCopy::fetches(const CloudEntry& entry) {
    return entry.isFile && configFile::hasConfigurationName(entry.name) &&
           isPlainName(entry.name) && entry.size >= 0 && entry.size < kMaxFileBytes;
}

QString CloudCopy::pathOf(const QString& filename) const {
    return QDir(folder_).filePath(filename);
}

QString CloudCopy::message(const QString& text) const {
    return store_.name() + ": " + text;
}

QSet<QString> CloudCopy::localFiles() const {
    QSet<QString> names;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (configFile::hasConfigurationName(name) && isPlainName(name) &&
            isConfigurationFile(dir.filePath(name))) {
            names.insert(name);
        }
    }
    return names;
}

void CloudCopy::readState() {
    if (stateRead_) return;
    stateRead_ = true;
    // Missing or unreadable, nothing is known to be in the store: then nothing is removed on the
    // word of a listing, and every file is compared or offered instead.
    const auto record = jsonStore::loadTable(pathOf(kStateFile));
    if (!record) return;
    known_ = fromJson(record->value("known"));
    skipped_ = fromJson(record->value("skipped"));
}

void CloudCopy::touchState() {
    // A refresh writes the state once, at its end: a refresh cut by a kill only costs the next
    // one a comparison of the files fetched since.
    if (refresh_) {
        dirty_ = true;
        return;
    }
    saveState();
}

void CloudCopy::saveState() {
    dirty_ = false;
    const QJsonObject record{{"known", toJson(known_)}, {"skipped", toJson(skipped_)}};
    const jsonStore::WriteResult written = jsonStore::saveTable(record, pathOf(kStateFile));
    if (!written) dprint(message("the copy's state could not be saved: " + written.error));
}

bool CloudCopy::isKnown(const QString& filename) {
    readState();
    return known_.contains(filename);
}

bool CloudCopy::isWaiting(const QString& filename) {
    readState();
    return !known_.contains(filename) && isPlainName(filename) &&
           configFile::hasConfigurationName(filename) && isConfigurationFile(pathOf(filename));
}

// ---- Refreshing ---------------------------------------------------------------------------

void CloudCopy::refresh(CloudListener listener) {
    if (refresh_) {
        refresh_->listeners.push_back(std::move(listener));
        return;
    }
    QDir().mkpath(folder_);
    readState();
    refresh_ = std::make_shared<Refresh>();
    refresh_->listeners.push_back(std::move(listener));
    store_.list([alive = std::weak_ptr<bool>(alive_), this](const CloudListing& listing) {
        if (alive.lock()) onListing(listing);
    });
}

void CloudCopy::onListing(const CloudListing& listing) {
    QSet<QString> here = localFiles();
    QHash<QString, CloudEntry> listed;
    for (const CloudEntry& entry : listing.entries) {
        if (entry.isFile) listed.insert(entry.name, entry);
    }
    const auto isOurs = &CloudCopy::fetches;
    auto upToDate = [&](const CloudEntry& entry) {
        const auto known = known_.constFind(entry.name);
        return here.contains(entry.name) && known != known_.constEnd() && *known == entry.revision;
    };

    if (!listing.result.done) {
        if (!listing.result.cut) return finishRefresh(listing.result);
        // What this refresh could not confirm: every file here and every file listed so far,
        // but those the partial listing shows unchanged.
        QSet<QString> unconfirmed = here;
        for (const CloudEntry& entry : listed) {
            if (isOurs(entry)) unconfirmed.insert(entry.name);
        }
        for (const CloudEntry& entry : listed) {
            if (upToDate(entry)) unconfirmed.remove(entry.name);
        }
        return finishRefresh(
            {false,
             message(QCoreApplication::translate(
                         "orvex::CloudCopy", "the listing was cut short; %1 files not refreshed")
                         .arg(unconfirmed.size())),
             true});
    }

    bool changed = false;
    // In the store before and gone now: gone here too.
    for (auto it = known_.begin(); it != known_.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        const QString path = pathOf(it.key());
        // One that cannot be removed now is tried again by the next refresh.
        if (jsonStore::pathKind(path) == jsonStore::PathKind::Regular && !QFile::remove(path)) {
            ++it;
            continue;
        }
        here.remove(it.key());
        it = known_.erase(it);
        changed = true;
    }
    for (auto it = skipped_.begin(); it != skipped_.end();) {
        const auto entry = listed.constFind(it.key());
        if (entry != listed.constEnd() && entry->revision == *it) {
            ++it;
        } else {
            it = skipped_.erase(it);
            changed = true;
        }
    }
    if (changed) touchState();

    std::vector<Plan> fetches;
    QSet<QString> compared;
    for (const CloudEntry& entry : listed) {
        if (!isOurs(entry)) {
            dprint(message("skipped " + entry.name.simplified() + ", not a configuration file"));
            continue;
        }
        const auto skipped = skipped_.constFind(entry.name);
        if (skipped != skipped_.constEnd() && *skipped == entry.revision) continue;
        if (upToDate(entry)) continue;
        Plan plan;
        plan.name = entry.name;
        plan.revision = entry.revision;
        plan.size = entry.size;
        plan.wasHere = here.contains(entry.name);
        if (known_.contains(entry.name)) plan.knownRevision = known_.value(entry.name);
        if (plan.wasHere && !plan.knownRevision) {
            // Our own upload of it is under way: its answer tells the revision.
            if (uploads_.contains(entry.name) || scheduled_.contains(entry.name)) continue;
            plan.compare = true;
            compared.insert(entry.name);
        }
        fetches.push_back(plan);
    }
    // Waiting here: offered to the store, unless a store's own upload is about to.
    QStringList waiting;
    for (const QString& name : here) {
        if (known_.contains(name) || compared.contains(name) || uploads_.contains(name) ||
            scheduled_.contains(name)) {
            continue;
        }
        const auto entry = listed.constFind(name);
        if (entry == listed.constEnd() || !isOurs(*entry)) waiting << name;
    }
    waiting.sort();

    const std::shared_ptr<Refresh> refresh = refresh_;
    refresh->pending = int(fetches.size() + waiting.size());
    if (refresh->pending == 0) return finishRefresh({true, {}, false});
    for (const Plan& plan : fetches) {
        enqueue([this, plan](std::function<void()> finished) { fetch(plan, std::move(finished)); });
    }
    for (const QString& name : waiting) {
        enqueue([this, name](std::function<void()> finished) {
            startUpload(
                name,
                [this, finished, alive = std::weak_ptr<bool>(alive_)](const CloudResult& result) {
                    finished();
                    if (!alive.lock()) return;
                    if (!result.done) failed(result);
                    jobDone();
                },
                {});
        });
    }
}

void CloudCopy::fetch(const Plan& plan, std::function<void()> finished) {
    store_.download(plan.name, [this, plan, finished, alive = std::weak_ptr<bool>(alive_)](
                                   const CloudDownload& download) {
        finished();
        if (alive.lock()) onFetched(plan, download);
    });
}

void CloudCopy::onFetched(const Plan& plan, const CloudDownload& download) {
    if (!download.result.done) {
        failed(download.result);
        return jobDone();
    }
    // Shorter than listed: the answer ended early, whatever the connection said.
    if (plan.size >= 0 && download.bytes.size() != plan.size) {
        failed({false,
                message(QCoreApplication::translate("orvex::CloudCopy", "%1 came incomplete")
                            .arg(plan.name.simplified())),
                true});
        return jobDone();
    }
    // Changed here while it came: the next refresh looks again.
    if (!stillAsPlanned(plan)) return jobDone();
    const auto snapshot = snapshotOf(download.bytes);
    if (!snapshot) {
        // Another program's file in the folder is no error: it is skipped, quietly, until it
        // changes.
        dprint(message("skipped " + plan.name.simplified() + ", not a configuration file"));
        skipped_.insert(plan.name, plan.revision);
        touchState();
        return jobDone();
    }
    if (plan.compare) {
        const auto mine = configFile::read(pathOf(plan.name));
        if (!mine) return jobDone();
        if (*mine == *snapshot) {
            known_.insert(plan.name, plan.revision);
            touchState();
            return jobDone();
        }
        // Two different files of one name: this one goes up under a name the store chooses,
        // and the store's comes in at the next refresh.
        return startUpload(plan.name,
                           [this, alive = std::weak_ptr<bool>(alive_)](const CloudResult& result) {
                               if (!alive.lock()) return;
                               if (!result.done) failed(result);
                               jobDone();
                           },
                           {});
    }
    // A configuration file is kept as it came, so that it stays the store's byte for byte.
    const QByteArray bytes =
        configFile::hasHeader(download.bytes) ? download.bytes : configFile::encode(*snapshot);
    const jsonStore::WriteResult written = jsonStore::writeFileWhole(pathOf(plan.name), bytes);
    if (!written) {
        failed({false,
                message(QCoreApplication::translate("orvex::CloudCopy", "%1 cannot be written: %2")
                            .arg(plan.name.simplified(), written.error)),
                false});
        return jobDone();
    }
    known_.insert(plan.name, plan.revision);
    touchState();
    jobDone();
}

bool CloudCopy::stillAsPlanned(const Plan& plan) const {
    if (refresh_ && refresh_->removed.contains(plan.name)) return false;
    const bool isHere = jsonStore::pathKind(pathOf(plan.name)) == jsonStore::PathKind::Regular;
    if (isHere != plan.wasHere) return false;
    const auto known = known_.constFind(plan.name);
    const std::optional<QString> knownNow =
        known == known_.constEnd() ? std::nullopt : std::optional<QString>(*known);
    return knownNow == plan.knownRevision;
}

void CloudCopy::failed(const CloudResult& result) {
    if (!refresh_) return;
    ++refresh_->failures;
    refresh_->cut = refresh_->cut || result.cut;
    if (refresh_->firstError.isEmpty()) refresh_->firstError = result.message;
}

void CloudCopy::jobDone() {
    if (!refresh_ || --refresh_->pending > 0) return;
    const Refresh& done = *refresh_;
    if (done.failures == 0) return finishRefresh({true, {}, false});
    if (done.cut) {
        return finishRefresh(
            {false,
             message(QCoreApplication::translate(
                         "orvex::CloudCopy", "the listing was cut short; %1 files not refreshed")
                         .arg(done.failures)),
             true});
    }
    finishRefresh({false, done.firstError, false});
}

void CloudCopy::finishRefresh(const CloudResult& result) {
    const std::shared_ptr<Refresh> ended = std::exchange(refresh_, nullptr);
    if (!ended) return;
    if (dirty_) saveState();
    for (const CloudListener& listener : ended->listeners) listener(result);
}

// ---- The transfer queue -------------------------------------------------------------------

void CloudCopy::enqueue(Job job) {
    queue_.push_back(std::move(job));
    pump();
}

void CloudCopy::pump() {
    // A job that ends at once (no sign-in, no connection) must not start the next one from
    // inside itself: ten thousand of those would be as deep on the stack.
    if (pumping_) return;
    pumping_ = true;
    while (running_ < kParallelTransfers && !queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        job([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock()) return;
            --running_;
            pump();
        });
    }
    pumping_ = false;
}

// ---- Storing, uploading, removing ---------------------------------------------------------

exportFunctions::StoreResult CloudCopy::store(const SettingsSnapshot& snapshot,
                                              CloudListener uploaded, CloudProgress progress) {
    QDir().mkpath(folder_);
    readState();
    exportFunctions::StoreResult result = exportFunctions::storeIn(folder_, snapshot);
    if (!result.stored) return result;
    const QString name = result.filename;
    // New contents under this name: whatever the store held under it is another file now.
    if (known_.remove(name) + skipped_.remove(name) > 0) touchState();
    const quint64 number = ++stores_;
    scheduled_.insert(name, number);
    QTimer::singleShot(uploadDelayMs_, &timers_, [this, name, number, uploaded, progress] {
        if (scheduled_.value(name) == number) scheduled_.remove(name);
        // Removed in the meantime: there is nothing to send, and nothing was sent.
        if (jsonStore::pathKind(pathOf(name)) != jsonStore::PathKind::Regular) {
            return uploaded({false, {}, false});
        }
        upload(name, uploaded, progress);
    });
    return result;
}

void CloudCopy::upload(const QString& filename, CloudListener listener, CloudProgress progress) {
    readState();
    if (!isPlainName(filename)) {
        return listener(
            {false,
             message(QCoreApplication::translate("orvex::CloudCopy", "%1 is not a file name")
                         .arg(filename.simplified())),
             false});
    }
    if (known_.contains(filename)) return listener({true, {}, false});
    startUpload(filename, std::move(listener), std::move(progress));
}

void CloudCopy::startUpload(const QString& filename, CloudListener listener,
                            CloudProgress progress) {
    if (const auto running = uploads_.constFind(filename); running != uploads_.constEnd()) {
        (*running)->waiters.push_back(std::move(listener));
        return;
    }
    const auto bytes = jsonStore::readFile(pathOf(filename), configFile::kMaxFileBytes);
    if (!bytes) {
        return listener(
            {false,
             message(QCoreApplication::translate("orvex::CloudCopy", "%1 cannot be read")
                         .arg(filename.simplified())),
             false});
    }
    auto upload = std::make_shared<Upload>();
    upload->waiters.push_back(std::move(listener));
    uploads_.insert(filename, upload);
    dprint("Upload started.");
    store_.upload(
        filename, *bytes,
        [this, filename, alive = std::weak_ptr<bool>(alive_)](const CloudUpload& answer) {
            if (alive.lock()) onUploaded(filename, answer);
        },
        std::move(progress));
}

void CloudCopy::onUploaded(const QString& filename, const CloudUpload& upload) {
    const std::shared_ptr<Upload> ended = uploads_.take(filename);
    if (upload.result.done) {
        dprint("Upload finished");
        QString name = filename;
        if (!upload.name.isEmpty() && upload.name != filename) {
            // The store kept it under another name; so does the copy, when that name is free.
            // Otherwise the name here is marked as an older file of the store's, so that the
            // next refresh fetches the store's file of that name and this one under its own.
            if (isPlainName(upload.name) &&
                jsonStore::pathKind(pathOf(upload.name)) == jsonStore::PathKind::Missing &&
                QFile::rename(pathOf(filename), pathOf(upload.name))) {
                name = upload.name;
            }
        }
        known_.insert(name, name == upload.name || upload.name.isEmpty() ? upload.revision : "");
        touchState();
    } else {
        dprint(upload.result.message);
    }
    if (!ended) return;
    for (const CloudListener& waiter : ended->waiters) waiter(upload.result);
}

void CloudCopy::remove(const QString& filename, CloudListener listener) {
    readState();
    if (!isPlainName(filename)) {
        return listener(
            {false,
             message(QCoreApplication::translate("orvex::CloudCopy", "%1 is not a file name")
                         .arg(filename.simplified())),
             false});
    }
    const bool wasKnown = known_.contains(filename);
    const QString path = pathOf(filename);
    if (jsonStore::pathKind(path) != jsonStore::PathKind::Missing) {
        const TrashResult trashed = moveToTrash(path);
        // Without a trash, a file the store holds goes from this copy only: the store keeps
        // it. One that never reached the store stays, since nothing else has it.
        const bool gone =
            trashed.outcome == TrashOutcome::Trashed ||
            (trashed.outcome == TrashOutcome::NoTrash && wasKnown && deleteForGood(path));
        if (!gone) {
            return listener(
                {false,
                 message(QCoreApplication::translate("orvex::CloudCopy", "%1 cannot be removed")
                             .arg(filename.simplified())),
                 false});
        }
    }
    scheduled_.remove(filename);
    if (known_.remove(filename) + skipped_.remove(filename) > 0) touchState();
    if (refresh_) refresh_->removed.insert(filename);
    // Never sent: there is nothing to remove in the store.
    if (!wasKnown) return listener({true, {}, false});
    store_.remove(filename, std::move(listener));
}

void CloudCopy::forgetKnown() {
    readState();
    known_.clear();
    skipped_.clear();
    saveState();
}

}  // namespace orvex
