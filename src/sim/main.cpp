/*
 * Starts the simulated stimulator as a console program: it reads the command line, checks the
 * values, fills one set of options for the instrument and another for the faults of the
 * connection, and serves them over TCP until the event loop ends. Values are checked before the
 * server is made, and the first bad one ends the program through fail() with a message. Once
 * listening, it prints the address and port in use, which is how a caller that asked for port 0
 * learns where to connect.
 */
#include "sim/sim_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>
#include <algorithm>
#include <climits>
#include <optional>

using orvex::SimServer;
using orvex::SimulatedInstrument;

namespace {

// Both bounds are included. An option that wasn't given yields its default text, and one without a
// default yields an empty string, which fails like any other text that is not a number.
std::optional<int> intOption(const QCommandLineParser& parser, const QString& name, int lowest,
                             int highest) {
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<std::pair<quint8, quint8>> bytepair(const QString& text) {
    const QStringList parts = text.split(',');
    if (parts.size() != 2) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int first = parts[0].toInt(&ok1);
    const int second = parts[1].toInt(&ok2);
    // Checked while still int: a cast to quint8 first would turn 256 into 0 and let it pass.
    // "10,13" gives the pair 10 and 13; "256,0" and "7" give nothing.
    if (!ok1 || !ok2 || first < 0 || first > 255 || second < 0 || second > 255) return std::nullopt;
    return std::pair{quint8(first), quint8(second)};
}

// Accepts ASCII from space to "~". An empty text passes, so callers that need some text must test
// for that themselves.
bool printable(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    }
    return true;
}

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& message) {
    QTextStream(stderr) << "orvexq7sim: " << message << Qt::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvexq7sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEXQ7_VERSION));

    // Supplies the defaults of the revision, PIN and serial options, so that the help text and the
    // simulated instrument can't drift apart.
    const SimulatedInstrument::Options defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stands in for an Orvex Q7 stimulator on TCP. A start whose amplitudes or\n"
                       "train level exceed 30 V (10 mA in the intCurrent mode) waits for \"ok\"."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"address", "Address to listen on.", "address", "127.0.0.1"},
        {"port", "TCP port; 0 picks a free one.", "port", "2323"},
        {"revision", "Firmware revision that \"g r\" reports.", "revision", defaults.revision},
        {"pin", "The instrument's PIN.", "pin", QString::number(defaults.pin)},
        {"serial", "Serial number (menu 1, item 6).", "serial", defaults.serial},
        {"enable-out", "Start with the ENABLE button out."},
        {"relay-open", "Start with the output relay open (disengaged)."},
        {"latency-ms", "Delay before each reply, e.g. 0.2.", "ms", "0"},
        {"close-at", "Close the connection when the Nth command arrives.", "n", "0"},
        {"silent-at", "Answer nothing from the Nth command on.", "n", "0"},
        {"query-first", "Answer \"?\" to the first attempt of each command."},
        {"condition",
         "Answer \"g c\" with these two raw bytes (0 to 255 each, 10 and 13 too) instead of\n"
         "the ENABLE and relay bits with bit 6 set.",
         "b1,b2"},
        {"clamp-train-delay",
         "Keep the train delay at or below MAX µs, as firmware with a smaller range does.", "MAX"},
        {"bad-pin-always",
         "Answer \"Bad Pin\" to every command, whatever its PIN; revision, activity, "
         "condition, serial number and PIN are still read."},
        {"nan-values",
         "Answer \"nan\" as the value of every setting read or written; serial number "
         "and PIN still read as they are."},
        {"close-on",
         "Close the connection when this command arrives (without its PIN), e.g. \"ok\".",
         "command"},
        {"refuse-stop", "Answer \"Bad Pin\" to every stop (\"s a s\")."},
        {"question-writes", "Answer \"?\" to every setting written."},
        {"early-start-answer",
         "Send, behind the reply to each setting written, the reply to a start (\"s a r\") "
         "that was never asked."},
    });
    // Handles --help and --version by itself and ends the program on an unknown option, so the
    // code below sees only known ones.
    parser.process(app);

    QHostAddress address;
    const QString addressText = parser.value("address");
    // setAddress() reads numeric addresses only and looks no names up, so this one name is handled
    // here.
    if (addressText == QLatin1String("localhost")) {
        address = QHostAddress::LocalHost;
    } else if (!address.setAddress(addressText)) {
        return fail("not an address: " + addressText);
    }

    const auto port = intOption(parser, "port", 0, 65535);
    const auto pin = intOption(parser, "pin", 0, 99999);
    bool latencyOk = false;
    const double latency = parser.value("latency-ms").toDouble(&latencyOk);
    const auto closeAt = intOption(parser, "close-at", 0, INT_MAX);
    const auto silentAt = intOption(parser, "silent-at", 0, INT_MAX);
    if (!port) return fail("--port takes 0 to 65535");
    if (!pin) return fail("--pin takes 0 to 99999");
    // Written as a negated range so that "nan" is refused: it parses as a number, but both
    // comparisons with it are false. The upper limit is ten minutes.
    if (!latencyOk || !(latency >= 0 && latency <= 600000))
        return fail("--latency-ms takes 0 to 600000");
    if (!closeAt || !silentAt) return fail("--close-at and --silent-at take a count");

    SimulatedInstrument::Options instrument;
    instrument.revision = parser.value("revision");
    instrument.pin = *pin;
    instrument.serial = parser.value("serial");
    instrument.enableIn = !parser.isSet("enable-out");
    instrument.relayClosed = !parser.isSet("relay-open");
    instrument.badPinAlways = parser.isSet("bad-pin-always");
    instrument.nanValues = parser.isSet("nan-values");
    instrument.refuseStop = parser.isSet("refuse-stop");
    instrument.questionWrites = parser.isSet("question-writes");
    instrument.earlyStartAnswer = parser.isSet("early-start-answer");
    // Both travel as reply lines; the serial number is read as a number.
    if (instrument.revision.isEmpty() || !printable(instrument.revision)) {
        return fail("--revision takes printable text");
    }
    const QString& serial = instrument.serial;
    // Compares with '0' to '9' because QChar's own digit test also accepts digits of other
    // scripts. all_of is true for an empty text, hence the separate test below.
    const bool digits =
        std::all_of(serial.begin(), serial.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (serial.isEmpty() || serial.size() > 14 || !digits) {
        return fail("--serial takes a number of at most 14 digits");
    }

    if (parser.isSet("condition")) {
        // The pair is left unset when the option is absent; after parsing, an empty optional can
        // only mean bad input.
        instrument.condition = bytepair(parser.value("condition"));
        if (!instrument.condition) return fail("--condition takes two bytes, 0 to 255, as b1,b2");
    }

    if (parser.isSet("clamp-train-delay")) {
        // The limit is set only when the option is given, so without it the instrument keeps its
        // own default. 0 is a valid limit.
        const auto most = intOption(parser, "clamp-train-delay", 0, INT_MAX);
        if (!most) return fail("--clamp-train-delay takes a number of µs");
        instrument.trainDelayMax = double(*most);
    }

    SimServer::Options faults;
    faults.latencyMs = latency;
    faults.closeAt = *closeAt;
    faults.silentAt = *silentAt;
    faults.queryFirst = parser.isSet("query-first");
    // Empty when the option is absent, as it has no default.
    faults.closeOn = parser.value("close-on").toLatin1();

    // The instrument options are moved away here, so whatever changes them has to come before this
    // line.
    SimServer server(std::move(instrument), faults);
    // The cast loses nothing, since intOption() kept the port within 0 to 65535.
    if (!server.listen(address, quint16(*port))) {
        return fail("cannot listen on " + addressText + ":" + QString::number(*port) + ": " +
                    server.errorString());
    }
    // Asked of the server and not taken from the options, because only the server knows the port
    // picked for 0. An IPv6 address gets brackets, as in [::1]:2323, to set its colons apart from
    // the port's.
    const QHostAddress bound = server.serverAddress();
    const QString shown = bound.protocol() == QAbstractSocket::IPv6Protocol
                              ? "[" + bound.toString() + "]"
                              : bound.toString();
    // Qt::endl flushes, so a program reading this output through a pipe gets the line now and not
    // when the simulator ends.
    QTextStream(stdout) << "listening on " << shown << ":" << server.serverPort() << Qt::endl;
    return app.exec();
}
