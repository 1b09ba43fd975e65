#include "core/files/file_ops.h"

#include <stdio.h>
#include <unistd.h>

namespace orvex {

namespace {

FileOps& systemOps() {
    static FileOps ops;
    return ops;
}

FileOps*& installed() {
    static FileOps* ops = nullptr;
    return ops;
}

}  // namespace

ssize_t FileOps::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileOps::fsync(int fd) {
    return ::fsync(fd);
}

int FileOps::close(int fd) {
    return ::close(fd);
}

int FileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

FileOps& FileOps::current() {
    return installed() ? *installed() : systemOps();
}

FileOps* FileOps::install(FileOps* ops) {
    FileOps* previous = installed();
    installed() = ops;
    return previous;
}

}  // namespace orvex
