#include "selection_file.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kav {

bool SelectionFile::record(const Entry& picked) {
  const bool written = write_selection(
      picked.view(), [this](const char* bytes, std::size_t count) { return append(bytes, count); });
  if (written && close()) return true;
  empty();
  return false;
}

namespace {

#ifdef _WIN32
int open_selection(bool create) {
  const int flags = _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT : 0);
  return ::_open(kSelectionName, flags, _S_IREAD | _S_IWRITE);
}
// One call writes at most this much; the rest goes in the next.
constexpr std::size_t kMostAtOnce = 1u << 30;
long write_some(int fd, const char* bytes, std::size_t count) {
  return ::_write(fd, bytes, static_cast<unsigned>(count < kMostAtOnce ? count : kMostAtOnce));
}
bool cut_to_zero(int fd) { return ::_chsize(fd, 0) == 0; }
int close_fd(int fd) { return ::_close(fd); }
#else
// Without waiting: a named pipe of that name has no reader, or one that is
// not the companion's; a device is no file either. Either is closed again
// at once, so that only a regular file is ever written.
int open_selection(bool create) {
  const int flags =
      O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = -1;
  do {
    fd = ::open(kSelectionName, flags, 0664);
  } while (fd < 0 && errno == EINTR);
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}
long write_some(int fd, const char* bytes, std::size_t count) { return ::write(fd, bytes, count); }
bool cut_to_zero(int fd) { return ::ftruncate(fd, 0) == 0; }
int close_fd(int fd) { return ::close(fd); }
#endif

}  // namespace

DiskSelectionFile::~DiskSelectionFile() {
  if (fd_ >= 0) close_fd(fd_);
}

void DiskSelectionFile::open() {
  fd_ = open_selection(true);
  opened_ = fd_ >= 0;
}

bool DiskSelectionFile::append(const char* bytes, std::size_t count) {
  if (fd_ < 0) return false;
  while (count > 0) {
    const long wrote = write_some(fd_, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool DiskSelectionFile::close() {
  const int fd = fd_;
  fd_ = -1;
  return fd >= 0 && close_fd(fd) == 0;
}

void DiskSelectionFile::empty() {
  if (!opened_) return;
  // After a close that failed, the file is reached again by its name, still
  // never through a link and never created anew.
  const int fd = fd_ >= 0 ? fd_ : open_selection(false);
  fd_ = -1;
  if (fd < 0) return;
  (void)cut_to_zero(fd);
  close_fd(fd);
}

}  // namespace kav
