// Measures kav_choose on generated trees of two shapes, each at about
// 10,000, 100,000 and 1,000,000 directories, side by side with the floors:
//   "src":  projects of ~10,000 directories each (source modules with files,
//           a build/ of CMake folders, a wide node_modules with nested
//           packages);
//   "deep": a binary top, then a chain of 100 directories below each leaf
//           (depth ~107).
// For each tree, in rounds in which every tool of a comparison runs once,
// in an order rotated from round to round, it prints the min and median of
// the per-round ratios:
//   - the whole walk for a word that matches nothing, against find, bfs,
//     fd -u and a getdents floor (bench/getdents_floor.cpp) on one thread
//     and on all cores; against bfs and the one-thread floor kav_choose runs
//     on one CPU, so with one reader;
//   - the first page (a word with thousands of matches) against
//     `bfs . -type d -iname '*W*' | head -n 10`;
//   - completion of 100 names for words with thousands, a handful and no
//     matches, and the empty word, against the whole walk;
// and kav_choose's peak memory and its time per directory; then, on the
// largest deep tree, the default skip of node_modules against --no-skip,
// and how many directories --depth 2 opens. kav_choose runs
// with --no-skip, so that it walks node_modules as the floors do.
// The trees are made once under TREES (deleting them is up to you); the
// page cache is warmed before each tree is timed. A floor that is not
// installed is left out, and said so.
// Usage: kav_finder_bench KAV_CHOOSE KAV_PICKER GETDENTS_FLOOR TREES [SIZE...]
// with SIZE among 10k, 100k and 1m (all three when none is given). POSIX
// only; the floor and the CPU counts are Linux's.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kHandful[] = "kavw";
const char kNothing[] = "zzqqnomatch";

struct Tree {
  std::string shape;
  std::string size;
  long directories = 0;
  std::string path;
  std::string thousands;  // a word with thousands of matches
};

void make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(path.c_str());
    std::exit(2);
  }
}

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
  if (leaves > 1) {
    make_dir(top + "/l");
    make_dir(top + "/r");
    return 2 + make_deep(top + "/l", leaves / 2) + make_deep(top + "/r", leaves - leaves / 2);
  }
  std::string at = top;
  char name[8];
  for (int level = 0; level < 100; ++level) {
    std::snprintf(name, sizeof name, "/c%02d", level);
    at += name;
    make_dir(at);
  }
  return 100;
}

// Makes `tree` unless a marker says it is whole; either way sets how many
// directories it has.
void make_tree(Tree& tree) {
  const std::string marker = tree.path + "/.made";
  const long scale = tree.size == "10k" ? 1 : tree.size == "100k" ? 10 : 100;
  if (FILE* made = std::fopen(marker.c_str(), "r")) {
    if (std::fscanf(made, "%ld", &tree.directories) != 1) tree.directories = 0;
    std::fclose(made);
    if (tree.directories > 0) return;
  }
  std::fprintf(stderr, "making %s (once)...\n", tree.path.c_str());
  make_dir(tree.path);
  long count = 0;
  if (tree.shape == "src") {
    for (long project = 0; project < scale; ++project) {
      count += make_project(tree.path + "/" + numbered("proj", static_cast<int>(project)));
    }
  } else {
    count = make_deep(tree.path, 100 * scale);
  }
  // A handful of matches: four at the top, eight a little below, one deep.
  for (int m = 0; m < 4; ++m) make_dir(tree.path + "/" + numbered(kHandful, m));
  make_dir(tree.path + "/" + numbered(kHandful, 4));
  for (int m = 5; m < 12; ++m)
    make_dir(tree.path + "/" + numbered(kHandful, 4) + "/" + numbered(kHandful, m));
  std::string deepest = tree.path + "/proj0/src/mod0/part0/unit0";
  if (tree.shape != "src") {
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
  count += 13;
  FILE* made = std::fopen(marker.c_str(), "w");
  if (made != nullptr) {
    std::fprintf(made, "%ld\n", count);
    std::fclose(made);
  }
  tree.directories = count;
}

int usable_cpus() {
#ifdef __linux__
  cpu_set_t mask;
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) return CPU_COUNT(&mask);
#endif
  return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
}

struct Command {
  std::vector<std::string> argv;
  int cpus = 0;  // run on the first this many usable CPUs; 0: all
};

// Pins the calling process to the first `cpus` CPUs it may use.
void pin(int cpus) {
#ifdef __linux__
  cpu_set_t mask;
  if (cpus <= 0 || ::sched_getaffinity(0, sizeof mask, &mask) != 0) return;
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &fewer);
      ++kept;
    }
  }
  (void)::sched_setaffinity(0, sizeof fewer, &fewer);
#else
  (void)cpus;
#endif
}

struct Ran {
  double seconds = 0;
  long peak_kib = 0;
};

[[noreturn]] void exec_in(const std::string& dir, const Command& command) {
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  pin(command.cpus);
  std::vector<char*> args;
  for (const std::string& arg : command.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Runs `command` in `dir` with its standard streams on /dev/null: the time
// and peak memory of the whole run.
Ran run_whole(const std::string& dir, const Command& command) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    exec_in(dir, command);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return Ran{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

// Runs `command` in `dir` with its output (or, with `on_fd3`, descriptor
// 3) a pipe, until `marks` bytes equal to `mark` have come; then ends it.
double run_until(const std::string& dir, const Command& command, bool on_fd3, char mark, int marks) {
  int out[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) std::exit(2);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(in[0], 0);
    ::dup2(on_fd3 ? null : out[1], 1);
    ::dup2(null, 2);
    if (on_fd3) ::dup2(out[1], 3);
    for (int fd = 4; fd < 64; ++fd) ::close(fd);
    exec_in(dir, command);
  }
  ::close(out[1]);
  ::close(in[0]);
  int seen = 0;
  char bytes[65536];
  while (seen < marks) {
    const ssize_t got = ::read(out[0], bytes, sizeof bytes);
    if (got <= 0) break;
    seen += static_cast<int>(std::count(bytes, bytes + got, mark));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Give up at the prompt, or stop the floor's walk.
  if (on_fd3) {
    (void)!::write(in[1], "q\n", 2);
  } else {
    ::kill(pid, SIGTERM);
  }
  ::close(in[1]);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return seconds;
}

bool installed(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string figure(double seconds) {
  char text[32];
  if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// What one tree gave: for each figure, its value in every round.
struct Figures {
  std::map<std::string, std::vector<double>> rows;
  std::vector<double>& operator[](const std::string& name) { return rows[name]; }
  long peak_kib = 0;
};

// Runs each of `commands` once per round, in an order rotated from round
// to round, and gives each one's time to `keep` as (index, seconds).
void rounds(int count, std::size_t commands, const std::function<double(std::size_t)>& run,
            const std::function<void(int, std::size_t, double)>& keep) {
  for (int round = 0; round < count; ++round) {
    for (std::size_t i = 0; i < commands; ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % commands;
      keep(round, which, run(which));
    }
  }
}

// How many directories kav_choose opens in `dir` with `args`, as strace
// sees its openat and openat2 calls.
long directories_opened(const std::string& dir, const std::string& choose,
                        const std::vector<std::string>& args) {
  // Hidden, so that the walk passes it over; the run starts in `dir`.
  const std::string calls = dir + "/.strace-calls";
  std::vector<std::string> argv = {"strace",        "-f",  "-qq", "-e", "trace=openat,openat2", "-o",
                                   ".strace-calls", choose};
  argv.insert(argv.end(), args.begin(), args.end());
  run_whole(dir, {argv});
  std::FILE* file = std::fopen(calls.c_str(), "r");
  if (file == nullptr) return -1;
  long opened = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strstr(line, "O_DIRECTORY") != nullptr) ++opened;
  }
  std::fclose(file);
  ::unlink(calls.c_str());
  return opened;
}

// The subdirectories of `dir` that the walk can see.
long subdirectories(const std::string& dir) {
  long count = 0;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return 0;
  while (const dirent* entry = ::readdir(stream)) {
    struct stat info {};
    const std::string path = dir + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ++count;
  }
  ::closedir(stream);
  return count;
}

// What the options cost on the largest deep tree: the default skip of
// node_modules against --no-skip (the tree holds none, so both walk it
// all: only the comparison of names differs), and what --depth 2 opens.
void print_options(const std::string& choose, const Tree& tree) {
  std::vector<double> skipping, not_skipping, shallow;
  for (int run = 0; run < 5; ++run) {
    skipping.push_back(run_whole(tree.path, {{choose, kNothing}}).seconds);
    not_skipping.push_back(run_whole(tree.path, {{choose, "--no-skip", kNothing}}).seconds);
    shallow.push_back(run_whole(tree.path, {{choose, "--depth", "2", kNothing}}).seconds);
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
  if (installed("strace")) {
    const long opened = directories_opened(tree.path, choose, {"--depth", "2", kNothing});
    std::printf("   %-52s%12ld   (the start and its %ld subdirectories: 1 + %ld)\n",
                "--depth 2, directories opened (strace)", opened, subdirectories(tree.path),
                subdirectories(tree.path));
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
  const std::string trees = argv[4];
  std::vector<std::string> sizes(argv + 5, argv + argc);
  if (sizes.empty()) sizes = {"10k", "100k", "1m"};
  (void)std::signal(SIGPIPE, SIG_IGN);
  make_dir(trees);

  const bool have_bfs = installed("bfs") && installed("stdbuf");
  const std::string fd = installed("fd") ? "fd" : installed("fdfind") ? "fdfind" : "";
  const bool have_floor = !floor.empty();
  const int cpus = usable_cpus();
  if (!have_bfs) std::printf("   (bfs or stdbuf is not installed: left out)\n");
  if (fd.empty()) std::printf("   (fd is not installed, as fd or fdfind: left out)\n");
  if (!have_floor) std::printf("   (no getdents floor on this system: left out)\n");

  std::vector<Tree> list;
  for (const char* shape : {"src", "deep"}) {
    for (const std::string& size : sizes) {
      Tree tree;
      tree.shape = shape;
      tree.size = size;
      tree.path = trees + "/" + shape + "-" + size;
      tree.thousands = tree.shape == "src" ? "lib" : "c5";
      make_tree(tree);
      list.push_back(tree);
    }
  }

  std::vector<Figures> results;
  for (const Tree& tree : list) {
    std::fprintf(stderr, "timing %s %s...\n", tree.shape.c_str(), tree.size.c_str());
    Figures figures;
    const int count = tree.directories > 500000 ? 3 : 5;
    const std::string nothing = std::string("*") + kNothing + "*";
    run_whole(tree.path, {{"find", ".", "-type", "d", "-name", nothing}});  // warms the page cache

    // The whole walk.
    std::vector<std::pair<std::string, Command>> walks = {
        {"kav", {{choose, "--no-skip", kNothing}}},
        {"kav1", {{choose, "--no-skip", kNothing}, 1}},
        {"find", {{"find", ".", "-type", "d", "-iname", nothing}}}};
    if (have_bfs) walks.push_back({"bfs", {{"bfs", ".", "-type", "d", "-iname", nothing}}});
    if (!fd.empty()) walks.push_back({"fd", {{fd, "-u", "-t", "d", kNothing}}});
    if (have_floor) {
      walks.push_back({"floor1", {{floor, "1"}, 1}});
      walks.push_back({"floor", {{floor, std::to_string(cpus)}}});
    }
    std::vector<std::vector<double>> walk_times(walks.size(), std::vector<double>(count));
    rounds(
        count, walks.size(),
        [&](std::size_t which) {
          const Ran ran = run_whole(tree.path, walks[which].second);
          if (walks[which].first == "kav") figures.peak_kib = std::max(figures.peak_kib, ran.peak_kib);
          return ran.seconds;
        },
        [&](int round, std::size_t which, double seconds) { walk_times[which][round] = seconds; });
    auto times_of = [&](const std::string& name) -> const std::vector<double>* {
      for (std::size_t i = 0; i < walks.size(); ++i) {
        if (walks[i].first == name) return &walk_times[i];
      }
      return nullptr;
    };
    figures["walk"] = *times_of("kav");
    figures["walk1"] = *times_of("kav1");
    auto ratios = [&](const std::string& name, const std::string& mine, const std::string& against) {
      const std::vector<double>* a = times_of(mine);
      const std::vector<double>* b = times_of(against);
      if (a == nullptr || b == nullptr) return;
      std::vector<double>& row = figures[name];
      for (int round = 0; round < count; ++round) row.push_back((*a)[round] / (*b)[round]);
    };
    ratios("walk/find", "kav", "find");
    ratios("walk1/bfs", "kav1", "bfs");
    ratios("walk/fd", "kav", "fd");
    ratios("walk1/floor1", "kav1", "floor1");
    ratios("walk/floor", "kav", "floor");

    // The first page, against bfs to its tenth line.
    if (have_bfs) {
      const std::string pattern = "*" + tree.thousands + "*";
      std::vector<double> mine(count), theirs(count);
      rounds(
          count, 2,
          [&](std::size_t which) {
            return which == 0 ? run_until(tree.path, {{choose, "--no-skip", tree.thousands}}, true, '*', 1)
                              : run_until(tree.path,
                                          {{"stdbuf", "-oL", "bfs", ".", "-type", "d", "-iname", pattern}},
                                          false, '\n', 10);
          },
          [&](int round, std::size_t which, double seconds) {
            (which == 0 ? mine : theirs)[round] = seconds;
          });
      figures["page"] = mine;
      for (int round = 0; round < count; ++round) figures["page/bfs"].push_back(mine[round] / theirs[round]);
    }

    // Completion, against the whole walk of the same round.
    const std::vector<std::pair<std::string, std::string>> words = {{"complete thousands", tree.thousands},
                                                                    {"complete handful", kHandful},
                                                                    {"complete none", kNothing},
                                                                    {"complete empty", ""}};
    for (const auto& word : words) {
      std::vector<double> times(count);
      rounds(
          count, 1,
          [&](std::size_t) {
            return run_whole(tree.path, {{choose, "--complete", "100", "--no-skip", word.second}}).seconds;
          },
          [&](int round, std::size_t, double seconds) { times[round] = seconds; });
      figures[word.first] = times;
      for (int round = 0; round < count; ++round) {
        figures[word.first + "/walk"].push_back(times[round] / figures["walk"][round]);
      }
    }
    results.push_back(figures);
  }

  std::printf(
      "\n4. kav_choose on generated trees: min / median over the rounds (5, or 3 past 500,000 "
      "directories)\n");
  std::printf("   %-40s", "");
  for (const Tree& tree : list) std::printf("%21s", (tree.shape + " " + tree.size).c_str());
  std::printf("\n   %-40s", "directories");
  for (const Tree& tree : list) std::printf("%21ld", tree.directories);
  std::printf("\n");
  auto time_line = [&](const char* label, const std::string& name) {
    std::printf("   %-40s", label);
    for (Figures& figures : results) {
      const std::vector<double>& values = figures[name];
      std::printf("%21s",
                  values.empty() ? "-" : (figure(minimum(values)) + " / " + figure(median(values))).c_str());
    }
    std::printf("\n");
  };
  auto ratio_line = [&](const char* label, const std::string& name) {
    std::printf("   %-40s", label);
    for (Figures& figures : results) {
      const std::vector<double>& values = figures[name];
      char text[40];
      if (values.empty()) {
        std::snprintf(text, sizeof text, "-");
      } else {
        std::snprintf(text, sizeof text, "%.2f / %.2f", minimum(values), median(values));
      }
      std::printf("%21s", text);
    }
    std::printf("\n");
  };
  std::printf("   whole walk, a word that matches nothing\n");
  time_line("  kav_choose, all readers", "walk");
  time_line("  kav_choose on one CPU (one reader)", "walk1");
  ratio_line("  ÷ find (goal <= 0.5)", "walk/find");
  ratio_line("  on one CPU ÷ bfs (goal <= 1.0)", "walk1/bfs");
  ratio_line("  ÷ fd -u (goal <= 1.0)", "walk/fd");
  ratio_line("  on one CPU ÷ floor on one thread", "walk1/floor1");
  ratio_line("  ÷ floor on all cores (goal <= 2.0)", "walk/floor");
  std::printf("   %-40s", "  µs per directory (median)");
  for (std::size_t i = 0; i < list.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  median(results[i]["walk"]) * 1e6 / static_cast<double>(list[i].directories));
    std::printf("%21s", text);
  }
  std::printf("\n   %-40s", "  peak memory");
  for (const Figures& figures : results)
    std::printf("%21s", (std::to_string(figures.peak_kib / 1024) + " MiB").c_str());
  std::printf("\n   first page, a word with thousands of matches (src: lib, deep: c5)\n");
  time_line("  kav_choose, to the picker's prompt", "page");
  ratio_line("  ÷ bfs | head -n 10 (goal <= 1.2)", "page/bfs");
  std::printf("   completion of 100 names (goal: <= 0.3 of the walk, or <= 0.25 s)\n");
  const std::pair<const char*, const char*> completions[] = {
      {"  a word with thousands of matches", "complete thousands"},
      {"  a word with a handful (13)", "complete handful"},
      {"  a word with none", "complete none"},
      {"  the empty word", "complete empty"}};
  for (const auto& completion : completions) {
    time_line(completion.first, completion.second);
    ratio_line("    ÷ whole walk", std::string(completion.second) + "/walk");
  }
  print_options(choose, list.back());
  return 0;
}
