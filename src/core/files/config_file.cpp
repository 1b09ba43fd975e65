/*
 * Turns a settings snapshot into a named text file and back again. On the way out a file name is
 * built from the description and the time, encode puts the header line before the JSON, and
 * saveTable hands the finished bytes to jsonStore in one call. On the way in the cheap tests come
 * first: the name, then the header line, and only then is the JSON parsed. The inspect function
 * runs these steps on one open descriptor and can take the decoded result from a ContentsCache,
 * which answers only while the file's stamp is unchanged.
 */
#include "core/files/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>

#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/util/platform.h"

namespace orvex::configFile {

namespace {

// Contents without a newline count as one line. A "\r" before the newline stays in the result;
// hasHeader strips it.
QByteArray firstLine(const QByteArray& contents) {
    const qsizetype end = contents.indexOf('\n');
    return end < 0 ? contents : contents.left(end);
}

// Longer than any header line; a file whose first line is longer is not one of ours.
constexpr qsizetype kFirstLineLimit = 256;

// Why a file cannot be read, in the user's language.
QString tooLarge() {
    return QCoreApplication::translate("orvex::configFile", "larger than 1 MB");
}

QString doesNotDecode() {
    return QCoreApplication::translate("orvex::configFile", "its settings do not decode");
}

// At most `limit` bytes from `fd`, or nothing when there are more (or reading fails).
std::optional<QByteArray> readUpTo(int fd, qint64 limit) {
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure, so the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        // Tested before appending, so the result never grows past the limit; exactly `limit` bytes
        // still pass.
        if (bytes.size() + got > limit) return std::nullopt;
        bytes.append(buffer, got);
    }
}

}  // namespace

QString safeFileNamePart(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        // Each forbidden character is replaced one for one, so "a/b:c" becomes "a_b_c" and the
        // text keeps its length.
        const bool forbidden =
            c.unicode() < 0x20 || c == QChar(0x7f) || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe.append(forbidden ? QChar('_') : c);
    }
    // "." and ".." alone would name a folder, not a file.
    if (safe == "." || safe == "..") safe.fill('_');
    return safe;
}

QString generateFilename(const SettingsSnapshot& snapshot, const QDateTime& now,
                         const QString& suffix) {
    const QString ending = "-" + now.toString("yyyyMMdd-HHmmss") + kExtension + suffix;
    QString description = safeFileNamePart(snapshot.Description.value_or(QString()));
    // What is left for the description, in UTF-8 bytes. Without a suffix the ending takes 24
    // bytes, so the room is 255 - 6 - 24 = 225; with ".txt" it is 221.
    const qsizetype room = kMaxFileNameBytes - kNameReserveBytes - ending.toUtf8().size();
    // Cut whole characters only: a surrogate pair stays together.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < description.size(); ++i) {
        const char16_t c = description[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < description.size();
        // The bytes this character takes in UTF-8. With a room of 225, 75 characters of three
        // bytes fit exactly and the 76th is cut off.
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > room) {
            description.truncate(i);
            break;
        }
        bytes += size;
        // The low half of the pair is already counted in the 4 bytes.
        if (pair) ++i;
    }
    return description + ending;
}

QString getPath(const QString& filename, const QString& folder) {
    const QString separator = platformName() == "Win" ? "\\" : "/";
    // A folder such as "/" already ends with the separator, which must not be doubled.
    if (folder.endsWith(separator)) return folder + filename;
    return folder + separator + filename;
}

QByteArray encode(const SettingsSnapshot& snapshot) {
    QByteArray bytes = kHeader.toUtf8();
    bytes += platformName() == "Win" ? "\r\n" : "\n";
    bytes += QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    return bytes;
}

bool saveTable(const SettingsSnapshot& snapshot, const QString& filename, const QString& folder,
               QString* error) {
    // A name is only ever a name: it must not lead the file into another folder.
    if (filename.isEmpty() || filename != QFileInfo(filename).fileName()) {
        if (error)
            *error = QCoreApplication::translate("orvex::configFile", "not a file name: %1")
                         .arg(filename);
        return false;
    }
    const jsonStore::WriteResult written =
        jsonStore::writeFileWhole(getPath(filename, folder), encode(snapshot));
    // Assigned after a successful write too, so a caller judges by the return value and not by
    // `error`.
    if (error) *error = written.error;
    return written.ok();
}

std::optional<QString> internalSave(const SettingsSnapshot& snapshot) {
    const QString filename = generateFilename(snapshot);
    if (!saveTable(snapshot, filename, documentsDirectory())) return std::nullopt;
    return filename;
}

bool hasConfigurationName(const QString& filename) {
    // The extension may stand anywhere in the name, so a file stored with a further suffix, as in
    // "a.orvexq7.txt", is still accepted.
    return filename.contains(kExtension);
}

bool hasHeader(const QByteArray& contents) {
    QByteArray line = firstLine(contents);
    // Drops the "\r" of a Windows line ending among others. The cast matters: where char is
    // signed, bytes from 0x80 up would be negative and be dropped as control characters.
    line.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return line == kHeader.toUtf8();
}

std::optional<SettingsSnapshot> decode(const QByteArray& contents) {
    if (!hasHeader(contents)) return std::nullopt;
    const qsizetype end = contents.indexOf('\n');
    // A header with no line end after it has no settings to parse.
    if (end < 0) return std::nullopt;
    const auto record = jsonStore::parseObject(contents.mid(end + 1));
    if (!record) return std::nullopt;
    return SettingsSnapshot::fromJson(*record);
}

QStringList missingBlocks(const SettingsSnapshot& snapshot) {
    QStringList missing;
    if (!snapshot.Config) missing << "Config";
    if (!snapshot.Train) missing << "Train";
    if (!snapshot.EventList) missing << "EventList";
    if (!snapshot.Event) missing << "Event";
    return missing;
}

std::optional<SettingsSnapshot> read(const QString& path, QString* error) {
    // Leaves `error` untouched, as does a failed decode: it is only passed to the reading of the
    // file.
    if (!hasConfigurationName(QFileInfo(path).fileName())) return std::nullopt;
    const auto contents = jsonStore::readFile(path, kMaxFileBytes, error);
    if (!contents) return std::nullopt;
    return decode(*contents);
}

// Null stands both for an unknown path and for a changed stamp. The pointer leads into the hash
// and holds only until the cache is next changed, so inspect copies the contents at once.
const Contents* ContentsCache::find(const QString& path, const jsonStore::FileStamp& stamp) const {
    const auto it = entries_.constFind(path);
    return it != entries_.constEnd() && it->stamp == stamp ? &it->contents : nullptr;
}

void ContentsCache::keep(const QString& path, const jsonStore::FileStamp& stamp,
                         const Contents& contents) {
    // Replaces an older entry of the same path, so a path has one stamp at a time.
    entries_.insert(path, Entry{stamp, contents});
}

void ContentsCache::keepOnly(const QSet<QString>& paths) {
    entries_.removeIf([&paths](const auto& entry) { return !paths.contains(entry.key()); });
}

std::optional<Contents> inspect(const QString& path, ContentsCache* cache) {
    if (!hasConfigurationName(QFileInfo(path).fileName())) return std::nullopt;
    // Header, size, stamp and contents all come from this one descriptor, so they belong to the
    // same file even if the path is replaced meanwhile.
    const int fd = jsonStore::openRegular(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    char head[kFirstLineLimit];
    // pread leaves the descriptor's offset at the start, which readUpTo below relies on to get the
    // header line again.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0 || !hasHeader(QByteArray(head, got))) return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0) return std::nullopt;
    // Past the header test the file counts as a configuration file, so it is returned with a
    // reason instead of being left out.
    if (info.st_size > kMaxFileBytes) return Contents{std::nullopt, tooLarge()};
    // Taken before the contents are read: if the file changes during the read, the entry is kept
    // under the earlier stamp and not under the newer one.
    const std::optional<jsonStore::FileStamp> stamp =
        cache ? jsonStore::fileStamp(fd) : std::nullopt;
    if (stamp) {
        if (const Contents* known = cache->find(path, *stamp)) return *known;
    }
    // Limited once more, because the file may have grown since fstat.
    const auto bytes = readUpTo(fd, kMaxFileBytes);
    if (!bytes) return Contents{std::nullopt, tooLarge()};
    const auto snapshot = decode(*bytes);
    // A failed decode is kept in the cache as well, so an unchanged broken file is not parsed at
    // each scan.
    Contents contents = snapshot ? Contents{snapshot, {}} : Contents{std::nullopt, doesNotDecode()};
    if (stamp) cache->keep(path, *stamp, contents);
    return contents;
}

}  // namespace orvex::configFile
