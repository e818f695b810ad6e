#include "search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "locale_scope.h"
#include "test_clock.h"
#include "virtual_tree.h"

namespace kav {
namespace {

using kavtest::VirtualTree;

// A picker run in memory: it records when it began, what it was handed, and
// ends as the test says.
class FakeSession : public PickerSession {
 public:
  bool begin(std::string* error) override {
    events.push_back("begin");
    if (!begin_error.empty()) *error = begin_error;
    return begin_error.empty();
  }
  bool write(std::string_view bytes, std::string* error) override {
    list.append(bytes);
    events.push_back("write");
    if (!write_error.empty() && list.size() >= fail_at) {
      *error = write_error;
      return false;
    }
    return true;
  }
  bool keep_walking() override { return ++looks < picker_ends_after; }
  End finish(std::string* picked, std::string* error) override {
    events.push_back("finish");
    *picked = answer;
    *error = finish_error;
    return end;
  }

  std::vector<std::string> events;
  std::string list;
  std::string begin_error;
  std::string write_error;
  std::size_t fail_at = 0;
  int looks = 0;
  int picker_ends_after = 1 << 30;  // directories listed before the picker ends
  End end = End::picked;
  std::string answer;
  std::string finish_error;
};

Outcome search_in(VirtualTree& tree, const std::vector<std::string>& words, FakeSession& session) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher(words);
  return search(tree, matcher, session, '/');
}

VirtualTree small_tree() {
  VirtualTree tree;
  for (const char* path : {"one/target", "two/target", "only", "deep/er/target"}) tree.add(path);
  return tree;
}

TEST(Search, NoCandidateNeedsNoPicker) {
  VirtualTree tree = small_tree();
  FakeSession session;
  const Outcome outcome = search_in(tree, {"nothing"}, session);
  EXPECT_EQ(outcome.kind, Outcome::none);
  EXPECT_TRUE(session.events.empty());
}

TEST(Search, OneCandidateIsTakenAfterTheWholeWalkWithoutAPicker) {
  VirtualTree tree = small_tree();
  FakeSession session;
  const Outcome outcome = search_in(tree, {"only"}, session);
  EXPECT_EQ(outcome.kind, Outcome::one);
  EXPECT_EQ(outcome.path, "only");
  EXPECT_TRUE(session.events.empty());
  // Only the end of the walk can tell that there is no second one: every
  // directory of the tree was listed.
  EXPECT_EQ(tree.listed.size(), 9u);
}

// A first page and two more at the top ("d0" to "d11"), each with a "sub"
// below it, and one more deep down ("x/y/d").
VirtualTree page_tree() {
  VirtualTree tree;
  for (int i = 0; i < kPageSize + 2; ++i) tree.add("d" + std::to_string(i) + "/sub");
  tree.add("x/y/d");
  return tree;
}

TEST(Search, ThePickerBeginsWithAWholePageOrAtTheEndAndGetsEveryCandidateInOrder) {
  // Fewer than a page: held until the walk has ended, so that the page
  // comes whole with its prompt.
  VirtualTree tree = small_tree();
  FakeSession session;
  session.answer = "two/target";
  std::vector<std::string> events_when_deep = {"not listed"};
  tree.on_list = [&](const std::string& path) {
    if (path == "deep/er") events_when_deep = session.events;
  };
  const Outcome outcome = search_in(tree, {"target"}, session);
  EXPECT_EQ(outcome.kind, Outcome::picked);
  EXPECT_EQ(outcome.path, "two/target");
  EXPECT_EQ(session.list, "one/target\ntwo/target\ndeep/er/target\n");
  EXPECT_EQ(session.events, (std::vector<std::string>{"begin", "write", "write", "write", "finish"}));
  EXPECT_EQ(events_when_deep, std::vector<std::string>{}) << "nothing begun before the deepest level";

  // A whole page: begun, and the whole top level handed on, before the
  // deeper levels are read.
  VirtualTree big = page_tree();
  FakeSession paged;
  std::vector<std::string> events_below;
  big.on_list = [&](const std::string& path) {
    if (path == "d0" && events_below.empty()) events_below = paged.events;
  };
  (void)search_in(big, {"d"}, paged);
  std::vector<std::string> top(1, "begin");
  top.insert(top.end(), kPageSize + 2, "write");
  EXPECT_EQ(events_below, top);
  std::string expected;
  for (const char* path :
       {"d0", "d1", "d10", "d11", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "x/y/d"}) {
    expected += path + std::string("\n");
  }
  EXPECT_EQ(paged.list, expected);
}

// Puts what the progress line writes among the session's events: "clear"
// for blanks alone, "draw" for a line.
class EventTerminal : public ProgressSink {
 public:
  explicit EventTerminal(std::vector<std::string>& events) : events_(events) {}
  void write(std::string_view bytes) override {
    events_.push_back(bytes.find_first_not_of(" \r") == std::string_view::npos ? "clear" : "draw");
  }

 private:
  std::vector<std::string>& events_;
};

TEST(Search, TheProgressLineIsClearedBeforeThePickerBeginsOrTheSearchEnds) {
  struct Case {
    const char* word;
    std::vector<std::string> events;
  };
  // One look at the clock a directory, each a redraw's period later: a
  // line is drawn after each of the nine directories from the second on.
  // "target" has three candidates, less than a page, so the picker begins
  // after the walk; "only" has one, "nothing" none.
  const Case cases[] = {
      {"target",
       {"draw", "draw", "draw", "draw", "draw", "draw", "draw", "draw", "clear", "begin", "write", "write",
        "write", "finish"}},
      {"only", {"draw", "draw", "draw", "draw", "draw", "draw", "draw", "draw", "clear"}},
      {"nothing", {"draw", "draw", "draw", "draw", "draw", "draw", "draw", "draw", "clear"}},
  };
  for (const Case& row : cases) {
    VirtualTree tree = small_tree();
    FakeSession session;
    session.answer = "one/target";
    kavtest::ManualClock clock;
    clock.tick = Progress::kEvery;
    EventTerminal terminal(session.events);
    Progress progress(clock, terminal, "'x'", 80);
    const kavtest::LocaleScope locale("C");
    const Matcher matcher({row.word});
    (void)search(tree, matcher, session, '/', nullptr, {}, &progress);
    EXPECT_EQ(session.events, row.events) << row.word;
  }
}

TEST(Search, APickerThatEndsStopsTheWalkAtOnce) {
  VirtualTree tree = page_tree();
  FakeSession session;
  session.picker_ends_after = 3;  // it ends while the third directory is read
  session.end = PickerSession::End::nothing;
  const Outcome outcome = search_in(tree, {"d"}, session);
  EXPECT_EQ(outcome.kind, Outcome::nothing);
  EXPECT_EQ(tree.listed, (std::vector<std::string>{"", "d0", "d1"}));
  EXPECT_EQ(session.events.back(), "finish");
}

TEST(Search, APickerThatCannotBeginIsAFailureAndNeverFinishes) {
  for (const bool whole_page : {true, false}) {
    VirtualTree tree = whole_page ? page_tree() : small_tree();
    FakeSession session;
    session.begin_error = "cannot make a temporary directory in /nowhere: No such file or directory";
    const Outcome outcome = search_in(tree, {whole_page ? "d" : "target"}, session);
    EXPECT_EQ(outcome.kind, Outcome::failed);
    EXPECT_EQ(outcome.error, session.begin_error);
    EXPECT_EQ(session.events, (std::vector<std::string>{"begin"}));
    // A whole page came with the top: the walk stops there, at the failure.
    if (whole_page) {
      EXPECT_EQ(tree.listed, std::vector<std::string>{""});
    }
  }
}

TEST(Search, AListThatCannotBeWrittenIsAFailureThoughThePickerEnds) {
  VirtualTree tree = small_tree();
  FakeSession session;
  session.write_error = "cannot write the list for kav_picker: No space left on device";
  session.fail_at = 12;
  session.answer = "one/target";
  const Outcome outcome = search_in(tree, {"target"}, session);
  EXPECT_EQ(outcome.kind, Outcome::failed);
  EXPECT_EQ(outcome.error, session.write_error);
  EXPECT_EQ(session.events.back(), "finish") << "the session is ended, so it can clean up";
}

TEST(Search, ThePickersOwnFailureIsPassedOn) {
  VirtualTree tree = small_tree();
  FakeSession session;
  session.end = PickerSession::End::failed;
  session.finish_error = "kav_picker failed with status 3";
  const Outcome outcome = search_in(tree, {"target"}, session);
  EXPECT_EQ(outcome.kind, Outcome::failed);
  EXPECT_EQ(outcome.error, "kav_picker failed with status 3");
}

TEST(Search, CountsWhatIsLeftOutWhateverTheOutcome) {
  VirtualTree tree;
  for (const char* path : {"bad\nname", "good_name", "also\rbad_name"}) tree.add(path);
  FakeSession session;
  const Outcome outcome = search_in(tree, {"name"}, session);
  EXPECT_EQ(outcome.kind, Outcome::one);
  EXPECT_EQ(outcome.path, "good_name");
  EXPECT_EQ(outcome.left_out[LeftOut::control_character], 2);
}

// The one chosen comes with the identity it was listed with, found by the
// path as it was written for the picker: the one picked among many, and
// the lone one; none for a path that was never handed on.
TEST(Search, TheChosenComesWithTheIdentityItWasListedWith) {
  // Writes paths in capitals, as a code page would write them otherwise.
  struct Capitals final : PathWriter {
    bool write(std::string_view path, std::string& out, LeftOut* why) override {
      (void)why;
      out.assign(path);
      std::transform(out.begin(), out.end(), out.begin(), [](char c) { return std::toupper(c); });
      return true;
    }
  };
  struct Case {
    std::vector<std::string> words;
    std::string answer;  // the picker's
    bool capitals;
    std::string path;      // the one chosen
    std::string expected;  // the directory whose identity it comes with, "" for none
  };
  const Case cases[] = {
      {{"target"}, "two/target", false, "two/target", "two/target"},
      {{"target"}, "deep/er/target", false, "deep/er/target", "deep/er/target"},
      {{"target"}, "TWO/TARGET", true, "TWO/TARGET", "two/target"},
      {{"only"}, "", false, "only", "only"},
      {{"target"}, "nowhere/target", false, "nowhere/target", ""},
  };
  for (const Case& c : cases) {
    VirtualTree tree = small_tree();
    FakeSession session;
    session.answer = c.answer;
    Capitals capitals;
    const kavtest::LocaleScope locale("C");
    const Matcher matcher(c.words);
    const Outcome outcome = search(tree, matcher, session, '/', c.capitals ? &capitals : nullptr);
    EXPECT_EQ(outcome.path, c.path);
    std::vector<DirectoryId> expected;
    if (!c.expected.empty()) expected.push_back(tree.identity(c.expected));
    EXPECT_EQ(outcome.identities, expected) << c.answer;
  }
}

// Every directory that could not be read is counted, and the first are
// named: the starting directory too, also after it gave some entries.
TEST(Search, NamesTheFirstDirectoriesThatCouldNotBeRead) {
  struct Case {
    std::vector<std::pair<const char*, std::size_t>> unreadable;  // and after how many entries
    bool start_unreadable;
    long count;
    std::vector<std::string> named;  // beyond kUnreadableNamed, only counted
  };
  const Case cases[] = {
      {{{"", 0}}, true, 1, {""}},
      {{{"", 1}}, true, 1, {""}},
      {{{"a", 0}}, false, 1, {"a"}},
      {{{"a", 0}, {"b", 0}, {"c/d", 0}, {"c/e", 0}}, false, 4, {"a", "b", "c/d", "c/e"}},
  };
  for (const Case& c : cases) {
    VirtualTree tree;
    for (const char* path : {"a/target", "b/target", "c/d/target", "c/e/target"}) tree.add(path);
    for (const auto& [path, after] : c.unreadable) tree.make_unreadable(path, after);
    FakeSession session;
    const Outcome outcome = search_in(tree, {"nothing"}, session);
    EXPECT_EQ(outcome.kind, Outcome::none);
    EXPECT_EQ(outcome.start_unreadable, c.start_unreadable) << c.named[0];
    EXPECT_EQ(outcome.unreadable, c.count) << c.named[0];
    const std::size_t named = std::min(c.named.size(), kUnreadableNamed);
    EXPECT_EQ(outcome.unreadable_at, std::vector<std::string>(c.named.begin(), c.named.begin() + named));
  }
}

}  // namespace
}  // namespace kav
