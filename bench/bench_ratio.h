// Shared by the benchmarks: a console reporter that also keeps each
// benchmark's time per iteration, so that a program can print its figures
// as ratios taken in the same run (the machines are shared and noisy, so
// an absolute time means little). The figures are CPU time, which other
// work on a loaded machine disturbs less than wall time; with
// --benchmark_repetitions=N the least of the N.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                // With repetitions the least time stands: on a shared machine
                // the others are mostly time lost to other work.
                const double ns = r.GetAdjustedCPUTime() * to_ns(r.time_unit);
                auto [it, fresh] = ns_.try_emplace(r.benchmark_name(), ns);
                if (!fresh && ns < it->second) it->second = ns;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // Nanoseconds per iteration of a benchmark by name; 0 when it did not run.
    double ns(const std::string& name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? 0.0 : it->second;
    }
    // One line: our figure, the baseline's and the ratio.
    double ratio(const std::string& ours, const std::string& base, const char* goal) const {
        double a = ns(ours), b = ns(base);
        double r = b > 0 ? a / b : 0.0;
        std::printf("%-44s %12.2f ns  vs %-28s %12.2f ns  ratio %6.2fx  (goal %s)\n", ours.c_str(), a,
                    base.c_str(), b, r, goal);
        return r;
    }

private:
    static double to_ns(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1.0;
        }
    }
    std::map<std::string, double> ns_;
};

// Runs the registered benchmarks through the reporter; false on bad flags.
inline bool bench_run(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    return true;
}
