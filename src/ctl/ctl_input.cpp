/*
 * Obtains a settings snapshot from a named file or from standard input. Standard input is gathered
 * whole under a size limit and a deadline, then decoded from memory; a named file goes through the
 * file readers, where the deadline plays no part. Either way the configuration format is tried
 * first and the bare JSON record second, if the caller allows it.
 */
#include "ctl/ctl_input.h"

#include <poll.h>
#include <unistd.h>

#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "ctl/ctl_request.h"

namespace orvex {

namespace {

QString tooLarge(qint64 maxBytes) {
    return "larger than " + QString::number(maxBytes) + " bytes";
}

// The "Train" key tells a settings record from other JSON objects; without it the object is
// refused.
std::optional<SettingsSnapshot> bareRecord(const QByteArray& bytes) {
    const auto record = jsonStore::parseObject(bytes);
    if (!record || !record->contains("Train")) return std::nullopt;
    return SettingsSnapshot::fromJson(*record);
}

}  // namespace

StreamRead readToEnd(int fd, qint64 maxBytes, QDeadlineTimer deadline) {
    StreamRead result;
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        // A terminal or a slow writer must not hold the tool past its deadline.
        pollfd ready{fd, POLLIN, 0};
        const qint64 remaining = deadline.remainingTime();
        // A deadline that never expires reports -1, which poll takes as waiting without end.
        // Longer waits are capped at INT_MAX because poll takes an int. Once the deadline has
        // passed the wait is 0, so input that is already there is still read.
        const int waited =
            ::poll(&ready, 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX)));
        if (waited < 0 && errno == EINTR) continue;
        if (waited < 0) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        if (waited == 0) {
            result.timedOut = true;
            result.error = "timeout";
            return result;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Neither is a failure: the loop goes back to poll, which waits again under the same
        // deadline.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        if (got == 0) break;
        // Tested before appending, so the buffer never exceeds the limit. With 1048576 bytes
        // allowed, 16 full chunks of 65536 are accepted and one more byte is refused.
        if (bytes.size() + got > maxBytes) {
            result.error = tooLarge(maxBytes);
            return result;
        }
        bytes.append(buffer, got);
    }
    // Set only at the end of the stream, so partial input is never returned. An empty stream gives
    // an empty array, which still counts as bytes.
    result.bytes = std::move(bytes);
    return result;
}

std::optional<SettingsSnapshot> readSettings(const QString& path, QDeadlineTimer deadline,
                                             bool bareRecords, QString* error, bool* timedOut) {
    if (timedOut) *timedOut = false;
    if (!isStandardStream(path)) {
        if (auto snapshot = configFile::read(path, error)) return snapshot;
        if (!bareRecords) return std::nullopt;
        if (auto record = jsonStore::loadTable(path)) {
            if (record->contains("Train")) return SettingsSnapshot::fromJson(*record);
        }
        return std::nullopt;
    }
    const StreamRead read = readToEnd(STDIN_FILENO, configFile::kMaxFileBytes, deadline);
    if (!read.bytes) {
        if (timedOut) *timedOut = read.timedOut;
        if (error) *error = read.error;
        return std::nullopt;
    }
    // When the bytes arrive but cannot be decoded, the error text is left untouched;
    // readInstrument() then supplies its own wording.
    if (auto snapshot = configFile::decode(*read.bytes)) return snapshot;
    if (bareRecords) return bareRecord(*read.bytes);
    return std::nullopt;
}

}  // namespace orvex
