/*
 * Starts the program: it answers help and version requests, checks the options, builds the
 * application with its operator log and runs the event loop. Requests that need no display are
 * settled on the raw arguments before QApplication exists. A bad option ends the program with code
 * 1 and a message on stderr.
 */
#include <QApplication>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "app/app_options.h"
#include "app/application.h"
#include "core/notebook/operator_log.h"
#include "display/stage.h"

namespace {

// 1200 × 800 where the screen has room for it, else the largest 3:2 window that fits.
QSize windowSize() {
    QSize size(1200, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableSize() * 0.95;
        if (room.width() < size.width() || room.height() < size.height()) {
            // A screen with 1000 × 1000 available leaves room for 950 × 950, so the window becomes
            // 950 × 633.
            size.scale(room, Qt::KeepAspectRatio);
        }
    }
    return size;
}

// --help and --version, answered before any display is opened.
int helpOrVersion(int argc, char** argv) {
    // QCoreApplication needs no display, unlike the QApplication that main creates.
    const QCoreApplication probe(argc, argv);
    const orvex::AppOptions options = orvex::parseAppOptions(QCoreApplication::arguments());
    if (options.help) {
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs("orvexq7 " ORVEXQ7_VERSION "\n", stdout);
        return 0;
    }
    // Neither was accepted, so the parser's error is what is left to report.
    std::fprintf(stderr, "orvexq7: %s\n", qPrintable(options.error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    {
        QStringList arguments;
        for (int k = 0; k < argc; ++k) arguments << QString::fromLocal8Bit(argv[k]);
        if (orvex::asksForHelpOrVersion(arguments)) return helpOrVersion(argc, argv);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvex Q7");
    QApplication::setOrganizationName("Orvex");
    // Lets the desktop match the window to its menu entry and icon (Wayland uses the id).
    QGuiApplication::setDesktopFileName("org.orvexq7.Control");

    // Parsed after QApplication is built, which takes Qt's own options out of the list.
    const orvex::AppOptions appOptions = orvex::parseAppOptions(QApplication::arguments());
    if (!appOptions.error.isEmpty()) {
        std::fprintf(stderr, "orvexq7: %s\n", qPrintable(appOptions.error));
        return 1;
    }

    orvex::Application::Options options;
    options.app = appOptions;
    options.windowPixels = windowSize();
    // Every action that reaches an instrument goes to the operator log.
    orvex::OperatorLog operatorLog(orvex::OperatorLog::defaultPath());
    const orvex::OperatorLog::Recording recording(operatorLog, QStringLiteral("app"));
    // Declared after the log and its recording, so it is destroyed before them and they are still
    // there while it shuts down.
    orvex::Application application(std::move(options));
    QGraphicsView* window = application.stage().view();
    window->setWindowTitle("Orvex Q7");
    window->resize(application.stage().contentWidth() > 0 ? windowSize() : QSize(1200, 800));
    window->show();
    // The exit code tells a script whether the screenshot was written: 0 if so, 1 if not.
    QObject::connect(&application, &orvex::Application::screenshotWritten, &app,
                     [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    QObject::connect(&application, &orvex::Application::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    application.start();
    return app.exec();
}
