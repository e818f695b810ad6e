#include "list_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kav {

#ifdef _WIN32

DiskListFile::~DiskListFile() = default;

std::istream* DiskListFile::open() {
  list_.open(kListName, std::ios::in);
  return list_.is_open() ? &list_ : nullptr;
}

void DiskListFile::close() { list_.close(); }

#else

namespace {

// Whether a writer opens the named pipe `fd` within kListWriterWait. Until
// one has, the pipe shows neither data nor its end.
bool writer_comes(int fd) {
  const auto until = std::chrono::steady_clock::now() + kListWriterWait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    const int got = ::poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (got > 0) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

// The list file opened for reading, or -1. Opening a named pipe for
// reading would wait for its writer without end: it is opened without
// waiting and then waited on for a while.
int open_list() {
  int fd = -1;
  do {
    fd = ::open(kListName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if ((::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && !writer_comes(fd)) || flags == -1 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DiskListFile::Buffer::int_type DiskListFile::Buffer::underflow() {
  if (fd < 0) return traits_type::eof();
  ssize_t got = 0;
  do {
    got = ::read(fd, bytes_, sizeof bytes_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(bytes_, bytes_, bytes_ + got);
  return traits_type::to_int_type(*gptr());
}

DiskListFile::~DiskListFile() { close(); }

std::istream* DiskListFile::open() {
  buffer_.fd = open_list();
  return buffer_.fd >= 0 ? &list_ : nullptr;
}

void DiskListFile::close() {
  if (buffer_.fd >= 0) ::close(buffer_.fd);
  buffer_.fd = -1;
}

#endif

}  // namespace kav
