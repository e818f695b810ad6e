#ifndef KAV_BENCH_BENCH_TREES_H_
#define KAV_BENCH_BENCH_TREES_H_

#include <string>

namespace kavbench {

/// A word of which each tree holds a handful of matches (13), and one of
/// which it holds none.
constexpr char kHandful[] = "kavw";
constexpr char kNothing[] = "zzqqnomatch";

/// A tree the benchmark walks.
struct Tree {
  std::string shape;  // "src", "deep" or "real"
  std::string size;   // "10k", "100k" or "1m"
  long directories = 0;
  std::string path;
  std::string thousands;  // a word with thousands of matches
};

/// Makes the directory `path`, or ends the benchmark.
void make_dir(const std::string& path);

/// Makes `tree` (its shape, size and path set) unless a marker in it says
/// it is whole, and sets how many directories it has:
///   - "src":  projects of ~10,000 directories each (source modules with
///     files, a build/ of CMake folders, a wide node_modules with nested
///     packages);
///   - "deep": a binary top, then a chain of 100 directories below each
///     leaf (depth ~107);
///   - "real": copies side by side, made of hard links (cp -al), of this
///     system's /usr/include, /usr/share and /usr/lib, as many as make the
///     size.
/// Each holds the handful of kHandful's matches. False when a real tree
/// cannot be made here.
bool make_tree(Tree& tree);

}  // namespace kavbench

#endif  // KAV_BENCH_BENCH_TREES_H_
