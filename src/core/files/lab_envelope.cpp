/*
 * Loads a lab's limits from a JSON file and supplies them through a callback that keeps its last
 * result. read works in stages and returns at the first one that fails, with the reason in error.
 * install registers the callback, which compares the file's present identity with the one it
 * stored and goes back to read when they differ. Identity and result sit in one shared object that
 * the callback owns.
 */
#include "core/files/lab_envelope.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <optional>
#include <tuple>

#include "core/files/json_store.h"

namespace orvex::labEnvelopeFile {

namespace {

// What tells one version of the file from another without reading it.
struct Identity {
    // Part of the comparison, so pointing ORVEXQ7_ENVELOPE_FILE at another file counts as a change
    // too.
    QString path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const QString& path) {
    Identity identity;
    identity.path = path;
    struct stat info;
    // lstat describes a symbolic link itself rather than its target, in keeping with readFile,
    // which does not follow links.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005, so two edits within
    // the same second can still differ.
    identity.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

}  // namespace

QString path() {
    const QByteArray given = qgetenv("ORVEXQ7_ENVELOPE_FILE");
    return given.isEmpty() ? kDefaultPath : QFile::decodeName(given);
}

LabEnvelope read(const QString& path) {
    LabEnvelope lab;
    lab.path = path;
    if (jsonStore::pathKind(path) == jsonStore::PathKind::Missing) return lab;
    lab.present = true;
    QString error;
    const auto bytes = jsonStore::readFile(path, kMaxFileBytes, &error);
    if (!bytes) {
        lab.error = error.isEmpty()
                        ? QCoreApplication::translate("orvex::labEnvelopeFile", "it cannot be read")
                        : error;
        return lab;
    }
    const auto object = jsonStore::parseObject(*bytes);
    if (!object) {
        lab.error = QCoreApplication::translate("orvex::labEnvelopeFile", "not a JSON object");
        return lab;
    }
    const EnvelopeRecord limits = envelopeFromJson(*object);
    if (!limits.unreadable.isEmpty()) {
        // The limits that did parse are left out of the result, so a partly understood file is not
        // applied in part.
        lab.error = QCoreApplication::translate("orvex::labEnvelopeFile", "%1 cannot be read")
                        .arg(limits.unreadable.join(QStringLiteral(", ")));
        return lab;
    }
    lab.limits = limits;
    return lab;
}

void install() {
    struct Cache {
        std::optional<Identity> identity;
        LabEnvelope lab;
    };
    auto cache = std::make_shared<Cache>();
    setLabEnvelopeSource([cache] {
        const Identity now = identityOf(path());
        // An empty optional differs from every Identity, so the first call loads the file.
        if (cache->identity != now) {
            // Taken before the read: if the file changes while it is being read, the stored
            // identity is already out of date and the next call reads again.
            cache->identity = now;
            if (now.exists) {
                cache->lab = read(now.path);
            } else {
                cache->lab = LabEnvelope{};
                cache->lab.path = now.path;
            }
        }
        return cache->lab;
    });
}

}  // namespace orvex::labEnvelopeFile
