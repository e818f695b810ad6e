#ifndef KAV_TESTS_CHOOSE_SUPPORT_H_
#define KAV_TESTS_CHOOSE_SUPPORT_H_

// What the tests of kav_choose on real trees share: the trees they make,
// kav_choose started as the shell functions start it, a run held at the
// picker's prompt, and the file systems a test mounts for itself. POSIX
// only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"

namespace kavtest {

/// Makes the tree of awkward names in `tree`, as the shell tests make it.
void make_awkward_tree(const std::string& tree);

/// Whether the directory `path` holds nothing.
bool empty_directory(const std::string& path);

/// kav_choose with `args`, started in `tree` with `tmp` as its $TMPDIR, the
/// built picker and a UTF-8 locale, and descriptor 3 a pipe.
ChildSetup choose_setup(const TempDir& tree, const TempDir& tmp, const std::vector<std::string>& args);

/// strace's path, or null where this machine lacks it: the tests that
/// count what kav_choose asks of the kernel are then skipped.
const char* strace_program();

/// How many times `word` occurs in `text`.
long count_of(const std::string& text, const std::string& word);

/// Makes `path` readable and searchable by everyone, so that the user
/// "nobody" may use it when the tests run as root.
void open_to_everyone(const std::string& path);

/// A copy of kav_choose in `dir` that "nobody" may run: the build tree may
/// lie where only root can reach it, under /root say.
std::string choose_for_nobody(const TempDir& dir);

/// Makes `setup` (from choose_setup()) run as the user "nobody" (the
/// caller is root): both programs copied into `programs`, where "nobody"
/// may run them, and the tree `tree` made readable by everyone.
void run_as_nobody(ChildSetup& setup, const TempDir& programs, const std::string& tree);

/// The private directories in `tmpdir`: the names of the form a run gives.
std::set<std::string> private_dirs(const std::string& tmpdir);

/// A small file system of our own, where the test may mount one (as root).
class Mounted {
 public:
  /// A tmpfs with `options` at `at`.
  Mounted(const std::string& at, const char* options);
  /// Shows `from` at `at` too, as `mount --bind` does.
  struct Bind {};
  Mounted(Bind, const std::string& from, const std::string& at);
  ~Mounted();
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  /// Whether it is mounted; false where the test may not mount.
  bool ok() const { return mounted_; }
  void make_read_only();

 private:
  std::string at_;
  bool mounted_ = false;
};

/// A terminal of the test's own: a pseudo-terminal in canonical mode, as
/// a shell leaves it for a command, without echo. A child reads its far end.
class Terminal {
 public:
  /// Throws when no pseudo-terminal can be had.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// The end a child takes as its standard input.
  int far_end() const { return far_; }
  /// Types `bytes`, as a person at the terminal would.
  void type(const std::string& bytes) const;
  /// The byte that ends the input at the start of a line (Ctrl-D).
  char end_of_input() const { return end_of_input_; }

 private:
  int near_ = -1;
  int far_ = -1;
  char end_of_input_ = 0;
};

/// How AtThePrompt starts kav_choose.
struct PromptSetup {
  bool own_group = false;    // in a process group of its own
  bool as_nobody = false;    // as the user "nobody" (the caller is root)
  bool at_terminal = false;  // its replies typed at a Terminal, not given by a pipe
  /// Makes the tree it searches, in the directory given.
  std::function<void(const std::string&)> make_tree = make_awkward_tree;
  std::vector<std::string> args{"mixedcase"};  // kav_choose's
};

/// `kav_choose mixedcase` (or what `how` says) started on the awkward tree
/// with `tmpdir` as its $TMPDIR, waiting at the picker's prompt; killed when
/// the object goes, unless it was ended.
class AtThePrompt {
 public:
  explicit AtThePrompt(const std::string& tmpdir, PromptSetup how = {});
  ~AtThePrompt();
  AtThePrompt(const AtThePrompt&) = delete;
  AtThePrompt& operator=(const AtThePrompt&) = delete;

  /// What the picker showed up to its prompt.
  const std::string& shown() const { return shown_; }
  const std::string& tree() const { return tree_.path(); }
  const StartedChild& child() const { return child_; }

  /// Gives kav_choose the reply bytes `bytes`, typed or through its pipe.
  void reply(const std::string& bytes) const;

  /// Waits for kav_choose to end.
  ChildRun end();

 private:
  std::unique_ptr<Terminal> terminal_;
  TempDir tree_;
  TempDir tmp_;
  TempDir programs_;
  StartedChild child_;
  std::string shown_;
  bool ended_ = false;
};

/// The picker's page for `kav_choose mixedcase` on the awkward tree, up to
/// its prompt.
std::string mixedcase_page();

/// Whether `fd` reaches its end within `seconds`: every writer of it has
/// closed it, or died.
bool closed_within(int fd, int seconds);

// The same program built for Windows, run under Wine when the cross build
// is given (KAV_WINDOWS_CHOOSE, KAV_WINDOWS_PICKER).

/// The path in the environment variable `variable`; null when it is unset
/// or empty.
const char* windows_program(const char* variable);

/// Whether both Windows programs are given.
bool have_windows_build();

/// `text` as the Windows programs write it: CR LF line ends, and with
/// `paths` a backslash between names.
std::string on_windows(const std::string& text, bool paths);

/// Runs kav_choose.exe under Wine in `tree` with `args`, `replies` on its
/// standard input and `environment` added ("NAME=value", or "NAME" to
/// unset), the picker found beside it, and checks that it leaves no
/// private folder behind.
ChildRun run_under_wine(const std::string& tree, const std::vector<std::string>& args,
                        const std::string& replies, const std::vector<std::string>& environment = {});

/// run_under_wine() for a row whose standard output should be `out` (as
/// the Windows programs write it). Completion offers what it has found
/// within kav::kCompletionTime, and under Wine on a loaded machine even
/// the walk of a small tree can outlast it, each of its reads a round trip
/// to the one wineserver that every Windows suite shares: a completion
/// that ends well with `out` cut short after a line, and nothing on
/// standard error, is run again, a few times at most. Any other answer is
/// returned at once.
ChildRun run_row_under_wine(const std::string& tree, const std::vector<std::string>& args,
                            const std::string& replies, const std::string& out,
                            const std::vector<std::string>& environment = {});

}  // namespace kavtest

#endif  // KAV_TESTS_CHOOSE_SUPPORT_H_
