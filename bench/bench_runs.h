#ifndef KAV_BENCH_BENCH_RUNS_H_
#define KAV_BENCH_BENCH_RUNS_H_

#include <string>
#include <vector>

namespace kavbench {

/// A program to run, and on how many CPUs.
struct Command {
  std::vector<std::string> argv;
  int cpus = 0;  // run on the first this many usable CPUs; 0: all
};

/// What a whole run took.
struct Ran {
  double seconds = 0;
  long peak_kib = 0;  // the child's maximum resident set
};

/// Runs `command` in `dir` with its standard streams on /dev/null: the
/// time and peak memory of the whole run.
Ran run_whole(const std::string& dir, const Command& command);

/// Runs `command` in `dir` with its output (or, with `on_fd3`, descriptor
/// 3) a pipe, until `marks` bytes equal to `mark` have come; then ends it
/// (with "q" on its input at a prompt, else SIGTERM). Returns the time to
/// the last mark.
double run_until(const std::string& dir, const Command& command, bool on_fd3, char mark, int marks);

/// Whether `program` is on PATH.
bool installed(const std::string& program);

/// How many directories `choose` opens in `dir` with `args`, as strace sees
/// its openat and openat2 calls; -1 when it cannot be told.
long directories_opened(const std::string& dir, const std::string& choose,
                        const std::vector<std::string>& args);

/// The subdirectories of `dir` that the walk can see.
long subdirectories(const std::string& dir);

/// Drops the kernel's page, dentry and inode caches (the whole machine's);
/// false when this process may not.
bool drop_caches();

}  // namespace kavbench

#endif  // KAV_BENCH_BENCH_RUNS_H_
