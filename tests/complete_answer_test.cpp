/*
 * Checks the exact text completion_answer gives each shell for a typed line, the options offered
 * and the names found. Each row makes its place by running the typed line through read_typed_line,
 * so quotes and dashes reach the answer as the real reader splits them. The rows are grouped by
 * shell, since each has its own form: how names are quoted, which columns follow a tab, and what
 * is said when nothing is found.
 */
#include "complete_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kav {
namespace {

using Names = std::vector<std::string>;

// kAnswers copies this while the file's objects are initialised, so it must stand above the table.
const std::vector<OfferedOption> kDepth = {{"--depth", "candidates at most N levels down"}};

// A place from the line as typed (and what readline replaces, for bash).
CompletionPlace at(Shell shell, const std::string& line, bool option_may_stand,
                   const std::string& replaced = "") {
  CompletionPlace place;
  place.word = read_typed_line(shell, line).last;
  // An empty argument means that the whole typed word is replaced. The two differ where readline
  // breaks words or leaves a quote out: for "kav year=20" it replaces only "20", so year=2024 is
  // answered as "2024".
  place.replaced = replaced.empty() ? place.word.typed : replaced;
  place.option_may_stand = option_may_stand;
  return place;
}

// One call of completion_answer; place is already built when the table is, and answer is the whole
// text with its tabs and line ends.
struct Answer {
  const char* name;
  Shell shell;
  CompletionPlace place;
  std::vector<OfferedOption> options;
  Names names;
  std::string answer;
};

void PrintTo(const Answer& row, std::ostream* out) { *out << row.name; }

// Two rules run through several shells. A name with a dash gets "-- " before it where an option
// may stand, and is given plain where none may. In bash and zsh an empty line ends the answer when
// several entries do not all begin with the typed word: "od" with node_modules gets one, "ka" with
// kav.a and kav.b does not. For zsh the opening quote stays on the line, so "-r in a double quote
// is answered with --" "-rf, which closes that quote after the dashes and opens a new one.
const Answer kAnswers[] = {
    // bash: readline puts each entry in place of $2.
    {"bash_one_name_quoted", Shell::bash, at(Shell::bash, "kav a", false), {}, {"a b"}, "'a b'\n"},
    {"bash_several_not_all_going_on_keep_the_word",
     Shell::bash,
     at(Shell::bash, "kav od", false),
     {},
     {"node_modules", "code", "od_x"},
     "node_modules\ncode\nod_x\n\n"},
    {"bash_several_all_going_on",
     Shell::bash,
     at(Shell::bash, "kav ka", false),
     {},
     {"kav.a", "kav.b"},
     "kav.a\nkav.b\n"},
    {"bash_after_a_word_break_only_the_rest",
     Shell::bash,
     at(Shell::bash, "kav year=20", false, "20"),
     {},
     {"year=2024", "old_year=1"},
     "2024\n"},
    {"bash_in_an_open_quote",
     Shell::bash,
     at(Shell::bash, "kav 'my pro", false, "my pro"),
     {},
     {"my project"},
     "'my project'\n"},
    {"bash_in_double_quotes",
     Shell::bash,
     at(Shell::bash, "kav \"cfg", false, "cfg"),
     {},
     {"cfg$HOME"},
     "\"cfg\"'$'\"HOME\"\n"},
    {"bash_a_dash_name_after_a_double_dash",
     Shell::bash,
     at(Shell::bash, "kav -r", true),
     {},
     {"-rf"},
     "-- '-rf'\n"},
    {"bash_options_then_names",
     Shell::bash,
     at(Shell::bash, "kav --d", true),
     kDepth,
     {"--dir"},
     "--depth\n-- '--dir'\n\n"},
    {"bash_a_dash_name_among_the_words",
     Shell::bash,
     at(Shell::bash, "kav x -r", false),
     {},
     {"-rf"},
     "-rf\n"},
    // zsh: the line keeps an opening quote, which zsh closes after the match.
    {"zsh_name_and_shown", Shell::zsh, at(Shell::zsh, "kav a", false), {}, {"a b"}, "'a b'\ta b\n"},
    {"zsh_in_an_open_quote",
     Shell::zsh,
     at(Shell::zsh, "kav 'don", false),
     {},
     {"don't"},
     "don'\\''t\tdon't\n"},
    {"zsh_a_dash_name_in_a_quote",
     Shell::zsh,
     at(Shell::zsh, "kav \"-r", true),
     {},
     {"-rf"},
     "--\" \"-rf\t-rf\n"},
    {"zsh_several_keep_the_word",
     Shell::zsh,
     at(Shell::zsh, "kav mix", false),
     {},
     {"MixedCase", "mixed"},
     "MixedCase\tMixedCase\nmixed\tmixed\n\n"},
    {"zsh_several_all_going_on",
     Shell::zsh,
     at(Shell::zsh, "kav mix", false),
     {},
     {"mix1", "mix2"},
     "mix1\tmix1\nmix2\tmix2\n"},
    {"zsh_bytes_no_utf8_escaped",
     Shell::zsh,
     at(Shell::zsh, "kav 'caf", false),
     {},
     {"caf\xE9 it's"},
     "'$'caf\\351 it\\'s''\tcaf\xE9 it's\n"},
    // fish quotes for itself, and takes one word.
    {"fish_names_as_they_are",
     Shell::fish,
     at(Shell::fish, "kav a", false),
     {},
     {"a b", "it's"},
     "a b\nit's\n"},
    {"fish_options_with_their_summary_no_dash_name_where_an_option_may_stand",
     Shell::fish,
     at(Shell::fish, "kav --d", true),
     kDepth,
     {"--dir"},
     "--depth\tcandidates at most N levels down\n"},
    {"fish_a_dash_name_after_a_double_dash",
     Shell::fish,
     at(Shell::fish, "kav -- --d", false),
     {},
     {"--dir"},
     "--dir\n"},
    // PowerShell replaces the whole word.
    {"pwsh_quoted_and_shown",
     Shell::pwsh,
     at(Shell::pwsh, "kav 'it", false),
     {},
     {"it's", "it"},
     "'it''s'\tit's\t\nit\tit\t\n"},
    {"pwsh_a_dash_name", Shell::pwsh, at(Shell::pwsh, "kav --x", true), {}, {"--x"}, "-- --x\t--x\t\n"},
    {"pwsh_options",
     Shell::pwsh,
     at(Shell::pwsh, "kav --d", true),
     kDepth,
     {},
     "--depth\t--depth\tcandidates at most N levels down\n"},
    {"pwsh_nothing_keeps_the_word",
     Shell::pwsh,
     at(Shell::pwsh, "kav build.p", false),
     {},
     {},
     "build.p\tbuild.p\t\n"},
    {"pwsh_nothing_for_an_empty_word", Shell::pwsh, at(Shell::pwsh, "kav ", false), {}, {}, " \t \t\n"},
    // nushell.
    {"nu_quoted", Shell::nu, at(Shell::nu, "kav a", false), {}, {"a b", "ab"}, "\"a b\"\t\nab\t\n"},
    {"nu_a_dash_name", Shell::nu, at(Shell::nu, "kav -a", true), {}, {"-a b"}, "-- \"-a b\"\t\n"},
    {"nu_nothing", Shell::nu, at(Shell::nu, "kav zz", false), {}, {}, ""},
};

class AnswerRows : public ::testing::TestWithParam<Answer> {};

TEST_P(AnswerRows, Answer) {
  const Answer& row = GetParam();
  // Compared as one text, so order, tabs and a last empty line all count.
  EXPECT_EQ(completion_answer(row.shell, row.place, row.options, row.names), row.answer);
}

INSTANTIATE_TEST_SUITE_P(Rows, AnswerRows, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                           // These names become part of the test names, so each must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kav
