#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace orvex {

// The byte pipe under a Connection: a TCP socket in the application, a scripted peer in tests.
// Connecting is asynchronous and reports its outcome through the callbacks.
class LineTransport {
public:
    // Line: the line (or the bytes) asked for was read. CutLine: a line longer than the
    // transport takes; `line` holds its start and the rest of it was skipped.
    enum class ReadResult { Line, CutLine, NoData, Closed, Failed };

    struct Callbacks {
        std::function<void()> connected;
        std::function<void()> connectFailed;
        std::function<void()> dataArrived;  // bytes or a close are waiting to be read
    };

    virtual ~LineTransport() = default;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // Starts an attempt that gives up after `timeoutMs`; exactly one callback reports it.
    virtual void connectToHost(const QString& address, quint16 port, int timeoutMs) = 0;
    virtual bool isConnecting() const = 0;
    // One complete line without its line end, or why there is none.
    virtual ReadResult readLine(QByteArray& line) = 0;
    // The next `count` bytes as they came, line ends included, once all of them have arrived;
    // for replies whose value is raw bytes rather than a line.
    virtual ReadResult readBytes(QByteArray& bytes, qsizetype count) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // True, once, when the reply to the last write had already arrived by the time write()
    // returned and was taken in: the caller reads it at once instead of waiting for
    // dataArrived, which does not follow for bytes taken in this way.
    virtual bool takeReplyArrived() { return false; }
    // Closes and starts over with a fresh, unconnected socket; no callback follows.
    virtual void reset() = 0;

protected:
    Callbacks callbacks_;
};

}  // namespace orvex
