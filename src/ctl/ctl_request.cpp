/*
 * Holds the command line rules of orvexq7ctl: which options go with which command, and whether a
 * filled-in CtlRequest can be run. optionProblem works on option names alone, while requestProblem
 * checks the values, stopping at the first problem. Both return one line of text for the user, or
 * nothing when all is well.
 */
#include "ctl/ctl_request.h"

#include "core/link/connection.h"

namespace orvex {

namespace {

// Accepts only commands that work on an instrument; describe, check and log end up as unknown
// commands here.
std::optional<QString> argumentProblem(const QString& command, const QStringList& args) {
    // Exactly one word is needed and case counts: "relay open" passes, "relay Open" and a bare
    // "relay" do not.
    const auto takesOneOf = [&](const QStringList& words) -> std::optional<QString> {
        if (args.size() == 1 && words.contains(args.first())) return std::nullopt;
        return command + " takes one of: " + words.join(", ");
    };
    if (command == "status" || command == "run" || command == "stop") {
        if (args.isEmpty()) return std::nullopt;
        return command + " takes no arguments";
    }
    if (command == "download") {
        if (args.size() <= 1) return std::nullopt;
        return "download takes at most one FILE";
    }
    if (command == "upload" || command == "diff") {
        if (args.size() == 1) return std::nullopt;
        return command + " takes one FILE";
    }
    if (command == "trigger") return takesOneOf({"none", "once", "freerun", "stop"});
    if (command == "relay") return takesOneOf({"open", "close"});
    if (command.isEmpty()) return QString("no command given (try --help)");
    return "unknown command: " + command;
}

// The object goes to standard output, so a download with --json writes no file.
std::optional<QString> jsonProblem(const CtlRequest& request) {
    if (!request.json) return std::nullopt;
    const QString& command = request.command;
    // Tested before the general list below, which would let any download through. Both "download"
    // and "download -" pass, "download a.json" does not.
    if (command == "download" && !request.args.isEmpty() && !isStandardStream(request.args[0])) {
        return QString("--json prints to standard output: download takes no FILE with it");
    }
    if (command == "status" || command == "download" || command == "diff") return std::nullopt;
    return "--json goes with status, download or diff, not " + command;
}

// What every command that reaches an instrument takes.
const QStringList kLinkOptions{"address", "port", "pin", "timeout", "no-log"};

}  // namespace

const QStringList& ctlCommands() {
    static const QStringList commands{"status",  "download", "upload",   "diff",  "run", "stop",
                                      "trigger", "relay",    "describe", "check", "log"};
    return commands;
}

QStringList optionsOf(const QString& command) {
    if (command == "status" || command == "download" || command == "diff")
        return kLinkOptions + QStringList{"json"};
    if (command == "upload") {
        return kLinkOptions +
               QStringList{"allow-dangerous-output", "allow-timing-problems", "partial", "changed"};
    }
    if (command == "run") return kLinkOptions + QStringList{"allow-dangerous-output"};
    if (command == "stop" || command == "trigger" || command == "relay") return kLinkOptions;
    if (command == "describe") return {"svg", "png", "png-width", "pdf", "width-mm", "table"};
    if (command == "check") return {"json"};
    if (command == "log") return {"since", "serial", "json", "front-end"};
    // An unknown command yields an empty list, the same as one without options.
    return {};
}

// An unknown command passes here, leaving it to be reported as such instead of blaming an option.
// Otherwise the first misfit is named: "pin", "svg" given to status reports --svg.
std::optional<QString> optionProblem(const QString& command, const QStringList& given) {
    if (!ctlCommands().contains(command)) return std::nullopt;
    // The short forms are listed because names are compared as given, without resolving aliases.
    const QStringList taken =
        optionsOf(command) + QStringList{"help", "h", "?", "help-all", "version", "v"};
    for (const QString& option : given) {
        if (!taken.contains(option)) return command + " does not take --" + option;
    }
    return std::nullopt;
}

// CtlSession::start() relies on this running first: it takes args.first() for upload and diff
// without looking, which holds because argumentProblem demands exactly one argument for them.
// Command and arguments are checked before the options, so a mistyped command is reported ahead of
// a bad port.
std::optional<QString> requestProblem(const CtlRequest& request) {
    if (auto problem = argumentProblem(request.command, request.args)) return problem;
    if (auto problem = jsonProblem(request)) return problem;
    if (request.partial && request.command != "upload") return QString("--partial is for upload");
    // CtlSession::queueCommand() tests for a partial upload first, so with both set --changed
    // would be ignored silently.
    if (request.changed && request.partial)
        return QString("--changed and --partial do not go together");
    if (request.allowTimingProblems && request.command != "upload")
        return QString("--allow-timing-problems is for upload");
    if (!isValidInstrumentAddress(request.address)) return "invalid address: " + request.address;
    if (request.port < 1 || request.port > 65535) {
        return QString("--port takes 1 to 65535, got %1").arg(request.port);
    }
    // Written as a negated range so that NaN is refused too: comparisons with it are false, and
    // `pin < 0 || pin > kMaxPin` would let it through.
    if (!(request.pin >= 0 && request.pin <= kMaxPin)) {
        return QString("--pin takes 0 to %1").arg(kMaxPin);
    }
    // Negated for NaN as well. The upper limit also keeps the session's conversion to int
    // milliseconds in range: 86400 s becomes 86,400,000, well below the 32-bit maximum of about
    // 2.1 billion.
    if (!(request.timeoutSeconds > 0 && request.timeoutSeconds <= kMaxTimeoutSeconds)) {
        return QString("--timeout takes more than 0 and at most %1 seconds")
            .arg(kMaxTimeoutSeconds);
    }
    return std::nullopt;
}

}  // namespace orvex
