#include "command_line.h"

#ifndef KAV_VERSION
#error "KAV_VERSION must be defined by the build"
#endif

namespace kav {

namespace {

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

// A word as a name: slashes at its end taken off. No name holds a slash,
// so one at the end of a word (as a shell's completion leaves it after a
// directory's name) can only be meant as the end of the name.
void trim_slashes(std::string& word) {
  const std::size_t end = word.find_last_not_of('/');
  if (end != std::string::npos) word.erase(end + 1);
}

// A lone dash is a word; "--" ends the options.
bool is_option(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Reads the option at arguments[*at], and its value, into `limits`, and
// moves *at past them. Returns false, saying why in `error`, when it is
// unknown or its value is wrong or missing; an unknown one `typed` on the
// command line is said with the way to look for it as a word.
bool read_option(const std::vector<std::string>& arguments, std::size_t* at, WalkLimits* limits,
                 std::string* error, bool typed) {
  const std::string& argument = arguments[*at];
  ++*at;
  std::string name = argument;
  std::string value;
  bool has_value = false;
  if (argument.rfind("--", 0) == 0) {
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      has_value = true;
    }
  }
  auto take_value = [&] {
    if (has_value) return true;
    if (*at >= arguments.size()) return false;
    value = arguments[*at];
    ++*at;
    return true;
  };
  if (name == "-d" || name == "--depth") {
    std::size_t depth = 0;
    if (!take_value() || !parse_count(value, &depth) || depth == 0) {
      *error = name + " takes the number of levels to look down, 1 or more";
      return false;
    }
    limits->depth = depth;
    return true;
  }
  if (name == "--skip") {
    if (take_value()) trim_slashes(value);
    if (value.empty() || value.find('/') != std::string::npos) {
      *error = "--skip takes the name of a directory";
      return false;
    }
    limits->skip.push_back(value);
    return true;
  }
  if (argument == "-x" || argument == "--one-file-system") {
    limits->one_file_system = true;
    return true;
  }
  if (argument == "--no-skip") {
    limits->skip.clear();
    return true;
  }
  *error = "unknown option: " + argument;
  // Typed, it may have been meant as a name.
  if (typed) *error += "; to look for a name with it, type: kav -- " + argument;
  return false;
}

// `text` split at blanks, nothing else done to it.
std::vector<std::string> split_at_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r";
  std::vector<std::string> words;
  for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const std::size_t end = text.find_first_of(kBlanks, at);
    words.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return words;
}

// Reads the options of `preset` into `limits`. Returns false, saying why
// in `error`, when one is wrong or a word is no option.
bool read_preset(std::string_view preset, WalkLimits* limits, std::string* error) {
  const std::vector<std::string> options = split_at_blanks(preset);
  for (std::size_t at = 0; at < options.size();) {
    if (!is_option(options[at]) || options[at] == "--") {
      *error = "not an option: " + options[at];
      return false;
    }
    if (!read_option(options, &at, limits, error, false)) return false;
  }
  return true;
}

// The options whose names begin with `prefix`, those that only the first
// argument can be among them when `first`.
std::vector<std::string> options_beginning(const std::string& prefix, bool first) {
  std::vector<std::string> names;
  for (const char* name : {"-d", "--depth", "-x", "--one-file-system", "--skip", "--no-skip", "-h", "--help",
                           "--version", "--"}) {
    const std::string_view option = name;
    if (!first && (option == "-h" || option == "--help" || option == "--version")) continue;
    if (option.substr(0, prefix.size()) == prefix) names.emplace_back(option);
  }
  return names;
}

CommandLine refused(std::string error) {
  CommandLine line;
  line.action = CommandLine::usage_error;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& given, std::string_view preset) {
  CommandLine line;
  std::size_t shell = 0;
  if (!given.empty() && (given[0] == "--utf-8" || given[0] == "--pwsh")) {
    line.text = given[0] == "--pwsh" ? ShellText::pwsh : ShellText::utf8;
    shell = 1;
  }
  const std::vector<std::string> arguments(given.begin() + static_cast<std::ptrdiff_t>(shell), given.end());
  if (!arguments.empty()) {
    const std::string& first = arguments[0];
    if (first == "-h" || first == "--help") {
      line.action = CommandLine::help;
      return line;
    }
    if (first == "--version") {
      line.action = CommandLine::version;
      return line;
    }
  }
  if (!arguments.empty() && arguments[0] == "--is-here") {
    if (arguments.size() != 2 || arguments[1].empty()) return refused("--is-here takes one identity");
    line.action = CommandLine::is_here;
    line.here = arguments[1];
    return line;
  }
  line.limits.skip.emplace_back(kSkippedByDefault);
  std::string error;
  if (!read_preset(preset, &line.limits, &error)) {
    return refused("in " + std::string(kOptionsVariable) + ": " + error);
  }
  std::size_t at = 0;
  if (!arguments.empty() && arguments[0] == "--complete") {
    if (arguments.size() < 2 || !parse_count(arguments[1], &line.most)) {
      return refused("--complete takes the number of names to offer");
    }
    line.action = CommandLine::complete;
    at = 2;
  }
  const bool completing = line.action == CommandLine::complete;
  while (at < arguments.size()) {
    const std::string& argument = arguments[at];
    // The word being completed, where an option may stand: an option.
    if (completing && at + 1 == arguments.size() && !argument.empty() && argument[0] == '-') {
      line.action = CommandLine::complete_options;
      line.words = options_beginning(argument, at == 2);
      return line;
    }
    if (!is_option(argument)) break;
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument == "--identity" && !completing) {
      line.identity = true;
      ++at;
      continue;
    }
    if (!read_option(arguments, &at, &line.limits, &error, true)) return refused(error);
    // The word being completed is an option's value: nothing to offer.
    if (completing && at == arguments.size()) {
      line.action = CommandLine::complete_options;
      return line;
    }
  }
  line.words.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
  for (std::string& word : line.words) trim_slashes(word);
  if (line.words.size() > kMostWords) {
    return refused("give at most " + std::to_string(kMostWords) + " words");
  }
  return line;
}

std::string usage_text() {
  return "usage: kav [OPTION...] [--] [WORD...]\n"
         "       kav -h | --help | --version\n"
         "\n"
         "Go to a directory below this one whose name contains WORD, in any case.\n"
         "With several WORDs, the last is in the directory's own name and each\n"
         "earlier one, in the order given, in a directory above it. Without WORD,\n"
         "every directory below is a candidate. Hidden directories and symbolic\n"
         "links are passed over.\n"
         "\n"
         "One candidate is entered at once. Several are shown ten at a time, the\n"
         "shallowest first; at the * prompt type\n"
         "  a digit and Enter   to go to the directory shown under it,\n"
         "  Enter alone         for the next ten,\n"
         "  q and Enter         to stay here (Ctrl-C too).\n"
         "\n"
         "Options, before the words:\n"
         "  -d N, --depth N        candidates at most N levels down (1: only those here)\n"
#ifdef _WIN32
         "  -x, --one-file-system  (mount points and junctions are passed over anyway)\n"
#else
         "  -x, --one-file-system  not into another file system than this one's\n"
#endif
         "  --skip NAME            do not go into directories named NAME, in any case\n"
         "                         (they can still be candidates); may be given again\n"
         "  --no-skip              forget the names to skip so far, node_modules too\n"
         "  --                     the words begin here: kav -- -x looks for \"-x\"\n"
         "  -h, --help             show this help\n"
         "  --version              show the version\n"
         "Directories named node_modules are not gone into unless --no-skip is given.\n"
         "\n"
         "Exit status: 0 gone there (or the help or the version shown); 1 no\n"
         "candidate, or you stayed; 2 a usage error; 127 a part of kav not found;\n"
         "130 Ctrl-C, 128 + N another signal N.\n"
         "\n"
#ifdef _WIN32
         "Environment: %KAV_OPTIONS% holds options taken before these, as in\n"
         "set KAV_OPTIONS=--skip target --depth 12; those given here win.\n"
         "%TEMP% is where the list for the picker is kept while it runs.\n"
#else
         "Environment: $KAV_OPTIONS holds options taken before these, as in\n"
         "KAV_OPTIONS='--skip target --depth 12'; those given here win.\n"
         "$TMPDIR is where the list for the picker is kept while it runs.\n"
#endif
         "More in man kav.\n";
}

std::string version_text() { return "kav " KAV_VERSION "\n"; }

}  // namespace kav
