#include "posix_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#endif

namespace kav {

namespace {

// O_NOFOLLOW: a directory swapped for a link since it was listed is not
// entered; where links are followed, none is refused.
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFollowingFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool is_directory_here(int dir, const char* name) {
  struct stat info {};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

DirectoryId identity_of(const struct stat& info) {
  return DirectoryId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

#if defined(__linux__) && defined(STATX_BASIC_STATS)
DirectoryId identity_of(const struct statx& told) {
  return DirectoryId{static_cast<std::uint64_t>(makedev(told.stx_dev_major, told.stx_dev_minor)),
                     told.stx_ino, true};
}
#endif

// The identity of the open directory `dir`; false when it cannot be had.
bool identity(int dir, DirectoryId* id) {
#if defined(__linux__) && defined(STATX_BASIC_STATS)
  // The call that tells device and inode says too whether it is a mount's
  // root: only there can a directory be one of its own ancestors.
  struct statx told {};
  if (::statx(dir, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &told) == 0) {
    *id = identity_of(told);
    constexpr std::uint64_t kMountRoot = 0x00002000;  // STATX_ATTR_MOUNT_ROOT, Linux 5.8
    id->mount_root = (told.stx_attributes_mask & kMountRoot) == 0 || (told.stx_attributes & kMountRoot) != 0;
    return true;
  }
#endif
  struct stat info {};
  if (::fstat(dir, &info) != 0) return false;
  *id = identity_of(info);
  return true;
}

// Whether `sink` goes into the open directory `dir`, told its identity.
// One that cannot be asked is gone into, as before.
bool entered(int dir, EntrySink& sink, OpenDirectory& open) {
  DirectoryId id;
  if (!identity(dir, &id)) return true;
  return sink.entering(id, open);
}

// What identify() makes of a stat that failed with `error`: nothing of
// its own stands there now, or it cannot tell.
Identified identify_failure(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP ? Identified::gone : Identified::unknown;
}

DirectoryAccess::Opened failure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return DirectoryAccess::Opened::gone;
    case EMFILE:
    case ENFILE:
      return DirectoryAccess::Opened::exhausted;
    default:
      return DirectoryAccess::Opened::refused;
  }
}

DirectoryAccess::Opened open_one(int base, const char* name, bool follow, DirectoryAccess::Handle* opened) {
  int fd = -1;
  do {
    fd = ::openat(base, name, follow ? kFollowingFlags : kOpenFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure(errno);
  *opened = fd;
  return DirectoryAccess::Opened::yes;
}

// Makes the descriptor table hold descriptors up to `highest`: the kernel
// grows it by doubling as descriptors are opened, and each growth waits
// for every thread sharing the table to pass a quiet point, which stalls
// them all. Grown while one thread alone holds it, it costs nothing of the
// kind; it never shrinks. A table that cannot grow so far is left as it is.
void grow_descriptor_table(std::size_t highest) {
  if (highest > static_cast<std::size_t>(INT_MAX)) highest = INT_MAX;
#ifdef O_PATH
  const int any = ::open("/", O_PATH | O_CLOEXEC);
#else
  const int any = ::open("/", O_RDONLY | O_CLOEXEC);
#endif
  if (any < 0) return;
  const int far = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(highest));
  if (far >= 0) ::close(far);
  ::close(any);
}

}  // namespace

// Where links are followed: tells `sink` of the entry `name` of `dir`,
// whose type the listing gave as `type`, when it leads to a directory,
// with that directory's identity.
void directory_through(int dir, const char* name, unsigned char type, EntrySink& sink) {
  if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return;
  struct stat info {};
  if (::fstatat(dir, name, &info, 0) == 0 && S_ISDIR(info.st_mode))
    sink.directory_at(name, identity_of(info));
}

PosixTree::PosixTree(std::size_t budget, bool follow) : parts_(std::make_shared<Parts>(budget, follow)) {
  grow_descriptor_table(budget + kReservedDescriptors);
}

std::size_t PosixDirectories::longest() const { return PATH_MAX - 1; }

DirectoryAccess::Opened PosixDirectories::open(const Handle* base, std::string_view relative,
                                               Handle* opened) {
  const int from = base != nullptr ? static_cast<int>(*base) : AT_FDCWD;
  if (relative.empty()) return open_one(from, ".", follow_, opened);
  const std::string names(relative);
  if (names.find('/') == std::string::npos) return open_one(from, names.c_str(), follow_, opened);
#ifdef __linux__
  if (!no_openat2_.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<unsigned>(follow_ ? kFollowingFlags : kOpenFlags);
    how.resolve = follow_ ? RESOLVE_NO_MAGICLINKS : RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = -1;
    do {
      fd = ::syscall(SYS_openat2, from, names.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *opened = static_cast<Handle>(fd);
      return Opened::yes;
    }
    // Kernels before 5.6, and sandboxes that forbid it.
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return failure(errno);
    no_openat2_.store(true, std::memory_order_relaxed);
  }
#endif
  // One name at a time.
  int at = from;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = names.find('/', begin);
    const std::string name = names.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    Handle next = -1;
    const Opened result = open_one(at, name.c_str(), follow_, &next);
    if (at != from) ::close(at);
    if (result != Opened::yes) return result;
    at = static_cast<int>(next);
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  *opened = at;
  return Opened::yes;
}

void PosixDirectories::close(Handle handle) { ::close(static_cast<int>(handle)); }

bool PosixDirectories::above_is(Handle handle, const DirectoryId& id, std::size_t levels) {
  // Up by "..", which leaves a mount for where it is mounted: the way the
  // walk came down.
  int at = static_cast<int>(handle);
  bool found = false;
  for (std::size_t level = 0; level < levels && !found; ++level) {
#ifdef O_PATH
    const int up = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    const int up = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (at != static_cast<int>(handle)) ::close(at);
    if (up < 0) return false;
    at = up;
    struct stat info {};
    found = ::fstat(at, &info) == 0 && identity_of(info) == id;
  }
  if (at != static_cast<int>(handle)) ::close(at);
  return found;
}

bool PosixDirectories::enterable(Handle handle, std::string_view name) {
  // Search permission on the directory and on this one below it, with the
  // effective ids, as the kernel judges a chdir; the directories above
  // were searched to open this one. One gone since it was listed is not
  // this rule's to judge.
  const std::string terminated(name);
  return ::faccessat(static_cast<int>(handle), terminated.c_str(), X_OK, AT_EACCESS) == 0 || errno != EACCES;
}

Identified PosixDirectories::identify(Handle handle, std::string_view name, DirectoryId* id) {
  // Asked of the entry itself, relative to its parent: never the number the
  // listing gives (d_ino), which at a mount point is the covered
  // directory's, and on some overlay file systems another layer's.
  const std::string terminated(name);
  const int dir = static_cast<int>(handle);
  const int flags = follow_ ? 0 : AT_SYMLINK_NOFOLLOW;
#if defined(__linux__) && defined(STATX_BASIC_STATS)
  // A stat never mounts what an automount point stands for, and entering
  // one does: the directory entered is then the mounted one's root, which
  // nothing can tell before. Such a candidate goes without an identity.
  struct statx told {};
  if (::statx(dir, terminated.c_str(), flags | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO,
              &told) == 0) {
    if (!S_ISDIR(told.stx_mode)) return Identified::gone;
    constexpr std::uint64_t kAutomount = 0x00001000;  // STATX_ATTR_AUTOMOUNT, Linux 4.11
    if ((told.stx_attributes & kAutomount) != 0) return Identified::unknown;
    *id = identity_of(told);
    return Identified::known;
  }
  if (errno != ENOSYS && errno != EPERM) return identify_failure(errno);
#endif
  struct stat info {};
  if (::fstatat(dir, terminated.c_str(), &info, flags) != 0) return identify_failure(errno);
  // A link or a file in its place since it was listed.
  if (!S_ISDIR(info.st_mode)) return Identified::gone;
  *id = identity_of(info);
  return Identified::known;
}

#ifdef __linux__
// Linux hands out a directory's entries straight into our buffer, which
// spares the stat and fcntl calls that fdopendir makes for every directory.
bool PosixDirectories::read(Handle handle, EntrySink& sink, OpenDirectory& open) {
  const int dir = static_cast<int>(handle);
  if (!entered(dir, sink, open)) return true;
  const bool following = follow_ && sink.following();
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A directory removed while it is read has no more entries.
    if (got < 0) return errno == ENOENT;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      const std::string_view view(name);
      if (!sink.wanted(view)) {
        if (entry->d_type == DT_DIR) sink.passed_over(view, false);
        continue;
      }
      if (following) {
        directory_through(dir, name, entry->d_type, sink);
      } else if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && is_directory_here(dir, name))) {
        sink.directory(view);
      } else if (entry->d_type == DT_LNK) {
        sink.passed_over(view, true);
      }
    }
  }
}
#else
bool PosixDirectories::read(Handle handle, EntrySink& sink, OpenDirectory& open) {
  const int dir = static_cast<int>(handle);
  if (!entered(dir, sink, open)) return true;
  const bool following = follow_ && sink.following();
  const int own = ::dup(dir);
  if (own < 0) return false;
  DIR* stream = ::fdopendir(own);
  if (stream == nullptr) {
    ::close(own);
    return false;
  }
  errno = 0;
  while (const struct dirent* entry = ::readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const std::string_view view(name);
#ifdef DT_DIR
    if (!sink.wanted(view) && entry->d_type == DT_DIR) sink.passed_over(view, false);
    if (!following && sink.wanted(view) && entry->d_type == DT_LNK) sink.passed_over(view, true);
#endif
    if (sink.wanted(view)) {
#ifdef DT_DIR
      const bool directory =
          entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && is_directory_here(dir, name));
      if (following) {
        directory_through(dir, name, entry->d_type, sink);
      } else if (directory) {
        sink.directory(view);
      }
#else
      if (following) {
        directory_through(dir, name, DT_UNKNOWN, sink);
      } else if (is_directory_here(dir, name)) {
        sink.directory(view);
      }
#endif
    }
    errno = 0;
  }
  const bool read = errno == 0 || errno == ENOENT;
  ::closedir(stream);
  return read;
}
#endif

}  // namespace kav
