#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <optional>

#include "core/model/settings_snapshot.h"

namespace orvex {

// What reading a stream to its end gave: the bytes, or why not.
struct StreamRead {
    std::optional<QByteArray> bytes;
    QString error;          // set when there are no bytes
    bool timedOut = false;  // the deadline passed first
};

// Reads `fd` to its end, at most `maxBytes`, waiting no longer than `deadline`.
StreamRead readToEnd(int fd, qint64 maxBytes, QDeadlineTimer deadline);

// The settings of the configuration file at `path`, or on standard input for "-" (whatever its
// name, since it has none). With `bareRecords` the application's bare settings record, without a
// header line, is taken too. Nothing when it is not one, with the reason in `error` when known;
// `timedOut` says the deadline passed while standard input was read.
std::optional<SettingsSnapshot> readSettings(const QString& path, QDeadlineTimer deadline,
                                             bool bareRecords, QString* error, bool* timedOut);

}  // namespace orvex
