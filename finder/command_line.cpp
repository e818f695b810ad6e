#include "command_line.h"

#ifndef KAV_VERSION
#error "KAV_VERSION must be defined by the build"
#endif

namespace kav {

namespace {

// More earlier words than a directory's progress can count.
constexpr std::size_t kMostWords = 255;

// A count in decimal digits alone, within reason.
bool parse_count(const std::string& text, std::size_t* count) {
  if (text.empty() || text.size() > 9) return false;
  std::size_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<std::size_t>(digit - '0');
  }
  *count = value;
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::size_t first = 0;
  if (!arguments.empty()) {
    const std::string& option = arguments[0];
    if (option == "-h" || option == "--help") {
      line.action = CommandLine::help;
      return line;
    }
    if (option == "--version") {
      line.action = CommandLine::version;
      return line;
    }
    if (option == "--complete") {
      if (arguments.size() < 2 || !parse_count(arguments[1], &line.most)) {
        line.action = CommandLine::usage_error;
        line.error = "--complete takes the number of names to offer";
        return line;
      }
      line.action = CommandLine::complete;
      first = 2;
      if (arguments.size() > 2 && arguments[2] == "--") first = 3;
    } else if (option == "--") {
      first = 1;
    } else if (option.size() > 1 && option[0] == '-') {
      line.action = CommandLine::usage_error;
      line.error = "unknown option: " + option;
      return line;
    }
  }
  line.words.assign(arguments.begin() + static_cast<std::ptrdiff_t>(first), arguments.end());
  // No name holds a slash, so one at the end of a word (as a shell's
  // completion leaves it after a directory's name) can only be meant as
  // the end of the name.
  for (std::string& word : line.words) {
    const std::size_t end = word.find_last_not_of('/');
    if (end != std::string::npos) word.erase(end + 1);
  }
  if (line.words.size() > kMostWords) {
    line.action = CommandLine::usage_error;
    line.error = "give at most " + std::to_string(kMostWords) + " words";
  }
  return line;
}

std::string usage_text() {
  return "usage: kav [--] [WORD...]\n"
         "       kav -h | --help | --version\n"
         "\n"
         "Go to a directory below this one whose name contains WORD, in any case.\n"
         "With several WORDs, the last is in the directory's own name and each\n"
         "earlier one, in the order given, in a directory above it. Without WORD\n"
         "every directory below is a candidate. One candidate is entered at once;\n"
         "several are shown ten at a time, the shallowest first: type the digit\n"
         "of one and Enter to go there, Enter alone for the next page, q to stay.\n"
         "Hidden directories and symbolic links are passed over.\n"
         "\n"
#ifdef _WIN32
         "kav_picker.exe is found as %KAV_PICKER%, beside kav_choose.exe, or on PATH.\n";
#else
         "kav_picker is found as $KAV_PICKER, beside kav_choose, or on PATH.\n";
#endif
}

std::string version_text() { return "kav " KAV_VERSION "\n"; }

}  // namespace kav
