#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/model/instrument.h"

namespace orvex {

// What one run of orvexq7ctl is asked to do, as the command line gave it.
struct CtlRequest {
    QString address = "127.0.0.1";
    int port = 23;
    double pin = kDefaultPin;
    double timeoutSeconds = 10;
    bool allowDangerousOutput = false;
    // upload: send settings the instrument cannot play as drawn
    bool allowTimingProblems = false;
    bool json = false;  // one JSON object on standard output instead of text
    // upload: a file that names only some settings changes only those, the rest as read
    bool partial = false;
    bool changed = false;  // upload only what the instrument holds differently
    QString command;
    QStringList args;
};

// Exit status of orvexq7ctl, one per way of failing.
enum class CtlExit : int {
    Ok = 0,
    Usage = 1,
    NotReachable = 2,
    Timeout = 3,
    BadPin = 4,
    NotConfigurationFile = 5,
    NotConfirmed = 6,
    NoAnswer = 7,
    CannotWrite = 8,
    SettingsDiffer = 9,   // the instrument holds other settings than were sent or given
    LinkDropped = 10,     // the link dropped while a command of ours was under way
    Unreadable = 11,      // the instrument answered values that cannot be read ("nan")
    TimingProblems = 12,  // settings the instrument cannot play as drawn (check, upload)
    EnvelopeBreach = 13,  // settings beyond the envelope (check, upload: nothing sent)
    OperatorLog = 14,     // the operator log could not be written (the command was done) or read
};

inline constexpr int kMaxPin = 99999;
inline constexpr double kMaxTimeoutSeconds = 86400;

// One line saying what is wrong with the request, or nothing when it can be run.
std::optional<QString> requestProblem(const CtlRequest& request);

// Every command, in the order --help lists them.
const QStringList& ctlCommands();
// The options `command` takes, without their dashes; --help and --version go with any.
QStringList optionsOf(const QString& command);
// "status does not take --svg" for the first option given (names without dashes) that the
// command does not take; nothing when it takes them all or is not a command.
std::optional<QString> optionProblem(const QString& command, const QStringList& given);
// "-" stands for standard input (upload, diff, describe, check) or output (download).
inline bool isStandardStream(const QString& path) {
    return path == QLatin1String("-");
}

}  // namespace orvex
