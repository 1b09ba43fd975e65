#pragma once

#include <sys/types.h>

#include <cstddef>

namespace orvex {

// The system calls through which whole-file writes reach the disk. Tests swap them for ones
// that fail at a chosen step, to play a full disk or a failing rename.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);

    // The operations in use; the real system calls unless a test installed others.
    static FileOps& current();
    // Installs `ops` (nullptr: the real ones again) and returns what was in use before.
    static FileOps* install(FileOps* ops);
};

}  // namespace orvex
