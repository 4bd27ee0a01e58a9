#pragma once

// Benchmarks that measure our code against a reference doing the same work in the same run. The
// machines are shared, so absolute times drift; the ratio of two medians taken side by side does not.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qv::testing {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double seconds_of(std::function<void()> const& work)
{
    auto const start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs ours and the reference alternately, `rounds` times each, and reports the medians in
// milliseconds with their ratio (ours / reference). `before_each`, when given, runs untimed before
// every timed run.
inline void compare_with_reference(benchmark::State& state, std::function<void()> const& ours,
    std::function<void()> const& reference, int rounds = 5, std::function<void()> const& before_each = {})
{
    auto const timed = [&](std::function<void()> const& work) {
        if (before_each)
            before_each();
        return seconds_of(work);
    };
    std::vector<double> ours_times;
    std::vector<double> reference_times;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            reference_times.push_back(timed(reference));
            ours_times.push_back(timed(ours));
        }
    }
    double const ours_ms = median(ours_times) * 1e3;
    double const reference_ms = median(reference_times) * 1e3;
    state.counters["ours_ms"] = ours_ms;
    state.counters["reference_ms"] = reference_ms;
    state.counters["ratio"] = reference_ms > 0 ? ours_ms / reference_ms : 0;
}

// Kilobytes from a line of /proc/self/status such as "VmHWM:  1234 kB".
inline long status_kilobytes(std::string const& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":"))
            return std::stol(line.substr(key.size() + 1));
    }
    return 0;
}

// How far the process's resident memory rose above where it stood while `work` ran, in bytes.
inline double peak_memory_rise(std::function<void()> const& work)
{
    // Large blocks are mapped and unmapped on their own, so memory freed earlier is not reused
    // unseen and every block the work holds shows in the resident size.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    malloc_trim(0);
    // Writing 5 resets the peak resident size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    long const before = status_kilobytes("VmRSS");
    work();
    return static_cast<double>(status_kilobytes("VmHWM") - before) * 1024;
}

} // namespace qv::testing
