#include "event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace orvex::script {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Lives as long as the interpreter: Qt objects of the module may outlive any scope here.
    static int argc = 1;
    static char name[] = "orvexq7";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

void requireEventLoopThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return;
    throw std::runtime_error(
        "orvexq7 instruments work only in the thread that imported orvexq7 (it runs their event "
        "loop); this call came from another thread");
}

bool runUntil(const std::function<bool()>& done, QDeadlineTimer deadline,
              std::function<void()>& wake) {
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early: the deadline is what was asked, to the ms.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake = [&] {
        if (done()) loop.quit();
    };
    timer.start(int(std::max<qint64>(0, deadline.remainingTime())));
    loop.exec();
    wake = nullptr;
    return done();
}

}  // namespace orvex::script
