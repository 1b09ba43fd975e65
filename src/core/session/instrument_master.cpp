/*
 * Holds the open instruments, saves them to one JSON file and restores them at the start. Loading
 * applies the file's records to the open list, carries along those beyond the open limit, and
 * turns waiting saved records into files of their own, a bounded number per start, with a journal
 * to resume from. Storing joins fresh records of the open instruments with the carried ones, which
 * are kept encoded and spliced in as bytes. Code that changes the carried lists must therefore
 * call encodeCarried before the next store.
 */
#include "core/session/instrument_master.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <cerrno>

#include "core/files/config_file.h"
#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/files/settings_reader.h"
#include "core/util/platform.h"
#include "core/util/status_notices.h"

namespace orvex {

InstrumentMaster::InstrumentMaster() : InstrumentMaster(Options{}) {}

// One instrument exists from the start, so current_ has a target and active.front() is valid for
// the methods below. Its link is not started here, unlike that of an instrument made by addActive.
InstrumentMaster::InstrumentMaster(Options options) : options_(std::move(options)) {
    active.push_back(makeInstrument());
    active.front()->checkInStep = true;
    current_ = active.front().get();
}

// A factory given in the options replaces the default construction entirely, so options_.path is
// then not passed on. It must not return null, because the callers use the result at once.
std::unique_ptr<Instrument> InstrumentMaster::makeInstrument() const {
    if (options_.makeInstrument) return options_.makeInstrument();
    Instrument::Options instrumentOptions;
    instrumentOptions.path = options_.path;
    return std::make_unique<Instrument>(std::move(instrumentOptions));
}

// The list may reallocate when it grows, but the instruments themselves stay where they are, so
// current_ and references returned earlier remain valid. The new instrument does not become the
// current one.
Instrument& InstrumentMaster::addActive(std::optional<Endpoint> endpoint) {
    active.push_back(makeInstrument());
    Instrument& instrument = *active.back();
    instrument.checkInStep = true;
    if (endpoint) {
        instrument.connection.address = endpoint->address;
        instrument.connection.port = endpoint->port;
    }
    instrument.startComms();
    return instrument;
}

// Without a position the last instrument goes; a position past the end does nothing.
void InstrumentMaster::removeActive(std::optional<size_t> position) {
    if (active.size() <= 1) return;
    const size_t index = position.value_or(active.size() - 1);
    if (index >= active.size()) return;
    // Has to come before the erase, which destroys the instrument current_ points to. Removing
    // position 2 selects 1, and removing position 0 selects 1, which exists because the size check
    // above leaves at least two.
    if (active[index].get() == current_) current_ = active[index > 0 ? index - 1 : 1].get();
    active[index]->stopComms();
    active.erase(active.begin() + qsizetype(index));
}

// The argument is only compared by address, so a pointer to an instrument already removed does no
// harm. The pointer kept is the list's own, which is not const.
bool InstrumentMaster::setCurrent(const Instrument* instrument) {
    const auto found = std::find_if(active.begin(), active.end(), [instrument](const auto& open) {
        return open.get() == instrument;
    });
    if (found == active.end()) return false;
    current_ = found->get();
    return true;
}

// Stored instruments get no link started and cannot become current, since setCurrent searches only
// the active list.
Instrument& InstrumentMaster::addStored() {
    stored.push_back(makeInstrument());
    return *stored.back();
}

void InstrumentMaster::removeStored(size_t position) {
    if (position < stored.size()) stored.erase(stored.begin() + qsizetype(position));
}

// The date differs from one call to the next, which is why encodedParts removes it before
// comparing. The count of migrated records is written only while some records still wait, so it
// disappears once the migration is complete.
QJsonObject InstrumentMaster::settingsHeader() const {
    QJsonObject record;
    record.insert("date", QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    record.insert("version", options_.revision);
    record.insert("build", buildIdentifier());
    record.insert("platformName", platformName());
    if (!waitingRecords_.isEmpty()) record.insert("migrated", migratedBefore_);
    return record;
}

QJsonObject InstrumentMaster::settingsRecord() const {
    QJsonArray snapshots;
    for (const auto& instrument : active) snapshots.append(instrument->getSettings().toJson());
    for (const QJsonValue& closed : closedActive_) snapshots.append(closed);
    QJsonObject record = settingsHeader();
    record.insert("active", snapshots);
    record.insert("stored", waitingRecords_);
    return record;
}

namespace {

// Cuts the brackets off the encoded list, so that lists can be joined with a comma: [1,2] becomes
// 1,2 and an empty list [] becomes an empty text.
QByteArray membersOf(const QJsonArray& list) {
    const QByteArray bytes = QJsonDocument(list).toJson(QJsonDocument::Compact);
    return bytes.mid(1, bytes.size() - 2);
}

}  // namespace

// Prefers the members as the file's text held them and encodes the parsed records only when that
// text is not available. Must run after any change to the carried lists, or the next store writes
// the previous ones.
void InstrumentMaster::encodeCarried() {
    closedJson_ = closedRaw_ ? closedRaw_->join(',') : membersOf(closedActive_);
    waitingJson_ = waitingRaw_ ? waitingRaw_->join(',') : membersOf(waitingRecords_);
}

bool InstrumentMaster::Encoded::operator==(const Encoded& other) const {
    // The carried records are shared unless they were encoded anew, and may be megabytes.
    const auto same = [](const QByteArray& a, const QByteArray& b) {
        // Copies of a QByteArray share one buffer until one is modified, so equal pointers settle
        // the question without reading the bytes.
        return a.constData() == b.constData() || a == b;
    };
    return undatedHeader == other.undatedHeader && open == other.open &&
           same(closed, other.closed) && same(waiting, other.waiting);
}

InstrumentMaster::Encoded InstrumentMaster::encodedParts() const {
    QJsonArray open;
    for (const auto& instrument : active) open.append(instrument->getSettings().toJson());
    QJsonObject header = settingsHeader();
    // With the date left in, two stores of the same settings at different seconds would never
    // compare equal and the file would be written each time.
    header.remove("date");
    return {jsonStore::encodeTable(header, jsonStore::Layout::Compact), membersOf(open),
            closedJson_, waitingJson_};
}

QByteArray InstrumentMaster::encodedSettings(const Encoded& parts) const {
    // The header's members, then the two lists, the carried records spliced in as encoded.
    QJsonObject header = settingsHeader();
    QByteArray bytes = jsonStore::encodeTable(header, jsonStore::Layout::Compact);
    // Takes off the header object's closing brace so that the two lists can follow as further
    // members; the last line adds it again.
    bytes.chop(1);
    bytes += ",\"active\":[" + parts.open;
    // The comma is added only when closed records follow. The open part is never empty, as at
    // least one instrument is active. With one open record A and closed records B and C, the list
    // reads A,B,C.
    if (!parts.closed.isEmpty()) bytes += ',' + parts.closed;
    bytes += "],\"stored\":[" + parts.waiting + "]}";
    return bytes;
}

// Writes only if the existing file may be replaced, something differs from the last write, and the
// result is within the size limit. Every failure ends at the notice below with the text held in
// error.
bool InstrumentMaster::storeSettings() const {
    const QString path = QDir(documentsDirectory()).filePath(kSettingsFile);
    QString error = "the unreadable file could not be kept";
    if (mayReplaceSettingsFile(path)) {
        const Encoded parts = encodedParts();
        // Equal settings are not enough to skip the write: the stamp must also match, so a file
        // changed or removed by something else since then is written again.
        if (written_ && written_->path == path && written_->parts == parts &&
            jsonStore::fileStamp(path) == written_->stamp)
            return true;
        // Forgotten before the attempt, so that a failed write cannot make a later call believe
        // the file is up to date.
        written_.reset();
        const QByteArray bytes = encodedSettings(parts);
        // Never a file that the next start would refuse: the one there stays instead.
        if (bytes.size() > options_.maxWrittenSettingsBytes) {
            error = QCoreApplication::translate("orvex::InstrumentMaster",
                                                "the saved instruments would take more than %1 MB")
                        .arg(options_.maxWrittenSettingsBytes / (1024 * 1024));
        } else {
            const jsonStore::WriteResult written = jsonStore::writeFileWhole(path, bytes);
            if (written) {
                // Without a stamp nothing is remembered, and the next store simply writes the file
                // again.
                if (const auto stamp = jsonStore::fileStamp(path))
                    written_ = Written{path, parts, *stamp};
                return true;
            }
            error = written.error;
        }
    }
    StatusNotices::post(
        QCoreApplication::translate("orvex::InstrumentMaster", "Could not save settings: %1")
            .arg(error));
    return false;
}

// Only a missing file leads to the bundled defaults at the end. A file that exists but cannot be
// read whole is still applied as far as its record goes.
void InstrumentMaster::loadSettings() {
    const QString path = QDir(documentsDirectory()).filePath(kSettingsFile);
    const SettingsRead read = readSettingsFile(path, options_.maxWrittenSettingsBytes / 2 * 3);
    if (read.state != SettingsRead::State::Missing) {
        // What could not be read leaves the first instrument as it is.
        // The text of a file read whole lets its carried records be written back as they are.
        applySettings(read.record,
                      read.state == SettingsRead::State::Whole ? read.bytes : QByteArray());
        if (!closedActive_.isEmpty()) {
            StatusNotices::post(
                QCoreApplication::translate("orvex::InstrumentMaster",
                                            "%1 saved instruments left closed (at most %2 open)")
                    .arg(closedActive_.size())
                    .arg(kMaxOpenInstruments));
        }
        // Must follow applySettings, which fills the waiting list. The bytes are passed on because
        // the journal recognises the file by their hash.
        migrateSavedRecords(read.bytes);
        return;
    }
    // If the resource cannot be read or parsed, the first instrument keeps the values it was made
    // with.
    const QString resource = QDir(resourceDirectory()).filePath(kNewInstrumentResource);
    if (const auto bytes = jsonStore::readFile(resource)) {
        if (const auto snapshot = jsonStore::parseObject(*bytes)) {
            active.front()->setMenuVals(SettingsSnapshot::fromJson(*snapshot));
        }
    }
}

std::vector<SettingsSnapshot> InstrumentMaster::applySettings(const QJsonObject& record,
                                                              const QByteArray& text) {
    // Gives the members of a list as raw text, or nothing when the caller passed no text; the
    // records are then encoded from their parsed form.
    const auto members = [&text](const char* key) -> std::optional<QByteArrayList> {
        if (text.isEmpty()) return std::nullopt;
        return jsonStore::listMembers(text, key);
    };
    closedRaw_.reset();
    if (record.value("current").isObject())
        applyOlderLayout(record);
    else
        applyActiveList(record, members("active"));
    // Both lists when a file has both: none of their records may be lost.
    waitingRecords_ = record.value("saved").toArray();
    for (const QJsonValue& entry : record.value("stored").toArray()) waitingRecords_.append(entry);
    // The raw members must line up with waitingRecords_, which holds those under "saved" first and
    // then those under "stored". Unless both lists are found in the text, the raw form is dropped.
    waitingRaw_ = members("saved");
    if (const auto stored = members("stored"); waitingRaw_ && stored) {
        *waitingRaw_ += *stored;
    } else {
        waitingRaw_.reset();
    }
    // A different count means text and parsed records no longer match by index, so the parsed
    // records are used instead.
    if (waitingRaw_ && waitingRaw_->size() != waitingRecords_.size()) waitingRaw_.reset();
    // Only ever shown, but read from a file: kept to a sane range.
    migratedBefore_ =
        std::clamp<qint64>(record.value("migrated").toInteger(), 0, 1'000'000'000'000);
    encodeCarried();
    std::vector<SettingsSnapshot> thisStart;
    // The limit counts entries, not results: one that is not an object is skipped but still uses
    // up a place, just as in migrateSavedRecords.
    for (qsizetype i = 0; i < std::min(waitingRecords_.size(), kMaxMigratedPerStart); ++i) {
        const QJsonValue entry = waitingRecords_[i];
        if (entry.isObject()) thisStart.push_back(SettingsSnapshot::fromJson(entry.toObject()));
    }
    return thisStart;
}

// This layout holds a single instrument under "current" and its address in a separate
// settings.json. The address is assigned last, so it stands whatever the snapshot set before it.
void InstrumentMaster::applyOlderLayout(const QJsonObject& record) {
    Instrument& first = *active.front();
    first.setMenuVals(SettingsSnapshot::fromJson(record.value("current").toObject()));
    const SettingsRead settings = readSettingsFile(
        QDir(documentsDirectory()).filePath("settings.json"), jsonStore::kMaxFileBytes, false);
    if (settings.record.value("ipaddress").isString()) {
        first.connection.address = settings.record.value("ipaddress").toString();
    }
}

void InstrumentMaster::applyActiveList(const QJsonObject& record,
                                       const std::optional<QByteArrayList>& raw) {
    const QJsonArray entries = record.value("active").toArray();
    closedActive_ = QJsonArray();
    // One index is used for both lists below, so the raw members serve only when the counts agree.
    // That also means closedRaw_ exists only where raw does, which the append below relies on.
    if (raw && raw->size() == entries.size()) closedRaw_.emplace();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject()) continue;
        // Entries fill the instruments already open by position and then add new ones. Starting
        // with one instrument, entry 0 goes into it and entry 1 opens the second; of 70 valid
        // entries, 64 to 69 are left closed.
        const bool adding = size_t(i) >= active.size();
        if (adding && active.size() >= kMaxOpenInstruments) {
            // Kept as read, so that writing the file again loses none of them.
            closedActive_.append(entries[i]);
            if (closedRaw_) closedRaw_->append(raw->at(i));
            continue;
        }
        const SettingsSnapshot snapshot = SettingsSnapshot::fromJson(entries[i].toObject());
        // The saved endpoint comes first: the first attempt must not reach another instrument.
        std::optional<Endpoint> endpoint;
        // Either half of the endpoint is enough; the other comes from the instrument's defaults. A
        // record with only a port is combined with the default address.
        if (snapshot.connection && (snapshot.connection->address || snapshot.connection->port)) {
            Instrument::Options instrumentDefaults;
            endpoint = Endpoint{snapshot.connection->address.value_or(instrumentDefaults.address),
                                snapshot.connection->port.value_or(instrumentDefaults.port)};
        }
        // addActive starts the link itself and so needs the endpoint as an argument. An instrument
        // already open gets it by assignment just below.
        Instrument& instrument = adding ? addActive(endpoint) : *active[size_t(i)];
        if (!adding && endpoint) {
            instrument.connection.address = endpoint->address;
            instrument.connection.port = endpoint->port;
        }
        instrument.setMenuVals(snapshot);
    }
}

namespace {

// Writes the whole line, as one call may take only part of it. An interrupted call is repeated,
// while a result of 0 counts as failure, since retrying it could loop forever.
bool writeLine(int fd, const QByteArray& line) {
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Records of one description migrated within the same second get distinct names, so none
// replaces another.
QString unusedName(const SettingsSnapshot& snapshot, const QString& folder) {
    QString filename = configFile::generateFilename(snapshot);
    const QString stem = filename.chopped(configFile::kExtension.size());
    // Numbering starts at 2: if the plain name is taken, its stem is tried with -2, then -3. Only
    // a path reported as missing counts as free, so anything else found there is left alone.
    for (int n = 2;
         jsonStore::pathKind(configFile::getPath(filename, folder)) != jsonStore::PathKind::Missing;
         ++n) {
        filename = QString("%1-%2%3").arg(stem).arg(n).arg(configFile::kExtension);
    }
    return filename;
}

}  // namespace

// The journal's first line names the settings file it belongs to (a hash of its bytes); each
// further line, written before its file, holds the index and name of one migrated record. A
// start cut short resumes after the last line, writing that last record again under its name.
void InstrumentMaster::migrateSavedRecords(const QByteArray& fileBytes) {
    const QString documents = documentsDirectory();
    const QString journalPath = QDir(documents).filePath(kMigrationJournal);
    // With nothing left to migrate, a journal from an earlier start has no use.
    if (waitingRecords_.isEmpty()) {
        QFile::remove(journalPath);
        return;
    }
    // Once the settings file has been rewritten its hash differs, so a journal left over from the
    // previous contents is not mistaken for progress on the new ones.
    const QByteArray fingerprint =
        QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha1).toHex();

    qsizetype done = 0;
    QString lastName;
    const auto journal = jsonStore::readFile(journalPath, 4 * 1024 * 1024);
    const QList<QByteArray> lines = journal ? journal->split('\n') : QList<QByteArray>();
    if (!lines.isEmpty() && lines.first() == fingerprint) {
        // The last line with a tab decides: index 41 gives done = 42. The empty piece after the
        // final newline has no tab and is skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype tab = lines[i].indexOf('\t');
            if (tab < 0) continue;
            done = lines[i].left(tab).toLongLong() + 1;
            lastName = QString::fromUtf8(lines[i].mid(tab + 1));
        }
        // The index was read from a file, so it is limited before it is used to reach into the
        // waiting list.
        done = std::clamp<qsizetype>(done, 0, waitingRecords_.size());
        // The last one may have been cut short: written again under the same name.
        if (done > 0 && waitingRecords_[done - 1].isObject() && !lastName.isEmpty() &&
            !configFile::read(configFile::getPath(lastName, documents))) {
            configFile::saveTable(SettingsSnapshot::fromJson(waitingRecords_[done - 1].toObject()),
                                  lastName, documents);
        }
    } else if (!jsonStore::writeFileWhole(journalPath, fingerprint + "\n")) {
        // Without a journal a kill could repeat records: leave them all for a later start.
        return;
    }

    const int progress = jsonStore::openRegular(journalPath, O_WRONLY | O_APPEND);
    // Nothing has been taken off the waiting list yet, so all its records stay for a later start.
    if (progress < 0) return;
    const qsizetype first = done;
    // With 2500 records waiting and 1000 done, this start handles indexes 1000 to 1999.
    const qsizetype end = std::min(waitingRecords_.size(), done + kMaxMigratedPerStart);
    qsizetype next = done;
    for (; next < end; ++next) {
        const QJsonValue entry = waitingRecords_[next];
        const SettingsSnapshot snapshot =
            entry.isObject() ? SettingsSnapshot::fromJson(entry.toObject()) : SettingsSnapshot{};
        // An entry that is not an object produces no file, but still gets a journal line with an
        // empty name, so that the index moves past it.
        const QString filename = entry.isObject() ? unusedName(snapshot, documents) : QString();
        if (!writeLine(progress, QByteArray::number(next) + '\t' + filename.toUtf8() + '\n')) break;
        if (!entry.isObject()) continue;
        QString error;
        // On failure the loop stops without advancing next, so this record and those after it stay
        // in the waiting list.
        if (!configFile::saveTable(snapshot, filename, documents, &error)) {
            StatusNotices::post(QCoreApplication::translate("orvex::InstrumentMaster",
                                                            "Could not save settings: %1")
                                    .arg(error));
            break;
        }
    }
    ::close(progress);
    // Taken before the list is shortened, so it covers all records. With 1000 migrated earlier,
    // 2500 waiting and 1000 done now, the notice says 2,000 of 3,500.
    const qint64 total = migratedBefore_ + waitingRecords_.size();
    if (next > first) {
        const QLocale grouped(QLocale::English, QLocale::UnitedStates);
        StatusNotices::post(QCoreApplication::translate("orvex::InstrumentMaster",
                                                        "Migrating saved settings: %1 of %2")
                                .arg(grouped.toString(migratedBefore_ + next))
                                .arg(grouped.toString(total)));
    }
    // The file now lists only what is still to come; once it is written the journal is done.
    QJsonArray rest;
    for (qsizetype i = next; i < waitingRecords_.size(); ++i) rest.append(waitingRecords_[i]);
    waitingRecords_ = rest;
    // Cut at the same index as the parsed list, so that both still describe the same records.
    if (waitingRaw_) *waitingRaw_ = waitingRaw_->mid(next);
    // Adds next rather than next - first: records done by a start that was cut short are not yet
    // in the file's count.
    migratedBefore_ += next;
    encodeCarried();
    // The journal goes only after the shortened list is on disk. If the store fails, the old file
    // remains with its matching journal, and the next start resumes from there.
    if (storeSettings()) QFile::remove(journalPath);
}

// A null pointer counts as not open.
bool InstrumentMaster::isOpen(const Instrument* instrument) const {
    return instrument && std::any_of(active.begin(), active.end(), [instrument](const auto& open) {
               return open.get() == instrument;
           });
}

}  // namespace orvex
