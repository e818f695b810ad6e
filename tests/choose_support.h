#ifndef KAV_TESTS_CHOOSE_SUPPORT_H_
#define KAV_TESTS_CHOOSE_SUPPORT_H_

// What the tests of kav_choose on real trees share: the trees they make,
// kav_choose started as the shell functions start it, a run held at the
// picker's prompt, and the file systems a test mounts for itself. POSIX
// only.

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

/// How many times `word` occurs in `text`.
long count_of(const std::string& text, const std::string& word);

/// Makes `path` readable and searchable by everyone, so that the user
/// "nobody" may use it when the tests run as root.
void open_to_everyone(const std::string& path);

/// A copy of kav_choose in `dir` that "nobody" may run: the build tree may
/// lie where only root can reach it, under /root say.
std::string choose_for_nobody(const TempDir& dir);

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

/// How AtThePrompt starts kav_choose.
struct PromptSetup {
  bool own_group = false;  // in a process group of its own
  bool as_nobody = false;  // as the user "nobody" (the caller is root)
};

/// `kav_choose mixedcase` started on the awkward tree with `tmpdir` as its
/// $TMPDIR, waiting at the picker's prompt; killed when the object goes,
/// unless it was ended.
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

  /// Waits for kav_choose to end.
  ChildRun end();

 private:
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

}  // namespace kavtest

#endif  // KAV_TESTS_CHOOSE_SUPPORT_H_
