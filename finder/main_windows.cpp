// kav_choose.exe: the part of kav.cmd that needs no cmd. It finds the
// directories below the current one that match the words given, lets
// kav_picker.exe ask when there are several, and writes the chosen path,
// relative to the current directory and in the console's code page, on
// standard output with no line end, for kav.cmd to read inside `for /f`
// and change directory; a child process cannot.
//
// kav.cmd puts --cmd-delayed-expansion first when its caller has delayed
// expansion on: cmd would then expand a ! in the path once more, so paths
// that hold one are left out.

#include <windows.h>
// After windows.h, which it needs:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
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
#include "read_ahead.h"
#include "windows_lister.h"
#include "windows_session.h"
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

// A message on standard error, in the console's code page as far as it goes.
void say(const std::string& message) {
  const std::wstring wide = kav::to_utf16("kav: " + message + "\r\n");
  const unsigned code_page = console_code_page();
  const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                        nullptr);
  }
  (void)write_all(stderr, bytes);
}

// The text lines of the usage and the like, with CR LF line ends.
std::string with_crlf(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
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

// The picker: %KAV_PICKER% when set, else beside kav_choose.exe, else on
// PATH. Empty when there is none.
std::wstring find_picker() {
  if (const std::wstring chosen = environment(L"KAV_PICKER"); !chosen.empty()) {
    const std::wstring path = full_path(chosen);
    return is_program(path) ? path : std::wstring();
  }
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
// cannot hold exactly is left out, never shown as another.
class CodePageWriter : public kav::PathWriter {
 public:
  static constexpr int kNotInCodePage = 1;
  static constexpr int kBang = 2;

  CodePageWriter(unsigned code_page, bool delayed_expansion)
      : code_page_(code_page), delayed_expansion_(delayed_expansion) {}

  int write(std::string_view path, std::string& out) override {
    if (delayed_expansion_ && path.find('!') != std::string_view::npos) return kBang;
    return kav::to_code_page(code_page_, path, out) ? 0 : kNotInCodePage;
  }

 private:
  unsigned code_page_;
  bool delayed_expansion_;
};

std::string count_of(long count) {
  return std::to_string(count) + (count == 1 ? " directory" : " directories");
}

int complete(const kav::CommandLine& line, unsigned code_page) {
  std::string names;
  try {
    const kav::Matcher matcher(line.words);
    kav::WindowsLister lister(kav::current_directory());
    std::string written;
    for (const std::string& name : kav::complete_names(lister, matcher, line.most, '\\')) {
      if (!kav::to_code_page(code_page, name, written)) continue;
      names += written;
      names += "\r\n";
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return write_all(stdout, names) ? 0 : 1;
}

int workers_for_read_ahead() {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores <= 1) return 0;
  return static_cast<int>(cores < 4 ? cores : 4);
}

}  // namespace

int main() {
  kav::handle_console_events();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(kav::to_utf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  bool delayed_expansion = false;
  if (!arguments.empty() && arguments[0] == "--cmd-delayed-expansion") {
    delayed_expansion = true;
    arguments.erase(arguments.begin());
  }
  const unsigned code_page = console_code_page();

  const kav::CommandLine line = kav::parse_command_line(arguments);
  switch (line.action) {
    case kav::CommandLine::help:
      return write_all(stdout, with_crlf(kav::usage_text())) ? 0 : 1;
    case kav::CommandLine::version:
      return write_all(stdout, with_crlf(kav::version_text())) ? 0 : 1;
    case kav::CommandLine::usage_error:
      (void)write_all(stderr, with_crlf(kav::usage_text()));
      say(line.error);
      return 2;
    case kav::CommandLine::complete:
      return complete(line, code_page);
    case kav::CommandLine::choose:
      break;
  }

  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  kav::WindowsSession session(find_picker(), temp);
  CodePageWriter writer(code_page, delayed_expansion);
  kav::Outcome outcome;
  try {
    const kav::Matcher matcher(line.words);
    const std::wstring here = kav::current_directory();
    const int workers = workers_for_read_ahead();
    if (workers == 0) {
      kav::WindowsLister lister(here);
      outcome = kav::choose(lister, matcher, session, '\\', &writer);
    } else {
      kav::ReadAhead lister([&here] { return std::make_unique<kav::WindowsLister>(here); }, workers);
      outcome = kav::choose(lister, matcher, session, '\\', &writer);
    }
  } catch (const std::bad_alloc&) {
    say("out of memory");
    return 1;
  }

  if (const long count_out = outcome.unwritable[CodePageWriter::kNotInCodePage]; count_out > 0) {
    say("left out " + count_of(count_out) + (count_out == 1 ? " whose path" : " whose paths") +
        " code page " + std::to_string(code_page) + " cannot hold");
  }
  if (const long count_out = outcome.unwritable[CodePageWriter::kBang]; count_out > 0) {
    say("left out " + count_of(count_out) + (count_out == 1 ? " whose path holds" : " whose paths hold") +
        " a ! that cmd would expand (delayed expansion is on)");
  }
  if (kav::interrupted()) return 130;
  return kav::report(outcome, line.words, session.picker_missing(), say,
                     [](std::string_view path) { return write_all(stdout, path); });
}
