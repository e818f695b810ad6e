#include "bench_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavbench {

namespace {

using Clock = std::chrono::steady_clock;

// Pins the calling process to the first `cpus` CPUs it may use.
void pin(int cpus) {
#ifdef __linux__
  cpu_set_t mask;
  if (cpus <= 0 || ::sched_getaffinity(0, sizeof mask, &mask) != 0) return;
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &fewer);
      ++kept;
    }
  }
  (void)::sched_setaffinity(0, sizeof fewer, &fewer);
#else
  (void)cpus;
#endif
}

[[noreturn]] void exec_in(const std::string& dir, const Command& command) {
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  pin(command.cpus);
  std::vector<char*> args;
  for (const std::string& arg : command.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Runs `command` in `dir` with its standard streams on /dev/null: the time
// and peak memory of the whole run.
}  // namespace

Ran run_whole(const std::string& dir, const Command& command) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    exec_in(dir, command);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return Ran{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

// Runs `command` in `dir` with its output (or, with `on_fd3`, descriptor
// 3) a pipe, until `marks` bytes equal to `mark` have come; then ends it.
double run_until(const std::string& dir, const Command& command, bool on_fd3, char mark, int marks) {
  int out[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) std::exit(2);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(in[0], 0);
    ::dup2(on_fd3 ? null : out[1], 1);
    ::dup2(null, 2);
    if (on_fd3) ::dup2(out[1], 3);
    for (int fd = 4; fd < 64; ++fd) ::close(fd);
    exec_in(dir, command);
  }
  ::close(out[1]);
  ::close(in[0]);
  int seen = 0;
  char bytes[65536];
  while (seen < marks) {
    const ssize_t got = ::read(out[0], bytes, sizeof bytes);
    if (got <= 0) break;
    seen += static_cast<int>(std::count(bytes, bytes + got, mark));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Give up at the prompt, or stop the floor's walk.
  if (on_fd3) {
    (void)!::write(in[1], "q\n", 2);
  } else {
    ::kill(pid, SIGTERM);
  }
  ::close(in[1]);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return seconds;
}

bool installed(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// How many directories kav_choose opens in `dir` with `args`, as strace
// sees its openat and openat2 calls.
long directories_opened(const std::string& dir, const std::string& choose,
                        const std::vector<std::string>& args) {
  // Hidden, so that the walk passes it over; the run starts in `dir`.
  const std::string calls = dir + "/.strace-calls";
  std::vector<std::string> argv = {"strace",        "-f",  "-qq", "-e", "trace=openat,openat2", "-o",
                                   ".strace-calls", choose};
  argv.insert(argv.end(), args.begin(), args.end());
  run_whole(dir, {argv});
  std::FILE* file = std::fopen(calls.c_str(), "r");
  if (file == nullptr) return -1;
  long opened = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strstr(line, "O_DIRECTORY") != nullptr) ++opened;
  }
  std::fclose(file);
  ::unlink(calls.c_str());
  return opened;
}

// The subdirectories of `dir` that the walk can see.
long subdirectories(const std::string& dir) {
  long count = 0;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return 0;
  while (const dirent* entry = ::readdir(stream)) {
    struct stat info {};
    const std::string path = dir + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ++count;
  }
  ::closedir(stream);
  return count;
}

bool drop_caches() {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool dropped = ::write(fd, "3\n", 2) == 2;
  ::close(fd);
  return dropped;
}

}  // namespace kavbench
