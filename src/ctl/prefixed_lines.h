#pragma once

#include <QIODevice>

namespace orvex {

// A write-only device that starts every line it passes on to `target` with `prefix`, so that
// each message of a program names the program ("orvexq7ctl: timeout").
class PrefixedLines : public QIODevice {
public:
    PrefixedLines(QByteArray prefix, QIODevice& target);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray prefix_;
    QIODevice& target_;
    bool lineStart_ = true;
};

}  // namespace orvex
