// kav_choose: the part of the kav command that needs no shell. It finds the
// directories below the current one that match the words given, lets
// kav_picker ask when there are several, and writes the chosen path,
// relative to the current directory, on standard output with no line end.
// The picker's pages go to descriptor 3 when it is open (the shell
// functions point it at the terminal), else to standard error. The shell
// function then changes directory; a child process cannot.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chooser.h"
#include "command_line.h"
#include "complete.h"
#include "matcher.h"
#include "posix_lister.h"
#include "posix_session.h"
#include "read_ahead.h"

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

void say(const std::string& message) { (void)write_all(2, "kav: " + message + "\n"); }

bool is_program(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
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

// The picker: $KAV_PICKER when set, else beside kav_choose, else on PATH.
// The picker runs in another directory, so the path is made absolute.
// Empty when there is none.
std::string find_picker(const char* argv0) {
  if (const char* chosen = std::getenv("KAV_PICKER"); chosen != nullptr && *chosen != '\0') {
    const std::string path = absolute(chosen);
    return is_program(path) ? path : "";
  }
  if (const std::string here = own_directory(argv0); !here.empty() && is_program(here + "/kav_picker")) {
    return here + "/kav_picker";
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

// How many threads read directories ahead of the walk: the kernel reads
// them side by side, as many as there are cores, up to a point.
int read_ahead_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores <= 1) return 0;
  return static_cast<int>(std::min(cores, 4u));
}

// The names completion offers, one per line; nothing on standard error,
// which would land in the middle of the user's command line.
int complete(const kav::CommandLine& line) {
  std::string names;
  try {
    const kav::Matcher matcher(line.words);
    kav::PosixLister lister;
    for (const std::string& name : kav::complete_names(lister, matcher, line.most, '/')) {
      names += name;
      names += '\n';
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return write_all(1, names) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kav::handle_signals();
  (void)std::setlocale(LC_ALL, "");

  const kav::CommandLine line =
      kav::parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (line.action) {
    case kav::CommandLine::help:
      return write_all(1, kav::usage_text()) ? 0 : 1;
    case kav::CommandLine::version:
      return write_all(1, kav::version_text()) ? 0 : 1;
    case kav::CommandLine::usage_error:
      (void)write_all(2, kav::usage_text());
      say(line.error);
      return 2;
    case kav::CommandLine::complete:
      return complete(line);
    case kav::CommandLine::choose:
      break;
  }

  const int dialogue = ::fcntl(3, F_GETFD) != -1 ? 3 : 2;
  const char* tmpdir = std::getenv("TMPDIR");
  kav::PosixSession session(find_picker(argc > 0 ? argv[0] : nullptr), dialogue,
                            tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
  kav::Outcome outcome;
  try {
    const kav::Matcher matcher(line.words);
    const int workers = read_ahead_workers();
    if (workers == 0) {
      kav::PosixLister lister;
      outcome = kav::choose(lister, matcher, session, '/');
    } else {
      std::unique_ptr<kav::ReadAhead> lister;
      {
        // The workers are made with every signal held, so that only this
        // thread ever runs a handler.
        const kav::AllSignalsHeld held;
        lister =
            std::make_unique<kav::ReadAhead>([] { return std::make_unique<kav::PosixLister>(); }, workers);
      }
      outcome = kav::choose(*lister, matcher, session, '/');
    }
  } catch (const std::bad_alloc&) {
    say("out of memory");
    return 1;
  }

  return kav::report(outcome, line.words, session.picker_missing(), say,
                     [](std::string_view path) { return write_all(1, path); });
}
