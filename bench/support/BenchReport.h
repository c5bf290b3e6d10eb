// Timing and reporting shared by the benchmarks: each measurement prints one line,
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, from the medians of several runs. A benchmark
// that fails prints BENCH_FAILED <name> <error> instead, the others still run, and the
// executable ends with exitStatus(): not 0 when any failed. A benchmark whose work grows with
// the data also prints BENCH_MEM <name> <ours_MB> <baseline_MB> <ratio>: the peak resident
// memory each run added (library pages already in memory are not counted as added).
#pragma once
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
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

inline long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return 0;
}

// Puts the pages of the process's files that are in memory into this process's page tables.
// A forked child starts without them: the code and read-only data a run is the first in the
// child to touch would count as memory it added, some MB of shared library pages that no
// run holds and that grow with how much code it runs, not with its data.
inline void mapResidentFilePages() {
    std::ifstream maps("/proc/self/maps");
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    std::string line;
    std::vector<unsigned char> resident;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        char perms[5] = {}, device[16] = {};
        int path = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %lx %15s %lu %n", &from, &to, perms, &offset,
                        device, &inode, &path) < 6)
            continue;
        // Readable mappings of files only: no anonymous memory, no devices.
        if (inode == 0 || perms[0] != 'r' || path <= 0 || line.compare(size_t(path), 1, "/") != 0 ||
            line.compare(size_t(path), 5, "/dev/") == 0)
            continue;
        resident.resize((to - from) / page);
        if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) continue;
        // A page in the page cache lies within its file: reading it cannot fault.
        for (size_t i = 0; i < resident.size(); ++i)
            if (resident[i] & 1) (void)*reinterpret_cast<const volatile char*>(from + i * page);
    }
}

// The peak resident memory one run adds, in MB: the run goes in a child of this process, so
// that neither run reuses memory the other freed. -1 when the child failed.
inline double peakMb(const std::function<void()>& run) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child starts with the parent's free heap resident and the parent's peak: the
        // heap is given back, and "5" sets the peak to what is resident now.
        malloc_trim(0);
        mapResidentFilePages();
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS");
        long added = -1;
        try {
            run();
            added = statusKb("VmHWM") - before;
        } catch (...) {
        }
        if (write(fds[1], &added, sizeof added) != sizeof added) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    long added = -1;
    if (read(fds[0], &added, sizeof added) != sizeof added) added = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return added < 0 ? -1 : added / 1024.0;
}

// The same in this process, for a run that needs the threads this process started (a forked
// child has only the thread that forked): the free heap is handed back first, so that little of
// an earlier run's memory is there for this one to reuse.
inline double peakMbHere(const std::function<void()>& run) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS");
    run();
    return (statusKb("VmHWM") - before) / 1024.0;
}

// Peak memory of ours beside the baseline's; a baseline under 1 MB counts as 1 MB, so that the
// ratio of two tiny peaks is not noise. `here`: measured in this process (peakMbHere).
inline void reportMem(const char* name, const std::function<void()>& ours,
                      const std::function<void()>& baseline,
                      const std::function<void()>& reset = {}, bool here = false) {
    guarded(name, [&] {
        if (reset) reset();
        const double a = here ? peakMbHere(ours) : peakMb(ours);
        if (reset) reset();
        const double b = here ? peakMbHere(baseline) : peakMb(baseline);
        if (a < 0 || b < 0) {
            std::printf("BENCH_FAILED %s the memory run failed\n", name);
            ++failures();
            return;
        }
        std::printf("BENCH_MEM %s %.1f %.1f %.2f\n", name, a, b, a / std::max(b, 1.0));
        std::fflush(stdout);
    });
}

// The time, then the peak memory, of the same two runs.
inline void reportWithMem(const char* name, const std::function<void()>& ours,
                          const std::function<void()>& baseline,
                          const std::function<void()>& reset = {}, bool here = false) {
    report(name, ours, baseline, reset);
    reportMem(name, ours, baseline, reset, here);
}

}  // namespace qe::bench
