/*
 * Turns lists of seconds into table text and sets the order in which competing commands run. An
 * empty list stands for nothing measured and prints as "-". Ratios pair two lists by index, so
 * both must be kept in round order.
 */
#include "bench_stats.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace kavbench {

// Sorts its own copy, so the caller's list stays in the round order that per_round relies on.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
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

std::string times_text(const std::vector<double>& seconds) {
  if (seconds.empty()) return "-";
  return figure(minimum(seconds)) + " / " + figure(median(seconds));
}

std::string ratios_text(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%.2f / %.2f", minimum(ratios), median(ratios));
  return text;
}

std::vector<double> per_round(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < std::min(a.size(), b.size()); ++round) {
    // A round whose divisor is zero is dropped, so the result can be shorter than both inputs.
    if (b[round] > 0) ratios.push_back(a[round] / b[round]);
  }
  return ratios;
}

void rounds(int count, std::size_t commands, const std::function<double(std::size_t)>& run,
            const std::function<void(int, std::size_t, double)>& keep) {
  for (int round = 0; round < count; ++round) {
    for (std::size_t i = 0; i < commands; ++i) {
      // With 3 commands, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so no command keeps the
      // same place.
      const std::size_t which = (i + static_cast<std::size_t>(round)) % commands;
      keep(round, which, run(which));
    }
  }
}

std::string machine_load() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  double five = 0;
  double fifteen = 0;
  if (!(file >> one >> five >> fifteen)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
  return text;
}

}  // namespace kavbench
