/*
 * Turns the command line into one run of the tool and returns its exit status. main() picks the
 * application object from the raw arguments, then parses and checks the options. It hands
 * describe, check and log to functions that return a status directly. Other commands go to a
 * CtlSession, or to a CtlParallel for several addresses, and run in Qt's event loop until the
 * finished signal ends it with the status. Printed results go to standard output, while messages
 * pass through a prefixing stream to standard error.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/files/lab_envelope.h"
#include "core/notebook/operator_log.h"
#include "ctl/ctl_describe.h"
#include "ctl/ctl_log.h"
#include "ctl/ctl_parallel.h"
#include "ctl/ctl_request.h"
#include "ctl/ctl_session.h"
#include "ctl/figure_loader.h"
#include "ctl/prefixed_lines.h"

using orvex::CtlExit;
using orvex::CtlRequest;
using orvex::CtlSession;

namespace {

// Text for --help only; nothing reads it back. A change to a command, an option or a CtlExit value
// has to be repeated here by hand.
const char* const kDescription =
    "Controls an Orvex Q7 stimulator over its network link, for scripted experiments.\n"
    "\n"
    "Commands:\n"
    "  status               revision, serial number, activity and condition flags\n"
    "  download [FILE]      read every setting; write a configuration file to FILE or, without\n"
    "                       FILE or with \"-\", to standard output\n"
    "  upload FILE          stop, send the settings of a configuration file, read them back\n"
    "                       and start only when the instrument holds them all; otherwise\n"
    "                       print every setting it holds differently (\"block setting:\n"
    "                       sent \u2014 held\") and leave the output stopped; settings the\n"
    "                       instrument cannot play as drawn go only with\n"
    "                       --allow-timing-problems\n"
    "  upload --changed FILE  the same, sending only what the instrument holds differently:\n"
    "                       every setting is read first, the differences are sent and read\n"
    "                       back, and the output starts once they hold\n"
    "  upload --partial FILE  the same for a file that names only some settings: the instrument\n"
    "                       is read first and only the settings the file names change\n"
    "  diff FILE            print the settings the instrument holds differently from FILE\n"
    "  run, stop            start or stop the output\n"
    "  trigger none|once|freerun|stop\n"
    "  relay open|close\n"
    "  describe FILE        print a methods paragraph for a configuration file, or instead\n"
    "                       a table of its settings (--table md), or its played events as\n"
    "                       data (--table csv: SI units, named in the header); --svg, --png\n"
    "                       and --pdf write its figure (--width-mm wide in print); timing\n"
    "                       problems come first, as warnings on standard error\n"
    "  check FILE           print the settings of a configuration file that the instrument\n"
    "                       cannot play as drawn, then those beyond its envelope, one a line\n"
    "                       (--json: one object)\n"
    "  log                  print the operator log that the application, this tool and\n"
    "                       Python write (--since DATE, --serial N, --front-end app|cli|python\n"
    "                       to filter)\n"
    "\n"
    "A FILE of \"-\" is standard input (upload, diff, describe, check). Each command takes only\n"
    "its own options; any other is refused. --json prints JSON Lines: one object a line, one\n"
    "per instrument, each with its \"address\".\n"
    "\n"
    "The envelope is the file's \"Envelope\" block, tightened by the lab-wide limits in\n"
    "/etc/orvexq7/envelope.json (or the file ORVEXQ7_ENVELOPE_FILE names).\n"
    "\n"
    "Every command that reaches the instrument is appended to operator-log.jsonl in the\n"
    "documents directory, unless --no-log.\n"
    "\n"
    "Exit status:\n"
    "  0 done, 1 usage error, 2 instrument not reachable, 3 timeout, 4 BAD PIN,\n"
    "  5 not a (complete) configuration file, 6 dangerous output not confirmed,\n"
    "  7 no revision from the instrument, 8 cannot write FILE,\n"
    "  9 the instrument holds other settings (upload, diff),\n"
    "  10 the link dropped while a command was under way: an upload or a download was sent\n"
    "     or read again whole on the new connection; nothing that starts the output was,\n"
    "  11 the instrument answered values that cannot be read (\"nan\"); nothing was written,\n"
    "  12 the settings cannot play as drawn (check; upload sent nothing),\n"
    "  13 the settings exceed the envelope of the file or of the lab-wide file\n"
    "     (check; upload sent nothing, whatever the options),\n"
    "  14 the operator log could not be written (the command itself was done) or read\n"
    "A command answered \"Bad Pin\" or a write answered \"?\" gives 4, and so does a stop\n"
    "the instrument did not confirm; neither 4 nor 11 writes FILE.";

// Looks at the raw arguments because the parser gets its list from the application object, which
// does not exist yet. The prefix test accepts both "--png FILE" and "--png=FILE". It also matches
// "--png-width", which at worst loads the module for a run that draws no picture.
bool writesPicture(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const QByteArray argument(argv[k]);
        if (argument.startsWith("--png") || argument.startsWith("--pdf")) return true;
    }
    return false;
}

// Qt keeps a reference to argc for as long as the application lives, so it is passed by reference
// all the way from main() and never copied into a local.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (writesPicture(argc, argv)) {
        // When the module did not load, the entry is null and a plain application is made instead.
        // The run goes on, and describe() reports the reason once it knows that a picture is
        // wanted.
        if (const auto make = orvex::figureModule().application)
            return std::unique_ptr<QCoreApplication>(make(&argc, argv));
    }
    // Enough for every run without a picture, and it needs no GUI libraries.
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Checks the options and sets up the picture writers, then leaves the work to runDescribe(). Every
// refusal here comes before that call, so a usage error produces no partial output.
int describe(const QCommandLineParser& parser, const QStringList& args, QTextStream& err) {
    if (args.size() != 1) {
        err << "describe takes one FILE" << Qt::endl;
        return int(CtlExit::Usage);
    }
    orvex::DescribeRequest request;
    request.file = args.first();
    request.svg = parser.value("svg");
    request.png = parser.value("png");
    request.pdf = parser.value("pdf");
    request.table = parser.value("table");
    bool millimetresOk = false;
    request.widthMm = parser.value("width-mm").toDouble(&millimetresOk);
    if (!millimetresOk || !(request.widthMm >= orvex::kMinFigureWidthMm &&
                            request.widthMm <= orvex::kMaxFigureWidthMm)) {
        err << "--width-mm takes " << orvex::kMinFigureWidthMm << " to " << orvex::kMaxFigureWidthMm
            << " millimetres" << Qt::endl;
        return int(CtlExit::Usage);
    }
    bool widthOk = false;
    request.pngWidth = parser.value("png-width").toInt(&widthOk);
    // The option's default of 1600 takes the same path as a given value. 0, 20001 and "12.5" are
    // all refused, the last because toInt() takes whole numbers only.
    if (!widthOk || request.pngWidth < 1 || request.pngWidth > 20000) {
        err << "--png-width takes 1 to 20000 pixels" << Qt::endl;
        return int(CtlExit::Usage);
    }
    QTextStream out(stdout);
    // Both stay default-constructed unless a picture is asked for, so a run with only --svg or
    // --table does not load the module.
    orvex::PngRenderer png;
    orvex::PdfRenderer pdf;
    if (!request.png.isEmpty() || !request.pdf.isEmpty()) {
        const orvex::FigureModule& figures = orvex::figureModule();
        // Testing one entry is enough: the loader clears all three when any is missing. Returning
        // here means that a table or SVG asked for in the same run is not written either.
        if (!figures.png) {
            err << "cannot write PNG or PDF figures: " << figures.problem << Qt::endl;
            return int(CtlExit::CannotWrite);
        }
        // Adapts the reference arguments to the pointers that the module's C entry points take.
        // Capturing figures by reference is sound because it names a static object that lives
        // until the program exits.
        png = [&figures](const QByteArray& svg, const QString& path, int width) {
            return figures.png(&svg, &path, width);
        };
        pdf = [&figures](const QByteArray& svg, const QString& path) {
            return figures.pdf(&svg, &path);
        };
    }
    return orvex::runDescribe(request, out, err, png, pdf);
}

int check(const QStringList& args, bool json, QTextStream& err) {
    if (args.size() != 1) {
        err << "check takes one FILE" << Qt::endl;
        return int(CtlExit::Usage);
    }
    QTextStream out(stdout);
    return orvex::runCheck(args.first(), json, out, err);
}

// Qt's own warnings name the program too.
void prefixedMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Adds the prefix itself and writes straight to stderr, since Qt can warn before main() has
    // built its prefixed stream.
    const QString line = "orvexq7ctl: " + qFormatLogMessage(type, context, message) + '\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

int printUsageError(QTextStream& err, const QString& message) {
    // Qt::endl also flushes, so the message is out before the status is returned.
    err << message << Qt::endl;
    return int(CtlExit::Usage);
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit then fails the write, which is reported, instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    // Installed before the application is made, so that warnings from its construction carry the
    // prefix as well.
    qInstallMessageHandler(prefixedMessage);
    orvex::labEnvelopeFile::install();
    // Declared ahead of the streams, the log and the sessions, so it is destroyed after all of
    // them.
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName("orvexq7ctl");
    QCoreApplication::setApplicationVersion(ORVEXQ7_VERSION);
    // Every message, the parser's too, starts with the program's name.
    QFile standardError;
    // The file, the prefixing device and the text stream each write into the one before. Keep this
    // order of declaration: the stream may still flush into the other two when it is destroyed.
    standardError.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    orvex::PrefixedLines messages("orvexq7ctl: ", standardError);
    QTextStream err(&messages);
    const auto usageError = [&err](const QString& message) {
        return printUsageError(err, message);
    };

    // Supplies the defaults for address, port, PIN and timeout, so value() returns something
    // usable when an option is not given. The values in brackets in the help texts are separate
    // literals and must be kept in step.
    const CtlRequest defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({
        {"address",
         "Instrument address (127.0.0.1), optionally with :PORT; give it more than once to stop "
         "or query several instruments in parallel.",
         "A", defaults.address},
        {"port", "Instrument TCP port (23).", "P", QString::number(defaults.port)},
        {"pin", "PIN to send with each command (the build's default PIN).", "N",
         QString::number(defaults.pin)},
        {"timeout", "Give up after S seconds (10).", "S", QString::number(defaults.timeoutSeconds)},
        {"allow-dangerous-output", "Confirm a start that the instrument calls dangerous."},
        {"allow-timing-problems",
         "upload: send settings that the instrument cannot play as drawn (see check)."},
        {"json",
         "Print JSON instead of text, one object a line (status, download and diff: one per "
         "instrument, with its \"address\"; check; log)."},
        {"partial", "upload: change only the settings the file names, keep the rest as read."},
        {"changed",
         "upload: send only the settings the instrument holds differently (it is read first), "
         "read those back, then start."},
        {"svg", "describe: write the figure as SVG to OUT.", "OUT"},
        {"png", "describe: write the figure as PNG to OUT.", "OUT"},
        {"png-width", "describe: PNG width in pixels (1600).", "W", "1600"},
        {"pdf", "describe: write the figure as a vector PDF to OUT.", "OUT"},
        {"width-mm", "describe: the figure's printed width in millimetres (85, one column).", "MM",
         "85"},
        {"table", "describe: print the settings as a md or csv table.", "md|csv"},
        {"since", "log: only entries from DATE on.", "DATE"},
        {"serial", "log: only entries of the instrument with serial number N.", "N"},
        {"front-end", "log: only entries of one front end: app, cli or python.", "NAME"},
        {"no-log", "Do not append to the operator log."},
    });
    parser.addPositionalArgument("command",
                                 "status, download, upload, diff, run, stop, trigger, relay, "
                                 "describe, check, log");
    parser.addPositionalArgument("args", "The command's arguments.", "[ARGS...]");

    // parse() is used, not process(), so that errors come back here and leave through the prefixed
    // stream with the Usage status. Help and version must then be handled by hand. An unknown
    // option is reported even when --help is given with it.
    if (!parser.parse(QCoreApplication::arguments())) return usageError(parser.errorText());
    // showHelp() and showVersion() end the process, so nothing below runs after either.
    if (parser.isSet(help)) parser.showHelp(0);
    if (parser.isSet(version)) parser.showVersion();
    QStringList positional = parser.positionalArguments();
    const QString command = positional.isEmpty() ? QString() : positional.takeFirst();
    // optionNames() holds only what the user typed, so options resting on their defaults are not
    // held against a command that does not take them.
    if (const auto problem = orvex::optionProblem(command, parser.optionNames()))
        return usageError(*problem);

    CtlRequest request;
    bool portOk = false, pinOk = false, timeoutOk = false;
    // Read before the addresses because splitAddress() needs it. A bad number gives 0 here and is
    // refused further down, once all the values have been read.
    request.port = parser.value("port").toInt(&portOk);
    // Without --address this returns the option's default, which is why front() below has an entry
    // to return.
    const QStringList addresses = parser.values("address");
    std::vector<std::pair<QString, int>> endpoints;
    for (const QString& address : addresses) {
        const auto endpoint = orvex::splitAddress(address, request.port);
        if (!endpoint) return usageError("invalid address: " + address);
        endpoints.push_back(*endpoint);
    }
    // Must follow the loop: it replaces the --port value that each splitAddress() call was given
    // with the first endpoint's own port.
    request.address = endpoints.front().first;
    request.port = endpoints.front().second;
    request.pin = parser.value("pin").toInt(&pinOk);
    request.timeoutSeconds = parser.value("timeout").toDouble(&timeoutOk);
    request.allowDangerousOutput = parser.isSet("allow-dangerous-output");
    request.allowTimingProblems = parser.isSet("allow-timing-problems");
    request.json = parser.isSet("json");
    request.partial = parser.isSet("partial");
    request.changed = parser.isSet("changed");
    if (!portOk) return usageError("--port takes a number, got " + parser.value("port"));
    if (!pinOk) return usageError("--pin takes a number, got " + parser.value("pin"));
    if (!timeoutOk) return usageError("--timeout takes seconds, got " + parser.value("timeout"));
    request.command = command;
    request.args = positional;
    // describe, check and log return from here, ahead of the request checks, the operator log
    // recording and the event loop, so they leave no entry through the recording below.
    if (request.command == "describe") return describe(parser, request.args, err);
    if (request.command == "check") return check(request.args, request.json, err);
    if (request.command == "log") {
        if (!request.args.isEmpty()) return usageError("log takes no arguments");
        QTextStream out(stdout);
        // The values are positional: since, serial, json, front end. A filter that was not given
        // arrives as an empty string.
        return orvex::runLog({parser.value("since"), parser.value("serial"), request.json,
                              parser.value("front-end")},
                             out, err);
    }
    // One full copy of the request per address, differing only in address and port. Each is
    // checked before any session starts, so a problem with the second instrument stops the run
    // before the first is contacted.
    std::vector<CtlRequest> requests;
    for (const auto& [address, port] : endpoints) {
        CtlRequest each = request;
        each.address = address;
        each.port = port;
        if (const auto problem = orvex::requestProblem(each)) return usageError(*problem);
        requests.push_back(each);
    }
    // Counts entries, not distinct instruments: the same address given twice makes two requests,
    // so "run" is refused with it.
    if (requests.size() > 1 && request.command != "stop" && request.command != "status")
        return usageError("only stop and status take more than one --address");

    QTextStream out(stdout);
    orvex::OperatorLog log(orvex::OperatorLog::defaultPath());
    // Stays empty with --no-log. Otherwise the recording lives until main() returns and so spans
    // the whole event loop. It is declared after the log it refers to, so it is destroyed first.
    std::optional<orvex::OperatorLog::Recording> recording;
    if (!parser.isSet("no-log")) recording.emplace(log, QStringLiteral("cli"));
    if (requests.size() > 1) {
        orvex::CtlParallel parallel(requests, out, err);
        // The signal's argument becomes the return value of exec(), and from there the exit
        // status.
        QObject::connect(&parallel, &orvex::CtlParallel::finished, &app, &QCoreApplication::exit);
        parallel.start();
        return orvex::withLogOutcome(app.exec(), log, err);
    }
    CtlSession session(request, out, err);
    // Connect before start(), so that no result is missed. exit() has no effect until exec() is
    // running, so finished has to be emitted from the event loop and not from within start().
    QObject::connect(&session, &CtlSession::finished, &app, &QCoreApplication::exit);
    session.start();
    // exec() returns first; withLogOutcome() then gets the session's status together with the log
    // and settles the final one.
    return orvex::withLogOutcome(app.exec(), log, err);
}
