#include "posix_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace kav {

namespace {

bool is_directory_here(int dir, const char* name) {
  struct stat info {};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

#ifdef __linux__
// Linux hands out a directory's entries straight into our buffer, which
// spares the stat and fcntl calls that fdopendir makes for every directory.
void list_entries(int dir, EntrySink& sink) {
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      const std::string_view view(name);
      if (!sink.wanted(view)) continue;
      if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && is_directory_here(dir, name))) {
        sink.directory(view);
      }
    }
  }
}
#else
void list_entries(int dir, EntrySink& sink) {
  const int own = ::dup(dir);
  if (own < 0) return;
  DIR* stream = ::fdopendir(own);
  if (stream == nullptr) {
    ::close(own);
    return;
  }
  while (const struct dirent* entry = ::readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const std::string_view view(name);
    if (!sink.wanted(view)) continue;
#ifdef DT_DIR
    const bool directory =
        entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && is_directory_here(dir, name));
#else
    const bool directory = is_directory_here(dir, name);
#endif
    if (directory) sink.directory(view);
  }
  ::closedir(stream);
}
#endif

int open_below(int parent, std::string_view name) {
  const std::string terminated(name);
  // O_NOFOLLOW: a directory swapped for a link since it was listed is not
  // entered.
  int fd = -1;
  do {
    fd = ::openat(parent, terminated.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

PosixLister::~PosixLister() {
  for (const Open& open : parents_) ::close(open.fd);
}

bool PosixLister::list(const std::vector<std::string_view>& path, EntrySink& sink) {
  if (path.empty()) {
    const int here = open_below(AT_FDCWD, ".");
    if (here < 0) return false;
    list_entries(here, sink);
    ::close(here);
    return true;
  }
  // Keep the parents this directory shares with the last one listed.
  std::size_t shared = 0;
  while (shared < parents_.size() && shared + 1 < path.size() && parents_[shared].name == path[shared]) {
    ++shared;
  }
  while (parents_.size() > shared) {
    ::close(parents_.back().fd);
    parents_.pop_back();
  }
  while (parents_.size() + 1 < path.size()) {
    const int above = parents_.empty() ? AT_FDCWD : parents_.back().fd;
    const std::string_view name = path[parents_.size()];
    const int fd = open_below(above, name);
    if (fd < 0) return false;
    parents_.push_back(Open{std::string(name), fd});
  }
  const int dir = open_below(parents_.empty() ? AT_FDCWD : parents_.back().fd, path.back());
  if (dir < 0) return false;
  list_entries(dir, sink);
  ::close(dir);
  return true;
}

}  // namespace kav
