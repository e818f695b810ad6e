/*
 * Starts programs as child processes with fork and exec, wires their descriptors to pipes or
 * files, and gathers what they write and how they end. run_picker does a whole run in one call:
 * input from a file, output drained by collect until the child is gone. start_child and
 * start_piped_picker hand back open pipe ends instead; the caller then writes the replies, may
 * watch the output with read_until, reaps with wait_child and closes the descriptors. A child that
 * cannot enter its directory or change its user exits with 126, one whose program cannot be
 * started with 127.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kavtest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, which is why the
  // pattern is a writable string and path_ is taken from it only afterwards.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kav_test.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports a failure instead of throwing, since an exception
  // leaving a destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  if (found != nullptr) *found = in.is_open();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> picker_command() {
  std::vector<std::string> command;
  if (const char* wrapper = std::getenv("KAV_PICKER_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) command.push_back(word);
  }
  const char* picker = std::getenv("KAV_PICKER");
  command.emplace_back(picker != nullptr && *picker != '\0' ? picker : KAV_PICKER_PATH);
  return command;
}

bool windows_picker() {
  const char* platform = std::getenv("KAV_PICKER_PLATFORM");
  return platform != nullptr && std::string(platform) == "windows";
}

std::string as_written(const std::string& console) {
  if (!windows_picker()) return console;
  std::string written;
  for (const char byte : console) {
    if (byte == '\n') written += '\r';
    written += byte;
  }
  return written;
}

namespace {

[[noreturn]] void exec_picker(const std::vector<std::string>& extra_args) {
  std::vector<std::string> words = picker_command();
  // argv will point into `words`, so the extra arguments go in first: growing the vector later
  // could move the strings.
  words.insert(words.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void move_fd(int from, int to) {
  // With both the same, dup2 changes nothing and the close would then take away the very
  // descriptor wanted.
  if (from != to) {
    ::dup2(from, to);
    ::close(from);
  }
}

}  // namespace

uid_t nobody_uid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

// Polls every 2 ms and reads no pipe, so a child that fills one stays blocked until the timeout.
// `pid` must not have been reaped before.
ChildRun wait_child(pid_t pid, int timeout_seconds) {
  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int wstatus = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  return run;
}

namespace {

// Reads the child's standard output, standard error and descriptor 3 while
// it runs, so that it never waits on a full pipe, until it has ended and
// what it wrote is drained. A descendant that keeps a pipe open does not
// hold the wait.
void collect(pid_t pid, const int (&from)[3], int timeout_seconds, ChildRun& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  std::string* sinks[3] = {&run.out, &run.err, &run.fd3};
  // poll ignores negative descriptors, so an absent pipe, and one retired below, needs no special
  // case.
  pollfd fds[3] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}, {from[2], POLLIN, 0}};
  int wstatus = 0;
  bool ended = false;
  for (;;) {
    // While the child runs, the wait of at most 5 ms paces the waitpid below; once it has ended,
    // only what already lies in the pipes is taken.
    const int ready = ::poll(fds, 3, ended ? 0 : 5);
    bool took = false;
    for (int i = 0; i < 3 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char bytes[65536];
      const ssize_t got = ::read(fds[i].fd, bytes, sizeof bytes);
      if (got > 0) {
        sinks[i]->append(bytes, static_cast<std::size_t>(got));
        took = true;
      } else {
        fds[i].fd = -1;  // at its end
      }
    }
    // Tested before waitpid, so another pass over the pipes follows the one that saw the child
    // end. Without it, bytes written between poll and waitpid would be lost.
    if (ended && !took) break;
    if (!ended && ::waitpid(pid, &wstatus, WNOHANG) == pid) ended = true;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      ended = true;
    }
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
}

void set_limit(int resource, unsigned long long bytes) {
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(resource, &limit);
}

// In the child: its environment, limits and descriptors as `setup` says,
// then the program.
[[noreturn]] void become_child(const ChildSetup& setup, int in, int (&out)[2], int (&err)[2], int (&fd3)[2]) {
  // `dir` has to be set: chdir fails on an empty path and the child ends with 126.
  if (::chdir(setup.dir.c_str()) != 0) ::_exit(126);
  if (setup.own_group) ::setpgid(0, 0);
  move_fd(in, 0);
  move_fd(out[1], 1);
  move_fd(err[1], 2);
  if (fd3[1] >= 0) move_fd(fd3[1], 3);
  // Nothing else of ours: every other descriptor is closed.
  for (int fd = fd3[1] >= 0 ? 4 : 3; fd < 1024; ++fd) ::close(fd);
  // The default dispositions, whatever the test runner has.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  if (setup.close_stdin) ::close(0);
  if (setup.close_stdout) ::close(1);
  if (setup.close_stderr) ::close(2);
  if (setup.umask >= 0) ::umask(static_cast<mode_t>(setup.umask));
  if (setup.address_space != 0) set_limit(RLIMIT_AS, setup.address_space);
  if (setup.file_size >= 0) set_limit(RLIMIT_FSIZE, static_cast<unsigned long long>(setup.file_size));
  if (setup.open_files >= 0) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = static_cast<rlim_t>(setup.open_files);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // Applied in order, so a later entry for the same name wins. "NAME=" sets an empty value; only
  // an entry without `=` unsets.
  for (const std::string& variable : setup.environment) {
    const std::size_t equals = variable.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(variable.c_str());
    } else {
      ::setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
    }
  }
  if (setup.as_nobody && ::geteuid() == 0) {
    const passwd* nobody = ::getpwuid(nobody_uid());
    const gid_t group = nobody != nullptr ? nobody->pw_gid : nobody_uid();
    // Groups first, user last: once the user id is no longer root's, the process may not change
    // its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(nobody_uid()) != 0) ::_exit(126);
  }
  // Looked up after the environment was changed, so a KAV_PICKER in `setup` decides which picker
  // starts.
  std::vector<std::string> words = setup.command.empty() ? picker_command() : setup.command;
  words.insert(words.end(), setup.extra_args.begin(), setup.extra_args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

ChildRun run_picker(const ChildSetup& setup) {
  TempDir streams;
  const std::string in_path = setup.input_path.empty() ? streams / "in" : setup.input_path;
  if (setup.input_path.empty()) write_file(in_path, setup.input);

  int out[2];
  int err[2];
  int fd3[2] = {-1, -1};
  if (::pipe(out) != 0 || ::pipe(err) != 0 || (setup.fd3_pipe && ::pipe(fd3) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // Closed before the fork, so neither process has the read end and the child's writes meet a
  // broken pipe. The -1 keeps collect and the closing loop off it.
  if (setup.stdout_reader_gone) {
    ::close(out[0]);
    out[0] = -1;
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) become_child(setup, ::open(in_path.c_str(), O_RDONLY), out, err, fd3);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's copies of the write ends must go, or the pipes would never reach their end.
  if (fd3[1] >= 0) ::close(fd3[1]);
  ChildRun run;
  const int from[3] = {out[0], err[0], fd3[0]};
  collect(pid, from, setup.timeout_seconds, run);
  for (const int fd : from) {
    if (fd >= 0) ::close(fd);
  }
  return run;
}

StartedChild start_child(const ChildSetup& setup) {
  int in[2];
  int out[2];
  int err[2];
  int fd3[2] = {-1, -1};
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0 || (setup.fd3_pipe && ::pipe(fd3) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(in[1]);
    if (setup.stdin_fd >= 0) {
      ::close(in[0]);
      in[0] = ::dup(setup.stdin_fd);
    }
    become_child(setup, in[0], out, err, fd3);
  }
  // Done here and in become_child, so that the group exists whichever of the two processes runs
  // first.
  if (setup.own_group) ::setpgid(pid, pid);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (fd3[1] >= 0) ::close(fd3[1]);
  return StartedChild{pid, in[1], out[0], err[0], fd3[0]};
}

std::string read_until(int fd, const std::string& expected, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string seen;
  // Only the end of what came counts: with "*" expected, "a*b" goes on reading. Timeout, end of
  // file or an error returns what there is, so the caller has to compare it.
  while (seen.size() < expected.size() ||
         seen.compare(seen.size() - expected.size(), expected.size(), expected) != 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char bytes[4096];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) break;
    seen.append(bytes, static_cast<std::size_t>(got));
  }
  return seen;
}

PipedChild start_piped_picker(const std::string& dir) {
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::close(to_child[1]);
    ::close(from_child[0]);
    move_fd(to_child[0], 0);
    move_fd(from_child[1], 1);
    // Standard error stays the test runner's own, since only descriptors 0 and 1 are replaced.
    exec_picker({});
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  return PipedChild{pid, to_child[1], from_child[0]};
}

}  // namespace kavtest
