#pragma once

#include <QString>
#include <stdexcept>

namespace orvex::script {

// How a blocking call failed; each kind is one Python exception class.
enum class ErrorKind {
    General,
    BadPin,
    Unreachable,
    Timeout,
    NotConfirmed,
    LinkDropped,
    InterruptedUpload,
    SettingsDiffer,
    NotConfigurationFile,
    MissingFile,
    TimingProblem,
    EnvelopeBreach,
    OperatorLog,
};

// A failure with the message the command-line tool prints for it.
class ScriptError : public std::runtime_error {
public:
    ScriptError(ErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace orvex::script
