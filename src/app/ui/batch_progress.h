#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace orvex {

class Connection;

// How far a batch of commands (an upload, a download) has got through an instrument's queue.
// The link counts every command that leaves its queue; the batch is measured against that count,
// past the commands that were already waiting when it was queued.
class BatchProgress {
public:
    // Records the queue around queueCommands, which puts the batch on the link.
    void start(const Connection& link, const QString& label,
               const std::function<void()>& queueCommands);

    // "Upload 120/218" while the batch is under way on a live link, from its first finished
    // command on; "" before that, and once it has finished or
    // the link has dropped, after which it stays "" until the next start.
    QString text(const Connection& link);

    bool isRunning() const { return running_; }
    const QString& label() const { return label_; }
    int total() const { return total_; }
    // Commands of the batch that have left the queue, 0 to total.
    int done(const Connection& link) const;

private:
    QString label_;
    quint64 base_ = 0;  // the link's count when the batch was queued
    qint64 ahead_ = 0;  // commands waiting in front of the batch
    int total_ = 0;
    bool running_ = false;
};

}  // namespace orvex
