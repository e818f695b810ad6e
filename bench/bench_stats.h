#ifndef KAV_BENCH_BENCH_STATS_H_
#define KAV_BENCH_BENCH_STATS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kavbench {

/// The median of `values` (the upper one of an even count); 0 when empty.
double median(std::vector<double> values);

/// The least of `values`; 0 when empty.
double minimum(const std::vector<double>& values);

/// A time as a figure to read: "12.3 ms" below a second, else "1.23 s".
std::string figure(double seconds);

/// "min / median" of times, or "-" when there are none.
std::string times_text(const std::vector<double>& seconds);

/// "min / median" of ratios to two places, or "-" when there are none.
std::string ratios_text(const std::vector<double>& ratios);

/// The ratio of `a` to `b` round by round (as many as both have).
std::vector<double> per_round(const std::vector<double>& a, const std::vector<double>& b);

/// Runs each of `commands` commands once per round, `count` rounds, in an
/// order rotated from round to round, and gives each one's time to `keep`
/// as (round, index, seconds).
void rounds(int count, std::size_t commands, const std::function<double(std::size_t)>& run,
            const std::function<void(int, std::size_t, double)>& keep);

/// The machine's load averages over 1, 5 and 15 minutes, as the kernel
/// says them; empty where it does not.
std::string machine_load();

}  // namespace kavbench

#endif  // KAV_BENCH_BENCH_STATS_H_
