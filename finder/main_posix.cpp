// kav_choose: the part of the kav command that needs no shell. It finds the
// directories below the current one that match the words given, lets
// kav_picker ask when there are several, and writes the chosen path,
// relative to the current directory, on standard output: with no line end
// for the shell functions, with one on a terminal. The picker's pages, and
// the progress line of a long search, go to descriptor 3 when it is open
// (the shell functions point it at the terminal), else to standard error.
// The shell function then changes directory; a child process cannot.
//
// This file only wires the operating system to the run (run_choose.h).

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cpu_count.h"
#include "messages.h"
#include "posix_lister.h"
#include "posix_paths.h"
#include "posix_session.h"
#include "posix_signals.h"
#include "read_ahead.h"
#include "run_choose.h"

#ifndef KAV_PICKER_FROM_CHOOSE
// The installed picker's folder relative to kav_choose's, from the build.
#error "KAV_PICKER_FROM_CHOOSE must be defined by the build"
#endif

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

// Whether `path` is a program this user may run; `*why` says why not.
bool is_program(const std::string& path, std::string* why = nullptr) {
  struct stat info {};
  int error = 0;
  if (::stat(path.c_str(), &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    error = EACCES;
  }
  if (error != 0 && why != nullptr) *why = std::strerror(error);
  return error == 0;
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Where kav_choose itself lies: the kernel knows on Linux; elsewhere the
// name it was started by says, when it holds a slash.
std::string own_directory(const char* argv0) {
  char target[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (size > 0) return directory_of(std::string(target, static_cast<std::size_t>(size)));
  const std::string name = argv0 != nullptr ? argv0 : "";
  if (name.find('/') == std::string::npos) return "";
  return directory_of(absolute(name));
}

// The picker: $KAV_PICKER when set, else beside kav_choose (a build tree),
// else where the install puts it from kav_choose's place (bin/ and
// libexec/kav/), else on PATH. The picker runs in another directory, so the
// path is made absolute. Empty when there is none; `*missing` then names
// what $KAV_PICKER held, when that was it.
std::string find_picker(const char* argv0, std::string* missing) {
  if (const char* chosen = std::getenv("KAV_PICKER"); chosen != nullptr && *chosen != '\0') {
    std::string path = absolute(chosen);
    std::string why;
    if (is_program(path, &why)) return path;
    *missing = kav::unusable_variable_message("KAV_PICKER", chosen, why);
    return "";
  }
  if (const std::string here = own_directory(argv0); !here.empty()) {
    for (std::string path : {here + "/kav_picker", here + "/" KAV_PICKER_FROM_CHOOSE "/kav_picker"}) {
      if (is_program(path)) return path;
    }
  }
  const char* search = std::getenv("PATH");
  std::string_view dirs = search != nullptr ? search : "";
  while (search != nullptr) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string path = absolute(dir + "/kav_picker");
    if (is_program(path)) return path;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return "";
}

// The descriptor of the dialogue: 3 when it is open (the shell functions
// point it at the terminal), else standard error.
int dialogue() { return ::fcntl(3, F_GETFD) != -1 ? 3 : 2; }

// Where the progress line is drawn. What it writes either draws the line
// or blanks it out; while one stands, an ending signal blanks it.
class DescriptorSink final : public kav::ProgressSink {
 public:
  DescriptorSink(int fd, int columns) : fd_(fd), columns_(columns) {}
  void write(std::string_view bytes) override {
    const bool drawn = bytes.find_first_not_of("\r ") != std::string_view::npos;
    (void)write_all(fd_, bytes);
    kav::record_progress_line(fd_, drawn ? columns_ : 0);
  }

 private:
  int fd_;
  int columns_;
};

// The POSIX console, tree and picker.
class PosixPlatform final : public kav::ChoosePlatform {
 public:
  explicit PosixPlatform(const char* argv0) : argv0_(argv0) {}

  char separator() const override { return '/'; }
  std::string_view line_end() const override { return "\n"; }
  bool utf8() const override { return kav::locale_is_utf8(); }
  // As many as help, in as many descriptors as the process may have.
  int readers() override {
    return kav::listers_within(descriptor_limit(), kav::read_ahead_workers(kav::usable_cpus()) + 1);
  }

  std::unique_ptr<kav::Lister> make_lister() override {
    if (!tree_)
      tree_ = std::make_unique<kav::PosixTree>(kav::descriptor_budget(descriptor_limit(), readers()));
    return tree_->lister();
  }

  std::unique_ptr<kav::Lister> make_read_ahead(int workers, std::size_t alone) override {
    // The workers are made with every signal held, so that only this
    // thread ever runs a handler.
    const kav::AllSignalsHeld held;
    return ChoosePlatform::make_read_ahead(workers, alone);
  }

  std::string variable(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? value : "";
  }

  kav::PickerSession& session() override {
    if (!session_) {
      const char* tmpdir = std::getenv("TMPDIR");
      std::string missing;
      std::string picker = find_picker(argv0_, &missing);
      session_ = std::make_unique<kav::PosixSession>(std::move(picker), std::move(missing), dialogue(),
                                                     tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
    }
    return *session_;
  }

  kav::PathWriter* path_writer() override {
    if (!writer_) {
      writer_ = std::make_unique<kav::PosixPathWriter>(kav::locale_is_utf8(),
                                                       kav::start_directory(std::getenv("PWD")).size());
    }
    return writer_.get();
  }

  bool destination(std::string_view chosen, bool absolute_allowed, kav::Destination* to,
                   std::string* error) override {
    return kav::posix_destination(chosen, std::getenv("PWD"), absolute_allowed, to, error);
  }
  kav::Here is_here(std::string_view identity) override { return kav::posix_is_here(identity); }

  bool write_out(std::string_view bytes) override { return write_all(1, bytes); }
  bool out_is_terminal() override { return ::isatty(1) == 1; }

  // Only a terminal that can go back to the start of a line: none under
  // TERM=dumb (or with no TERM at all).
  kav::ProgressSink* progress_terminal(int* columns) override {
    const int fd = dialogue();
    const char* term = std::getenv("TERM");
    if (::isatty(fd) != 1 || term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
      return nullptr;
    struct winsize size {};
    *columns = ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    terminal_ = std::make_unique<DescriptorSink>(fd, *columns);
    return terminal_.get();
  }
  void write_err(std::string_view text) override { (void)write_all(2, text); }

 private:
  std::size_t descriptor_limit() {
    if (limit_ == 0) limit_ = kav::raise_descriptor_limit();
    return limit_;
  }

  const char* argv0_;
  std::size_t limit_ = 0;
  std::unique_ptr<kav::PosixTree> tree_;
  std::unique_ptr<kav::PosixSession> session_;
  std::unique_ptr<DescriptorSink> terminal_;
  std::unique_ptr<kav::PosixPathWriter> writer_;
};

}  // namespace

int main(int argc, char** argv) {
  kav::handle_signals();
  (void)std::setlocale(LC_ALL, "");
  PosixPlatform platform(argc > 0 ? argv[0] : nullptr);
  return static_cast<int>(
      kav::run_choose(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), platform));
}
