/*
 * Carries a run's output, directory reading, environment and search for the picker over to Win32,
 * turning text between UTF-8, UTF-16 and the console's code page on the way. WindowsChooseTree
 * holds a handle of its folder for its whole life, and destination() opens the chosen path from
 * that handle. Its listers share one WindowsTree, made at the first request and dropped by
 * forget_listers(). A path typed by the user takes another way: path_destination() and
 * path_names() make it whole as text, then ask the file system what is there.
 */
#include "windows_run.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "cmd_call.h"
#include "cpu_count.h"
#include "path_word.h"
#include "read_ahead.h"
#include "setting_path.h"
#include "windows_cmd_folder.h"
#include "windows_paths.h"
#include "windows_signals.h"
#include "windows_text.h"

namespace kav {

namespace {

// The flush is part of the test: a full disk or a closed pipe may show only when the buffer is
// emptied.
bool write_all(FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

// The tree as another lister reads it, but as if every directory were
// unreadable once Ctrl-C has come: the walk then ends at once, whether a
// picker runs or not (before it does, nothing else would stop the walk).
class StoppableLister final : public Lister {
 public:
  explicit StoppableLister(std::unique_ptr<Lister> lister) : lister_(std::move(lister)) {}

  // Ctrl-C is looked at before each directory; a listing already under way is finished.
  bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
    return !interrupted() && lister_->list(tree, dir, sink);
  }

 private:
  std::unique_ptr<Lister> lister_;
};

}  // namespace

unsigned console_code_page() {
  // Zero means that there is no console to ask, and the system's ANSI code page stands in.
  const UINT output = GetConsoleOutputCP();
  return output != 0 ? output : GetACP();
}

std::wstring environment_variable(const std::wstring& name) {
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  // The first call counted the terminator, this one does not: a value of 4 units gives 5, then 4.
  // If the variable grew in between, `got` is the new size needed and the value comes back empty,
  // not cut short.
  const DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  value.resize(got < size ? got : 0);
  return value;
}

bool temporary_folder(std::wstring* folder, std::string* refused) {
  std::string chosen;
  folder->clear();
  if (!temp_folder(to_utf8(environment_variable(L"TMP")), to_utf8(environment_variable(L"TEMP")), &chosen,
                   refused)) {
    return false;
  }
  *folder = to_utf16(chosen);
  // Neither setting named a folder, so the system is asked; the second resize cuts the buffer to
  // the length it returned.
  if (folder->empty()) {
    folder->resize(MAX_PATH + 1);
    folder->resize(GetTempPathW(static_cast<DWORD>(folder->size()), folder->data()));
  }
  while (folder->size() > 3 && (folder->back() == L'\\' || folder->back() == L'/')) folder->pop_back();
  return true;
}

bool WindowsConsole::write_out(std::string_view bytes) { return write_all(stdout, bytes); }

void WindowsConsole::write_err(std::string_view utf8) {
  const std::wstring wide = to_utf16(utf8);
  // The first call measures and the second fills. With no flags set, a character that the code
  // page lacks is replaced rather than failing the whole message.
  const int size = WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
  }
  (void)write_all(stderr, bytes);
}

bool WindowsConsole::write_path(std::string_view path) {
  if (chosen_file_.empty()) return write_out(path);
  std::string check;
  std::string chosen;
  // If cmd_files() fails, nothing is written.
  return cmd_files(path, &check, &chosen) && write_cmd_files(chosen_file_, check, chosen);
}

bool WindowsConsole::console_name(std::string_view name, std::string& out) {
  return to_code_page(code_page_, name, out);
}

// `here_` is declared before `start_` and so is set first; open_start() must read the member, as
// the parameter has been moved from by then.
WindowsChooseTree::WindowsChooseTree(std::wstring here, unsigned code_page, bool delayed_expansion)
    : here_(std::move(here)),
      code_page_(code_page),
      delayed_expansion_(delayed_expansion),
      start_(open_start(here_)) {}

WindowsChooseTree::~WindowsChooseTree() {
  if (start_ != INVALID_HANDLE_VALUE) CloseHandle(start_);
}

int WindowsChooseTree::readers() { return read_ahead_workers(usable_cpus()) + 1; }

bool WindowsChooseTree::destination(std::string_view chosen, const std::vector<DirectoryId>& listed,
                                    bool absolute_allowed, Destination* to, std::string* error) {
  (void)absolute_allowed;
  // The path is opened from `start_` whether or not absolute paths are allowed.
  return windows_destination(start_, code_page_, chosen, listed, to, error);
}

Here WindowsChooseTree::is_here(std::string_view identity) { return windows_is_here(identity); }

std::unique_ptr<Lister> WindowsChooseTree::make_lister() {
  // Made without a lock, so calls must not overlap. Listers handed out earlier share the tree's
  // parts and outlive a forget_listers(); the next call then reads a fresh tree.
  if (!tree_) tree_ = std::make_unique<WindowsTree>(here_);
  return std::make_unique<StoppableLister>(tree_->lister());
}

namespace {

// The whole path of `path` from here, as cmd takes it; empty when none.
std::wstring whole_path(const std::string& path) {
  const std::wstring given = to_utf16(path);
  std::vector<wchar_t> full(32768);
  // This works on the text alone and does not say whether the path exists, hence is_folder() after
  // it. A result too long for the buffer returns the size needed, which the next line turns into
  // an empty path.
  const DWORD units = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (units == 0 || units >= full.size()) return {};
  return {full.data(), units};
}

bool is_folder(const std::wstring& path) {
  // A link to a directory carries the directory attribute itself, so it passes as a folder.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Tree::PathLeads WindowsChooseTree::path_destination(std::string_view word, bool absolute_allowed,
                                                    Destination* to, std::string* error) {
  (void)absolute_allowed;
  std::string path;
  // `nowhere` means that the word names no folder and leaves `*error` alone; `refused` means that
  // the folder is there but cmd could not be given its path, and says why.
  if (!with_home(word, to_utf8(environment_variable(L"USERPROFILE")), &path)) return PathLeads::nowhere;
  // The whole path, as cmd's cd takes the word from here: by its names.
  const std::wstring whole = whole_path(path);
  if (whole.empty() || !is_folder(whole)) return PathLeads::nowhere;
  if (!to_code_page(console_code_page(), to_utf8(whole), to->path)) {
    *error = "cannot enter '" + std::string(word) + "': the console's code page cannot hold its path";
    return PathLeads::refused;
  }
  // cmd would expand it into another path, as it would a candidate's.
  if (delayed_expansion_ && whole.find(L'!') != std::wstring::npos) {
    *error = "cannot enter '" + std::string(word) +
             "': its path holds a ! that cmd would expand (delayed expansion is on)";
    return PathLeads::refused;
  }
  // No identity goes with a typed path; windows_is_here() answers `unknown` to an empty one.
  to->identity.clear();
  return PathLeads::directory;
}

std::vector<std::string> WindowsChooseTree::path_names(std::string_view word, std::size_t most) {
  std::vector<std::string> names;
  std::string path;
  if (most == 0 || !with_home(word, to_utf8(environment_variable(L"USERPROFILE")), &path)) return names;
  const std::size_t slash = word.find_last_of("/\\");
  if (slash == std::string_view::npos) {
    // ".", "..", "~" or a drive: the folder itself, to go on from.
    const std::wstring whole = whole_path(path);
    if (!whole.empty() && is_folder(whole)) names.push_back(std::string(word) + "\\");
    return names;
  }
  const std::string_view stem = word.substr(0, slash + 1);
  const std::wstring begun = to_utf16(word.substr(slash + 1));
  std::wstring in = whole_path(path.substr(0, path.size() - (word.size() - slash - 1)));
  if (in.empty()) return names;
  if (in.back() != L'\\') in += L'\\';
  WIN32_FIND_DATAW found;
  // The limit to directories is a mere hint that a file system may ignore, so the loop tests the
  // attribute again.
  HANDLE search = FindFirstFileExW((in + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchLimitToDirectories, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  // A beginning with a dot asks for hidden names. As names must also match it, one hidden by its
  // attribute alone, without a dot, is still never offered.
  const bool hidden_too = !begun.empty() && begun[0] == L'.';
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    const bool hidden = name[0] == L'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    if (hidden && !hidden_too) continue;
    // Its beginning as Windows compares names: in any case.
    if (name.size() < begun.size() ||
        CompareStringOrdinal(name.c_str(), static_cast<int>(begun.size()), begun.c_str(),
                             static_cast<int>(begun.size()), TRUE) != CSTR_EQUAL) {
      // The length is compared first, as CompareStringOrdinal() would read past the end of a
      // shorter name.
      continue;
    }
    // The stem stays as typed, so the result continues the user's own word: src\li gives src\lib\.
    names.push_back(std::string(stem) + to_utf8(name) + "\\");
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Sorted before the cut, or the names kept would depend on the order in which the file system
  // lists them.
  std::sort(names.begin(), names.end());
  if (names.size() > most) names.resize(most);
  return names;
}

std::string WindowsEnvironment::variable(std::string_view name) {
  return to_utf8(environment_variable(to_utf16(name)));
}

// Without the kav:: this would call itself without end.
bool WindowsEnvironment::interrupted() { return kav::interrupted(); }

std::string WindowsProgramProbe::variable(std::string_view name) const {
  return to_utf8(environment_variable(to_utf16(name)));
}

std::string WindowsProgramProbe::own_folder() const {
  std::vector<wchar_t> own(32768);
  const DWORD size = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
  // A path too long is cut and the buffer's size returned, so a full buffer counts as a failure.
  if (size == 0 || size >= own.size()) return "";
  std::wstring folder(own.data(), size);
  const std::size_t last = folder.find_last_of(L"\\/");
  if (last == std::wstring::npos) return "";
  folder.erase(last);
  return to_utf8(folder);
}

std::string WindowsProgramProbe::absolute(const std::string& path) const {
  const std::wstring wide = to_utf16(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  // Should the path need more room than was measured, it is emptied here and the caller gets
  // `path` back as given.
  full.resize(got < size ? got : 0);
  return full.empty() ? path : to_utf8(full);
}

bool WindowsProgramProbe::runnable(const std::string& path, std::string* why) const {
  const DWORD attributes = GetFileAttributesW(to_utf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *why = system_message(GetLastError());
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // What starting a folder as a program says.
    *why = system_message(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace kav
