#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace orvex::test {

// Files that are no regular files, made where a reader must not open or wait on them. Each
// returns false where the system does not allow it (a device needs the right to make one).
inline bool makePipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
inline bool makeDevice(const QString& path) {
    // The null device's numbers: reading it would end at once, but it is still refused.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}
inline bool makeSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the name stays
    return bound;
}

// Should a reader block on the pipe at `path` after all, opens its other end once the bound
// has passed (and again now and then, for a reader that opens it again), so that the test
// fails on its checks instead of hanging for ever.
class PipeWatchdog {
public:
    explicit PipeWatchdog(QString path, std::chrono::milliseconds bound = std::chrono::seconds(5))
        : thread_([this, path = QFile::encodeName(path), bound] {
              std::unique_lock lock(mutex_);
              while (!cv_.wait_for(lock, fired_ ? std::chrono::milliseconds(100) : bound,
                                   [this] { return dismissed_; })) {
                  fired_ = true;
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) ::close(fd);
              }
          }) {}
    ~PipeWatchdog() {
        {
            std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Whether a reader was found blocked (the bound passed).
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool dismissed_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace orvex::test
