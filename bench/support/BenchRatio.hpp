#pragma once
// One way for every benchmark to state a figure beside its goal. A benchmark prints each ratio
// with PrintRatio; `./run bench` collects these lines from every benchmark into one table.
//
//   BENCHMARK(BM_FrameStep)->Apply(bench::Trials);   // repeated, with min/median/max kept
//   bench::TimesReporter reporter;                   // keeps each benchmark's times
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   bench::PrintRatio("frame step / fair virtual loop",
//                     reporter.Ratio("BM_FrameStep", "BM_FairLoop"), bench::AtMost(1.5));
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

/// A figure over repeated trials. The verdict is taken on the median; min and max show how far
/// the trials spread on a shared machine.
struct Spread {
    double min = std::numeric_limits<double>::quiet_NaN();
    double median = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    Spread() = default;
    Spread(double v) : min(v), median(v), max(v) {}  // one trial
    Spread(double lo, double mid, double hi) : min(lo), median(mid), max(hi) {}
};

/// The spread of a set of trials (NaN when there are none).
inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double mid = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), mid, v.back()};
}

/// The line the runner reads:
/// "ratio<TAB>name<TAB>median<TAB><= or >=<TAB>goal<TAB>min<TAB>max". A ratio that could not be
/// measured (a baseline of 0) is printed as "nan" and counts as a miss.
inline void PrintRatio(std::string_view name, Spread s, Goal goal) {
    std::printf("ratio\t%.*s\t%.3f\t%s\t%.3f\t%.3f\t%.3f\n", int(name.size()), name.data(), s.median,
                goal.atMost ? "<=" : ">=", goal.value, s.min, s.max);
    std::fflush(stdout);
}

inline double MinOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
inline double MaxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

/// Five trials reported as aggregates, min and max among them.
inline void Trials(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", MinOf)
        ->ComputeStatistics("max", MaxOf);
}

/// Console output as usual, and the real time per iteration of each benchmark: its trials, or
/// the min/median/max aggregates of its repetitions.
class TimesReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration)
                samples_[Key(run)].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median" || run.aggregate_name == "min" ||
                     run.aggregate_name == "max")
                aggregates_[Key(run)][run.aggregate_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// The trials' times per iteration in the benchmark's own unit; NaN when it did not run.
    Spread Times(const std::string& name) const {
        if (auto a = aggregates_.find(name); a != aggregates_.end() && a->second.count("median")) {
            const auto& m = a->second;
            const double mid = m.at("median");
            return {m.count("min") ? m.at("min") : mid, mid, m.count("max") ? m.at("max") : mid};
        }
        auto s = samples_.find(name);
        if (s == samples_.end()) return {};
        return SpreadOf(s->second);
    }
    /// The median time per iteration; 0 when it did not run.
    double Time(const std::string& name) const {
        const double t = Times(name).median;
        return std::isnan(t) ? 0 : t;
    }
    /// a / b over the trials: fastest over fastest, median over median, slowest over slowest.
    /// NaN when either did not run.
    Spread Ratio(const std::string& a, const std::string& b) const {
        const Spread ta = Times(a), tb = Times(b);
        auto div = [](double x, double y) {
            return x > 0 && y > 0 ? x / y : std::numeric_limits<double>::quiet_NaN();
        };
        const double lo = div(ta.min, tb.min), mid = div(ta.median, tb.median), hi = div(ta.max, tb.max);
        return {std::min({lo, mid, hi}), mid, std::max({lo, mid, hi})};
    }

  private:
    // The benchmark's name and arguments, without the repetition count.
    static std::string Key(const Run& run) {
        const auto& n = run.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, std::map<std::string, double>> aggregates_;
};

}  // namespace bench
