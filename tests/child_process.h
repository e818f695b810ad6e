#ifndef KAV_TESTS_CHILD_PROCESS_H_
#define KAV_TESTS_CHILD_PROCESS_H_

// Runs a built program (the picker, kav_choose, or a script standing in for
// the picker) as a child process, the way a companion script does, and
// collects everything it leaves behind. POSIX only.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kavtest {

/// Whether the tests are built with a sanitizer, which needs more address
/// space than a tight limit on it leaves.
#ifdef KAV_SANITIZE
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

/// Whether that sanitizer is ThreadSanitizer, which writes a file of its
/// own as a program starts.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

/// A fresh directory under the system's temporary folder, removed with all
/// it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Writes `bytes` as the whole content of the file `path`.
void write_file(const std::string& path, const std::string& bytes);
/// The whole content of `path`; `*found` tells whether it could be read.
std::string read_file(const std::string& path, bool* found = nullptr);

/// The command that starts the picker: $KAV_PICKER_WRAPPER (a runner such
/// as wine, split at blanks) when set, then $KAV_PICKER or the built one.
std::vector<std::string> picker_command();

/// Whether the picker under test is the Windows one, run under Wine:
/// KAV_PICKER_PLATFORM is "windows".
bool windows_picker();

/// Console text as the picker under test writes it: on Windows text mode
/// makes every line feed a CR LF.
std::string as_written(const std::string& console);

/// How a child is started. Its descriptors are 0 to 2 (and 3 when asked
/// for); every other one is closed.
struct ChildSetup {
  std::vector<std::string> command;      // the program and its arguments; empty: the picker
  std::string dir;                       // its working directory
  std::string input;                     // its standard input, whole
  std::string input_path;                // or, when set, a file to read it from
  std::vector<std::string> extra_args;   // appended to the picker command
  unsigned long long address_space = 0;  // RLIMIT_AS in bytes; 0: unchanged
  int umask = -1;                        // the file-creation mask; -1: unchanged
  long long file_size = -1;              // RLIMIT_FSIZE in bytes; -1: unchanged
  long long open_files = -1;             // the soft RLIMIT_NOFILE (the hard one stays); -1: unchanged
  std::vector<std::string> environment;  // "NAME=value" to set, "NAME" to unset
  bool fd3_pipe = false;                 // descriptor 3 a pipe, read into ChildRun::fd3
  bool own_group = false;                // a process group of its own
  bool close_stdin = false;              // start with standard input closed
  int stdin_fd = -1;                     // start_child: standard input this (a terminal's), not a pipe
  bool close_stdout = false;             // start with standard output closed
  bool close_stderr = false;             // start with standard error closed
  bool stdout_reader_gone = false;       // standard output a pipe nobody reads
  bool as_nobody = false;                // as root: run as the user "nobody", with no groups
  int timeout_seconds = 60;
};

/// The user id that `as_nobody` gives a child.
uid_t nobody_uid();

/// How a child ended and what it wrote.
struct ChildRun {
  std::string out;
  std::string err;
  std::string fd3;
  int status = -1;  // exit status, or -1 when it did not exit
  int signal = 0;   // the signal that ended it, if any
  bool timed_out = false;
};

/// Runs the child of `setup` (the picker unless a command is given) and
/// waits for it to end, killing it after the timeout.
ChildRun run_picker(const ChildSetup& setup);

/// A child started with pipes for its standard streams and, when asked
/// for, descriptor 3 (else -1), for runs that act on what it shows.
struct StartedChild {
  pid_t pid = -1;
  int to_child = -1;  // its standard input
  int out = -1;
  int err = -1;
  int fd3 = -1;
};
/// Starts the child of `setup`; its input is the pipe, not `setup.input`.
StartedChild start_child(const ChildSetup& setup);

/// Reads `fd` until what arrived ends with `expected`, at most `seconds`;
/// returns what arrived.
std::string read_until(int fd, const std::string& expected, int seconds);

/// A picker started with pipes for standard input and output, for
/// conversations that wait for each prompt.
struct PipedChild {
  pid_t pid = -1;
  int to_child = -1;    // its standard input
  int from_child = -1;  // its standard output
};
PipedChild start_piped_picker(const std::string& dir);

/// Waits for the child to end, at most `timeout_seconds`, killing it then.
/// Fills status, signal and timed_out of the result.
ChildRun wait_child(pid_t pid, int timeout_seconds);

}  // namespace kavtest

#endif  // KAV_TESTS_CHILD_PROCESS_H_
