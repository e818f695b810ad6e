#ifndef KAV_FINDER_WINDOWS_RUN_H_
#define KAV_FINDER_WINDOWS_RUN_H_

// The seams of a run (run_choose.h) on Windows, and the probe that finds
// the picker (find_program.h). main_windows.cpp makes one of each.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "find_program.h"
#include "run_choose.h"
#include "windows_lister.h"

namespace kav {

/// The code page the console shows bytes in, and cmd reads them back with.
unsigned console_code_page();

/// The value of the environment variable `name`; empty when it is not set.
std::wstring environment_variable(const std::wstring& name);

/// Where the private folder goes, into `*folder`: the user's temporary
/// folder, as TMP, else TEMP, names it (setting_path.h), else the
/// system's, without a backslash at its end. Returns false, with
/// `*refused` saying why, when the setting names none that may be taken.
bool temporary_folder(std::wstring* folder, std::string* refused);

/// Standard output and standard error in binary mode, text in the
/// console's code page, and the chosen path for kav.cmd in a file of its
/// own.
class WindowsConsole final : public Console {
 public:
  /// `writer`: how candidates are written for the picker and for cmd.
  /// `chosen_file`: where kav.cmd takes the chosen path; empty when it goes
  /// on standard output.
  WindowsConsole(unsigned code_page, PathWriter& writer, std::wstring chosen_file)
      : code_page_(code_page), writer_(writer), chosen_file_(std::move(chosen_file)) {}

  std::string_view line_end() const override { return "\r\n"; }
  bool write_out(std::string_view bytes) override;
  /// In the console's code page as far as it goes.
  void write_err(std::string_view utf8) override;
  /// For kav.cmd, into its folder (cmd_call.h): the identity and the way
  /// back, then the path, each file made new, whole or not at all.
  bool write_path(std::string_view path) override;
  PathWriter* path_writer() override { return &writer_; }
  unsigned code_page() const override { return code_page_; }
  bool console_name(std::string_view name, std::string& out) override;

 private:
  unsigned code_page_;
  PathWriter& writer_;
  std::wstring chosen_file_;
};

/// The tree below the folder `here`, read by as many listers as help, and
/// read no further once Ctrl-C has come. The chosen path, in the code page
/// `code_page`, is opened from a handle of `here` held from the start
/// (windows_paths.h).
class WindowsChooseTree final : public Tree {
 public:
  /// `delayed_expansion`: kav.cmd's caller has cmd's delayed expansion on.
  WindowsChooseTree(std::wstring here, unsigned code_page, bool delayed_expansion);
  ~WindowsChooseTree() override;
  WindowsChooseTree(const WindowsChooseTree&) = delete;
  WindowsChooseTree& operator=(const WindowsChooseTree&) = delete;

  char separator() const override { return '\\'; }
  int readers() override;
  std::unique_ptr<Lister> make_lister() override;
  bool destination(std::string_view chosen, const std::vector<DirectoryId>& listed, bool absolute_allowed,
                   Destination* to, std::string* error) override;
  Here is_here(std::string_view identity) override;
  void forget_listers() override { tree_.reset(); }
  /// The whole path, in the console's code page, as kav.cmd takes it;
  /// refused where delayed expansion would change it.
  PathLeads path_destination(std::string_view word, bool absolute_allowed, Destination* to,
                             std::string* error) override;
  std::vector<std::string> path_names(std::string_view word, std::size_t most) override;

 private:
  std::wstring here_;
  unsigned code_page_;
  bool delayed_expansion_;
  void* start_;  // the HANDLE of here_
  std::unique_ptr<WindowsTree> tree_;
};

/// The process's environment, in UTF-8, and Ctrl-C or Ctrl-Break, which
/// windows_signals.h records rather than ending the process.
class WindowsEnvironment final : public Environment {
 public:
  std::string variable(std::string_view name) override;
  bool interrupted() override;
};

/// The picker looked for as Windows has it: never in the current folder.
class WindowsProgramProbe final : public ProgramProbe {
 public:
  std::string variable(std::string_view name) const override;
  std::string own_folder() const override;
  std::string absolute(const std::string& path) const override;
  /// Any file but a folder: whether it is a program, starting it says.
  bool runnable(const std::string& path, std::string* why) const override;
};

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_RUN_H_
