// kav_choose.exe: the part of kav.cmd that needs no cmd. It finds the
// directories below the current one that match the words given, lets
// kav_picker.exe ask when there are several, and writes the chosen path,
// relative to the current directory and in the console's code page, on
// standard output with no line end, for kav.cmd to read inside `for /f`
// and change directory; a child process cannot.
//
// Run by hand it takes the words from its command line and writes the path
// on standard output. kav.cmd runs it as
//   kav_choose.exe --kav-cmd CHOSEN_FILE COUNT on|off
// with the user's words in the variables kav_word_1 to kav_word_COUNT, which
// cmd never parses, and the path goes into CHOSEN_FILE; "on" says that the
// caller has delayed expansion on: cmd would then expand a ! in the path
// once more, so paths that hold one are left out.
//
// This file only wires the operating system to the run (run_choose.h).

#include <windows.h>
// After windows.h, which it needs:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd_path.h"
#include "cpu_count.h"
#include "read_ahead.h"
#include "run_choose.h"
#include "windows_lister.h"
#include "windows_session.h"
#include "windows_signals.h"
#include "windows_text.h"

namespace {

// The code page the console shows bytes in, and cmd reads them back with.
unsigned console_code_page() {
  const UINT output = GetConsoleOutputCP();
  return output != 0 ? output : GetACP();
}

bool write_all(FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

std::wstring environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(got < size ? got : 0);
  return value;
}

bool is_program(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring full_path(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(got < size ? got : 0);
  return full;
}

// The picker: %KAV_PICKER% when set (whether or not it names a file, so
// that the session can say what was set), else beside kav_choose.exe, else
// on PATH. Empty when there is none.
std::wstring find_picker() {
  if (const std::wstring chosen = environment(L"KAV_PICKER"); !chosen.empty()) return full_path(chosen);
  wchar_t own[32768];
  const DWORD size = GetModuleFileNameW(nullptr, own, sizeof own / sizeof own[0]);
  if (size > 0 && size < sizeof own / sizeof own[0]) {
    std::wstring beside(own, size);
    beside.erase(beside.find_last_of(L"\\/") + 1);
    beside += L"kav_picker.exe";
    if (is_program(beside)) return beside;
  }
  wchar_t found[32768];
  const DWORD length =
      SearchPathW(nullptr, L"kav_picker.exe", nullptr, sizeof found / sizeof found[0], found, nullptr);
  if (length > 0 && length < sizeof found / sizeof found[0]) return {found, length};
  return {};
}

// Paths go to the picker and to cmd in the console's code page; one that it
// cannot hold exactly, or that cmd would enter as another or not at all, is
// left out, never shown as another.
class CodePageWriter final : public kav::PathWriter {
 public:
  // `here_units`: the current directory's length in UTF-16 units, with the
  // backslash that joins a path to it.
  CodePageWriter(unsigned code_page, bool delayed_expansion, std::size_t here_units)
      : code_page_(code_page), delayed_expansion_(delayed_expansion), here_units_(here_units) {}

  bool write(std::string_view path, std::string& out, kav::LeftOut* why) override {
    if (kav::cmd_path_fault(path, here_units_) != kav::CmdPathFault::none) {
      *why = kav::LeftOut::not_enterable;
      return false;
    }
    if (delayed_expansion_ && path.find('!') != std::string_view::npos) {
      *why = kav::LeftOut::bang;
      return false;
    }
    if (kav::to_code_page(code_page_, path, out)) return true;
    *why = kav::LeftOut::outside_code_page;
    return false;
  }

 private:
  unsigned code_page_;
  bool delayed_expansion_;
  std::size_t here_units_;
};

// The current directory's length as a path is joined to it: a backslash
// after it, unless it ends in one (a drive's root).
std::size_t joined_units(const std::wstring& here) {
  return here.size() + (!here.empty() && here.back() == L'\\' ? 0 : 1);
}

// What kav.cmd asks for, when it is kav.cmd that runs us.
struct CmdCall {
  bool from_cmd = false;
  std::wstring chosen_file;
  bool delayed_expansion = false;
};

// The user's words when kav.cmd runs us, from its variables; the command
// line's own arguments otherwise. False when kav.cmd's call is malformed.
bool take_arguments(std::vector<std::string>* arguments, CmdCall* call) {
  if (arguments->empty() || (*arguments)[0] != "--kav-cmd") return true;
  if (arguments->size() != 4) return false;
  const std::string& count = (*arguments)[2];
  const std::string& expansion = (*arguments)[3];
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
      (expansion != "on" && expansion != "off")) {
    return false;
  }
  call->from_cmd = true;
  call->chosen_file = kav::to_utf16((*arguments)[1]);
  call->delayed_expansion = expansion == "on";
  const long words = std::stol(count);
  std::vector<std::string> typed;
  for (long i = 1; i <= words; ++i) {
    typed.push_back(kav::to_utf8(environment((L"kav_word_" + std::to_wstring(i)).c_str())));
  }
  // cmd's own way to ask for help.
  if (!typed.empty() && typed[0] == "/?") typed[0] = "--help";
  *arguments = std::move(typed);
  return true;
}

// Writes the chosen path for kav.cmd into `file`, made new: kav.cmd's
// folder holds nothing else. Whole or not at all.
bool write_chosen(const std::wstring& file, std::string_view path) {
  HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool whole = WriteFile(handle, path.data(), static_cast<DWORD>(path.size()), &wrote, nullptr) &&
                     wrote == path.size();
  const bool closed = CloseHandle(handle) != 0;
  if (whole && closed) return true;
  DeleteFileW(file.c_str());
  return false;
}

// The tree as another lister reads it, but as if every directory were
// unreadable once Ctrl-C has come: the walk then ends at once, whether a
// picker runs or not (before it does, nothing else would stop the walk).
class StoppableLister final : public kav::Lister {
 public:
  explicit StoppableLister(std::unique_ptr<kav::Lister> lister) : lister_(std::move(lister)) {}

  bool list(const std::vector<std::string_view>& path, kav::EntrySink& sink) override {
    return !kav::interrupted() && lister_->list(path, sink);
  }
  void announce(const std::vector<std::string_view>& path, kav::EntrySink& sink) override {
    lister_->announce(path, sink);
  }
  void withdraw() override { lister_->withdraw(); }

 private:
  std::unique_ptr<kav::Lister> lister_;
};

// The Windows console, tree and picker.
class WindowsPlatform final : public kav::ChoosePlatform {
 public:
  WindowsPlatform(unsigned code_page, CmdCall call)
      : code_page_(code_page),
        call_(std::move(call)),
        here_(kav::current_directory()),
        writer_(code_page, call_.delayed_expansion, joined_units(here_)) {}

  char separator() const override { return '\\'; }
  std::string_view line_end() const override { return "\r\n"; }
  int readers() override { return kav::read_ahead_workers(kav::usable_cpus()) + 1; }

  std::unique_ptr<kav::Lister> make_lister() override {
    if (!tree_) tree_ = std::make_unique<kav::WindowsTree>(here_);
    return std::make_unique<StoppableLister>(tree_->lister());
  }

  std::string variable(std::string_view name) override {
    return kav::to_utf8(environment(kav::to_utf16(name).c_str()));
  }

  kav::PickerSession& session() override {
    if (!session_) {
      std::wstring temp(MAX_PATH + 1, L'\0');
      temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
      session_ = std::make_unique<kav::WindowsSession>(find_picker(), temp);
    }
    return *session_;
  }

  kav::PathWriter* path_writer() override { return &writer_; }
  unsigned code_page() const override { return code_page_; }

  bool console_name(std::string_view name, std::string& out) override {
    return kav::to_code_page(code_page_, name, out);
  }

  bool write_out(std::string_view bytes) override { return write_all(stdout, bytes); }

  bool write_path(std::string_view path) override {
    return call_.from_cmd ? write_chosen(call_.chosen_file, path) : write_out(path);
  }

  // In the console's code page as far as it goes.
  void write_err(std::string_view utf8) override {
    const std::wstring wide = kav::to_utf16(utf8);
    const int size = WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                         0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
      WideCharToMultiByte(code_page_, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                          nullptr, nullptr);
    }
    (void)write_all(stderr, bytes);
  }

  bool interrupted() override { return kav::interrupted(); }

 private:
  unsigned code_page_;
  CmdCall call_;
  std::wstring here_;
  CodePageWriter writer_;
  std::unique_ptr<kav::WindowsTree> tree_;
  std::unique_ptr<kav::WindowsSession> session_;
};

}  // namespace

int main() {
  kav::handle_signals();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(kav::to_utf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  CmdCall call;
  const bool understood = take_arguments(&arguments, &call);
  WindowsPlatform platform(console_code_page(), call);
  if (!understood) {
    platform.write_err(
        "kav: kav_choose.exe was run by a kav.cmd of another version: use the kav.cmd of its zip\r\n");
    return static_cast<int>(kav::ExitStatus::usage);
  }
  return static_cast<int>(kav::run_choose(arguments, platform));
}
