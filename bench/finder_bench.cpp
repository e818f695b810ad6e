// Measures kav_choose on generated trees of about 10,000, 100,000 and
// 1,000,000 directories, side by side with the floors, and prints ratios:
//   - time to the first page: from the start of kav_choose until the
//     picker's first prompt, against `stdbuf -oL bfs . -type d -iname '*W*'`
//     until its tenth line (bfs is a breadth-first find, so its first lines
//     are the shallowest ones too, though not in order);
//   - time of the whole walk, for a word that matches nothing, against
//     `find . -type d -iname '*W*'` and bfs;
//   - kav_choose's peak memory over that walk, per 100,000 directories;
//   - the time completion takes to offer 100 names;
//   - on the largest tree, the default skip of node_modules against
//     --no-skip, and how many directories --depth 2 opens.
// The trees are made once under TREES (deleting them is up to you) and the
// page cache is warmed before anything is timed. bfs is left out where it
// is not installed.
// Usage: kav_finder_bench KAV_CHOOSE KAV_PICKER TREES. POSIX only.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The word with a few matches near the top, and one that matches nothing.
const char kWord[] = "kavw";
const char kNothing[] = "zzqqnomatch";

struct Tree {
  const char* label;
  int fan_out;  // directories per directory, three levels deep
  std::string path;
  long directories = 0;
};

// Three levels of `fan_out` directories each, plus twelve matches near the
// top (four beside the first level, eight below its first directory) and
// one deep down. Made once: a marker says the tree is whole. Returns how
// many directories it has.
long make_tree(const std::string& root, int fan_out) {
  const long count =
      fan_out + static_cast<long>(fan_out) * fan_out + static_cast<long>(fan_out) * fan_out * fan_out + 13;
  const std::string done = root + "/.made";
  if (::access(done.c_str(), F_OK) == 0) return count;
  std::fprintf(stderr, "making %s (once)...\n", root.c_str());
  char path[512];
  auto make = [&](const char* format, auto... numbers) {
    std::snprintf(path, sizeof path, format, root.c_str(), numbers...);
    if (::mkdir(path, 0755) != 0 && errno != EEXIST) {
      std::perror(path);
      std::exit(2);
    }
  };
  ::mkdir(root.c_str(), 0755);
  for (int a = 0; a < fan_out; ++a) {
    make("%s/d%03d", a);
    for (int b = 0; b < fan_out; ++b) {
      make("%s/d%03d/e%03d", a, b);
      for (int c = 0; c < fan_out; ++c) make("%s/d%03d/e%03d/f%03d", a, b, c);
    }
  }
  for (int m = 1; m <= 4; ++m) make("%s/%s%02d", kWord, m);
  for (int m = 5; m <= 12; ++m) make("%s/d000/%s%02d", kWord, m);
  make("%s/d%03d/e%03d/%s_deep", fan_out / 2, fan_out / 2, kWord);
  const int marker = ::open(done.c_str(), O_WRONLY | O_CREAT, 0644);
  if (marker >= 0) ::close(marker);
  return count;
}

struct Ran {
  double seconds = 0;
  long peak_kib = 0;
};

// Runs `argv` in `dir` with standard input and output on /dev/null; the
// time and peak memory of the whole run.
Ran run_whole(const std::string& dir, const std::vector<std::string>& argv) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return Ran{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

// Runs `argv` in `dir` with its output (or, with `on_fd3`, descriptor 3) a
// pipe, until `marks` bytes equal to `mark` have arrived; then ends it.
double run_until(const std::string& dir, const std::vector<std::string>& argv, bool on_fd3, char mark,
                 int marks, const std::vector<std::string>& environment = {}) {
  int out[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) std::exit(2);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(in[0], 0);
    ::dup2(on_fd3 ? null : out[1], 1);
    ::dup2(null, 2);
    if (on_fd3) ::dup2(out[1], 3);
    for (int fd = 4; fd < 64; ++fd) ::close(fd);
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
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

// How many directories kav_choose opens in `dir` with `args`, as strace
// sees its openat and openat2 calls.
long directories_opened(const std::string& dir, const std::string& choose,
                        const std::vector<std::string>& args) {
  // Hidden, so that the walk passes it over; the run starts in `dir`.
  const std::string calls = dir + "/.strace-calls";
  std::vector<std::string> argv = {"strace",        "-f",  "-qq", "-e", "trace=openat,openat2", "-o",
                                   ".strace-calls", choose};
  argv.insert(argv.end(), args.begin(), args.end());
  run_whole(dir, argv);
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

// What the options cost on the largest tree: the default skip of
// node_modules against --no-skip (the tree holds none, so both walk it
// all: only the comparison of names differs), and what --depth 2 opens.
void print_options(const std::string& choose, const Tree& tree) {
  std::vector<double> skipping, not_skipping, shallow;
  for (int run = 0; run < 5; ++run) {
    skipping.push_back(run_whole(tree.path, {choose, kNothing}).seconds);
    not_skipping.push_back(run_whole(tree.path, {choose, "--no-skip", kNothing}).seconds);
    shallow.push_back(run_whole(tree.path, {choose, "--depth", "2", kNothing}).seconds);
  }
  std::sort(not_skipping.begin(), not_skipping.end());
  std::printf("\n6. kav_choose's options on the largest tree (%ld directories), median of 5 runs\n",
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
  if (argc != 4) {
    std::fprintf(stderr, "usage: kav_finder_bench KAV_CHOOSE KAV_PICKER TREES\n");
    return 2;
  }
  // The programs run in the trees, so their paths must not be relative.
  char* choose_path = ::realpath(argv[1], nullptr);
  char* picker_path = ::realpath(argv[2], nullptr);
  if (choose_path == nullptr || picker_path == nullptr) {
    std::fprintf(stderr, "kav_finder_bench: cannot find %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  const std::string choose = choose_path;
  const std::string picker_setting = std::string("KAV_PICKER=") + picker_path;
  std::free(choose_path);
  std::free(picker_path);
  const std::string trees = argv[3];
  // A program that ended early must not end the benchmark.
  (void)std::signal(SIGPIPE, SIG_IGN);
  ::mkdir(trees.c_str(), 0755);
  const bool have_bfs = installed("bfs") && installed("stdbuf");

  std::vector<Tree> sizes = {{"~10,000", 21, trees + "/t10k"},
                             {"~100,000", 46, trees + "/t100k"},
                             {"~1,000,000", 100, trees + "/t1m"}};
  for (Tree& tree : sizes) tree.directories = make_tree(tree.path, tree.fan_out);

  const std::string pattern = std::string("*") + kWord + "*";
  const std::string nothing = std::string("*") + kNothing + "*";
  struct Row {
    double page_kav, page_bfs, walk_kav, walk_find, walk_bfs, complete;
    long peak_kib;
  };
  std::vector<Row> rows;
  for (const Tree& tree : sizes) {
    const int runs = tree.directories > 500000 ? 3 : 5;
    // Warm the page cache, so that every tool meets the same tree.
    run_whole(tree.path, {"find", ".", "-type", "d", "-name", nothing});
    std::vector<double> page_kav, page_bfs, walk_kav, walk_find, walk_bfs, complete;
    long peak = 0;
    for (int run = 0; run < runs; ++run) {
      page_kav.push_back(run_until(tree.path, {choose, kWord}, true, '*', 1, {picker_setting}));
      if (have_bfs) {
        page_bfs.push_back(run_until(
            tree.path, {"stdbuf", "-oL", "bfs", ".", "-type", "d", "-iname", pattern}, false, '\n', 10));
      }
      const Ran kav = run_whole(tree.path, {choose, kNothing});
      walk_kav.push_back(kav.seconds);
      peak = std::max(peak, kav.peak_kib);
      walk_find.push_back(run_whole(tree.path, {"find", ".", "-type", "d", "-iname", nothing}).seconds);
      if (have_bfs) {
        walk_bfs.push_back(run_whole(tree.path, {"bfs", ".", "-type", "d", "-iname", nothing}).seconds);
      }
      complete.push_back(run_whole(tree.path, {choose, "--complete", "100", ""}).seconds);
    }
    rows.push_back(Row{median(page_kav), have_bfs ? median(page_bfs) : 0, median(walk_kav), median(walk_find),
                       have_bfs ? median(walk_bfs) : 0, median(complete), peak});
  }

  std::printf("\n4. kav_choose on generated trees, median of 5 runs (3 on the largest)\n");
  std::printf("   %-44s", "directories");
  for (const Tree& tree : sizes) std::printf("%14ld", tree.directories);
  std::printf("\n   first page (word with 12 matches near the top)\n");
  auto line = [&](const char* what, auto value) {
    std::printf("   %-44s", what);
    for (const Row& row : rows) std::printf("%14s", value(row).c_str());
    std::printf("\n");
  };
  auto ratio = [](double a, double b) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", b > 0 ? a / b : 0.0);
    return std::string(text);
  };
  line("  kav_choose, to the picker's prompt", [&](const Row& row) { return figure(row.page_kav); });
  if (have_bfs) {
    line("  bfs -iname, to its tenth line (floor)", [&](const Row& row) { return figure(row.page_bfs); });
    line("  ratio (goal <= 1.5 on the largest)",
         [&](const Row& row) { return ratio(row.page_kav, row.page_bfs); });
  }
  std::printf("   whole walk (a word that matches nothing)\n");
  line("  kav_choose", [&](const Row& row) { return figure(row.walk_kav); });
  line("  find -iname", [&](const Row& row) { return figure(row.walk_find); });
  line("  ratio to find (goal <= 0.5)", [&](const Row& row) { return ratio(row.walk_kav, row.walk_find); });
  if (have_bfs) {
    line("  bfs -iname", [&](const Row& row) { return figure(row.walk_bfs); });
    line("  ratio to bfs (goal <= 1.0)", [&](const Row& row) { return ratio(row.walk_kav, row.walk_bfs); });
  }
  std::printf("   completion: 100 names for an empty word (fewer distinct ones walk the whole tree)\n");
  line("  kav_choose --complete 100", [&](const Row& row) { return figure(row.complete); });
  line("  kav_choose's peak memory", [&](const Row& row) { return std::to_string(row.peak_kib) + " KiB"; });
  // What the walk itself costs, without the program's own: the growth from
  // the smallest tree.
  line("  its growth per 100,000 dirs beyond the smallest", [&](const Row& row) {
    const std::size_t at = static_cast<std::size_t>(&row - rows.data());
    if (at == 0) return std::string("-");
    const long more = sizes[at].directories - sizes[0].directories;
    return std::to_string((row.peak_kib - rows[0].peak_kib) * 100000 / std::max(1L, more)) + " KiB";
  });
  print_options(choose, sizes.back());
  return 0;
}
