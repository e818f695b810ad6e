#include "posix_private_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <sys/random.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "picker_handoff.h"
#include "posix_signals.h"

namespace kav {

namespace {

constexpr char kPrefix[] = ".kav.";
constexpr std::size_t kPrefixSize = sizeof kPrefix - 1;
constexpr std::size_t kRandomLetters = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The directory an ending signal removes: plain data in static storage,
// as a signal handler reads it. A run makes one at a time.
struct Recorded {
  int parent;
  int dir;
  char name[NAME_MAX + 1];
};
Recorded recorded;
int recorded_hook = -1;

void remove_recorded() { remove_private_dir_at(recorded.parent, recorded.name, recorded.dir); }

void record(int parent, const std::string& name, int dir) {
  const std::size_t size = name.size() < sizeof recorded.name ? name.size() : sizeof recorded.name - 1;
  std::memcpy(recorded.name, name.data(), size);
  recorded.name[size] = '\0';
  recorded.parent = parent;
  recorded.dir = dir;
  recorded_hook = add_signal_hook(remove_recorded);
}

bool is_letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A name that no other run is likely to have: from the system's random
// bytes, or, where it has none to give, from the clock and our process.
std::string random_name(unsigned attempt) {
  unsigned char bytes[kRandomLetters] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) {
    unsigned long long seed =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 20) ^ attempt;
    for (unsigned char& byte : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(seed >> 33);
    }
  }
  std::string name = kPrefix;
  for (const unsigned char byte : bytes) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

std::string reason(int error) { return std::strerror(error); }

// $TMPDIR is opened to be searched and written below, not read: one that
// may not be listed serves as well.
#if defined(O_PATH)
constexpr int kSearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kSearchOnly = O_SEARCH;
#else
constexpr int kSearchOnly = O_PATH;
#endif

bool holds(int dir, const char* name, mode_t type) {
  struct stat info {};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & S_IFMT) == type;
}

}  // namespace

bool is_private_dir_name(std::string_view name) {
  if (name.size() != kPrefixSize + kRandomLetters || name.substr(0, kPrefixSize) != kPrefix) return false;
  const std::string_view letters = name.substr(kPrefixSize);
  return std::all_of(letters.begin(), letters.end(), is_letter_or_digit);
}

void remove_private_dir_at(int parent, const char* name, int dir) {
  (void)::unlinkat(dir, kListName, 0);
  (void)::unlinkat(dir, kSelectionName, 0);
  (void)::unlinkat(dir, kUnlockedMark, 0);
  // The name may lead elsewhere now: it goes only if it still leads here.
  struct stat ours {};
  struct stat there {};
  if (::fstat(dir, &ours) != 0 || ::fstatat(parent, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (ours.st_dev != there.st_dev || ours.st_ino != there.st_ino) return;
  (void)::unlinkat(parent, name, AT_REMOVEDIR);
}

void remove_leftover_dirs(int parent) {
  const int listing = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const uid_t me = ::geteuid();
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    if (!is_private_dir_name(entry->d_name)) continue;
    const int dir = ::openat(parent, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    // A live run holds its lock from before its pipe is made to its end;
    // a run that was killed holds nothing. A run that could not lock its
    // directory marked it before it made its pipe, and is never taken for
    // dead.
    struct stat info {};
    bool dead = ::fstat(dir, &info) == 0 && info.st_uid == me && ::flock(dir, LOCK_EX | LOCK_NB) == 0 &&
                !holds(dir, kUnlockedMark, S_IFREG);
    if (dead) dead = holds(dir, kListName, S_IFIFO) || now - info.st_mtime > kMakingAtMostSeconds;
    if (dead) remove_private_dir_at(parent, entry->d_name, dir);
    ::close(dir);
  }
  ::closedir(entries);
}

PosixPrivateDir::~PosixPrivateDir() { remove(); }

bool PosixPrivateDir::make(const std::string& tmpdir, std::string* error) {
  const auto failed = [&](const char* what, int code) {
    *error = what + (" in " + tmpdir) + ": " + reason(code);
    return false;
  };
  parent_ = ::open(tmpdir.c_str(), kSearchOnly | O_DIRECTORY | O_CLOEXEC);
  if (parent_ < 0) return failed("cannot make a temporary directory", errno);
  remove_leftover_dirs(parent_);
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = random_name(attempt);
    if (::mkdirat(parent_, name.c_str(), 0700) == 0) {
      name_ = std::move(name);
      break;
    }
    if (errno != EEXIST || attempt >= 100) return failed("cannot make a temporary directory", errno);
  }
  // Gives the directory up: closed and forgotten, and never removed, since
  // until it is known to be ours nothing of it is ours to remove.
  const auto give_up = [&](const char* what, int code) {
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    name_.clear();
    return failed(what, code);
  };
  dir_ = ::openat(parent_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_ < 0) return give_up("cannot open the temporary directory made", errno);
  struct stat made {};
  if (::fstat(dir_, &made) != 0) return give_up("cannot look at the temporary directory made", errno);
  // What the name leads to now is not what we made: someone put another
  // directory in its place.
  if (made.st_uid != ::geteuid() || (made.st_mode & 077) != 0) {
    (void)give_up("", 0);
    *error = "cannot make a temporary directory in " + tmpdir + ": another directory took its place";
    return false;
  }
  int locked = -1;
  do {
    locked = ::flock(dir_, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  // Unlocked, a later run would take it for a killed run's once its pipe
  // is there: the mark, made before the pipe, keeps every sweep off it.
  if (locked != 0) {
    const int lock_error = errno;
    const int mark =
        ::openat(dir_, kUnlockedMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0) {
      remove_private_dir_at(parent_, name_.c_str(), dir_);
      return give_up("cannot lock a temporary directory", lock_error);
    }
    ::close(mark);
  }
  record(parent_, name_, dir_);
  if (::mkfifoat(dir_, kListName, 0600) != 0) return failed("cannot make the list's pipe", errno);
  return true;
}

void PosixPrivateDir::remove() {
  if (dir_ >= 0) {
    {
      const EndSignalsHeld held;
      remove_recorded();
      remove_signal_hook(recorded_hook);
      recorded_hook = -1;
    }
    ::close(dir_);
    dir_ = -1;
  }
  if (parent_ >= 0) {
    ::close(parent_);
    parent_ = -1;
  }
  name_.clear();
}

}  // namespace kav
