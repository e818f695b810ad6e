#include "command_line.h"

#include <algorithm>
#include <iterator>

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

// -d N: N, the most levels down, is 1 or more.
bool set_depth(std::string_view name, const std::string& value, CommandLine* line, std::string* error) {
  std::size_t depth = 0;
  if (!parse_count(value, &depth) || depth == 0) {
    *error = std::string(name) + " takes the number of levels to look down, 1 or more";
    return false;
  }
  line->limits.depth = depth;
  return true;
}

bool add_skip(std::string_view name, const std::string& value, CommandLine* line, std::string* error) {
  std::string skipped = value;
  trim_slashes(skipped);
  if (skipped.empty() || skipped.find('/') != std::string::npos) {
    *error = std::string(name) + " takes the name of a directory";
    return false;
  }
  line->limits.skip.push_back(std::move(skipped));
  return true;
}

bool set_one_file_system(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                         std::string* /*error*/) {
  line->limits.one_file_system = true;
  return true;
}

bool set_hidden(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                std::string* /*error*/) {
  line->limits.hidden = true;
  return true;
}

bool set_follow(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                std::string* /*error*/) {
  line->limits.follow = true;
  return true;
}

bool set_first(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
               std::string* /*error*/) {
  line->first = true;
  return true;
}

bool forget_skips(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                  std::string* /*error*/) {
  line->limits.skip.clear();
  return true;
}

bool ask_help(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
              std::string* /*error*/) {
  line->action = CommandLine::help;
  return true;
}

bool ask_version(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                 std::string* /*error*/) {
  line->action = CommandLine::version;
  return true;
}

bool ask_startup(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                 std::string* /*error*/) {
  line->action = CommandLine::startup;
  return true;
}

bool ask_identity(std::string_view /*name*/, const std::string& /*value*/, CommandLine* line,
                  std::string* /*error*/) {
  line->identity = true;
  return true;
}

bool set_shell(std::string_view name, const std::string& value, CommandLine* line, std::string* error) {
  if (!shell_named(value, &line->shell)) {
    *error = std::string(name) + " takes the name of a shell: bash, zsh, fish, pwsh, nu or cmd";
    return false;
  }
  line->text = line->shell == Shell::pwsh ? ShellText::pwsh
               : line->shell == Shell::nu ? ShellText::utf8
                                          : ShellText::bytes;
  return true;
}

// The table: the parser reads it, the usage shows it, completion offers it.
constexpr Option kOptions[] = {
    {"-d", "--depth", "N", OptionValue::count, OptionPlace::among,
     "candidates at most N levels down (1: only those here)", set_depth},
#ifdef _WIN32
    {"-x", "--one-file-system", "", OptionValue::none, OptionPlace::among,
     "(mount points and junctions are passed over anyway)", set_one_file_system},
#else
    {"-x", "--one-file-system", "", OptionValue::none, OptionPlace::among,
     "not into another file system than this one's", set_one_file_system},
#endif
    {"-H", "--hidden", "", OptionValue::none, OptionPlace::among,
     "into hidden directories too, and offer them", set_hidden},
#ifdef _WIN32
    {"-L", "--follow", "", OptionValue::none, OptionPlace::among,
     "(links and junctions are passed over anyway)", set_follow},
#else
    {"-L", "--follow", "", OptionValue::none, OptionPlace::among,
     "through symbolic links to directories too, into\neach directory once", set_follow},
#endif
    {"-1", "--first", "", OptionValue::none, OptionPlace::among,
     "go to the first candidate at once, with no page", set_first},
    {"", "--skip", "NAME", OptionValue::name, OptionPlace::among,
     "do not go into directories named NAME, in any case\n(they can still be candidates); may be given again",
     add_skip},
    {"", "--no-skip", "", OptionValue::none, OptionPlace::among,
     "forget the names to skip so far, node_modules too", forget_skips},
    {"-h", "--help", "", OptionValue::none, OptionPlace::first, "show this help", ask_help},
    {"", "--version", "", OptionValue::none, OptionPlace::first, "show the version", ask_version},
    {"", "--startup", "", OptionValue::none, OptionPlace::first, "show the lines that load kav in each shell",
     ask_startup},
    {"", "--", "", OptionValue::none, OptionPlace::words,
     "all after it are words: kav -- -x looks for \"-x\"", nullptr},
    {"", "--identity", "", OptionValue::none, OptionPlace::shell, "", ask_identity},
    {"", "--shell", "SHELL", OptionValue::shell, OptionPlace::shell, "", set_shell},
};

// Reads the option at arguments[*at], and its value, into `line`, and
// moves *at past them: one for users that may stand among the others, or,
// `for_shell`, one for the shell functions too. Returns false,
// saying why in `error`, when it is unknown or its value is wrong or
// missing; an unknown one `typed` on the command line is said with the way
// to look for it as a word.
bool read_option(const std::vector<std::string>& arguments, std::size_t* at, bool for_shell,
                 CommandLine* line, std::string* error, bool typed) {
  const std::string& argument = arguments[*at];
  ++*at;
  std::string_view name = argument;
  std::string value;
  bool has_value = false;
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
    name = std::string_view(argument).substr(0, equals);
    value = argument.substr(equals + 1);
    has_value = true;
  }
  const Option* option = find_option(name);
  if (option != nullptr && option->place == OptionPlace::first && typed) {
    *error = argument + " goes first, alone: kav " + argument;
    return false;
  }
  const bool known = option != nullptr && (option->place == OptionPlace::among ||
                                           (for_shell && option->place == OptionPlace::shell));
  if (!known || (has_value && option->value == OptionValue::none)) {
    *error = "unknown option: " + argument;
    // Typed, it may have been meant as a name: how to say so in the
    // user's own shell.
    if (typed) *error += "; to look for a name with it, type: kav -- " + shell_word(line->shell, argument);
    return false;
  }
  // A value that is missing is an empty one, which no option takes.
  if (option->value != OptionValue::none && !has_value && *at < arguments.size()) {
    value = arguments[*at];
    ++*at;
  }
  return option->apply(name, value, line, error);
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

// Reads the options of `preset` into `line`. Returns false, saying why in
// `error`, when one is wrong or a word is no option.
bool read_preset(std::string_view preset, CommandLine* line, std::string* error) {
  const std::vector<std::string> options = split_at_blanks(preset);
  for (std::size_t at = 0; at < options.size();) {
    if (!is_option(options[at]) || options[at] == "--") {
      *error = "not an option: " + options[at];
      return false;
    }
    if (!read_option(options, &at, false, line, error, false)) return false;
  }
  return true;
}

CommandLine refused(std::string error) {
  CommandLine line;
  line.action = CommandLine::usage_error;
  line.error = std::move(error);
  return line;
}

// How the usage names an option: "-d N, --depth N".
std::string usage_names(const Option& option) {
  std::string names;
  for (const std::string_view name : {option.short_name, option.long_name}) {
    if (name.empty()) continue;
    if (!names.empty()) names += ", ";
    names += name;
    if (option.value != OptionValue::none) {
      names += ' ';
      names += option.value_name;
    }
  }
  return names;
}

}  // namespace

Options options() { return {kOptions, std::size(kOptions)}; }

const Option* find_option(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Option& option : options()) {
    if (option.short_name == name || option.long_name == name) return &option;
  }
  return nullptr;
}

std::vector<std::string> option_names_beginning(std::string_view prefix, bool first) {
  std::vector<std::string> names;
  for (const Option& option : options()) {
    if (option.place == OptionPlace::shell || (!first && option.place == OptionPlace::first)) continue;
    for (const std::string_view name : {option.short_name, option.long_name}) {
      if (!name.empty() && name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
    }
  }
  return names;
}

namespace {

// What the options are read for.
enum class Reading {
  choose,          // a search: the options of the shell functions too
  complete_names,  // --complete N: the names for the last argument
  complete_shell,  // --complete SHELL: the answer for the last word typed
};

// Reads the arguments from `*at` on into `line`: the options, which may
// stand anywhere before a "--", and the words, every other argument and
// every one after the "--". Returns false, saying why in `error`, when an
// option is wrong. The options of the shell functions count only before
// the first word. When completing, the last argument is the word being
// completed: where an option may stand, the options that begin with it are
// offered (and, asked by a number, they alone); when it is an option's
// value, nothing is (line->most is 0); else it is the last word.
bool read_options(const std::vector<std::string>& arguments, std::size_t* at, Reading reading,
                  CommandLine* line, std::string* error) {
  const std::size_t first = *at;
  while (*at < arguments.size()) {
    const std::string& argument = arguments[*at];
    if (reading != Reading::choose && *at + 1 == arguments.size() && !line->after_dashes) {
      // The word being completed, where an option may stand.
      line->place.option_may_stand = true;
      if (argument.empty() || argument[0] != '-') {
        line->words.push_back(argument);
        ++*at;
        return true;
      }
      for (std::string& name : option_names_beginning(argument, *at == first)) {
        const Option* option = find_option(name);
        line->offered.push_back(
            {std::move(name), std::string(option->help.substr(0, option->help.find('\n')))});
      }
      if (reading == Reading::complete_names) {
        line->action = CommandLine::complete_options;
        line->words.clear();
        for (OfferedOption& option : line->offered) line->words.push_back(std::move(option.name));
        line->offered.clear();
        return true;
      }
      // A shell is offered names for it too, as for a word.
      line->words.push_back(argument);
      ++*at;
      return true;
    }
    if (line->after_dashes || !is_option(argument)) {
      line->words.push_back(argument);
      ++*at;
      continue;
    }
    if (argument == "--") {
      ++*at;
      line->after_dashes = true;
      continue;
    }
    if (!read_option(arguments, at, reading == Reading::choose && line->words.empty(), line, error, true))
      return false;
    // The word being completed is an option's value: nothing to offer.
    if (reading != Reading::choose && *at == arguments.size()) {
      if (reading == Reading::complete_names) line->action = CommandLine::complete_options;
      line->most = 0;
      return true;
    }
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& given, std::string_view preset) {
  CommandLine line;
  std::string error;
  // A usage error is said in the calling shell's way.
  const auto refuse = [&line](std::string why) {
    CommandLine wrong = refused(std::move(why));
    wrong.shell = line.shell;
    return wrong;
  };
  // First what the shell functions say of their shell.
  std::size_t at = 0;
  while (at < given.size()) {
    const Option* option = find_option(given[at]);
    if (option == nullptr || option->place != OptionPlace::shell) break;
    if (!read_option(given, &at, true, &line, &error, false)) return refuse(error);
  }
  const std::vector<std::string> arguments(given.begin() + static_cast<std::ptrdiff_t>(at), given.end());
  if (!arguments.empty()) {
    // What counts only first ignores the rest, KAV_OPTIONS too.
    const Option* option = find_option(arguments[0]);
    if (option != nullptr && option->place == OptionPlace::first) {
      option->apply(arguments[0], {}, &line, &error);
      return line;
    }
  }
  if (!arguments.empty() && arguments[0] == "--is-here") {
    if (arguments.size() != 2 || arguments[1].empty()) return refuse("--is-here takes one identity");
    line.action = CommandLine::is_here;
    line.here = arguments[1];
    return line;
  }
  line.limits.skip.emplace_back(kSkippedByDefault);
  if (!read_preset(preset, &line, &error)) {
    return refuse("in " + std::string(kOptionsVariable) + ": " + error);
  }
  Reading reading = Reading::choose;
  std::vector<std::string> typed;
  const std::vector<std::string>* words = &arguments;
  at = 0;
  if (!arguments.empty() && arguments[0] == "--complete") {
    line.action = CommandLine::complete;
    if (arguments.size() >= 2 && shell_named(arguments[1], &line.shell)) {
      // The command line as the shell has it, up to the cursor, in its own
      // words; its first word is the command's name.
      std::string ignored;
      set_shell("--complete", arguments[1], &line, &ignored);
      const TypedLine read = read_typed_line(line.shell, arguments.size() > 2 ? arguments[2] : "");
      // bash says what readline replaces; without it, the whole word.
      line.place.replaced = arguments.size() > 3 ? arguments[3] : read.last.typed;
      line.place.word = read.last;
      typed.assign(read.words.begin() + (read.words.empty() ? 0 : 1), read.words.end());
      typed.push_back(read.last.value);
      words = &typed;
      line.most = kMostOffered;
      reading = Reading::complete_shell;
    } else if (arguments.size() < 2 || !parse_count(arguments[1], &line.most)) {
      return refuse("--complete takes the number of names to offer, or the name of a shell");
    } else {
      reading = Reading::complete_names;
      at = 2;
    }
  }
  if (!read_options(*words, &at, reading, &line, &error)) {
    if (reading != Reading::complete_shell) return refuse(error);
    // What the user has typed is wrong so far: nothing fits it.
    line.most = 0;
    line.offered.clear();
    return line;
  }
  if (line.action == CommandLine::complete_options) return line;
  if (line.action == CommandLine::complete && !line.words.empty()) line.completed = line.words.back();
  for (std::string& word : line.words) trim_slashes(word);
  if (line.words.size() > kMostWords) {
    if (reading == Reading::complete_shell) {
      line.most = 0;
      line.words.clear();
      return line;
    }
    return refuse("give at most " + std::to_string(kMostWords) + " words");
  }
  if (Matcher::progress_values(line.words) > kMostProgress) {
    return refused("too many names joined by slashes: give fewer");
  }
  return line;
}

std::string usage_text() {
  // Where the text of each option begins.
  constexpr std::size_t kHelpColumn = 25;
  std::string text =
      "usage: kav [OPTION...] [--] [WORD...]\n"
      "       kav -h | --help | --version | --startup\n"
      "\n"
      "Go to a directory below this one whose name contains WORD, in any case.\n"
      "With several WORDs, the last is in the directory's own name and each\n"
      "earlier one, in the order given, in a directory above it. A WORD with\n"
      "slashes stands for names next to each other, as crates/bevy_pbr. A lone\n"
      "WORD that is a path (../x, ./x, /x, ~, ~/x, ., ..) is entered as cd\n"
      "enters it. Without WORD, every directory below is a candidate. Hidden\n"
      "directories and symbolic links are passed over unless -H and -L say\n"
      "otherwise; a search that finds nothing says when they hold a match.\n"
      "\n"
      "One candidate is entered at once. Several are shown ten at a time, the\n"
      "shallowest first; at the * prompt type\n"
      "  a digit and Enter   to go to the directory shown under it,\n"
      "  Enter alone         for the next ten,\n"
      "  q and Enter         to stay here (Ctrl-D or Ctrl-C too).\n"
      "\n"
      "Options, anywhere before a -- (kav src -d 2 is kav -d 2 src):\n";
  for (const Option& option : options()) {
    if (option.place == OptionPlace::shell) continue;
    std::string names = "  " + usage_names(option);
    std::string_view help = option.help;
    for (std::size_t end = help.find('\n');; end = help.find('\n')) {
      names.resize(std::max(names.size() + 1, kHelpColumn), ' ');
      text += names;
      text += help.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      names.clear();
    }
  }
  text +=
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
  return text;
}

std::string version_text() { return "kav " KAV_VERSION "\n"; }

}  // namespace kav
