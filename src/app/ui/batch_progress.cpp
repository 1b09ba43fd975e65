#include "app/ui/batch_progress.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/link/connection.h"

namespace orvex {

void BatchProgress::start(const Connection& link, const QString& label,
                          const std::function<void()>& queueCommands) {
    label_ = label;
    base_ = link.finishedExchanges();
    ahead_ = qint64(link.queuedCount());
    queueCommands();
    // Commands that left the queue meanwhile came from the front, so they still count as sent.
    const qint64 left = qint64(link.finishedExchanges() - base_);
    total_ = int(std::max<qint64>(0, qint64(link.queuedCount()) + left - ahead_));
    // Nothing queued (link down, PINs differ): nothing to show.
    running_ = link.connected && total_ > 0;
}

int BatchProgress::done(const Connection& link) const {
    const qint64 passed = qint64(link.finishedExchanges() - base_) - ahead_;
    return int(std::clamp<qint64>(passed, 0, total_));
}

QString BatchProgress::text(const Connection& link) {
    if (!running_) return {};
    // A count below the start belongs to some other link.
    if (link.finishedExchanges() < base_) running_ = false;
    if (!running_) return {};
    const int count = done(link);
    if (!link.connected || count >= total_) {
        running_ = false;
        return {};
    }
    // Shown from the first finished exchange on, never as a count that has not moved yet.
    if (count == 0) return {};
    // The label is the transfer's name ("Upload", "Download"), shown in the user's language.
    return QString("%1 %2/%3")
        .arg(QCoreApplication::translate("orvex::BatchProgress", label_.toUtf8().constData()))
        .arg(count)
        .arg(total_);
}

}  // namespace orvex
