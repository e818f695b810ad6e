/*
 * Builds the directory trees that the benchmark walks and reuses them on later runs. make_tree
 * reads the marker file first; without a usable count there, it picks a builder by shape, adds the
 * 13 matching directories and writes the marker. The builders return how many directories they
 * made, and that sum becomes the tree's size. A directory or file that cannot be created ends the
 * process.
 */
#include "bench_trees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavbench {

// An existing directory is accepted, so a build that stopped halfway can be run again over what it
// left.
void make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(path.c_str());
    std::exit(2);
  }
}

namespace {

void make_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(2);
  }
  ::close(fd);
}

std::string numbered(const char* stem, int number) { return stem + std::to_string(number); }

// One project of about 10,000 directories; returns how many.
long make_project(const std::string& top) {
  // The sum is 2 + 40 * 26 for src, 2 + 60 * 11 for build and 1 + 600 * 14 for node_modules:
  // 10,105 directories. Files are not counted.
  long count = 0;
  auto dir = [&count](const std::string& path) {
    make_dir(path);
    ++count;
  };
  dir(top);
  dir(top + "/src");
  for (int module = 0; module < 40; ++module) {
    const std::string at = top + "/src/" + numbered("mod", module);
    dir(at);
    for (int part = 0; part < 5; ++part) {
      const std::string p = at + "/" + numbered("part", part);
      dir(p);
      make_file(p + "/CMakeLists.txt");
      for (int unit = 0; unit < 4; ++unit) {
        const std::string u = p + "/" + numbered("unit", unit);
        dir(u);
        for (const char* file : {"/a.cpp", "/a.h", "/a_test.cpp"}) make_file(u + file);
      }
    }
  }
  dir(top + "/build");
  dir(top + "/build/CMakeFiles");
  for (int target = 0; target < 60; ++target) {
    const std::string t = top + "/build/CMakeFiles/" + numbered("target", target) + ".dir";
    dir(t);
    make_file(t + "/build.make");
    for (int sub = 0; sub < 10; ++sub) dir(t + "/" + numbered("obj", sub));
  }
  dir(top + "/node_modules");
  for (int package = 0; package < 600; ++package) {
    const std::string p = top + "/node_modules/" + numbered("pkg-", package);
    dir(p);
    make_file(p + "/package.json");
    make_file(p + "/index.js");
    for (const char* sub : {"/lib", "/dist", "/test"}) dir(p + sub);
    dir(p + "/node_modules");
    for (int dep = 0; dep < 3; ++dep) {
      const std::string d = p + "/node_modules/" + numbered("dep-", dep);
      dir(d);
      make_file(d + "/package.json");
      dir(d + "/lib");
      dir(d + "/dist");
    }
  }
  return count;
}

// A binary tree with `leaves` leaves below `top`, then a chain of 100
// directories below each leaf. Returns how many directories it made.
long make_deep(const std::string& top, long leaves) {
  // Makes 2 * (leaves - 1) + 100 * leaves directories, so 100 leaves give 10,198. The right side
  // takes the larger half of an odd number, which makes the path of all "r" a deepest one;
  // make_tree depends on that.
  if (leaves > 1) {
    make_dir(top + "/l");
    make_dir(top + "/r");
    return 2 + make_deep(top + "/l", leaves / 2) + make_deep(top + "/r", leaves - leaves / 2);
  }
  std::string at = top;
  char name[8];
  for (int level = 0; level < 100; ++level) {
    // make_tree spells these names again to reach the end of a chain, so the format and the 100
    // levels must agree in both places.
    std::snprintf(name, sizeof name, "/c%02d", level);
    at += name;
    make_dir(at);
  }
  return 100;
}

// How many directories there are at and below `path` (links not followed).
long count_directories(const std::string& path) {
  const std::string command = "find '" + path + "' -type d | wc -l";
  FILE* counted = ::popen(command.c_str(), "r");
  if (counted == nullptr) return 0;
  long count = 0;
  if (std::fscanf(counted, "%ld", &count) != 1) count = 0;
  ::pclose(counted);
  return count;
}

// Copies of the system's own trees, side by side, until there are about
// `wanted` directories. Returns how many there are; 0 when none can be made.
long make_real(const std::string& top, long wanted) {
  const char* const sources[] = {"/usr/include", "/usr/share", "/usr/lib"};
  long count = 0;
  // Whole copies are added, so the total may pass `wanted`. Each pass that goes on adds at least
  // 2, so the loop ends.
  for (int copy = 0; count < wanted; ++copy) {
    const std::string at = top + "/" + numbered("copy", copy);
    make_dir(at);
    for (const char* source : sources) {
      // Hard links spare the files' data from being copied. The status of cp is ignored and a
      // partial copy is accepted, since the count below tells what was made.
      const std::string command = std::string("cp -al ") + source + " '" + at + "/' 2>/dev/null";
      (void)std::system(command.c_str());
    }
    const long made = count_directories(at);
    // find counts the copy's own directory too, so 1 means that nothing was copied into it.
    if (made <= 1) return 0;
    count += made;
  }
  return count;
}

}  // namespace

// Makes `tree` unless a marker says it is whole; either way sets how many
// directories it has.
bool make_tree(Tree& tree) {
  const std::string marker = tree.path + "/.made";
  // The unit is about 10,000 directories. A deep "1m" tree gets 100 * 100 = 10,000 leaves, hence
  // 1,019,998 directories before the matches.
  const long scale = tree.size == "10k" ? 1 : tree.size == "100k" ? 10 : 100;
  if (FILE* made = std::fopen(marker.c_str(), "r")) {
    if (std::fscanf(made, "%ld", &tree.directories) != 1) tree.directories = 0;
    std::fclose(made);
    // A marker without a positive count is treated as missing, and the tree is built again.
    if (tree.directories > 0) return true;
  }
  std::fprintf(stderr, "making %s (once)...\n", tree.path.c_str());
  make_dir(tree.path);
  long count = 0;
  if (tree.shape == "real") {
    count = make_real(tree.path, 10000 * scale);
    // Returns before the marker is written, so the next run tries again.
    if (count == 0) return false;
  } else if (tree.shape == "src") {
    for (long project = 0; project < scale; ++project) {
      count += make_project(tree.path + "/" + numbered("proj", static_cast<int>(project)));
    }
  } else {
    count = make_deep(tree.path, 100 * scale);
  }
  // A handful of matches: four at the top, eight a little below, one deep.
  for (int m = 0; m < 4; ++m) make_dir(tree.path + "/" + numbered(kHandful, m));
  // Must come before the loop below, which fills this directory: make_dir creates no parents.
  make_dir(tree.path + "/" + numbered(kHandful, 4));
  for (int m = 5; m < 12; ++m)
    make_dir(tree.path + "/" + numbered(kHandful, 4) + "/" + numbered(kHandful, m));
  std::string deepest = tree.path + "/proj0/src/mod0/part0/unit0";
  if (tree.shape == "real") {
    deepest = tree.path + "/copy0/include/linux";
    // The copied headers may have no linux directory, so it is made if absent.
    make_dir(deepest);
  } else if (tree.shape != "src") {
    // Follows "r" down to a leaf, 7 steps for 100 leaves, then goes down that leaf's chain to its
    // last directory.
    deepest = tree.path;
    struct stat info {};
    while (::stat((deepest + "/r").c_str(), &info) == 0) deepest += "/r";
    char chain[8];
    for (int level = 0; level < 100; ++level) {
      std::snprintf(chain, sizeof chain, "/c%02d", level);
      deepest += chain;
    }
  }
  make_dir(deepest + "/" + kHandful + "_deep");
  // These are numbers 0 to 11 and the deep one.
  count += 13;
  // Written last, so an interrupted build leaves no marker. If it cannot be opened, the tree still
  // serves this run and is built again on the next.
  FILE* made = std::fopen(marker.c_str(), "w");
  if (made != nullptr) {
    std::fprintf(made, "%ld\n", count);
    std::fclose(made);
  }
  tree.directories = count;
  return true;
}

}  // namespace kavbench
