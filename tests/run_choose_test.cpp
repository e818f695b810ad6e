/*
 * Drives run_choose() from its arguments to its exit status with an in-memory console, tree,
 * picker and environment, and compares the exact bytes left for standard output and standard
 * error. A test fills a StubPlatform, hands it to run(), which calls run_choose() under the "C"
 * locale, and then reads back what the stubs noted. The stubs must be set up before run(), since
 * listers copy the tree when they are made. Output, errors, the picker's list and the words asked
 * about pile up in their stubs, so a new case takes a new platform.
 */
#include "run_choose.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "locale_scope.h"
#include "messages.h"
#include "startup_lines.h"
#include "test_clock.h"
#include "virtual_tree.h"

namespace kav {
namespace {

using kavtest::VirtualTree;

// A picker in memory that picks `answer`, or ends as `end` says.
class StubSession : public PickerSession {
 public:
  // A missing picker shows here, before any candidate is written, and the tests expect
  // ExitStatus::no_picker for it. A picker that fails later, in finish(), gives plain failure
  // instead.
  bool begin(std::string* error) override {
    if (missing) *error = missing_picker_message("kav_picker", "kav_choose");
    return !missing;
  }
  // Appends, so that `list` holds everything sent over several writes. Tests that expect no picker
  // at all check that it stayed empty.
  bool write(std::string_view bytes, std::string*) override {
    list.append(bytes);
    return true;
  }
  // Hands over `answer` whatever the end is, so a caller must go by the returned End: after
  // `nothing` or `failed` the string is filled but is no pick.
  End finish(std::string* picked, std::string* error) override {
    *picked = answer;
    if (end == End::failed) *error = "kav_picker failed with status 3";
    return end;
  }
  // Reads the same flag as begin(), so the two cannot disagree about why the start failed.
  bool picker_missing() const override { return missing; }

  std::string list;
  std::string answer;
  End end = End::picked;
  bool missing = false;
};

// Leaves out, as a code page would, every path that holds a '#', and with
// "delayed expansion" every one that holds a '!'.
class StubWriter : public PathWriter {
 public:
  // The '#' is looked for first, so a path holding both marks counts as outside the code page and
  // not as a bang. On a refusal `out` keeps what it held, and on success `why` is left alone.
  bool write(std::string_view path, std::string& out, LeftOut* why) override {
    if (path.find('#') != std::string_view::npos) {
      *why = LeftOut::outside_code_page;
      return false;
    }
    if (path.find('!') != std::string_view::npos) {
      *why = LeftOut::bang;
      return false;
    }
    out.assign(path);
    return true;
  }
};

// The dialogue's terminal, when the test gives the console one: what the
// progress line draws lands in standard error, as it does when the
// dialogue goes there.
class ErrTerminal : public ProgressSink {
 public:
  explicit ErrTerminal(std::string& err) : err_(err) {}
  // Keeps every byte in order, carriage returns and blanks too, so a test sees how a line was
  // drawn and wiped, not just what a real terminal would show in the end.
  void write(std::string_view bytes) override { err_.append(bytes); }

 private:
  std::string& err_;
};

// A console of two strings, a line end of the test's choosing, and a
// terminal when asked for.
class StubConsole : public Console {
 public:
  std::string_view line_end() const override { return crlf ? "\r\n" : "\n"; }
  // The bytes are kept even when the write is reported as failed. That lets a test tell a write
  // that was tried and failed from one that was never tried.
  bool write_out(std::string_view bytes) override {
    out.append(bytes);
    return out_works;
  }
  void write_err(std::string_view text) override { err.append(text); }
  bool out_is_terminal() override { return out_terminal; }
  // Counts the call before deciding what to return, so a test can see that the terminal was asked
  // for even where none is given.
  ProgressSink* progress_terminal(int* columns) override {
    ++terminal_asked;
    *columns = 80;
    return with_terminal ? &terminal : nullptr;
  }
  // Null unless a test asks for the writer, so names with '#' or '!' are refused only where
  // with_writer is set.
  PathWriter* path_writer() override { return with_writer ? &writer : nullptr; }
  // The left-out messages name this code page, so the tests that build those messages must pass
  // the same 1252.
  unsigned code_page() const override { return 1252; }

  std::string out;
  std::string err;
  bool crlf = false;
  bool out_works = true;
  bool out_terminal = false;
  bool with_terminal = false;
  int terminal_asked = 0;
  // Bound to this object's own `err`, which is declared above it and so is built first. A copied
  // StubConsole would still draw into the `err` of the one it was copied from.
  ErrTerminal terminal{err};
  StubWriter writer;
  bool with_writer = false;
};

// A tree in memory, counting the listers made of it; a word that reads as
// a path leads where `leads` says, and is noted.
class StubTree : public Tree {
 public:
  char separator() const override { return '/'; }
  // Each lister gets its own copy of the tree as it stands at this moment. Paths added later do
  // not reach it, and what a lister notes stays in its copy, so the tests count listers here
  // instead.
  std::unique_ptr<Lister> make_lister() override {
    ++listers;
    return std::make_unique<VirtualTree>(in_memory);
  }
  // Fills the destination and the error alike, whatever `leads` says, so text from the wrong one
  // would show up in the output. With `nowhere`, for one, neither "as cd takes" nor "cannot enter"
  // may appear.
  PathLeads path_destination(std::string_view word, bool, Destination* to, std::string* error) override {
    asked.emplace_back(word);
    to->path = "as cd takes " + std::string(word);
    to->identity = "id";
    *error = "cannot enter " + std::string(word);
    return leads;
  }

  VirtualTree in_memory;
  int listers = 0;
  PathLeads leads = PathLeads::nowhere;
  std::vector<std::string> asked;
};

// KAV_OPTIONS alone, an interruption and a clock moved by hand.
class StubEnvironment : public Environment {
 public:
  // Any other variable reads as empty, so the settings of the machine the tests run on cannot
  // change a result.
  std::string variable(std::string_view name) override { return name == kOptionsVariable ? preset : ""; }
  std::string installed_data() override { return data; }
  // Answers the same from the first question to the last: an interrupted run is interrupted from
  // its start, not at some point midway.
  bool interrupted() override { return interrupt; }
  Clock& clock() override { return test_clock; }

  std::string preset;
  std::string data;
  bool interrupt = false;
  kavtest::ManualClock test_clock;
};

// Everything a run is given, in memory.
struct StubPlatform {
  StubConsole console;
  StubTree tree;
  StubSession session;
  StubEnvironment environment;
};

// Turns each line feed into a carriage return and line feed: "a\nb\n" becomes "a\r\nb\r\n". The
// text must come with bare line feeds, since one that already has "\r\n" would end up with
// "\r\r\n".
std::string with_crlf(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// The locale scope lives until run_choose() has returned, so the expected texts and their order do
// not hang on the locale of the machine. The platform is passed by reference, and its stubs can be
// inspected afterwards.
ExitStatus run(StubPlatform& platform, const std::vector<std::string>& arguments) {
  const kavtest::LocaleScope locale("C");
  return run_choose(arguments, {platform.console, platform.tree, platform.session, platform.environment});
}

// The output is no terminal here, so the path stands without a line end. The picker stub has no
// answer set, so "deep/er" can only have come from the search itself.
TEST(RunChoose, OneCandidateIsWrittenAloneWithSuccess) {
  StubPlatform platform;
  platform.tree.in_memory.add("deep/er");
  EXPECT_EQ(run(platform, {"er"}), ExitStatus::success);
  EXPECT_EQ(platform.console.out, "deep/er");
  EXPECT_EQ(platform.console.err, "");
}

// A lone word that reads as a path is entered without a walk where it
// leads to a directory, and searched for where it leads nowhere; any
// other word, or several, are never asked about.
TEST(RunChoose, ALonePathWordIsEnteredAsCdTakesIt) {
  struct Case {
    std::vector<std::string> arguments;
    Tree::PathLeads leads;
    ExitStatus status;
    std::string out;
    std::string err;
    // The words the tree was asked to resolve. Empty means the arguments were not taken for a path
    // and went straight to the search.
    std::vector<std::string> asked;
    // 0 where the word was entered or refused without a walk, 1 where the tree was searched.
    int listers;
  };
  const Case cases[] = {
      {{"../up"}, Tree::PathLeads::directory, ExitStatus::success, "as cd takes ../up", "", {"../up"}, 0},
      {{"--identity", "~"},
       Tree::PathLeads::directory,
       ExitStatus::success,
       "id\nas cd takes ~",
       "",
       {"~"},
       0},
      {{"-d", "1", "/etc"},
       Tree::PathLeads::refused,
       ExitStatus::failure,
       "",
       "kav: cannot enter /etc\n",
       {"/etc"},
       0},
      // Searched for as typed, its "." a name's part like any other.
      {{"./x/up"},
       Tree::PathLeads::nowhere,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"./x/up"}, true) + "\n",
       {"./x/up"},
       1},
      {{"~/up"},
       Tree::PathLeads::nowhere,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"~/up"}, true) + "\n",
       {"~/up"},
       1},
      {{"x/up"}, Tree::PathLeads::directory, ExitStatus::success, "x/up", "", {}, 1},
      {{"..", "up"},
       Tree::PathLeads::directory,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"..", "up"}) + "\n",
       {},
       1},
      // After "--" every word is a word, "~" too.
      {{"--", "./x"},
       Tree::PathLeads::directory,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"./x"}) + "\n",
       {},
       1},
  };
  for (const Case& c : cases) {
    const std::string name = ::testing::PrintToString(c.arguments);
    StubPlatform platform;
    platform.tree.in_memory.add("x/up");
    // Set even in rows where the tree must not be asked: with `directory`, a needless question
    // would lead to "as cd takes ..." in place of the expected result.
    platform.tree.leads = c.leads;
    EXPECT_EQ(run(platform, c.arguments), c.status) << name;
    EXPECT_EQ(platform.console.out, c.out) << name;
    EXPECT_EQ(platform.console.err, c.err) << name;
    EXPECT_EQ(platform.tree.asked, c.asked) << name;
    EXPECT_EQ(platform.tree.listers, c.listers) << name;
  }
}

TEST(RunChoose, AnUnreadableStartIsSaidAsSuch) {
  StubPlatform platform;
  // A directory that matches the word does exist, so the failure comes from the start being
  // unreadable, and the message must say that rather than that nothing was found.
  platform.tree.in_memory.add("a/x");
  platform.tree.in_memory.make_unreadable("");
  EXPECT_EQ(run(platform, {"x"}), ExitStatus::failure);
  EXPECT_EQ(platform.console.out, "");
  EXPECT_EQ(platform.console.err, "kav: " + unreadable_start_message() + "\n");
}

TEST(RunChoose, EachEndHasItsStatusAndMessage) {
  struct Case {
    const char* name;
    PickerEnd end;
    bool missing;
    ExitStatus status;
    std::string out;
    std::string err;
  };
  // In the last row `end` is `failed` too, but begin() has already refused, so the text about
  // status 3 from finish() must not appear.
  const Case cases[] = {
      {"picked", PickerEnd::picked, false, ExitStatus::success, "b/x", ""},
      {"given_up", PickerEnd::nothing, false, ExitStatus::failure, "", ""},
      {"failed", PickerEnd::failed, false, ExitStatus::failure, "", "kav: kav_picker failed with status 3\n"},
      {"no_picker", PickerEnd::failed, true, ExitStatus::no_picker, "",
       "kav: " + missing_picker_message("kav_picker", "kav_choose") + "\n"},
  };
  for (const Case& c : cases) {
    StubPlatform platform;
    platform.tree.in_memory.add("a/x");
    // A second candidate is needed for the picker to be asked at all, since a lone one is written
    // without it.
    platform.tree.in_memory.add("b/x");
    platform.session.end = c.end;
    // The answer is there in every row, so the empty output after giving up or failing shows that
    // the end decides and not the string. It is also the second path added, so taking the first
    // candidate blindly would fail.
    platform.session.answer = "b/x";
    platform.session.missing = c.missing;
    EXPECT_EQ(run(platform, {"x"}), c.status) << c.name;
    EXPECT_EQ(platform.console.out, c.out) << c.name;
    EXPECT_EQ(platform.console.err, c.err) << c.name;
  }
}

TEST(RunChoose, WithoutAPathToWriteNothingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool out_works;
    bool interrupt;
    ExitStatus status;
    std::string err;
  };
  // The last two rows search for a word that does have a candidate. There the failing output or
  // the interruption alone keeps the run from success, and the interruption ends it without a
  // message.
  const Case cases[] = {
      {"no_candidate",
       {"zz"},
       true,
       false,
       ExitStatus::failure,
       "kav: " + no_candidate_message({"zz"}) + "\n"},
      {"standard_output_fails",
       {"only"},
       false,
       false,
       ExitStatus::failure,
       "kav: cannot write the chosen directory\n"},
      {"interrupted", {"only"}, true, true, ExitStatus::interrupted, ""},
  };
  for (const Case& c : cases) {
    StubPlatform platform;
    platform.tree.in_memory.add("only");
    platform.console.out_works = c.out_works;
    platform.environment.interrupt = c.interrupt;
    EXPECT_EQ(run(platform, c.words), c.status) << c.name;
    // Only the one whose output fails even tried to write.
    EXPECT_EQ(platform.console.out, c.out_works ? "" : "only") << c.name;
    EXPECT_EQ(platform.console.err, c.err) << c.name;
  }
}

TEST(RunChoose, TextGoesOutWithThePlatformsLineEnds) {
  StubPlatform platform;
  platform.console.crlf = true;
  EXPECT_EQ(run(platform, {"--version"}), ExitStatus::success);
  EXPECT_EQ(platform.console.out, with_crlf(version_text()));
  // A new platform, because the first one's output still holds the version text and this run must
  // leave standard output empty.
  StubPlatform wrong;
  wrong.console.crlf = true;
  EXPECT_EQ(run(wrong, {"-z"}), ExitStatus::usage);
  EXPECT_EQ(wrong.console.out, "");
  EXPECT_EQ(wrong.console.err, "kav: unknown option: -z; to look for a name with it, type: kav -- -z\r\n");
}

TEST(RunChoose, EveryReasonForLeavingOutIsCountedAndSaid) {
  StubPlatform platform;
  platform.console.with_writer = true;
  // Two names hold '#', one '!' and one a line feed, which gives the counts 2, 1 and 1. StubWriter
  // would let the line feed through, so that refusal is made outside the writer. Only "x_ok" is
  // left, and as a lone candidate it is written without the picker.
  for (const char* path : {"x#1", "x#2", "x!", "x\n", "x_ok"}) platform.tree.in_memory.add(path);
  EXPECT_EQ(run(platform, {"x"}), ExitStatus::success);
  EXPECT_EQ(platform.console.out, "x_ok");
  // The order of the three messages is part of what is checked: code page, bang, then control
  // character, each on a line of its own with its own count.
  EXPECT_EQ(platform.console.err, "kav: " + left_out_message(LeftOut::outside_code_page, 2, 1252) + "\n" +
                                      "kav: " + left_out_message(LeftOut::bang, 1, 1252) + "\n" +
                                      "kav: " + left_out_message(LeftOut::control_character, 1, 1252) + "\n");
}

// What could not be read is named where it may explain a miss: nothing
// found, a lone candidate entered at once (the one wanted may lie where
// nothing was read), the user leaving without a pick; never after a pick.
TEST(RunChoose, NamesWhatCouldNotBeReadWhereItMayExplainAMiss) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::size_t>> unreadable;  // and after how many entries
    std::vector<std::string> words;
    PickerEnd end;
    ExitStatus status;
    std::string out;
    std::string err;
  };
  // The ending goes by how many directories were not read: "them" for several, "it" for one. The
  // starting directory counts as one of them.
  const std::string below_them = ": what lies below them was not searched\n";
  const std::string below_it = ": what lies below it was not searched\n";
  // Whether the picker is asked depends on what is left to read. In "one_entered" only a/x can be
  // reached, so it is entered at once and the loss is told. In "picked" a/x and b/x remain, the
  // picker answers, and nothing is said about c. In the last row the two bytes c2 9b are one
  // control character in UTF-8 and so give a single mark.
  const Case cases[] = {
      {"one_entered",
       {"a/x", "b/x", "c/d/x", "e"},
       {{"b", 0}, {"c/d", 0}},
       {"x"},
       PickerEnd::picked,
       ExitStatus::success,
       "a/x",
       "kav: could not read 'b' and 'c/d'" + below_them},
      {"picked", {"a/x", "b/x", "c/x"}, {{"c", 0}}, {"x"}, PickerEnd::picked, ExitStatus::success, "b/x", ""},
      {"given_up",
       {"a/x", "b/x", "c/x"},
       {{"c", 0}},
       {"x"},
       PickerEnd::nothing,
       ExitStatus::failure,
       "",
       "kav: could not read 'c'" + below_it},
      {"none_found",
       {"a/y", "b/y"},
       {{"b", 0}},
       {"x"},
       PickerEnd::nothing,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"x"}) + "\nkav: could not read 'b'" + below_it},
      // A read error on the starting directory after its first entries: what
      // those gave is offered, and the loss is said.
      {"start_after_some_entries",
       {"a/x", "b/x", "c/x"},
       {{"", 2}},
       {"x"},
       PickerEnd::nothing,
       ExitStatus::failure,
       "",
       "kav: could not read this directory" + below_it},
      // Read in part, the start gave nothing that matched: the miss, and
      // what may explain it.
      {"start_after_some_entries_none_found",
       {"a/y", "b/x"},
       {{"", 1}},
       {"x"},
       PickerEnd::nothing,
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"x"}) + "\nkav: could not read this directory" + below_it},
      // Not read at all: that alone is said.
      {"start_not_read_at_all",
       {"a/y", "b/x"},
       {{"", 0}},
       {"x"},
       PickerEnd::nothing,
       ExitStatus::failure,
       "",
       "kav: " + unreadable_start_message() + "\n"},
      {"start_and_below",
       {"a/x", "a/b/x", "c/x"},
       {{"", 1}, {"a/b", 0}},
       {"x"},
       PickerEnd::picked,
       ExitStatus::success,
       "a/x",
       "kav: could not read this directory and 'a/b'" + below_them},
      {"the_first_three_named",
       {"a/x", "b/x", "c/x", "d/x", "e/x", "f/x", "g"},
       {{"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}},
       {"x"},
       PickerEnd::picked,
       ExitStatus::success,
       "a/x",
       "kav: could not read 'b', 'c', 'd' and 2 more" + below_them},
      {"controls_shown_as_marks",
       {"a/x", "b\x1b[2J/x", "c\xc2\x9b/x"},
       {{"b\x1b[2J", 0}, {"c\xc2\x9b", 0}},
       {"x"},
       PickerEnd::picked,
       ExitStatus::success,
       "a/x",
       "kav: could not read 'b?[2J' and 'c?'" + below_them},
  };
  for (const Case& c : cases) {
    StubPlatform platform;
    for (const std::string& path : c.paths) platform.tree.in_memory.add(path);
    // `after` is how many entries are still given before the read fails. With 2 for the start, a
    // and b are seen and c is lost, so two candidates reach the picker.
    for (const auto& [path, after] : c.unreadable) platform.tree.in_memory.make_unreadable(path, after);
    platform.session.end = c.end;
    // Set in every row: where a/x is expected instead, the path was entered without the picker.
    platform.session.answer = "b/x";
    EXPECT_EQ(run(platform, c.words), c.status) << c.name;
    EXPECT_EQ(platform.console.out, c.out) << c.name;
    EXPECT_EQ(platform.console.err, c.err) << c.name;
  }
}

TEST(RunChoose, UnreadableMessagesCountWhatTheyDoNotName) {
  struct Case {
    std::vector<std::string> first;
    // All directories that could not be read, the named ones included. The message counts the rest
    // by subtraction: one name and a count of 40 give "39 more", and the wording is then "them"
    // though only one is named.
    long count;
    const char* message;
  };
  const Case cases[] = {
      {{"a"}, 1, "could not read 'a': what lies below it was not searched"},
      {{""}, 1, "could not read this directory: what lies below it was not searched"},
      {{"a", "b/c"}, 2, "could not read 'a' and 'b/c': what lies below them was not searched"},
      {{"a", "b", "c"}, 3, "could not read 'a', 'b' and 'c': what lies below them was not searched"},
      {{"a", "b", "c"}, 4, "could not read 'a', 'b', 'c' and 1 more: what lies below them was not searched"},
      {{"a"}, 40, "could not read 'a' and 39 more: what lies below them was not searched"},
  };
  for (const Case& c : cases) EXPECT_EQ(unreadable_message(c.first, c.count), c.message);
}

// Both ways a path gets written are tried, the lone candidate and the picked one, each with either
// line end. Where the output is no terminal, the path goes out bare, as other tests here check.
TEST(RunChoose, APathWrittenToATerminalEndsItsLine) {
  for (const bool crlf : {false, true}) {
    StubPlatform one;
    one.console.crlf = crlf;
    one.console.out_terminal = true;
    one.tree.in_memory.add("deep/er");
    EXPECT_EQ(run(one, {"er"}), ExitStatus::success);
    EXPECT_EQ(one.console.out, crlf ? "deep/er\r\n" : "deep/er\n");
    StubPlatform picked;
    picked.console.crlf = crlf;
    picked.console.out_terminal = true;
    picked.tree.in_memory.add("a/x");
    picked.tree.in_memory.add("b/x");
    picked.session.answer = "b/x";
    EXPECT_EQ(run(picked, {"x"}), ExitStatus::success);
    EXPECT_EQ(picked.console.out, crlf ? "b/x\r\n" : "b/x\n");
  }
}

TEST(RunChoose, ALongSearchOnATerminalShowsHowFarItIsAndClearsThatBeforeTheMessage) {
  StubPlatform platform;
  platform.console.with_terminal = true;
  platform.environment.test_clock.tick = Progress::kEvery;
  // Twenty directories below the top, none of which matches, so the final count must read 21
  // directories and 0 found.
  for (int i = 0; i < 20; ++i) platform.tree.in_memory.add("d" + std::to_string(i));
  // The first "--" ends the options, so the second is an ordinary word. As the last word it is the
  // name looked for, and "nomatch" is what it must lie below.
  EXPECT_EQ(run(platform, {"--", "nomatch", "--"}), ExitStatus::failure);
  // Last drawn after the 21st directory (the top and its 20), then blanked
  // out, then the message from the start of the line.
  const std::string last = "\rkav: looking for '--' below 'nomatch': 21 directories read, 0 found";
  const std::string message = "kav: " + no_candidate_message({"nomatch", "--"}) + "\n";
  // The blanks must cover exactly what was drawn. The leading carriage return takes up no column,
  // hence one less than the size: 67 blanks for 67 characters.
  const std::string end = last + "\r" + std::string(last.size() - 1, ' ') + "\r" + message;
  // Must stop the test when the text is too short: the subtraction below would wrap around and
  // substr() would throw.
  ASSERT_GE(platform.console.err.size(), end.size()) << platform.console.err;
  EXPECT_EQ(platform.console.err.substr(platform.console.err.size() - end.size()), end);
  EXPECT_EQ(platform.console.err.rfind("\rkav: looking for", 0), 0u) << "drawn from the start";
}

TEST(RunChoose, NoProgressLineIsAskedForInCompletionOrForTheHelp) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--complete", "10", "ab"}, {"--help"}, {"-z"}}) {
    StubPlatform platform;
    platform.console.with_terminal = true;
    // The same clock step as in the progress test, so a missing line here is not for want of time
    // passing.
    platform.environment.test_clock.tick = Progress::kEvery;
    (void)run(platform, arguments);
    // Checks the question and not the drawing, because an empty standard error would also fit a
    // terminal that was asked for and never drawn to.
    EXPECT_EQ(platform.console.terminal_asked, 0) << arguments[0];
  }
}

TEST(RunChoose, CompletionOffersNamesOneALineAndStartsNoPicker) {
  StubPlatform platform;
  platform.console.crlf = true;
  // Two of the three paths end in the same name. Completion offers names and not paths, so "ab"
  // must come out once.
  for (const char* path : {"ab", "x/ab", "x/abc"}) platform.tree.in_memory.add(path);
  EXPECT_EQ(run(platform, {"--complete", "10", "ab"}), ExitStatus::success);
  EXPECT_EQ(platform.console.out, "ab\r\nabc\r\n");
  EXPECT_EQ(platform.session.list, "");
  EXPECT_EQ(platform.tree.listers, 2) << "the walk's own, and one reader's, who reads for it";
}

// A shell function reads what it is told a line at a time, each tagged:
// ">" its own output, "=" the identity to confirm and "@" where to go, and
// for PowerShell "!" for its error stream; messages otherwise go to standard
// error as ever, and a word is quoted in the shell's own way.
TEST(RunChoose, AShellFunctionIsToldEachThingOnALineOfItsOwn) {
  struct Case {
    std::vector<std::string> arguments;
    ExitStatus status;
    std::string out;
    std::string err;
  };
  const std::string none = no_candidate_message({"zz"});
  // The two streams differ in their line ends here: what the shell function reads on standard
  // output ends in "\n", while messages on standard error keep the console's "\r\n". In the first
  // row the "=" line is there though it has no identity to give, so the function still gets both
  // lines.
  const Case cases[] = {
      {{"--shell", "bash", "er"}, ExitStatus::success, "=\n@deep/er\n", ""},
      {{"--shell", "nu", "zz"}, ExitStatus::failure, "", "kav: " + none + "\r\n"},
      {{"--shell", "pwsh", "zz"}, ExitStatus::failure, "!" + none + "\n", ""},
      {{"--shell", "fish", "--version"}, ExitStatus::success, ">" + version_text(), ""},
      {{"--shell", "bash", "-a b"},
       ExitStatus::usage,
       "",
       "kav: unknown option: -a b; to look for a name with it, type: kav -- '-a b'\r\n"},
      {{"--shell", "pwsh", "-a b"},
       ExitStatus::usage,
       "!unknown option: -a b; to look for a name with it, type: kav -- '-a b'\n",
       ""},
      {{"--shell", "nu", "--x"},
       ExitStatus::usage,
       "",
       "kav: unknown option: --x; to look for a name with it, type: kav -- --x\r\n"},
      // kav.cmd's words go untagged, and the hint in cmd's quotes.
      {{"--shell", "cmd", "-a b"},
       ExitStatus::usage,
       "",
       "kav: unknown option: -a b; to look for a name with it, type: kav -- \"-a b\"\r\n"},
      {{"--complete", "pwsh", "kav er"}, ExitStatus::success, "er\ter\t\n", ""},
      {{"--complete", "pwsh", "kav -d "}, ExitStatus::success, " \t \t\n", ""},
  };
  for (const Case& c : cases) {
    StubPlatform platform;
    platform.tree.in_memory.add("deep/er");
    // Lines to a shell end in a line feed alone, whatever the console's.
    platform.console.crlf = true;
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run(platform, c.arguments), c.status) << name;
    EXPECT_EQ(platform.console.out, c.out) << name;
    EXPECT_EQ(platform.console.err, c.err) << name;
    // No row leaves more than one candidate, so the picker must not be fed in any of them.
    EXPECT_EQ(platform.session.list, "") << name;
  }
  // The help, every line of it.
  StubPlatform platform;
  EXPECT_EQ(run(platform, {"--shell", "zsh", "-h"}), ExitStatus::success);
  std::string expected;
  const std::string usage = usage_text();
  // Puts ">" before each line: "a\nb\n" becomes ">a\n>b\n". This needs a usage text that ends in a
  // line feed, so that the last step puts `start` at size(). Without it find() would give npos,
  // and npos + 1 is 0, which starts the loop over.
  for (std::size_t start = 0; start < usage.size(); start = usage.find('\n', start) + 1) {
    expected += ">" + usage.substr(start, usage.find('\n', start) - start) + "\n";
  }
  EXPECT_EQ(platform.console.out, expected);
}

// --startup: the lines of the install kav_choose runs from, and where it runs
// from none, a word of where to look.
TEST(RunChoose, StartupTellsTheLinesOfItsOwnInstall) {
  StubPlatform installed;
  // The quote in the path is the point of this value: inside single quotes a shell needs it
  // written as '\'', which closes the string, adds an escaped quote and opens it again.
  installed.environment.data = "/opt/it's/share";
  EXPECT_EQ(run(installed, {"--startup"}), ExitStatus::success);
  EXPECT_EQ(installed.console.out, startup_lines("/opt/it's/share"));
  // The comparison above uses startup_lines() for both sides' wording, so this literal is what
  // pins down the quoting itself.
  EXPECT_NE(installed.console.out.find("    [ -f '/opt/it'\\''s/share/kav/kav.sh' ] && source "),
            std::string::npos)
      << installed.console.out;
  EXPECT_EQ(installed.console.err, "");
  // Its data directory stays empty, which stands for running from no install.
  StubPlatform elsewhere;
  EXPECT_EQ(run(elsewhere, {"--startup"}), ExitStatus::failure);
  EXPECT_EQ(elsewhere.console.out, "");
  EXPECT_EQ(elsewhere.console.err,
            "kav: this kav_choose lies in no install: the README gives the start-up lines for a checkout\n");
}

// The options, $KAV_OPTIONS's first, reach both the search and completion.
TEST(RunChoose, OptionsReachTheSearchAndCompletionAfterThePresetOnes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string preset;
    ExitStatus status;
    std::string out;
    std::string err;
  };
  // The three paths tell the options apart. node_modules is passed over unless --no-skip is given,
  // lib/pkg lies at level 2 and deep_pkg at level 3, so "-d 2" loses only the latter. With "-d 2
  // --no-skip" preset and "-d 3" typed, the later depth wins while the preset --no-skip still
  // holds. The Node_Modules row shows that --skip disregards case.
  const Case cases[] = {
      {{"--complete", "10", "pkg"}, "", ExitStatus::success, "pkg\ndeep_pkg\n", ""},
      {{"--complete", "10", "--no-skip", "pkg"}, "", ExitStatus::success, "pkg\nnpm_pkg\ndeep_pkg\n", ""},
      {{"--complete", "10", "-d", "2", "pkg"}, "", ExitStatus::success, "pkg\n", ""},
      {{"--complete", "10", "pkg"}, "-d 2", ExitStatus::success, "pkg\n", ""},
      {{"--complete", "10", "-d", "3", "pkg"},
       "-d 2 --no-skip",
       ExitStatus::success,
       "pkg\nnpm_pkg\ndeep_pkg\n",
       ""},
      {{"-d", "2", "pkg"}, "", ExitStatus::success, "lib/pkg", ""},
      {{"npm"}, "--no-skip", ExitStatus::success, "node_modules/npm_pkg", ""},
      {{"npm"},
       "--no-skip --skip Node_Modules",
       ExitStatus::failure,
       "",
       "kav: " + no_candidate_message({"npm"}) + "\n"},
      {{"pkg"}, "--bogus", ExitStatus::usage, "", "kav: in KAV_OPTIONS: unknown option: --bogus\n"},
      {{"--complete", "10", "pkg"},
       "-d",
       ExitStatus::usage,
       "",
       "kav: in KAV_OPTIONS: -d takes the number of levels to look down, 1 or more\n"},
  };
  for (const Case& c : cases) {
    StubPlatform platform;
    for (const char* path : {"node_modules/npm_pkg", "lib/pkg", "x/y/deep_pkg"})
      platform.tree.in_memory.add(path);
    platform.environment.preset = c.preset;
    // The preset is part of the label, since several rows have the same arguments and differ only
    // in it.
    const std::string name = ::testing::PrintToString(c.arguments) + " after " + c.preset;
    EXPECT_EQ(run(platform, c.arguments), c.status) << name;
    EXPECT_EQ(platform.console.out, c.out) << name;
    EXPECT_EQ(platform.console.err, c.err) << name;
  }
}

}  // namespace
}  // namespace kav
