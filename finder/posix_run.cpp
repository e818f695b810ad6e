#include "posix_run.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#include <pthread.h>
#endif
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "cpu_count.h"
#include "directory_cache.h"
#include "posix_descriptor_limit.h"
#include "posix_signals.h"
#include "read_ahead.h"

namespace kav {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::string variable_of(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? value : "";
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

namespace {

// The dialogue's descriptor once it is settled, or -1.
int dialogue = -1;

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Puts /dev/null on `fd` when it is closed.
void fill_with_null(int fd) {
  if (is_open(fd)) return;
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0 && null != fd) {
    ::dup2(null, fd);
    ::close(null);
  }
}

}  // namespace

void fill_closed_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) fill_with_null(fd);
  (void)dialogue_descriptor();
  fill_with_null(3);
}

int dialogue_descriptor() {
  if (dialogue < 0) dialogue = is_open(3) ? 3 : 2;
  return dialogue;
}

std::string temporary_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

namespace {

// The progress line an ending signal blanks out before the shell's prompt
// comes: plain data in static storage, as a signal handler reads it.
// `progress_columns` 0: no line stands.
volatile std::sig_atomic_t progress_fd = -1;
volatile std::sig_atomic_t progress_columns = 0;

// Blanks out the progress line and leaves the cursor at its start.
void blank_progress_line() {
  const int columns = progress_columns;
  if (columns <= 0) return;
  static constexpr char kBlanks[] = "                                                                ";
  constexpr int kMost = sizeof kBlanks - 1;
  (void)!::write(progress_fd, "\r", 1);
  for (int left = columns - 1; left > 0;) {
    const int piece = left < kMost ? left : kMost;
    const ssize_t wrote = ::write(progress_fd, kBlanks, static_cast<std::size_t>(piece));
    if (wrote <= 0) break;
    left -= static_cast<int>(wrote);
  }
  (void)!::write(progress_fd, "\r", 1);
}

}  // namespace

// Where the progress line is drawn. What it writes either draws the line
// or blanks it out; while one stands, an ending signal blanks it.
class PosixConsole::DescriptorSink final : public ProgressSink {
 public:
  DescriptorSink(int fd, int columns) : fd_(fd), columns_(columns) {
    progress_fd = fd;
    hook_ = add_signal_hook(blank_progress_line);
  }
  ~DescriptorSink() override { remove_signal_hook(hook_); }
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

  void write(std::string_view bytes) override {
    // Blanks, or what takes away a line spread over several rows, draw
    // nothing.
    const std::size_t escape = bytes.rfind("\x1b[J");
    const std::string_view after = escape == std::string_view::npos ? bytes : bytes.substr(escape + 4);
    const bool drawn = after.find_first_not_of("\r ") != std::string_view::npos;
    (void)write_all(fd_, bytes);
    progress_columns = drawn ? columns_ : 0;
  }

  int columns() override {
    struct winsize size {};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns_ = size.ws_col;
    return columns_;
  }

  // As the locale's character set has it: a wide character fills two
  // columns, a combining one none, and a byte that begins no character
  // one, as the terminal's mark for it does.
  long columns_of(std::string_view text) override {
    std::mbstate_t state{};
    long filled = 0;
    for (std::size_t at = 0; at < text.size();) {
      wchar_t character = 0;
      const std::size_t took = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
      if (took == static_cast<std::size_t>(-1) || took == static_cast<std::size_t>(-2)) {
        state = std::mbstate_t{};
        ++filled;
        ++at;
        continue;
      }
      const int width = ::wcwidth(character);
      filled += width < 0 ? 1 : width;
      at += took == 0 ? 1 : took;
    }
    return filled;
  }

 private:
  int fd_;
  int columns_;
  int hook_;
};

PosixConsole::PosixConsole() = default;
PosixConsole::~PosixConsole() = default;

bool PosixConsole::write_out(std::string_view bytes) { return write_all(1, bytes); }

void PosixConsole::write_err(std::string_view utf8) { (void)write_all(2, utf8); }

bool PosixConsole::out_is_terminal() { return ::isatty(1) == 1; }

ProgressSink* PosixConsole::progress_terminal(int* columns) {
  const int fd = dialogue_descriptor();
  const char* term = std::getenv("TERM");
  if (::isatty(fd) != 1 || term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;
  struct winsize size {};
  *columns = ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  terminal_ = std::make_unique<DescriptorSink>(fd, *columns);
  return terminal_.get();
}

PathWriter* PosixConsole::path_writer() {
  if (!writer_) {
    writer_ = std::make_unique<PosixPathWriter>(locale_is_utf8(), start_directory(std::getenv("PWD")).size());
  }
  return writer_.get();
}

// As many as help, in as many descriptors as the process may have.
int PosixChooseTree::readers() {
  return listers_within(descriptor_limit(), read_ahead_workers(usable_cpus()) + 1);
}

std::unique_ptr<Lister> PosixChooseTree::make_lister() {
  std::unique_ptr<PosixTree>& tree = trees_[follow_ ? 1 : 0];
  if (!tree) tree = std::make_unique<PosixTree>(descriptor_budget(descriptor_limit(), readers()), follow_);
  return tree->lister();
}

namespace {

// Under a limit on the address space (ulimit -v), the C library could not
// reserve an arena of its own for each reader thread, and would try
// again, and fail, at every allocation; and each thread's stack would
// take the stack limit's worth. So there all threads share one arena, and
// readers get stacks that are just big enough.
void fit_threads_to_the_address_space() {
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return;
#ifdef __GLIBC__
  (void)::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) == 0) {
    constexpr std::size_t kReaderStack = std::size_t{1} << 20;
    if (::pthread_attr_setstacksize(&attributes, kReaderStack) == 0)
      (void)::pthread_setattr_default_np(&attributes);
    (void)::pthread_attr_destroy(&attributes);
  }
#endif
}

}  // namespace

std::unique_ptr<ReadAhead> PosixChooseTree::make_read_ahead(int workers, bool walk_reads,
                                                            std::size_t narrow) {
  fit_threads_to_the_address_space();
  // The workers are made with every signal held, so that only this thread
  // ever runs a handler.
  const AllSignalsHeld held;
  return Tree::make_read_ahead(workers, walk_reads, narrow);
}

bool PosixChooseTree::destination(std::string_view chosen, const std::vector<DirectoryId>& listed,
                                  bool absolute_allowed, Destination* to, std::string* error) {
  return posix_destination(chosen, listed, std::getenv("PWD"), absolute_allowed, to, error, follow_);
}

Tree::PathLeads PosixChooseTree::path_destination(std::string_view word, bool absolute_allowed,
                                                  Destination* to, std::string* error) {
  return posix_path_destination(word, std::getenv("PWD"), std::getenv("HOME"), absolute_allowed, to, error);
}

std::vector<std::string> PosixChooseTree::path_names(std::string_view word, std::size_t most) {
  return posix_path_names(word, std::getenv("PWD"), std::getenv("HOME"), most);
}

Here PosixChooseTree::is_here(std::string_view identity) { return posix_is_here(identity); }

std::size_t PosixChooseTree::descriptor_limit() {
  if (limit_ == 0) limit_ = raise_descriptor_limit();
  return limit_;
}

std::string PosixEnvironment::variable(std::string_view name) { return variable_of(name); }

// An install's, where its shell files are there.
std::string PosixEnvironment::installed_data() {
  char real[PATH_MAX];
  if (::realpath(data_.c_str(), real) == nullptr) return {};
  const std::string data = real;
  return ::access((data + "/kav/kav.sh").c_str(), F_OK) == 0 ? data : std::string();
}

std::string PosixProgramProbe::variable(std::string_view name) const { return variable_of(name); }

// The kernel knows on Linux; elsewhere the name kav_choose was started by
// says, when it holds a slash.
std::string PosixProgramProbe::own_folder() const {
  char target[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (size > 0) return directory_of(std::string(target, static_cast<std::size_t>(size)));
  if (argv0_.find('/') == std::string::npos) return "";
  return directory_of(absolute(argv0_));
}

std::string PosixProgramProbe::absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

bool PosixProgramProbe::runnable(const std::string& path, std::string* why) const {
  struct stat info {};
  int error = 0;
  // Each failure of a call is its own reason.
  if (::stat(path.c_str(), &info) != 0 || (S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) != 0)) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = EACCES;
  }
  if (error != 0) *why = std::strerror(error);
  return error == 0;
}

}  // namespace kav
