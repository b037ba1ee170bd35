#pragma once
// One way for every benchmark to state a figure beside its goal. A benchmark prints each ratio
// with PrintRatio; `./run bench` collects these lines from every benchmark into one table.
//
//   bench::TimesReporter reporter;             // keeps each benchmark's time per iteration
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   bench::PrintRatio("frame step / fair virtual loop",
//                     reporter.Time("BM_FrameStep") / reporter.Time("BM_FairLoop"), bench::AtMost(1.5));
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Goal {
    bool atMost;
    double value;
};
inline Goal AtMost(double value) {
    return {true, value};
}
inline Goal AtLeast(double value) {
    return {false, value};
}

/// The line the runner reads: "ratio<TAB>name<TAB>value<TAB><= or >=<TAB>goal". A ratio that
/// could not be measured (a baseline of 0) is printed as "nan" and counts as a miss.
inline void PrintRatio(std::string_view name, double value, Goal goal) {
    std::printf("ratio\t%.*s\t%.3f\t%s\t%.3f\n", int(name.size()), name.data(), value,
                goal.atMost ? "<=" : ">=", goal.value);
    std::fflush(stdout);
}

/// Console output as usual, and the real time per iteration of each benchmark (the median of its
/// repetitions: the machine is shared and noisy).
class TimesReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration)
                samples_[Key(run)].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")  // repetitions reported as aggregates only
                medians_[Key(run)] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// Time per iteration in the benchmark's own unit; 0 when it did not run.
    double Time(const std::string& name) const {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty()) return 0;
        std::vector<double> v = s->second;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    /// a / b, or NaN when either did not run.
    double Ratio(const std::string& a, const std::string& b) const {
        const double ta = Time(a), tb = Time(b);
        return ta > 0 && tb > 0 ? ta / tb : std::numeric_limits<double>::quiet_NaN();
    }

  private:
    // The benchmark's name and arguments, without the repetition count.
    static std::string Key(const Run& run) {
        const auto& n = run.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

}  // namespace bench
