#include "posix_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "picker_handoff.h"
#include "posix_signals.h"

namespace kav {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Whether the selection file will find room: a directory and a pipe take
// no blocks, so a $TMPDIR with inodes left but no space takes them and
// fails only at the pick. Writes as much as the longest selection and
// takes it away again. Returns 0, or the error that a full $TMPDIR gives.
// A limit on the size of files is the user's, and no full $TMPDIR: a
// selection that fits within it is written, and the picker says so of one
// that does not.
int room_for_selection(int directory) {
  const int fd =
      ::openat(directory, kSelectionName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  static const char kLongest[PATH_MAX + 2] = {};
  int error = 0;
  for (std::size_t done = 0; done < sizeof kLongest && error == 0;) {
    const ssize_t wrote = ::write(fd, kLongest + done, sizeof kLongest - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote == 0 || errno != EINTR) {
      error = wrote == 0 ? EIO : errno;
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  ::unlinkat(directory, kSelectionName, 0);
  return error == EFBIG ? 0 : error;
}

// Beyond this the walk waits for the picker to read, so that a listing the
// user is not paging through does not pile up in memory.
constexpr std::size_t kMostPending = std::size_t{8} << 20;
constexpr auto kLookEvery = std::chrono::milliseconds(5);

}  // namespace

PosixSession::PosixSession(std::string picker, std::string missing, int dialogue, std::string tmpdir)
    : picker_(std::move(picker)),
      missing_(std::move(missing)),
      dialogue_(dialogue),
      tmpdir_(std::move(tmpdir)) {}

PosixSession::~PosixSession() {
  // The picker goes first, so that nothing is left to write in the
  // directory that goes next.
  child_.kill();
  (void)child_.wait();
  if (list_ >= 0) ::close(list_);
  directory_.remove();
}

bool PosixSession::begin(std::string* error) {
  if (picker_.empty()) {
    picker_missing_ = true;
    *error = missing_.empty() ? missing_picker_message("kav_picker", "kav_choose") : missing_;
    return false;
  }
  {
    // Made, recorded and started with the ending signals held, so that a
    // signal finds all of it or none.
    const EndSignalsHeld held;
    if (!directory_.make(tmpdir_, error)) return false;
    if (const int full = room_for_selection(directory_.fd()); full != 0) {
      *error = "cannot make a temporary directory in " + tmpdir_ + ": " + reason(full);
      return false;
    }
    const int replies = ::isatty(0) == 1 ? relay_.start(0) : -1;
    const bool started = child_.start(picker_, directory_.fd(), dialogue_, replies, error);
    if (replies >= 0) ::close(replies);
    if (!started) {
      relay_.stop();
      return false;
    }
  }
  return open_list(error);
}

namespace {

// An open of the list's pipe for writing, on a thread of its own: it
// returns as soon as the picker opens the pipe for reading.
struct Opening {
  std::mutex mutex;
  std::condition_variable done_now;
  bool done = false;
  int fd = -1;
  int error = 0;
};

}  // namespace

int PosixSession::open_list_told() {
  const auto opening = std::make_shared<Opening>();
  const int dir = directory_.fd();
  std::thread opener;
  try {
    const AllSignalsHeld held;
    opener = std::thread([opening, dir] {
      int fd = -1;
      do {
        fd = ::openat(dir, kListName, O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      const int failure = errno;
      const std::lock_guard<std::mutex> hold(opening->mutex);
      opening->fd = fd;
      opening->error = failure;
      opening->done = true;
      opening->done_now.notify_all();
    });
  } catch (const std::system_error&) {
    return kNotTold;
  }
  std::unique_lock<std::mutex> hold(opening->mutex);
  for (;;) {
    if (opening->done_now.wait_for(hold, kLastOpenLook, [&] { return opening->done; })) break;
    hold.unlock();
    if (!picker_running()) {
      // Gone before it opened the list: our own reader lets the open end.
      const int reader = ::openat(dir, kListName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      opener.join();
      if (reader >= 0) ::close(reader);
      if (opening->fd >= 0) ::close(opening->fd);
      return kPickerGone;
    }
    hold.lock();
  }
  hold.unlock();
  opener.join();
  if (opening->fd < 0) return -opening->error - 1;
  // Written without waiting from here on, as an open that did not wait
  // would be.
  const int flags = ::fcntl(opening->fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(opening->fd, F_SETFL, flags | O_NONBLOCK);
  return opening->fd;
}

bool PosixSession::open_list(std::string* error) {
  // Opening a pipe for writing waits for its reader; a picker that ended
  // before it opened the list must not leave us waiting. So the open is
  // tried without waiting, then made on a thread that tells as soon as the
  // picker opens the pipe, while this one looks every so often whether the
  // picker is still there. Where no thread can be had, the open is tried
  // again and again without waiting, at first quickly, then less and less
  // often.
  for (bool first = true;; first = false) {
    list_ = ::openat(directory_.fd(), kListName, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (list_ >= 0) return true;
    if (errno == EINTR) continue;
    if (errno != ENXIO) {
      *error = "cannot open the list's pipe in " + tmpdir_ + ": " + reason(errno);
      broken_ = true;
      return false;
    }
    if (!first) break;
    const int told = open_list_told();
    if (told >= 0) {
      list_ = told;
      return true;
    }
    if (told == kPickerGone) return true;  // finish() says how it ended
    if (told != kNotTold) {
      *error = "cannot open the list's pipe in " + tmpdir_ + ": " + reason(-told - 1);
      broken_ = true;
      return false;
    }
  }
  auto pause = kFirstOpenLook;
  for (;;) {
    list_ = ::openat(directory_.fd(), kListName, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (list_ >= 0) return true;
    if (errno == EINTR) continue;
    if (errno != ENXIO) {
      *error = "cannot open the list's pipe in " + tmpdir_ + ": " + reason(errno);
      broken_ = true;
      return false;
    }
    if (!picker_running()) return true;  // finish() says how it ended
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLastOpenLook);
  }
}

bool PosixSession::picker_running() {
  if (!ended_ && !child_.running()) ended_ = true;
  return !ended_;
}

bool PosixSession::write(std::string_view bytes, std::string* error) {
  if (broken_) {
    *error = error_;
    return false;
  }
  if (ended_) return false;
  pending_.append(bytes);
  // The first page waits on every line, so until it is written each one
  // goes at once; later ones gather for a while.
  if (lines_written_ >= kPageSize && pending_.size() < kListPiece) return true;
  if (flush(false)) return true;
  if (broken_) *error = error_;
  return false;
}

bool PosixSession::keep_walking() {
  if (ended_ || broken_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_look_ < kLookEvery) return true;
  last_look_ = now;
  if (!picker_running()) return false;
  return pending_.empty() || flush(false);
}

bool PosixSession::flush(bool all) {
  std::size_t done = 0;
  bool result = true;
  while (done < pending_.size()) {
    const ssize_t wrote = ::write(list_, pending_.data() + done, pending_.size() - done);
    if (wrote > 0) {
      lines_written_ += std::count(pending_.data() + done, pending_.data() + done + wrote, '\n');
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      if (!all && pending_.size() - done <= kMostPending) break;
      // The picker has not read yet: wait for it, or for its end.
      pollfd ready{list_, POLLOUT, 0};
      ::poll(&ready, 1, 50);
      if (!picker_running()) {
        result = false;
        break;
      }
      continue;
    }
    if (wrote < 0 && errno == EPIPE) {
      ended_ = true;
    } else {
      broken_ = true;
      error_ = "cannot write the list for kav_picker: " + reason(wrote < 0 ? errno : EIO);
    }
    result = false;
    break;
  }
  pending_.erase(0, done);
  return result;
}

PickerSession::End PosixSession::finish(std::string* picked, std::string* error) {
  if (!broken_ && !ended_ && list_ >= 0) (void)flush(true);
  if (list_ >= 0) {
    ::close(list_);
    list_ = -1;
  }
  // A list that could not be written whole is never picked from.
  if (broken_) child_.kill();
  const int status = child_.wait();
  relay_.stop();
  // Ctrl-D echoed no line end after the prompt.
  if (relay_.left()) (void)!::write(dialogue_, "\n", 1);
  End end = End::nothing;
  if (broken_) {
    *error = error_;
    end = End::failed;
  } else {
    // A selection we cannot read is our failure, not the picker's.
    end = settle_picker_end(
        static_cast<unsigned long>(status), [this](std::string* bytes) { return read_selection_file(bytes); },
        picked, error);
    if (end == End::failed && !unread_.empty()) *error = unread_;
  }
  directory_.remove();
  return end;
}

bool PosixSession::read_selection_file(std::string* bytes) {
  const auto failed = [&](int code) {
    unread_ = "cannot read kav_picker's selection in " + tmpdir_ + ": " + reason(code);
    return false;
  };
  int fd = -1;
  do {
    fd = ::openat(directory_.fd(), kSelectionName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // No file at all: the picker left none.
  if (fd < 0) return errno == ENOENT ? false : failed(errno);
  char piece[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      ::close(fd);
      return failed(code);
    }
    if (got == 0) break;
    bytes->append(piece, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace kav
