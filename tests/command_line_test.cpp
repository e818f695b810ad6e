/*
 * Checks how arguments and the KAV_OPTIONS text become a CommandLine: one table of rows is parsed
 * and compared field by field, as far as the row's action gives the fields a meaning. Further
 * tests cover the limit on words, the line a shell passes for completion, and the form with a
 * count. The OptionTable tests walk options() itself instead of fixed names, so a row added there
 * is tested against the parser, the usage text and the offered names at once. The last test
 * measures the width of the help.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kav {
namespace {

using Words = std::vector<std::string>;

// The skip list where no option changes it. Rows that add to it spell the default out as
// "node_modules", so a new default has to be changed there too. It must stand above kParses, which
// copies it: objects of one file are initialised in the order they are defined.
const Words kDefaultSkip = {std::string(kSkippedByDefault)};

// One call of the parser and what it should give. Rows are filled by position, so a new field goes
// at the end, with a default, or every row shifts. The four flags at the end are off unless a row
// goes on that far: a single true after the error sets one_file_system alone.
struct Parse {
  const char* name;
  Words arguments;
  std::string preset;  // KAV_OPTIONS
  CommandLine::Action action;
  // The words to search for; in complete_options rows, the option names offered, in the order of
  // the answer.
  Words words;
  std::size_t depth;
  Words skip;
  // Compared as a whole in every row, so rows that should parse hold an empty text here.
  std::string error;
  bool one_file_system = false;
  bool hidden = false;
  bool follow = false;
  bool first = false;
};

void PrintTo(const Parse& row, std::ostream* out) { *out << row.name; }

// The depth when no -d is given, taken from WalkLimits itself so that the rows follow a change of
// its default.
const std::size_t kAll = WalkLimits().depth;

// The preset is read before the arguments and both work on the same settings. In
// the_command_line_wins the preset gives depth 12 and skips node_modules and target; then -d 3
// replaces the 12 and --no-skip empties the list, default included. Order counts within the
// arguments too: --no-skip --skip build leaves build alone. In completion rows the last word is
// the one being typed and those before it are parsed as usual: after -x, "--s" offers --skip but
// no longer --startup, which like --help and --version is offered only in the first place.
const Parse kParses[] = {
    {"words_alone", {"src", "lib"}, "", CommandLine::choose, {"src", "lib"}, kAll, kDefaultSkip, ""},
    {"nothing", {}, "", CommandLine::choose, {}, kAll, kDefaultSkip, ""},
    {"short_depth", {"-d", "2", "src"}, "", CommandLine::choose, {"src"}, 2, kDefaultSkip, ""},
    {"long_depth", {"--depth", "12", "src"}, "", CommandLine::choose, {"src"}, 12, kDefaultSkip, ""},
    {"long_depth_joined", {"--depth=3", "src"}, "", CommandLine::choose, {"src"}, 3, kDefaultSkip, ""},
    {"the_last_depth_counts", {"-d", "2", "-d", "5"}, "", CommandLine::choose, {}, 5, kDefaultSkip, ""},
    {"skips_add_up",
     {"--skip", "build", "--skip=target", "x"},
     "",
     CommandLine::choose,
     {"x"},
     kAll,
     {"node_modules", "build", "target"},
     ""},
    {"no_skip_forgets_the_default", {"--no-skip", "x"}, "", CommandLine::choose, {"x"}, kAll, {}, ""},
    {"skip_after_no_skip",
     {"--no-skip", "--skip", "build"},
     "",
     CommandLine::choose,
     {},
     kAll,
     {"build"},
     ""},
    {"a_skipped_name_loses_its_slashes",
     {"--skip", "build//"},
     "",
     CommandLine::choose,
     {},
     kAll,
     {"node_modules", "build"},
     ""},
    // Options stand anywhere before a "--": `kav src -d 2` is `kav -d 2 src`.
    {"options_after_the_words", {"src", "-d", "2"}, "", CommandLine::choose, {"src"}, 2, kDefaultSkip, ""},
    {"options_between_the_words",
     {"-d", "1", "src", "-x", "lib", "-d", "2"},
     "",
     CommandLine::choose,
     {"src", "lib"},
     2,
     kDefaultSkip,
     "",
     true},
    {"after_the_dashes_all_are_words",
     {"src", "--", "-d", "2", "--"},
     "",
     CommandLine::choose,
     {"src", "-d", "2", "--"},
     kAll,
     kDefaultSkip,
     ""},
    {"hidden_follow_and_first",
     {"-H", "x", "--follow", "-1"},
     "",
     CommandLine::choose,
     {"x"},
     kAll,
     kDefaultSkip,
     "",
     false,
     true,
     true,
     true},
    {"hidden_follow_and_first_long_and_preset",
     {"x", "--hidden", "--first"},
     "-L",
     CommandLine::choose,
     {"x"},
     kAll,
     kDefaultSkip,
     "",
     false,
     true,
     true,
     true},
    {"double_dash_ends_the_options",
     {"-d", "1", "--", "-x"},
     "",
     CommandLine::choose,
     {"-x"},
     1,
     kDefaultSkip,
     ""},
    {"a_lone_dash_is_a_word", {"-", "x"}, "", CommandLine::choose, {"-", "x"}, kAll, kDefaultSkip, ""},
    {"slashes_at_the_end_taken_off",
     {"er//", "/"},
     "",
     CommandLine::choose,
     {"er", "/"},
     kAll,
     kDefaultSkip,
     ""},
    {"one_file_system", {"-x", "x"}, "", CommandLine::choose, {"x"}, kAll, kDefaultSkip, "", true},
    {"one_file_system_long",
     {"--one-file-system", "--", "-x"},
     "",
     CommandLine::choose,
     {"-x"},
     kAll,
     kDefaultSkip,
     "",
     true},
    {"one_file_system_preset", {"x"}, "-x", CommandLine::choose, {"x"}, kAll, kDefaultSkip, "", true},
    // Completion: option names where an option may stand, nothing for an
    // option's value, words after the options.
    {"complete_option_names",
     {"--complete", "10", "--"},
     "",
     CommandLine::complete_options,
     {"--depth", "--one-file-system", "--hidden", "--follow", "--first", "--skip", "--no-skip", "--help",
      "--version", "--startup", "--"},
     kAll,
     kDefaultSkip,
     ""},
    {"complete_every_option",
     {"--complete", "10", "-"},
     "",
     CommandLine::complete_options,
     {"-d", "--depth", "-x", "--one-file-system", "-H", "--hidden", "-L", "--follow", "-1", "--first",
      "--skip", "--no-skip", "-h", "--help", "--version", "--startup", "--"},
     kAll,
     kDefaultSkip,
     ""},
    {"complete_options_after_options",
     {"--complete", "10", "-x", "--s"},
     "",
     CommandLine::complete_options,
     {"--skip"},
     kAll,
     kDefaultSkip,
     "",
     true},
    {"complete_no_help_after_options",
     {"--complete", "10", "-d", "2", "--"},
     "",
     CommandLine::complete_options,
     {"--depth", "--one-file-system", "--hidden", "--follow", "--first", "--skip", "--no-skip", "--"},
     2,
     kDefaultSkip,
     ""},
    {"complete_no_such_option",
     {"--complete", "10", "--z"},
     "",
     CommandLine::complete_options,
     {},
     kAll,
     kDefaultSkip,
     ""},
    {"complete_an_options_value",
     {"--complete", "10", "--skip", "no"},
     "",
     CommandLine::complete_options,
     {},
     kAll,
     {"node_modules", "no"},
     ""},
    {"complete_a_dash_word_after_double_dash",
     {"--complete", "10", "--", "-x"},
     "",
     CommandLine::complete,
     {"-x"},
     kAll,
     kDefaultSkip,
     ""},
    // After a word too, an option may stand there.
    {"complete_options_after_a_word",
     {"--complete", "10", "a", "-x"},
     "",
     CommandLine::complete_options,
     {"-x"},
     kAll,
     kDefaultSkip,
     ""},
    {"complete_with_options",
     {"--complete", "10", "-d", "2", "--skip", "b", "--", "w"},
     "",
     CommandLine::complete,
     {"w"},
     2,
     {"node_modules", "b"},
     ""},
    {"help_first", {"--help", "-z"}, "--bad", CommandLine::help, {}, kAll, {}, ""},
    {"version_first", {"--version"}, "--bad", CommandLine::version, {}, kAll, {}, ""},
    // KAV_OPTIONS: options only, split at blanks, before the command line's.
    {"preset",
     {"x"},
     "  --skip target\t-d 12\n--skip\r\nbuild ",
     CommandLine::choose,
     {"x"},
     12,
     {"node_modules", "target", "build"},
     ""},
    {"the_command_line_wins",
     {"-d", "3", "--no-skip"},
     "--depth 12 --skip target",
     CommandLine::choose,
     {},
     3,
     {},
     ""},
    {"preset_values_are_not_expanded",
     {},
     "--skip $HOME --skip=~ --skip 'a",
     CommandLine::choose,
     {},
     kAll,
     {"node_modules", "$HOME", "~", "'a"},
     ""},
    // Usage errors name what is wrong, and where.
    {"unknown_option",
     {"-z", "x"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "unknown option: -z; to look for a name with it, type: kav -- -z"},
    {"help_after_an_option",
     {"-d", "1", "--help"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--help goes first, alone: kav --help"},
    {"version_after_a_word",
     {"x", "--version"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--version goes first, alone: kav --version"},
    {"depth_missing",
     {"-d"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "-d takes the number of levels to look down, 1 or more"},
    {"depth_zero",
     {"--depth", "0", "x"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--depth takes the number of levels to look down, 1 or more"},
    {"depth_not_a_number",
     {"--depth=two"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--depth takes the number of levels to look down, 1 or more"},
    {"depth_too_large",
     {"-d", "1234567890"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "-d takes the number of levels to look down, 1 or more"},
    {"skip_missing",
     {"--skip"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--skip takes the name of a directory"},
    {"skip_empty",
     {"--skip=", "x"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--skip takes the name of a directory"},
    {"skip_a_path",
     {"--skip", "a/b"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--skip takes the name of a directory"},
    {"no_skip_takes_nothing",
     {"--no-skip=1"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "unknown option: --no-skip=1; to look for a name with it, type: kav -- --no-skip=1"},
    {"complete_needs_a_count",
     {"--complete", "many"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "--complete takes the number of names to offer, or the name of a shell"},
    {"complete_comes_first",
     {"-d", "1", "--complete", "10"},
     "",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "unknown option: --complete; to look for a name with it, type: kav -- --complete"},
    {"preset_unknown",
     {"x"},
     "--skip a -q",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "in KAV_OPTIONS: unknown option: -q"},
    {"preset_word",
     {"x"},
     "-d 2 src",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "in KAV_OPTIONS: not an option: src"},
    {"preset_quotes_are_no_quotes",
     {},
     "--skip 'a b'",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "in KAV_OPTIONS: not an option: b'"},
    {"preset_double_dash",
     {},
     "--",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "in KAV_OPTIONS: not an option: --"},
    {"preset_value_not_from_the_command_line",
     {"3"},
     "--depth",
     CommandLine::usage_error,
     {},
     kAll,
     {},
     "in KAV_OPTIONS: --depth takes the number of levels to look down, 1 or more"},
};

class ParseRows : public ::testing::TestWithParam<Parse> {};

TEST_P(ParseRows, Parse) {
  const Parse& row = GetParam();
  // The preset goes in as a parameter, so no row has to set KAV_OPTIONS in the environment.
  const CommandLine line = parse_command_line(row.arguments, row.preset);
  EXPECT_EQ(line.action, row.action);
  EXPECT_EQ(line.error, row.error);
  // Here words holds option names and not words to search for, and the vectors are compared in
  // order, so the order of the offer is checked as well.
  if (row.action == CommandLine::complete_options) {
    EXPECT_EQ(line.words, row.words);
  }
  // Limits and flags are compared only where names are going to be looked for. Rows for help,
  // version, usage errors and option names end here, and their depth, skip and flag columns are
  // not read.
  if (row.action != CommandLine::choose && row.action != CommandLine::complete) return;
  EXPECT_EQ(line.words, row.words);
  EXPECT_EQ(line.limits.depth, row.depth);
  EXPECT_EQ(line.limits.skip, row.skip);
  EXPECT_EQ(line.limits.one_file_system, row.one_file_system);
  EXPECT_EQ(line.limits.hidden, row.hidden);
  EXPECT_EQ(line.limits.follow, row.follow);
  EXPECT_EQ(line.first, row.first);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseRows, ::testing::ValuesIn(kParses),
                         [](const ::testing::TestParamInfo<Parse>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and no name twice, so a new row needs a name of that form that is
                           // still free.
                           return std::string(info.param.name);
                         });

TEST(CommandLine, TakesAtMostAsManyWordsAsProgressCounts) {
  // Exactly kMostWords words are still accepted; the first one beyond turns the whole line into a
  // usage error.
  EXPECT_EQ(parse_command_line(Words(kMostWords, "w")).action, CommandLine::choose);
  const CommandLine line = parse_command_line(Words(kMostWords + 1, "w"));
  EXPECT_EQ(line.action, CommandLine::usage_error);
  EXPECT_EQ(line.error, "give at most " + std::to_string(kMostWords) + " words");
}

// A shell's line, read with the options anywhere: the word being
// completed is the last word, and where it begins with a dash the options
// that begin so are offered too; after a "--" it is a word alone.
TEST(CommandLine, AShellsLineTakesOptionsAnywhere) {
  struct Case {
    std::string typed;
    Words words;
    std::size_t depth;
    bool option_may_stand;
    Words offered;
  };
  const Case cases[] = {
      {"kav src -d 2 li", {"src", "li"}, 2, true, {}},
      {"kav src -r", {"src", "-r"}, kAll, true, {}},
      {"kav src --f", {"src", "--f"}, kAll, true, {"--follow", "--first"}},
      {"kav -- src -d", {"src", "-d"}, kAll, false, {}},
  };
  for (const Case& c : cases) {
    // The typed line is passed as one argument, command name included, and the parser splits it.
    // "kav src -d 2 li" gives the words src and li and the depth 2. The action is complete even
    // when the last word begins with a dash, unlike the form with a count, because names and
    // options are offered together: "--f" stays a word to match and also brings --follow and
    // --first.
    const CommandLine line = parse_command_line({"--complete", "bash", c.typed});
    EXPECT_EQ(line.action, CommandLine::complete) << c.typed;
    EXPECT_EQ(line.words, c.words) << c.typed;
    EXPECT_EQ(line.limits.depth, c.depth) << c.typed;
    // True also for "li", which has no dash: it tells about the place in the line and not about
    // the word. Only the "--" in the last case makes it false.
    EXPECT_EQ(line.place.option_may_stand, c.option_may_stand) << c.typed;
    // The offered options carry a summary as well; only their names are compared here.
    Words offered;
    for (const OfferedOption& option : line.offered) offered.push_back(option.name);
    EXPECT_EQ(offered, c.offered) << c.typed;
  }
}

TEST(CommandLine, CompleteTakesItsCount) {
  const CommandLine line = parse_command_line({"--complete", "37", "x"});
  EXPECT_EQ(line.action, CommandLine::complete);
  // A number after --complete is the most names to offer; a shell's name there selects the other
  // form, tested above.
  EXPECT_EQ(line.most, 37u);
}

// The one table makes the parser, the usage and completion: whatever row
// it gains is read, shown and offered with no other change.
TEST(OptionTable, EachOptionForUsersIsParsedShownAndOffered) {
  const std::string usage = usage_text();
  // Every option name begins with a dash, so "-" asks for all of them. With true the list has to
  // include the options that go first, as the check on listed below expects.
  const std::vector<std::string> offered = option_names_beginning("-", true);
  for (const Option& option : options()) {
    for (const std::string_view name : {option.short_name, option.long_name}) {
      // An option may have only one of the two names; --skip has no short one.
      if (name.empty()) continue;
      SCOPED_TRACE(std::string(name));
      Words arguments = {std::string(name)};
      // An option that takes a value gets one that suits its kind. Without it the parser would
      // take the "w" added below as the value: --skip would swallow it, and -d would refuse it as
      // no number.
      if (option.value == OptionValue::count) arguments.emplace_back("2");
      if (option.value == OptionValue::name) arguments.emplace_back("x");
      if (option.value == OptionValue::shell) arguments.emplace_back("bash");
      arguments.emplace_back("w");
      const CommandLine line = parse_command_line(arguments);
      EXPECT_EQ(line.error, "");
      const bool listed = std::find(offered.begin(), offered.end(), name) != offered.end();
      // Options with this place are read on the command line, but they stay out of the usage and
      // of the offered names, and the preset refuses them.
      if (option.place == OptionPlace::shell) {
        EXPECT_EQ(line.action, CommandLine::choose);
        EXPECT_EQ(usage.find(name), std::string::npos);
        EXPECT_FALSE(listed);
        EXPECT_EQ(parse_command_line({"w"}, std::string(name)).action, CommandLine::usage_error);
        continue;
      }
      EXPECT_TRUE(listed);
      // These must stand first: alone they lead to an action other than a search, and after "-d 1"
      // the same name is a usage error.
      if (option.place == OptionPlace::first) {
        EXPECT_NE(line.action, CommandLine::choose);
        EXPECT_EQ(parse_command_line({"-d", "1", std::string(name)}).action, CommandLine::usage_error);
      } else {
        EXPECT_EQ(line.action, CommandLine::choose);
        // That "w" is the one word left shows that the option took its own value and nothing more.
        EXPECT_EQ(line.words, Words{"w"});
      }
    }
    if (option.place == OptionPlace::shell) continue;
    // Its line in the usage: its names, then the first line of its help.
    std::string names = option.short_name.empty() ? "" : std::string(option.short_name);
    // Builds the names the way the usage prints them, the value after each name. With the value
    // name N, -d and --depth give "-d N, --depth N"; an option without a short name begins with
    // the long one, with no comma before it.
    if (!names.empty() && option.value != OptionValue::none) names += " " + std::string(option.value_name);
    if (!option.long_name.empty()) {
      if (!names.empty()) names += ", ";
      names += option.long_name;
      if (option.value != OptionValue::none) names += " " + std::string(option.value_name);
    }
    // Help of a single line has no line end: find then gives npos, and substr takes the whole
    // text.
    const std::string_view help = option.help.substr(0, option.help.find('\n'));
    // The line end and two blanks before the names tie the match to the start of a usage line, so
    // --skip is not found inside --no-skip. The blank after them keeps a name from matching a
    // longer one that begins the same way.
    const std::size_t at = usage.find("\n  " + names + " ");
    // An assertion that ends the test, since the lines below count from at: with npos, at + 1
    // wraps round to 0 and the wrong line would be compared.
    ASSERT_NE(at, std::string::npos) << names;
    const std::size_t end = usage.find('\n', at + 1);
    // at is the line end before the wanted line, so the text starts one further on and stops
    // before its own line end.
    const std::string shown = usage.substr(at + 1, end - at - 1);
    // Compares the end of the line with the help, whatever padding stands between names and help.
    // The min keeps the subtraction from wrapping when the line is shorter than the help; the
    // whole line is then compared and fails with a message, where substr would throw.
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), help.size())), help) << shown;
  }
}

TEST(OptionTable, NoTwoOptionsShareAName) {
  std::vector<std::string_view> names;
  for (const Option& option : options()) {
    for (const std::string_view name : {option.short_name, option.long_name}) {
      if (name.empty()) continue;
      // Counted before the name is added, so any earlier use counts, whether by another option or
      // as the other name of this one.
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
      names.push_back(name);
      // Compares addresses: options() and find_option must work on the same stored table, and a
      // copy handed out by either would fail here.
      EXPECT_EQ(find_option(name), &option) << name;
    }
  }
  EXPECT_EQ(find_option("--nothing"), nullptr);
  // Options that lack a short or long name hold an empty one, and an empty search must not find
  // them.
  EXPECT_EQ(find_option(""), nullptr);
}

// A line as wide as a console wraps there, and cmd's console is 80
// columns unless the user widens it.
TEST(CommandLine, TheHelpFitsAnEightyColumnConsole) {
  constexpr std::size_t kConsoleColumns = 80;
  const std::string help = usage_text();
  std::size_t start = 0;
  for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
    // A line may have at most 79 characters, its line end not counted; one of 80 fails.
    EXPECT_LT(end - start, kConsoleColumns) << help.substr(start, end - start);
    start = end + 1;
  }
  // After the loop start is just past the last line end. Text left over there would not have been
  // measured, so this check also completes the one on width.
  EXPECT_EQ(start, help.size()) << "the help ends with a line end";
}

}  // namespace
}  // namespace kav
