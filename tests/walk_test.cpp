#include "walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collect_sink.h"
#include "locale_scope.h"
#include "read_ahead.h"
#include "virtual_tree.h"

namespace kav {
namespace {

using kavtest::Collect;
using kavtest::VirtualTree;

std::vector<std::string> walked(VirtualTree& tree, const std::vector<std::string>& words,
                                long* left = nullptr, const WalkLimits& limits = {}) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher(words);
  Collect sink;
  // A walk without end (a loop gone into) fails here rather than runs on.
  sink.stop_after = 10000;
  EXPECT_TRUE(walk(tree, matcher, sink, '/', limits));
  if (left != nullptr) *left = sink.left;
  return sink.paths;
}

using Paths = std::vector<std::string>;

TEST(Walk, ShallowestFirstThenByteOrderOfTheWholePath) {
  VirtualTree tree;
  // Added out of order: the walk sorts. "foo-bar" and "foo.d" sort before
  // "foo/..." below them, though "foo" sorts before both: a dash and a dot
  // come before the separator.
  for (const char* path : {"foo/x", "zeta", "foo-bar/x", "foo.d/x", "Upper/x", "a b/x", "foo/x/deep",
                           "foo-bar/x/deep", "foo/a", "foo/x-y"}) {
    tree.add(path);
  }
  EXPECT_EQ(walked(tree, {}),
            (Paths{"Upper", "a b", "foo", "foo-bar", "foo.d", "zeta",                        //
                   "Upper/x", "a b/x", "foo-bar/x", "foo.d/x", "foo/a", "foo/x", "foo/x-y",  //
                   "foo-bar/x/deep", "foo/x/deep"}));
}

TEST(Walk, OrdersSiblingsThatArePrefixesOfEachOther) {
  VirtualTree tree;
  for (const char* path : {"p/a", "p-q/a", "p/a/z", "p/a-b/z", "p-q/a/z", "p/a.b/z", "p!/a/z"})
    tree.add(path);
  EXPECT_EQ(walked(tree, {"z"}), (Paths{"p!/a/z", "p-q/a/z", "p/a-b/z", "p/a.b/z", "p/a/z"}));
}

// A high byte sorts after the separator as after any ASCII byte: bytes are
// compared as unsigned, so "caf/src" comes before "caf\xe9/src".
TEST(Walk, BytesOf128AndMoreSortAfterTheSeparator) {
  VirtualTree tree;
  for (const char* path : {"caf\xe9/src", "caf/src", "caf\x80x/src", "caf-/src"}) tree.add(path);
  EXPECT_EQ(walked(tree, {"src"}), (Paths{"caf-/src", "caf/src", "caf\x80x/src", "caf\xe9/src"}));
}

// The order against its definition, on random trees whose names are made of
// the bytes that sort around the separator: shallowest first, then plain
// byte order of the path with '/' between names, whatever separator the
// walk joins them with.
TEST(Walk, OrderIsDepthThenPlainByteOrderOnRandomTrees) {
  const std::string bytes = "a-.0A_~\x80\xe9\xff";
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::mt19937 random(seed);
    VirtualTree tree;
    std::set<std::string> directories;
    for (int n = 0; n < 60; ++n) {
      std::string path;
      const int depth = 1 + static_cast<int>(random() % 4);
      for (int level = 0; level < depth; ++level) {
        std::string name;
        const int size = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < size; ++i) name += bytes[random() % bytes.size()];
        if (name[0] == '.') name[0] = 'a';  // a dot first would hide it
        path += (path.empty() ? "" : "/") + name;
        directories.insert(path);
      }
      tree.add(path);
    }
    Paths expected(directories.begin(), directories.end());
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
    });
    ASSERT_EQ(walked(tree, {}), expected) << "seed " << seed;

    const kavtest::LocaleScope locale("C");
    const Matcher matcher({});
    Collect backslashed;
    ASSERT_TRUE(walk(tree, matcher, backslashed, '\\'));
    for (std::string& path : expected) std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_EQ(backslashed.paths, expected) << "seed " << seed;
  }
}

// The walk as plainly as it can be written, for the property below: each
// level listed whole, in any order, then its candidates sorted by their
// whole paths.
struct Reference {
  Paths paths;
  Paths identities;  // of paths, each as Collect shows it
  Paths unenterable;
  long left = 0;
  Paths unreadable;  // sorted
};

Reference reference_walk(VirtualTree& tree, const Matcher& matcher, const WalkLimits& limits) {
  struct Dir {
    std::string name;
    std::uint32_t parent;
    std::size_t depth;
    std::string path;
    int progress;
    bool controlled;
    DirectoryId id;
  };
  class Plain final : public Directories {
   public:
    explicit Plain(const std::vector<Dir>& dirs) : dirs_(dirs) {}
    std::string_view name(std::uint32_t dir) const override { return dirs_[dir].name; }
    std::uint32_t parent(std::uint32_t dir) const override { return dirs_[dir].parent; }
    std::size_t depth(std::uint32_t dir) const override { return dirs_[dir].depth; }

   private:
    const std::vector<Dir>& dirs_;
  };
  struct Listing : EntrySink {
    bool wanted(std::string_view name) override { return name.empty() || name[0] != '.'; }
    bool entering(const DirectoryId& seen, OpenDirectory&) override {
      id = seen;
      return decide(seen);
    }
    void directory(std::string_view name) override { names.emplace_back(name); }
    void directory_listed(std::string_view name, const DirectoryId& listed) override {
      names.emplace_back(name);
      told.push_back(listed);
    }
    void ended(OpenDirectory& open) override {
      for (const std::string& name : names) {
        enterable.push_back(open.enterable(name));
        DirectoryId found;
        identities.push_back(open.identify(name, &found) == Identified::known ? Collect::shown(&found) : "-");
      }
    }
    // The identity of the directory `i` of those listed, as a candidate is
    // handed on with it.
    std::string identity(std::size_t i) const {
      if (i < told.size()) return Collect::shown(&told[i]);
      return i < identities.size() ? identities[i] : "-";
    }
    std::function<bool(const DirectoryId&)> decide;
    DirectoryId id;
    Paths names;
    std::vector<bool> enterable;
    std::vector<DirectoryId> told;
    Paths identities;
  };
  const NameSet skip(limits.skip);
  std::vector<Dir> dirs{Dir{"", 0, 0, "", 0, false, {}}};
  const Plain plain(dirs);
  Reference out;
  std::vector<std::uint32_t> level{0};
  for (std::size_t depth = 0; !level.empty() && depth < limits.depth; ++depth) {
    std::vector<std::uint32_t> next;
    struct Found {
      std::string path;
      bool enterable;
      std::string identity;
      bool operator<(const Found& other) const { return path < other.path; }
    };
    std::vector<Found> candidates;
    for (const std::uint32_t at : level) {
      if (at != 0 && !limits.skip.empty() && skip.holds(dirs[at].name)) continue;
      Listing listing;
      listing.decide = [&](const DirectoryId& id) {
        if (at == 0) return true;
        if (limits.one_file_system && id.device != dirs[0].id.device) return false;
        if (!id.mount_root) return true;
        for (std::uint32_t up = at; up != 0;) {
          up = dirs[up].parent;
          if (dirs[up].id == id) return false;
        }
        return true;
      };
      if (!tree.list(plain, at, listing)) out.unreadable.push_back(dirs[at].path);
      dirs[at].id = listing.id;
      for (std::size_t i = 0; i < listing.names.size(); ++i) {
        const std::string& name = listing.names[i];
        const Dir& parent = dirs[at];
        const bool controlled =
            parent.controlled || std::any_of(name.begin(), name.end(), [](char c) {
              return (static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 31) || c == 127;
            });
        const std::string path = parent.path.empty() ? name : parent.path + "/" + name;
        if (matcher.matches(parent.progress, name)) {
          if (controlled) {
            ++out.left;
          } else {
            candidates.push_back(
                Found{path, i < listing.enterable.size() ? listing.enterable[i] : true, listing.identity(i)});
          }
        }
        dirs.push_back(Dir{name,
                           at,
                           depth + 1,
                           path,
                           std::min(matcher.advance(parent.progress, name), 255),
                           controlled,
                           {}});
        next.push_back(static_cast<std::uint32_t>(dirs.size() - 1));
      }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const Found& found : candidates) {
      out.paths.push_back(found.path);
      out.identities.push_back(found.identity);
      if (!found.enterable) out.unenterable.push_back(found.path);
    }
    level = std::move(next);
  }
  std::sort(out.unreadable.begin(), out.unreadable.end());
  return out;
}

// A random tree of awkward names: bytes that sort around the separator, a
// dot, a control character, names skipped in any case; with files and
// links, directories that cannot be read or entered, mounts, and
// directories bound elsewhere or inside themselves.
VirtualTree random_tree(std::mt19937& random, Paths* made) {
  const std::string bytes = "a-.0A_~\x80\xe9\xff";
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  VirtualTree tree;
  Paths& dirs = *made;
  for (int n = 0; n < 50; ++n) {
    std::string path = dirs.empty() || pick(3) == 0 ? "" : dirs[pick(dirs.size())];
    std::string name;
    const std::size_t size = 1 + pick(3);
    for (std::size_t i = 0; i < size; ++i) name += bytes[pick(bytes.size())];
    if (pick(20) == 0) name = "nm";
    if (pick(20) == 0) name = "NM";
    if (pick(25) == 0) name += '\n';
    path += (path.empty() ? "" : "/") + name;
    const std::size_t kind = pick(12);
    if (kind == 0) {
      tree.add(path, VirtualTree::Kind::file);
    } else if (kind == 1) {
      tree.add(path, VirtualTree::Kind::link);
    } else {
      tree.add(path);
      dirs.push_back(path);
    }
  }
  for (int n = 0; n < 4 && !dirs.empty(); ++n) {
    const std::string& at = dirs[pick(dirs.size())];
    switch (pick(5)) {
      case 0:
        tree.make_unreadable(at, pick(3));
        break;
      case 1:
        tree.make_unenterable(at);
        break;
      case 2:
        tree.mount(at);
        break;
      case 3: {
        // Bound to one of its ancestors, or elsewhere.
        const std::size_t slash = at.rfind('/');
        tree.bind(at + "/b" + std::to_string(n),
                  pick(2) == 0 || slash == std::string::npos ? "" : at.substr(0, slash));
        break;
      }
      default:
        tree.bind("t" + std::to_string(n), dirs[pick(dirs.size())]);
        break;
    }
  }
  return tree;
}

// The walk, with readers or without, the walk reading or not, gives what
// the plain one gives, to the byte, on random trees under random limits.
TEST(Walk, GivesWhatAPlainWalkGivesOnRandomTrees) {
  const kavtest::LocaleScope locale("C");
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    Paths dirs;
    VirtualTree made = random_tree(random, &dirs);
    std::vector<std::string> words;
    for (std::size_t n = random() % 3; n > 0; --n) words.emplace_back(1, "a0A-~"[random() % 5]);
    WalkLimits limits;
    if (random() % 3 == 0) limits.depth = 1 + random() % 4;
    if (random() % 2 == 0) limits.skip = {"nm"};
    limits.one_file_system = random() % 3 == 0;
    const Matcher matcher(words);
    made.tells_identities = random() % 2 == 0;
    VirtualTree plain = made;
    const Reference expected = reference_walk(plain, matcher, limits);
    for (const int workers : {0, 1, 3}) {
      for (const bool walk_reads : {true, false}) {
        if (workers == 0 && !walk_reads) continue;
        std::vector<std::unique_ptr<VirtualTree>> copies;
        for (int i = 0; i <= workers; ++i) copies.push_back(std::make_unique<VirtualTree>(made));
        std::size_t next = 1;
        std::optional<ReadAhead> ahead;
        if (workers > 0) {
          ahead.emplace(
              [&]() -> std::unique_ptr<Lister> {
                struct Lend : Lister {
                  explicit Lend(VirtualTree& tree) : tree_(tree) {}
                  bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
                    return tree_.list(tree, dir, sink);
                  }
                  VirtualTree& tree_;
                };
                return std::make_unique<Lend>(*copies[next++]);
              },
              workers, walk_reads);
        }
        struct Counting : Collect {
          void unreadable(std::string_view path) override { unreadable_at.emplace_back(path); }
          Paths unreadable_at;
        } got;
        got.stop_after = 20000;  // a loop gone into would never end
        got.identify = true;
        ASSERT_TRUE(walk(*copies[0], matcher, got, '/', limits, ahead ? &*ahead : nullptr)) << seed;
        ASSERT_EQ(got.paths, expected.paths) << "seed " << seed << " workers " << workers;
        ASSERT_EQ(got.unenterable, expected.unenterable) << "seed " << seed;
        // Each with its own identity, as it was listed; those that may not
        // be entered are never handed on, and need none.
        Paths identities = got.identities;
        Paths wanted = expected.identities;
        for (std::size_t i = 0; i < got.paths.size() && i < wanted.size(); ++i) {
          if (std::find(got.unenterable.begin(), got.unenterable.end(), got.paths[i]) ==
              got.unenterable.end())
            continue;
          identities[i] = "";
          wanted[i] = "";
        }
        ASSERT_EQ(identities, wanted) << "seed " << seed << " workers " << workers;
        ASSERT_EQ(got.left, expected.left) << "seed " << seed;
        std::sort(got.unreadable_at.begin(), got.unreadable_at.end());
        ASSERT_EQ(got.unreadable_at, expected.unreadable) << "seed " << seed;
      }
    }
  }
}

TEST(Walk, PassesOverDotNamesFilesAndLinksWithoutLookingAtThem) {
  VirtualTree tree;
  tree.add("src");
  tree.add(".git/src");
  tree.add(".hidden/deep/src");
  tree.add("lib/.cache/src");
  tree.add("src_file", VirtualTree::Kind::file);
  tree.add("src_link", VirtualTree::Kind::link);
  tree.add("lib/src");
  EXPECT_EQ(walked(tree, {"src"}), (Paths{"src", "lib/src"}));
  for (const std::string& listed : tree.listed) EXPECT_EQ(listed.find('.'), std::string::npos) << listed;
  for (const std::string& name : tree.looked_at) EXPECT_EQ(name.find("/."), std::string::npos) << name;
  EXPECT_EQ(tree.looked_at, (Paths{"src", "lib", "src_file", "src_link", "lib/src"}));
}

TEST(Walk, PassesOverWhatCannotBeRead) {
  VirtualTree tree;
  tree.add("closed/inside");
  tree.add("open/inside");
  tree.make_unreadable("closed");
  EXPECT_EQ(walked(tree, {"inside"}), (Paths{"open/inside"}));
}

// A sink that wants identities gets each candidate's as its parent was
// listed: asked once for each candidate this user may enter, and for no
// other directory; not asked at all where the listing tells them, nor by
// a sink that wants none. One gone by the time it is asked is not handed
// on: there is nothing to enter.
TEST(Walk, IdentifiesEachCandidateAsItsParentIsListedAndNothingElse) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"x"});
  VirtualTree made;
  for (const char* path : {"a/x", "a/other", "b/x/x", "closed_x", "gone_x", "plain"}) made.add(path);
  made.make_unenterable("closed_x");
  made.make_gone("gone_x");
  struct Case {
    bool tells;     // the listing tells identities
    bool identify;  // the sink wants them
    Paths paths;
    Paths identified;
  };
  const Paths all = {"closed_x", "gone_x", "a/x", "b/x", "b/x/x"};
  for (const Case& c :
       {Case{false, true, {"closed_x", "a/x", "b/x", "b/x/x"}, {"gone_x", "a/x", "b/x", "b/x/x"}},
        Case{true, true, all, {}}, Case{false, false, all, {}}}) {
    VirtualTree tree = made;
    tree.tells_identities = c.tells;
    Collect sink;
    sink.identify = c.identify;
    ASSERT_TRUE(walk(tree, matcher, sink, '/'));
    EXPECT_EQ(sink.paths, c.paths) << c.tells << c.identify;
    EXPECT_EQ(tree.identified, c.identified) << c.tells << c.identify;
    if (!c.identify) continue;
    // Each with its own, as the tree numbers its directories.
    Paths expected;
    for (const std::string& path : sink.paths) {
      const DirectoryId id = made.identity(path);
      expected.push_back(path == "closed_x" && !c.tells ? "-" : Collect::shown(&id));
    }
    EXPECT_EQ(sink.identities, expected);
  }
}

TEST(Walk, LeavesOutAndCountsPathsWithAControlCharacter) {
  VirtualTree tree;
  for (const char* path : {"ok_x", "line\nfeed_x", "cr\r\t0: fake_x", "del\x7f_x", "bell\a/x", "bell\a/ok_x",
                           "ok_dir/x", "tab\tdir/deeper/x"}) {
    tree.add(path);
  }
  long left = 0;
  EXPECT_EQ(walked(tree, {"x"}, &left), (Paths{"ok_x", "ok_dir/x"}));
  EXPECT_EQ(left, 6);
  // Only candidates are counted: without a match nothing is said.
  EXPECT_EQ(walked(tree, {"ok_dir"}, &left), (Paths{"ok_dir"}));
  EXPECT_EQ(left, 0);
  // Bytes of 128 and more are no control characters.
  VirtualTree high;
  high.add("caf\xe9/x\xff");
  EXPECT_EQ(walked(high, {"x"}, &left), (Paths{"caf\xe9/x\xff"}));
  EXPECT_EQ(left, 0);
}

TEST(Walk, SeveralWordsFollowThePathDown) {
  VirtualTree tree;
  for (const char* path : {"node_modules/@babel/parser/src", "node_modules/@babel/parser/lib", "src/parser",
                           "parser/x/src", "parsers/src/src"}) {
    tree.add(path);
  }
  EXPECT_EQ(walked(tree, {"parser", "src"}),
            (Paths{"parsers/src", "parser/x/src", "parsers/src/src", "node_modules/@babel/parser/src"}));
  EXPECT_EQ(walked(tree, {"src", "parser"}), (Paths{"src/parser"}));
}

TEST(Walk, StopsAsSoonAsTheSinkSaysSo) {
  VirtualTree tree;
  for (const char* path : {"a/b/c", "b/c/d", "c/d/e"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  Collect sink;
  sink.stop_after = 4;
  EXPECT_FALSE(walk(tree, matcher, sink, '/'));
  EXPECT_EQ(sink.paths, (Paths{"a", "b", "c", "a/b"}));
  EXPECT_EQ(tree.listed, (Paths{"", "a"})) << "nothing more is read once stopped";
}

TEST(Walk, JoinsWithTheSeparatorItIsGiven) {
  VirtualTree tree;
  tree.add("a/b/c");
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"c"});
  Collect sink;
  EXPECT_TRUE(walk(tree, matcher, sink, '\\'));
  EXPECT_EQ(sink.paths, (Paths{"a\\b\\c"}));
}

// A directory that takes long to read must not hold back what is already
// final: when the walk reaches it, every shallower candidate, and those of
// its own level from the parents listed before it, have been handed on.
TEST(Walk, HandsOnFinalCandidatesBeforeReadingFurther) {
  VirtualTree tree;
  for (const char* path : {"m1", "m2", "a/m3", "b/slow/m5", "b/m4", "c/m6", "c/d/m7"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"m"});
  Collect sink;
  Paths seen_when_slow;
  bool reached = false;
  tree.on_list = [&](const std::string& path) {
    if (path != "b/slow") return;
    reached = true;
    seen_when_slow = sink.paths;
  };
  EXPECT_TRUE(walk(tree, matcher, sink, '/'));
  ASSERT_TRUE(reached);
  EXPECT_EQ(seen_when_slow, (Paths{"m1", "m2", "a/m3", "b/m4", "c/m6"}));
  EXPECT_EQ(sink.paths, (Paths{"m1", "m2", "a/m3", "b/m4", "c/m6", "b/slow/m5", "c/d/m7"}));
}

WalkLimits skipping(std::vector<std::string> names) {
  WalkLimits limits;
  limits.skip = std::move(names);
  return limits;
}

TEST(Walk, DoesNotGoIntoSkippedNamesInAnyCaseThoughTheyAreCandidates) {
  VirtualTree tree;
  for (const char* path : {"node_modules/pkg/src", "Node_Modules/src", "app/node_modules/src", "src",
                           "app/src", "lib/NODE_MODULES", "node_modules_not/src", "build/src"}) {
    tree.add(path);
  }
  const WalkLimits limits = skipping({"node_modules", "BUILD"});
  EXPECT_EQ(walked(tree, {"src"}, nullptr, limits), (Paths{"src", "app/src", "node_modules_not/src"}));
  EXPECT_EQ(tree.listed,
            (Paths{"", "app", "lib", "node_modules_not", "src", "app/src", "node_modules_not/src"}));
  tree.listed.clear();
  EXPECT_EQ(
      walked(tree, {"node_modules"}, nullptr, limits),
      (Paths{"Node_Modules", "node_modules", "node_modules_not", "app/node_modules", "lib/NODE_MODULES"}));
  // Without a name to skip, every one is gone into.
  EXPECT_EQ(walked(tree, {"src"}),
            (Paths{"src", "Node_Modules/src", "app/src", "build/src", "node_modules_not/src",
                   "app/node_modules/src", "node_modules/pkg/src"}));
}

// The directories at the deepest level allowed are candidates, and are not
// read: a depth of N lists the first N levels only.
TEST(Walk, ReadsNoDeeperThanTheDepthAllows) {
  VirtualTree tree;
  for (const char* path : {"a/b/c/d", "e/f", "g"}) tree.add(path);
  struct Case {
    std::size_t depth;
    Paths candidates;
    Paths listed;
  };
  const Case cases[] = {
      {1, {"a", "e", "g"}, {""}},
      {2, {"a", "e", "g", "a/b", "e/f"}, {"", "a", "e", "g"}},
      {3, {"a", "e", "g", "a/b", "e/f", "a/b/c"}, {"", "a", "e", "g", "a/b", "e/f"}},
      {4, {"a", "e", "g", "a/b", "e/f", "a/b/c", "a/b/c/d"}, {"", "a", "e", "g", "a/b", "e/f", "a/b/c"}},
  };
  for (const Case& c : cases) {
    WalkLimits limits;
    limits.depth = c.depth;
    tree.listed.clear();
    EXPECT_EQ(walked(tree, {}, nullptr, limits), c.candidates) << c.depth;
    EXPECT_EQ(tree.listed, c.listed) << c.depth;
  }
  // Without a limit, every directory is read.
  tree.listed.clear();
  EXPECT_EQ(walked(tree, {"d"}), (Paths{"a/b/c/d"}));
  EXPECT_EQ(tree.listed.size(), 8u);
}

// A directory bound inside itself shows its whole tree again, without end:
// the walk stops going down where a mount's root is one of its ancestors,
// and takes it as a candidate all the same. Two directories of one
// identity side by side are no loop.
TEST(Walk, DoesNotGoIntoADirectoryThatIsItsOwnAncestor) {
  VirtualTree tree;
  for (const char* path : {"a/b/x", "c/x"}) tree.add(path);
  tree.bind("a/b/up", "a");
  tree.bind("top", "");
  tree.bind("c/twin", "a/b");
  // c/twin/up is a, no ancestor of it on this path, so it is gone into;
  // its b is c/twin again, but no mount's root, so it is read too (only a
  // mount's root can start a loop, and only a mount's root is compared
  // with its ancestors); its up, a bound again, is not gone into.
  const Paths all = {
      "a",     "c",         "top",      "a/b",         "c/twin",         "c/x",          "a/b/up",
      "a/b/x", "c/twin/up", "c/twin/x", "c/twin/up/b", "c/twin/up/b/up", "c/twin/up/b/x"};
  EXPECT_EQ(walked(tree, {}), all);
  for (const char* unread : {"a/b/up/", "top/"}) {
    for (const std::string& listed : tree.listed) EXPECT_NE(listed.rfind(unread, 0), 0u) << listed;
  }
  // Only the top's own subdirectories are gone into: each later loop goes
  // back to one of them.
  for (const std::string& listed : tree.looked_at) EXPECT_NE(listed.rfind("top/", 0), 0u) << listed;
  // With -x just the same.
  WalkLimits limits;
  limits.one_file_system = true;
  EXPECT_EQ(walked(tree, {}, nullptr, limits), all);
}

TEST(Walk, OnOneFileSystemDoesNotGoIntoAMountButTakesIt) {
  VirtualTree tree;
  for (const char* path : {"m/inside/deeper", "m2/inside", "plain/inside", "plain/m3/inside"}) tree.add(path);
  tree.mount("m");
  tree.mount("plain/m3");
  WalkLimits limits;
  limits.one_file_system = true;
  EXPECT_EQ(walked(tree, {"m"}, nullptr, limits), (Paths{"m", "m2", "plain/m3"}));
  EXPECT_EQ(walked(tree, {"inside"}, nullptr, limits), (Paths{"m2/inside", "plain/inside"}));
  for (const std::string& name : tree.looked_at) {
    EXPECT_NE(name.rfind("m/", 0), 0u) << name;
    EXPECT_NE(name.rfind("plain/m3/", 0), 0u) << name;
  }
  // Without it, every file system is walked.
  EXPECT_EQ(walked(tree, {"inside"}), (Paths{"m/inside", "m2/inside", "plain/inside", "plain/m3/inside"}));
}

// With hidden directories wanted, names that begin with a dot are gone
// into and offered, in the same order as the rest; kav's own private
// directories still are not.
TEST(Walk, WithHiddenGoesIntoDotNamesButKavsOwn) {
  VirtualTree tree;
  for (const char* path :
       {"src", ".github/workflows", ".hidden/deep/src", "lib/.cache/src", ".kav.abc123/src"}) {
    tree.add(path);
  }
  tree.add(".src_file", VirtualTree::Kind::file);
  WalkLimits limits;
  limits.hidden = true;
  EXPECT_EQ(walked(tree, {"src"}, nullptr, limits), (Paths{"src", ".hidden/deep/src", "lib/.cache/src"}));
  EXPECT_EQ(walked(tree, {"workflows"}, nullptr, limits), (Paths{".github/workflows"}));
  EXPECT_EQ(walked(tree, {"hid"}, nullptr, limits), (Paths{".hidden"}));
  EXPECT_EQ(walked(tree, {"kav"}, nullptr, limits), (Paths{}));
  for (const std::string& name : tree.looked_at)
    EXPECT_EQ(name.rfind(".kav.abc123/", 0), std::string::npos) << name;
  EXPECT_EQ(walked(tree, {"workflows"}), (Paths{})) << "without it, as before";
}

// Following links, each directory is gone into once, by the first path
// that reaches it in the candidates' order (the shallowest), and offered
// once, by the first that matches; a link back up leads nowhere new, and
// never round and round; the start is no candidate.
TEST(Walk, FollowingLinksGoesIntoEachDirectoryOnce) {
  VirtualTree tree;
  for (const char* path : {"a/deep/x", "b/c/d/target/x", "e"}) tree.add(path);
  tree.link("e/to_target", "b/c/d/target");  // shallower than the target itself
  tree.link("a/deep/up", "a");               // a loop back up
  tree.link("here", "");                     // back to the start
  tree.link("a_twin", "a");                  // the same level, after it
  tree.link("dangling", "nowhere");
  WalkLimits limits;
  limits.follow = true;
  EXPECT_EQ(walked(tree, {"x"}, nullptr, limits), (Paths{"a/deep/x", "e/to_target/x"}));
  // Offered by the first path that matches: the shallower link before
  // the target itself, the twin or the link up where a's own name does not
  // match; a and the twin only once; the start never.
  EXPECT_EQ(walked(tree, {"target"}, nullptr, limits), (Paths{"e/to_target"}));
  EXPECT_EQ(walked(tree, {"a"}, nullptr, limits), (Paths{"a", "e/to_target"}));
  EXPECT_EQ(walked(tree, {"twin"}, nullptr, limits), (Paths{"a_twin"}));
  EXPECT_EQ(walked(tree, {"up"}, nullptr, limits), (Paths{"a/deep/up"}));
  EXPECT_EQ(walked(tree, {"here"}, nullptr, limits), (Paths{}));
  // Nothing is listed twice: the target by the link, a by its own name.
  tree.listed.clear();
  walked(tree, {}, nullptr, limits);
  std::vector<std::string> listed = tree.listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "e/to_target"), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "b/c/d/target"), 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "a_twin"), 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "a/deep/up"), 0);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  // Without it, links are passed over.
  EXPECT_EQ(walked(tree, {"x"}), (Paths{"a/deep/x", "b/c/d/target/x"}));
}

}  // namespace
}  // namespace kav
