// Measures the picker where its speed and memory matter, and prints the
// figures side by side, as ratios where the machine's noise would swamp
// absolute times:
//   1. time to the first prompt and peak memory, 2,000,000 entries against 3;
//   2. every page of 300,000 entries with standard input at its end and
//      standard output to /dev/null: time, and the read and write system
//      calls as strace -c counts them;
//   3. one entry of 256 MiB, picked: time, and peak memory as a multiple of
//      the entry's size.
// Usage: kav_bench PATH_TO_KAV_PICKER. POSIX only; part 2 needs strace.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Measured {
  double seconds = 0;  // to the first prompt, or to the end
  long peak_kib = 0;   // the child's maximum resident set
};

std::string picker;

void write_list(const std::string& path, long entries) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  char line[64];
  for (long n = 0; n < entries; ++n) {
    const int size = std::snprintf(line, sizeof line, "projects/area%03ld/module%07ld\n", n % 997, n);
    out.write(line, size);
  }
}

// Runs the picker in `dir`. With `until_prompt`, standard output is a pipe
// and the time is taken when the first "*" arrives, after which `replies`
// is written; otherwise standard input is `input_path`, standard output is
// /dev/null and the time is taken at the end.
Measured run_once(const std::string& dir, bool until_prompt, const std::string& replies,
                  const std::string& input_path) {
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  if (until_prompt && (::pipe(to_child) != 0 || ::pipe(from_child) != 0)) std::exit(2);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (until_prompt) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
    } else {
      ::dup2(::open(input_path.c_str(), O_RDONLY), 0);
      ::dup2(::open("/dev/null", O_WRONLY), 1);
    }
    ::execl(picker.c_str(), picker.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Measured measured;
  if (until_prompt) {
    ::close(to_child[0]);
    ::close(from_child[1]);
    char bytes[4096];
    for (bool prompted = false; !prompted;) {
      const ssize_t got = ::read(from_child[0], bytes, sizeof bytes);
      if (got <= 0) break;
      prompted = std::find(bytes, bytes + got, '*') != bytes + got;
    }
    measured.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (::write(to_child[1], replies.data(), replies.size()) < 0) std::exit(2);
    ::close(to_child[1]);
    while (::read(from_child[0], bytes, sizeof bytes) > 0) {
    }
    ::close(from_child[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!until_prompt) measured.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  measured.peak_kib = usage.ru_maxrss;
  return measured;
}

Measured median_of(int runs, const std::string& dir, bool until_prompt, const std::string& replies,
                   const std::string& input_path = "") {
  std::vector<double> times;
  std::vector<long> peaks;
  for (int n = 0; n < runs; ++n) {
    const Measured m = run_once(dir, until_prompt, replies, input_path);
    times.push_back(m.seconds);
    peaks.push_back(m.peak_kib);
  }
  std::sort(times.begin(), times.end());
  std::sort(peaks.begin(), peaks.end());
  return {times[times.size() / 2], peaks[peaks.size() / 2]};
}

// The read and write calls of one run, as strace -c counts them.
void count_calls(const std::string& dir, long* reads, long* writes) {
  const std::string report = dir + "/strace.txt";
  const std::string command = "cd '" + dir + "' && strace -c -e trace=read,write -o '" + report + "' '" +
                              picker + "' </dev/null >/dev/null";
  *reads = *writes = -1;
  if (std::system(command.c_str()) == -1) return;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    // % time, seconds, usecs/call, calls, [errors,] syscall
    if (columns.size() < 5) continue;
    const std::string& name = columns.back();
    if (name == "read") *reads = std::atol(columns[3].c_str());
    if (name == "write") *writes = std::atol(columns[3].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kav_bench PATH_TO_KAV_PICKER\n");
    return 2;
  }
  picker = std::filesystem::absolute(argv[1]).string();
  const std::string root =
      std::filesystem::temp_directory_path() / ("kav_bench." + std::to_string(::getpid()));
  const std::string small = root + "/small";
  const std::string large = root + "/large";
  const std::string pages = root + "/pages";
  const std::string huge = root + "/huge";
  for (const std::string& dir : {small, large, pages, huge}) std::filesystem::create_directories(dir);

  std::printf("kav_picker benchmark: %s\n\n", picker.c_str());

  write_list(small + "/kav_dirs_found.txt", 3);
  write_list(large + "/kav_dirs_found.txt", 2000000);
  const Measured few = median_of(21, small, true, "q\n");
  const Measured many = median_of(21, large, true, "q\n");
  std::printf(
      "1. first prompt, median of 21 runs      3 entries   2,000,000 entries   ratio (target <= 1.1)\n");
  std::printf("   time to the first prompt          %8.2f ms   %14.2f ms   %5.2f\n", few.seconds * 1e3,
              many.seconds * 1e3, many.seconds / few.seconds);
  std::printf("   peak memory                       %8ld KiB  %14ld KiB  %5.2f\n\n", few.peak_kib,
              many.peak_kib, static_cast<double>(many.peak_kib) / static_cast<double>(few.peak_kib));

  const long entries = 300000;
  write_list(pages + "/kav_dirs_found.txt", entries);
  const long list_bytes = static_cast<long>(std::filesystem::file_size(pages + "/kav_dirs_found.txt"));
  const Measured all_pages = median_of(5, pages, false, "", "/dev/null");
  long reads = 0;
  long writes = 0;
  count_calls(pages, &reads, &writes);
  const long page_count = (entries + 9) / 10;
  // The first empty line, a line per entry, a prompt per page and an empty
  // line after each page but one that ended the list (a full last page
  // leaves it open, so its empty reply still turns the page): one write
  // each, as the flushing rule requires.
  const long empty_lines = entries % 10 == 0 ? page_count : page_count - 1;
  const long wanted_writes = 1 + entries + page_count + empty_lines;
  std::printf("2. every page of %ld entries (%.1f MiB), stdin at its end, stdout to /dev/null\n", entries,
              static_cast<double>(list_bytes) / (1 << 20));
  std::printf("   time, median of 5 runs            %8.1f ms\n", all_pages.seconds * 1e3);
  std::printf("   write calls                       %8ld      (one per line and prompt: %ld)\n", writes,
              wanted_writes);
  std::printf("   read calls                        %8ld      (%.0f bytes of list per read)\n\n", reads,
              reads > 0 ? static_cast<double>(list_bytes) / static_cast<double>(reads) : 0.0);

  const long entry_bytes = 256L << 20;
  {
    std::ofstream out(huge + "/kav_dirs_found.txt", std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'x');
    for (long written = 0; written < entry_bytes; written += static_cast<long>(block.size())) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.put('\n');
  }
  {
    std::ofstream pick(root + "/pick0");
    pick << "0\n";
  }
  const Measured picked = median_of(3, huge, false, "", root + "/pick0");
  const auto selection = std::filesystem::file_size(huge + "/kav_dir_selected.txt");
  std::printf("3. one entry of 256 MiB, picked (median of 3 runs)\n");
  std::printf("   time                              %8.1f ms\n", picked.seconds * 1e3);
  std::printf("   peak memory                       %8ld KiB  %.2f x the entry (target <= 2.2)\n",
              picked.peak_kib,
              static_cast<double>(picked.peak_kib) * 1024.0 / static_cast<double>(entry_bytes));
  std::printf("   selection file                    %8ju bytes (entry + 2 quotes: %s)\n",
              static_cast<std::uintmax_t>(selection),
              selection == static_cast<std::uintmax_t>(entry_bytes) + 2 ? "yes" : "NO");

  std::filesystem::remove_all(root);
  return 0;
}
