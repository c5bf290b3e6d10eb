// Timing and reporting shared by the benchmarks: each measurement prints one line,
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, from the medians of several runs.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace qe::bench {

inline int runs = 5;

inline double timeMs(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline void printLine(const char* name, double ours, double baseline) {
    std::printf("BENCH %s %.3f %.3f %.2f\n", name, ours, baseline, ours / baseline);
    std::fflush(stdout);
}

// Ours and the baseline alternately, each run after its reset (untimed).
inline void report(const char* name, const std::function<void()>& ours,
                   const std::function<void()>& baseline, const std::function<void()>& reset = {}) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        if (reset) reset();
        a.push_back(timeMs(ours));
        if (reset) reset();
        b.push_back(timeMs(baseline));
    }
    printLine(name, median(a), median(b));
}

// Ours against a fixed goal time.
inline void reportGoal(const char* name, const std::function<void()>& ours, double goalMs) {
    std::vector<double> a;
    for (int i = 0; i < runs; ++i) a.push_back(timeMs(ours));
    printLine(name, median(a), goalMs);
}

}  // namespace qe::bench
