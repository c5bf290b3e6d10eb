// Timing and reporting shared by the benchmarks: each measurement prints one line,
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, from the medians of several runs. A benchmark
// that fails prints BENCH_FAILED <name> <error> instead, the others still run, and the
// executable ends with exitStatus(): not 0 when any failed.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace qe::bench {

inline int runs = 5;

inline int& failures() {
    static int count = 0;
    return count;
}

// Runs one benchmark; an error it raises is printed and counted instead of ending the run.
inline void guarded(const char* name, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::printf("BENCH_FAILED %s %s\n", name, e.what());
        ++failures();
    } catch (...) {
        std::printf("BENCH_FAILED %s (unknown error)\n", name);
        ++failures();
    }
    std::fflush(stdout);
}

// What main returns: 0 when every benchmark ran.
inline int exitStatus() {
    return failures() == 0 ? 0 : 1;
}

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
    guarded(name, [&] {
        std::vector<double> a, b;
        for (int i = 0; i < runs; ++i) {
            if (reset) reset();
            a.push_back(timeMs(ours));
            if (reset) reset();
            b.push_back(timeMs(baseline));
        }
        printLine(name, median(a), median(b));
    });
}

// Ours against a fixed goal time.
inline void reportGoal(const char* name, const std::function<void()>& ours, double goalMs) {
    guarded(name, [&] {
        std::vector<double> a;
        for (int i = 0; i < runs; ++i) a.push_back(timeMs(ours));
        printLine(name, median(a), goalMs);
    });
}

}  // namespace qe::bench
