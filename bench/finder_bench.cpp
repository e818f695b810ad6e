// Measures kav_choose on generated trees (bench_trees.h: "src", "deep" and
// "real", at about 10,000, 100,000 and 1,000,000 directories) side by side
// with the tools people would use instead and with the floors. For each
// tree, in rounds in which every tool of a comparison runs once, in an
// order rotated from round to round, it prints the min and median of the
// per-round ratios (bench_stats.h):
//   - the whole walk for a word that matches nothing, against find, bfs,
//     fd -u and a getdents floor (bench/getdents_floor.cpp), on all cores
//     and on one; kav_choose on 1, 2, 4 and 8 CPUs against itself on all;
//     and, when KAV_BENCH_BEFORE names another kav_choose, against that,
//     and then for words that match: a handful, and thousands (whose every
//     page the picker turns, its replies at their end), the whole walk and
//     its peak memory, and the first page;
//   - the first page (a word with thousands of matches), to the picker's
//     prompt, against `bfs . -type d -iname '*W*' | head -n 10`;
//   - completion of 100 names for words with thousands, a handful and no
//     matches, and the empty word;
//   - peak memory (kav_choose's and fd's), and time per directory;
//   - with KAV_BENCH_COLD=1 (as root, on a machine of one's own: it drops
//     the caches of the whole machine), the whole walk with cold caches.
// It says the machine's load before and after each tree. Then, on the
// largest deep tree, the default skip of node_modules against --no-skip,
// and how many directories --depth 2 opens. kav_choose runs with
// --no-skip, so that it walks node_modules as the floors do. The trees are
// made once under TREES (deleting them is up to you); the page cache is
// warmed before each tree is timed. A tool that is not installed is left
// out, and said so.
// Usage: kav_finder_bench KAV_CHOOSE KAV_PICKER GETDENTS_FLOOR TREES [SIZE...]
// with SIZE among 10k, 100k and 1m (all three when none is given). POSIX
// only; the floor and the CPU counts are Linux's.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "bench_stats.h"
#include "bench_trees.h"
#include "cpu_count.h"

namespace {

using kavbench::Command;
using kavbench::Ran;
using kavbench::Tree;

// What one tree gave: for each figure, its value in every round.
struct Figures {
  std::map<std::string, std::vector<double>> rows;
  std::vector<double>& operator[](const std::string& name) { return rows[name]; }
  long peak_kib = 0;
  long fd_peak_kib = 0;
  std::map<std::string, std::pair<long, long>> peaks;  // against before: this one's, and before's
  std::string load_before;
  std::string load_after;
};

// What the options cost on the largest deep tree: the default skip of
// node_modules against --no-skip (the tree holds none, so both walk it
// all: only the comparison of names differs), and what --depth 2 opens.
void print_options(const std::string& choose, const Tree& tree) {
  using kavbench::figure;
  using kavbench::median;
  std::vector<double> skipping, not_skipping, shallow;
  for (int run = 0; run < 5; ++run) {
    skipping.push_back(kavbench::run_whole(tree.path, {{choose, kavbench::kNothing}}).seconds);
    not_skipping.push_back(
        kavbench::run_whole(tree.path, {{choose, "--no-skip", kavbench::kNothing}}).seconds);
    shallow.push_back(kavbench::run_whole(tree.path, {{choose, "--depth", "2", kavbench::kNothing}}).seconds);
  }
  std::sort(not_skipping.begin(), not_skipping.end());
  std::printf("\n6. kav_choose's options on the largest deep tree (%ld directories), median of 5 runs\n",
              tree.directories);
  std::printf("   %-52s%12s\n", "whole walk, node_modules skipped (the default)",
              figure(median(skipping)).c_str());
  std::printf("   %-52s%12s   (runs from %s to %s)\n", "whole walk, --no-skip",
              figure(median(not_skipping)).c_str(), figure(not_skipping.front()).c_str(),
              figure(not_skipping.back()).c_str());
  std::printf("   %-52s%12.2f\n", "ratio (goal: 1.00 within the runs' spread)",
              median(skipping) / std::max(1e-9, median(not_skipping)));
  std::printf("   %-52s%12s\n", "--depth 2, whole walk", figure(median(shallow)).c_str());
  if (kavbench::installed("strace")) {
    const long opened = kavbench::directories_opened(tree.path, choose, {"--depth", "2", kavbench::kNothing});
    const long below = kavbench::subdirectories(tree.path);
    std::printf("   %-52s%12ld   (the start and its %ld subdirectories: 1 + %ld)\n",
                "--depth 2, directories opened (strace)", opened, below, below);
  } else {
    std::printf("   --depth 2, directories opened: left out, strace is not installed\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: kav_finder_bench KAV_CHOOSE KAV_PICKER GETDENTS_FLOOR TREES [SIZE...]\n");
    return 2;
  }
  // The programs run in the trees, so their paths must not be relative.
  char* choose_path = ::realpath(argv[1], nullptr);
  char* picker_path = ::realpath(argv[2], nullptr);
  char* floor_path = ::realpath(argv[3], nullptr);
  if (choose_path == nullptr || picker_path == nullptr) {
    std::fprintf(stderr, "kav_finder_bench: cannot find %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  const std::string choose = choose_path;
  const std::string floor = floor_path != nullptr ? floor_path : "";
  ::setenv("KAV_PICKER", picker_path, 1);
  std::free(choose_path);
  std::free(picker_path);
  std::free(floor_path);
  std::string before;
  if (const char* named = std::getenv("KAV_BENCH_BEFORE"); named != nullptr && *named != '\0') {
    if (char* real = ::realpath(named, nullptr)) {
      before = real;
      std::free(real);
    }
  }
  const bool cold =
      std::getenv("KAV_BENCH_COLD") != nullptr && std::string(std::getenv("KAV_BENCH_COLD")) == "1";
  const std::string trees = argv[4];
  std::vector<std::string> sizes(argv + 5, argv + argc);
  if (sizes.empty()) sizes = {"10k", "100k", "1m"};
  for (const std::string& size : sizes) {
    if (size != "10k" && size != "100k" && size != "1m") {
      std::fprintf(stderr, "kav_finder_bench: no tree size '%s' (10k, 100k or 1m)\n", size.c_str());
      return 2;
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  kavbench::make_dir(trees);

  const bool have_bfs = kavbench::installed("bfs") && kavbench::installed("stdbuf");
  const std::string fd = kavbench::installed("fd") ? "fd" : kavbench::installed("fdfind") ? "fdfind" : "";
  const bool have_floor = !floor.empty();
  const int cpus = kav::usable_cpus();
  std::printf("   %d CPUs; load at the start: %s\n", cpus, kavbench::machine_load().c_str());
  if (!have_bfs) std::printf("   (bfs or stdbuf is not installed: left out)\n");
  if (fd.empty()) std::printf("   (fd is not installed, as fd or fdfind: left out)\n");
  if (!have_floor) std::printf("   (no getdents floor on this system: left out)\n");
  if (!cold) std::printf("   (cold caches left out: KAV_BENCH_COLD=1 drops the whole machine's)\n");

  std::vector<Tree> list;
  for (const char* shape : {"src", "deep", "real"}) {
    for (const std::string& size : sizes) {
      Tree tree;
      tree.shape = shape;
      tree.size = size;
      tree.path = trees + "/" + shape + "-" + size;
      tree.thousands = tree.shape == "src" ? "lib" : tree.shape == "deep" ? "c5" : "net";
      if (!kavbench::make_tree(tree)) {
        std::printf("   (no real tree can be made here: left out)\n");
        continue;
      }
      list.push_back(tree);
    }
  }

  const std::string nothing = std::string("*") + kavbench::kNothing + "*";
  std::vector<Figures> results;
  for (const Tree& tree : list) {
    std::fprintf(stderr, "timing %s %s...\n", tree.shape.c_str(), tree.size.c_str());
    Figures figures;
    figures.load_before = kavbench::machine_load();
    const int count = tree.directories > 500000 ? 3 : 5;
    kavbench::run_whole(tree.path, {{"find", ".", "-type", "d", "-name", nothing}});  // warms the caches

    // The whole walk.
    std::vector<std::pair<std::string, Command>> walks = {
        {"kav", {{choose, "--no-skip", kavbench::kNothing}}},
        {"kav1", {{choose, "--no-skip", kavbench::kNothing}, 1}},
        {"find", {{"find", ".", "-type", "d", "-iname", nothing}}}};
    for (const int some : {2, 4, 8}) {
      if (some < cpus)
        walks.push_back({"kav" + std::to_string(some), {{choose, "--no-skip", kavbench::kNothing}, some}});
    }
    if (!before.empty()) walks.push_back({"before", {{before, "--no-skip", kavbench::kNothing}}});
    if (have_bfs) walks.push_back({"bfs", {{"bfs", ".", "-type", "d", "-iname", nothing}}});
    if (!fd.empty()) {
      walks.push_back({"fd", {{fd, "-u", "-t", "d", kavbench::kNothing}}});
      walks.push_back({"fd1", {{fd, "-u", "-t", "d", kavbench::kNothing}, 1}});
    }
    if (have_floor) {
      walks.push_back({"floor1", {{floor, "1"}, 1}});
      walks.push_back({"floor", {{floor, std::to_string(cpus)}}});
    }
    std::map<std::string, std::vector<double>> times;
    kavbench::rounds(
        count, walks.size(),
        [&](std::size_t which) {
          const Ran ran = kavbench::run_whole(tree.path, walks[which].second);
          if (walks[which].first == "kav") figures.peak_kib = std::max(figures.peak_kib, ran.peak_kib);
          if (walks[which].first == "fd") figures.fd_peak_kib = std::max(figures.fd_peak_kib, ran.peak_kib);
          return ran.seconds;
        },
        [&](int, std::size_t which, double seconds) { times[walks[which].first].push_back(seconds); });
    for (const auto& [name, seconds] : times) figures["time " + name] = seconds;
    const auto ratio = [&](const std::string& row, const std::string& mine, const std::string& against) {
      if (times.count(mine) != 0 && times.count(against) != 0)
        figures[row] = kavbench::per_round(times[mine], times[against]);
    };
    ratio("walk/fd", "kav", "fd");
    ratio("walk1/fd1", "kav1", "fd1");
    ratio("walk1/bfs", "kav1", "bfs");
    ratio("walk/find", "kav", "find");
    ratio("walk/floor", "kav", "floor");
    ratio("walk1/floor1", "kav1", "floor1");
    ratio("walk/before", "kav", "before");
    for (const int some : {1, 2, 4, 8})
      ratio("cpus" + std::to_string(some), "kav" + std::to_string(some), "kav");

    // Against the kav_choose of before, for words that match: each
    // candidate costs more than a name that matches nothing.
    if (!before.empty()) {
      for (const auto& [row, word] : std::vector<std::pair<std::string, std::string>>{
               {"handful", kavbench::kHandful}, {"thousands", tree.thousands}}) {
        const std::vector<Command> pair = {{{choose, "--no-skip", word}}, {{before, "--no-skip", word}}};
        std::vector<double> mine(count), theirs(count);
        long peaks[2] = {0, 0};
        kavbench::rounds(
            count, 2,
            [&](std::size_t which) {
              const Ran ran = kavbench::run_whole(tree.path, pair[which]);
              peaks[which] = std::max(peaks[which], ran.peak_kib);
              return ran.seconds;
            },
            [&](int round, std::size_t which, double seconds) {
              (which == 0 ? mine : theirs)[round] = seconds;
            });
        figures["time " + row] = mine;
        figures[row + "/before"] = kavbench::per_round(mine, theirs);
        figures.peaks[row] = {peaks[0], peaks[1]};
      }
      std::vector<double> mine(count), theirs(count);
      kavbench::rounds(
          count, 2,
          [&](std::size_t which) {
            return kavbench::run_until(
                tree.path, {{which == 0 ? choose : before, "--no-skip", tree.thousands}}, true, '*', 1);
          },
          [&](int round, std::size_t which, double seconds) {
            (which == 0 ? mine : theirs)[round] = seconds;
          });
      figures["page/before"] = kavbench::per_round(mine, theirs);
    }

    // Cold caches, one run each, where the machine may be told to drop them.
    if (cold) {
      for (const char* name : {"kav", "fd", "floor", "bfs"}) {
        for (const auto& walk : walks) {
          if (walk.first != name) continue;
          if (!kavbench::drop_caches()) break;
          figures[std::string("cold ") + name].push_back(kavbench::run_whole(tree.path, walk.second).seconds);
        }
      }
      kavbench::run_whole(tree.path, {{"find", ".", "-type", "d", "-name", nothing}});
    }

    // The first page, against bfs to its tenth line.
    if (have_bfs) {
      const std::string pattern = "*" + tree.thousands + "*";
      std::vector<double> mine(count), theirs(count);
      kavbench::rounds(
          count, 2,
          [&](std::size_t which) {
            return which == 0
                       ? kavbench::run_until(tree.path, {{choose, "--no-skip", tree.thousands}}, true, '*', 1)
                       : kavbench::run_until(tree.path,
                                             {{"stdbuf", "-oL", "bfs", ".", "-type", "d", "-iname", pattern}},
                                             false, '\n', 10);
          },
          [&](int round, std::size_t which, double seconds) {
            (which == 0 ? mine : theirs)[round] = seconds;
          });
      figures["page"] = mine;
      figures["page bfs"] = theirs;
      figures["page/bfs"] = kavbench::per_round(mine, theirs);
    }

    // Completion.
    const std::vector<std::pair<std::string, std::string>> words = {{"complete thousands", tree.thousands},
                                                                    {"complete handful", kavbench::kHandful},
                                                                    {"complete none", kavbench::kNothing},
                                                                    {"complete empty", ""}};
    for (const auto& word : words) {
      std::vector<double>& row = figures[word.first];
      for (int round = 0; round < count; ++round) {
        row.push_back(
            kavbench::run_whole(tree.path, {{choose, "--complete", "100", "--no-skip", word.second}})
                .seconds);
      }
    }
    figures.load_after = kavbench::machine_load();
    results.push_back(figures);
  }

  std::printf(
      "\n4. kav_choose on generated trees: min / median over the rounds (5, or 3 past 500,000 "
      "directories)\n");
  std::printf("   %-44s", "");
  for (const Tree& tree : list) std::printf("%21s", (tree.shape + " " + tree.size).c_str());
  std::printf("\n   %-44s", "directories");
  for (const Tree& tree : list) std::printf("%21ld", tree.directories);
  std::printf("\n   %-44s", "load before the tree (1, 5, 15 minutes)");
  for (const Figures& figures : results) std::printf("%21s", figures.load_before.c_str());
  std::printf("\n   %-44s", "load after it");
  for (const Figures& figures : results) std::printf("%21s", figures.load_after.c_str());
  std::printf("\n");
  const auto time_line = [&](const char* label, const std::string& name) {
    std::printf("   %-44s", label);
    for (Figures& figures : results) std::printf("%21s", kavbench::times_text(figures[name]).c_str());
    std::printf("\n");
  };
  const auto ratio_line = [&](const char* label, const std::string& name) {
    std::printf("   %-44s", label);
    for (Figures& figures : results) std::printf("%21s", kavbench::ratios_text(figures[name]).c_str());
    std::printf("\n");
  };
  std::printf("   whole walk, a word that matches nothing\n");
  time_line("  kav_choose, all cores", "time kav");
  time_line("  kav_choose on one CPU (no reader thread)", "time kav1");
  time_line("  fd -u, all cores", "time fd");
  ratio_line("  ÷ fd -u (goal <= 1.0)", "walk/fd");
  ratio_line("  on one CPU ÷ fd -u on one (goal <= 1.0)", "walk1/fd1");
  ratio_line("  on one CPU ÷ bfs (goal <= 1.0)", "walk1/bfs");
  ratio_line("  ÷ find", "walk/find");
  ratio_line("  ÷ floor on all cores (goal <= 1.5)", "walk/floor");
  ratio_line("  on one CPU ÷ floor on one thread", "walk1/floor1");
  if (!before.empty()) ratio_line("  ÷ the kav_choose of before", "walk/before");
  ratio_line("  on 2 CPUs ÷ on all", "cpus2");
  ratio_line("  on 4 CPUs ÷ on all", "cpus4");
  ratio_line("  on 8 CPUs ÷ on all", "cpus8");
  ratio_line("  on 1 CPU ÷ on all", "cpus1");
  std::printf("   %-44s", "  µs per directory (median, all cores)");
  for (std::size_t i = 0; i < list.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  kavbench::median(results[i]["time kav"]) * 1e6 / static_cast<double>(list[i].directories));
    std::printf("%21s", text);
  }
  std::printf("\n   %-44s", "  peak memory, kav_choose / fd (goal <= 32)");
  for (const Figures& figures : results) {
    std::printf("%21s", (std::to_string(figures.peak_kib / 1024) + " / " +
                         std::to_string(figures.fd_peak_kib / 1024) + " MiB")
                            .c_str());
  }
  std::printf("\n");
  if (cold) {
    std::printf("   whole walk, caches dropped (one run)\n");
    time_line("  kav_choose", "cold kav");
    time_line("  fd -u", "cold fd");
    time_line("  floor on all cores", "cold floor");
    time_line("  bfs", "cold bfs");
  }
  std::printf("   first page, a word with thousands of matches (src: lib, deep: c5, real: net)\n");
  time_line("  kav_choose, to the picker's prompt", "page");
  time_line("  bfs | head -n 10", "page bfs");
  ratio_line("  ÷ bfs | head -n 10 (goal <= 1.2)", "page/bfs");
  if (!before.empty()) {
    std::printf("   words that match, against the kav_choose of before (the picker turns every page)\n");
    time_line("  whole walk, a handful (13)", "time handful");
    ratio_line("    ÷ before", "handful/before");
    time_line("  whole walk, thousands of matches", "time thousands");
    ratio_line("    ÷ before", "thousands/before");
    std::printf("   %-44s", "    peak memory, this one / before");
    for (Figures& figures : results) {
      const std::pair<long, long>& peak = figures.peaks["thousands"];
      std::printf(
          "%21s",
          (std::to_string(peak.first / 1024) + " / " + std::to_string(peak.second / 1024) + " MiB").c_str());
    }
    std::printf("\n");
    ratio_line("  first page, thousands of matches ÷ before", "page/before");
  }
  std::printf("   completion of 100 names (goal: <= 200 ms)\n");
  time_line("  a word with thousands of matches", "complete thousands");
  time_line("  a word with a handful (13)", "complete handful");
  time_line("  a word with none", "complete none");
  time_line("  the empty word", "complete empty");
  std::printf("   load at the end: %s\n", kavbench::machine_load().c_str());
  for (auto tree = list.rbegin(); tree != list.rend(); ++tree) {
    if (tree->shape == "deep") {
      print_options(choose, *tree);
      break;
    }
  }
  return 0;
}
