/*
 * Turns the argument list into an AppOptions value and leaves every outcome in its fields, so the
 * caller decides what to print and when to exit. A plain scan can spot a help or version request
 * without a parser. The full parse returns at the first result that settles the run: a parse
 * error, help, version or a bad address.
 */
#include "app/app_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace orvex {

bool asksForHelpOrVersion(const QStringList& arguments) {
    static const QStringList asking{"-h", "--help", "-v", "--version"};
    // Entry 0 is the program's own name, so the scan starts at 1.
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (asking.contains(arguments[k])) return true;
    }
    return false;
}

AppOptions parseAppOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "orvex::AppOptions",
        "Orvex Q7 Control: the touch-screen application that configures and operates Orvex Q7\n"
        "stimulators over their network link. It opens on the instruments saved last time."));
    const QCommandLineOption connect(
        "connect",
        QCoreApplication::translate("orvex::AppOptions",
                                    "Connect the first instrument to ADDRESS[:PORT]."),
        QCoreApplication::translate("orvex::AppOptions", "ADDRESS[:PORT]"));
    const QCommandLineOption screenshot(
        "screenshot",
        QCoreApplication::translate("orvex::AppOptions",
                                    "Write a PNG of the first working screen to FILE, then quit."),
        QCoreApplication::translate("orvex::AppOptions", "FILE"));
    parser.addOption(connect);
    parser.addOption(screenshot);
    const QCommandLineOption help(
        {"h", "help"}, QCoreApplication::translate("orvex::AppOptions", "Show this help."));
    parser.addOption(help);
    const QCommandLineOption version(
        {"v", "version"}, QCoreApplication::translate("orvex::AppOptions", "Show the version."));
    parser.addOption(version);

    AppOptions options;
    // parse() only returns false on bad input, where process() would print the message and end the
    // program itself.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    // Built after the last addOption(), since the text lists the options known so far.
    options.helpText = parser.helpText();
    // Help wins over version, and both return before the address is read: "--help --connect" with
    // a malformed address still gives the help, with no error.
    if (parser.isSet(help)) {
        options.help = true;
        return options;
    }
    if (parser.isSet(version)) {
        options.version = true;
        return options;
    }
    if (parser.isSet(connect)) {
        const QString value = parser.value(connect);
        const auto endpoint = parseEndpoint(value);
        if (!endpoint) {
            options.error =
                QCoreApplication::translate("orvex::AppOptions", "invalid address in --connect %1")
                    .arg(value);
            return options;
        }
        options.connect = endpoint;
    }
    if (parser.isSet(screenshot)) {
        options.screenshot = QFileInfo(parser.value(screenshot)).absoluteFilePath();
    }
    return options;
}

}  // namespace orvex
