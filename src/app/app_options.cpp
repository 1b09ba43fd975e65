#include "app/app_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace orvex {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("orvex::AppOptions", text);
}

}  // namespace

bool asksForHelpOrVersion(const QStringList& arguments) {
    static const QStringList asking{"-h", "--help", "-v", "--version"};
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (asking.contains(arguments[k])) return true;
    }
    return false;
}

AppOptions parseAppOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Orvex Q7 Control: the touch-screen application that configures and operates Orvex Q7\n"
           "stimulators over their network link. It opens on the instruments saved last time."));
    const QCommandLineOption connect(
        "connect", tr("Connect the first instrument to ADDRESS[:PORT]."), tr("ADDRESS[:PORT]"));
    const QCommandLineOption screenshot(
        "screenshot", tr("Write a PNG of the first working screen to FILE, then quit."),
        tr("FILE"));
    parser.addOption(connect);
    parser.addOption(screenshot);
    const QCommandLineOption help({"h", "help"}, tr("Show this help."));
    parser.addOption(help);
    const QCommandLineOption version({"v", "version"}, tr("Show the version."));
    parser.addOption(version);

    AppOptions options;
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    options.helpText = parser.helpText();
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
            options.error = tr("invalid address in --connect %1").arg(value);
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
