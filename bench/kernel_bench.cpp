// Speed of TV1D_denoise on seeded signals, against the first plain reading of
// the walk and against a memcpy of the same buffer (the floor for anything
// that reads the input once and writes the output once).
//
// Rows: family, lambda, length n. Counters per row:
//   ns_per_sample  CPU time per call / n
//   x_memcpy       CPU time per call / CPU time of a memcpy of n doubles, in this run
//   steps          ordinary steps per sample of the plain walk (counted build of the kernel,
//                  not the product)
//   taken          of those, the steps the kernel takes (the others it stands in for
//                  by a window sum on monotone stretches)
// At the end a table of the product against the first walk, as ratios.
//
// The rows named trend/... (noisy slow trends, some of them minutes a call)
// time the product alone and are registered only when --benchmark_filter
// names them (its text holds "trend"); they bring their own white-noise rows,
// trend/noise/lambda:1, and a table of their time per sample over that of
// white noise with lambda 1 at the same length.
#include "TV1D_denoise.h"
#include "counted_kernel.h"
#include "families.h"
#include "reference_walk.h"
#include "signals.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// The inputs of one family and length. A small input replayed every call lets
// the branch predictor learn it, so below 1e5 samples the calls cycle through
// several differently seeded inputs (32 x 1e3 samples still fit in L2).
struct Inputs {
    Family family;
    int32_t n = 0;
    std::vector<std::vector<double>> signals;
    double memcpySeconds = 0; /* CPU time of one memcpy of n doubles */
};

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Only one family and length is kept at a time: at 1e7 samples each is 80 MB.
// Rows are registered so that all rows of one family and length run together.
const Inputs& inputsFor(Family family, int32_t n)
{
    static Inputs cached;
    if (cached.n == n && cached.family == family)
        return cached;
    cached = Inputs();
    cached.family = family;
    cached.n = n;
    const int count = n < 100000 ? 32 : 1;
    for (int i = 0; i < count; ++i)
        cached.signals.push_back(makeSignal(family, n, 1000 * family + i));

    std::vector<double> out(n);
    const size_t batch = 1 + 1000000 / n; /* the clock costs about a microsecond */
    size_t calls = 0;
    const double start = threadSeconds();
    double elapsed = 0;
    while (elapsed < 0.2) {
        for (size_t i = 0; i < batch; ++i, ++calls) {
            const std::vector<double>& in = cached.signals[calls % count];
            std::memcpy(out.data(), in.data(), n * sizeof(double));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        elapsed = threadSeconds() - start;
    }
    cached.memcpySeconds = elapsed / calls;
    return cached;
}

using Kernel = void (*)(const double*, double*, int32_t, double);

void runKernel(benchmark::State& state, Kernel kernel, Family family, double lambda)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Inputs& inputs = inputsFor(family, n);
    std::vector<double> out(n);

    uint64_t steps = 0, taken = 0;
    // A slow trend row's counted calls take about as long as its timed ones:
    // they are made once per row, not once per run of it. The counted build
    // finds the sample of each jump that a passage settles with the jumping
    // side's own additions, so on the worst case, whose passages run to the
    // end, it takes the plain walk's n*n/2 additions: past 1e5 samples that
    // row is not counted (its steps are the worst case's, about n/2 a sample).
    const bool counted = !(family == kTrendWorstCase && n > 100000);
    static std::map<std::tuple<int, int32_t, double>, std::pair<uint64_t, uint64_t>> trendCounts;
    const std::tuple<int, int32_t, double> key(family, n, lambda);
    const auto known = trendCounts.find(key);
    if (counted && known != trendCounts.end()) {
        steps = known->second.first;
        taken = known->second.second;
    } else if (counted) {
        for (const std::vector<double>& in : inputs.signals) {
            tv1dSteps = tv1dWindowSteps = 0;
            TV1D_denoise_counted(in.data(), out.data(), n, lambda);
            steps += tv1dSteps;
            taken += tv1dSteps - tv1dWindowSteps;
        }
        if (family >= kTrendRamp)
            trendCounts[key] = {steps, taken};
    }

    size_t k = 0;
    const double start = threadSeconds();
    for (auto _ : state) {
        kernel(inputs.signals[k].data(), out.data(), n, lambda);
        benchmark::ClobberMemory();
        k = k + 1 == inputs.signals.size() ? 0 : k + 1;
    }
    const double perCall = (threadSeconds() - start) / state.iterations();

    state.counters["ns_per_sample"] = 1e9 * perCall / n;
    state.counters["x_memcpy"] = perCall / inputs.memcpySeconds;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    state.counters["steps"] = counted ? double(steps) / (double(n) * inputs.signals.size()) : nan;
    state.counters["taken"] = counted ? double(taken) / (double(n) * inputs.signals.size()) : nan;
}

// The console output, and a table of ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min"))
                continue;
            // "first/steps/lambda:1/n:1000" and "new/steps/lambda:1/n:1000" make one
            // row; with repetitions their minima come last and stand for them (on a
            // shared machine the fastest run is the one least disturbed). A row run
            // a fixed number of times keeps its name without "/iterations:N".
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const size_t slash = name.find('/');
            const std::string key = name.substr(slash + 1);
            const std::string kernel = name.substr(0, slash);
            if (kernel == "trend" ||
                (kernel == "new" && key.compare(0, 15, "noise/lambda:1/") == 0)) {
                if (kernel == "trend" && trendRows_.find(key) == trendRows_.end())
                    trendOrder_.push_back(key);
                TrendRow& row = trendRows_[kernel == "trend" ? key : name];
                row.ns = run.counters.at("ns_per_sample").value;
                row.steps = run.counters.at("steps").value;
                row.taken = run.counters.at("taken").value;
                if (kernel == "trend")
                    continue;
            }
            const bool first = kernel == "first";
            if (rows_.find(key) == rows_.end()) /* rows may come interleaved */
                rowOrder_.push_back(key);
            Row& row = rows_[key];
            (first ? row.first : row.current) = run.counters.at("ns_per_sample").value;
            (first ? row.firstMemcpy : row.currentMemcpy) = run.counters.at("x_memcpy").value;
            row.steps = run.counters.at("steps").value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printTrendTable();
        bool paired = false;
        for (const std::string& name : rowOrder_)
            paired = paired || (rows_[name].first != 0 && rows_[name].current != 0);
        if (!paired)
            return;
        std::printf("\n| row | steps/sample | first / new | new x memcpy | first x memcpy |\n"
                    "|---|---:|---:|---:|---:|\n");
        double logSum = 0;
        int count = 0;
        for (const std::string& name : rowOrder_) {
            const Row& r = rows_[name];
            if (r.first == 0 || r.current == 0)
                continue;
            std::printf("| %s | %.2f | %.3f | %.1f | %.1f |\n", name.c_str(), r.steps,
                        r.first / r.current, r.currentMemcpy, r.firstMemcpy);
            if (name.size() > 10 && name.compare(name.size() - 10, 10, "/n:1000000") == 0) {
                logSum += std::log(r.first / r.current);
                ++count;
            }
        }
        if (count > 0)
            std::printf("\ngeometric mean of first / new over the %d rows at n = 1e6: %.3f\n",
                        count, std::exp(logSum / count));
    }

  private:
    struct Row {
        double first = 0, current = 0, firstMemcpy = 0, currentMemcpy = 0, steps = 0;
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> rowOrder_;

    // The trend rows by "family/lambda:L/n:N", and the white-noise rows with
    // lambda 1 ("noise/lambda:1/n:N" of the trend rows, "new/noise/lambda:1/n:N"
    // of the others), which they are measured against.
    struct TrendRow {
        double ns = 0, steps = 0, taken = 0;
    };
    std::map<std::string, TrendRow> trendRows_;
    std::vector<std::string> trendOrder_;

    // Three digits, and no exponent for large figures.
    static std::string figure(double v)
    {
        char text[32];
        if (v != v)
            return "-"; /* not counted */
        std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : "%.3g", v);
        return text;
    }

    // Time per sample over that of white noise with lambda 1 at the same n in
    // this run: its trend row, or else its row of the default set.
    void printTrendTable()
    {
        if (trendOrder_.empty())
            return;
        std::printf("\n| trend row | steps/sample | taken/sample | ns/sample | x noise lambda 1 |\n"
                    "|---|---:|---:|---:|---:|\n");
        for (const std::string& name : trendOrder_) {
            const TrendRow& r = trendRows_[name];
            const std::string n = name.substr(name.rfind('/'));
            double yardstick = 0;
            for (const std::string& noise : {"noise/lambda:1" + n, "new/noise/lambda:1" + n}) {
                const auto found = trendRows_.find(noise);
                if (yardstick == 0 && found != trendRows_.end())
                    yardstick = found->second.ns;
            }
            std::printf("| %s | %s | %s | %.1f | %s |\n", name.c_str(), figure(r.steps).c_str(),
                        figure(r.taken).c_str(), r.ns,
                        yardstick > 0 ? figure(r.ns / yardstick).c_str() : "-");
        }
    }
};

// One row: kernel on the family at lambda and length n, in milliseconds, with
// the fastest of its repetitions as the statistic "min".
benchmark::internal::Benchmark* registerRow(const char* name, Kernel kernel, Family family,
                                            double lambda, int32_t n)
{
    return benchmark::RegisterBenchmark(name, runKernel, kernel, family, lambda)
        ->Arg(n)
        ->ArgName("n")
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

void registerRows()
{
    struct Rows {
        Family family;
        std::vector<double> lambdas;
        int32_t minN, maxN;
    };
    const Rows rows[] = {
        {kSteps, {1, 10, 100}, 1000, 10000000},
        {kNoise, {0.1, 1, 10}, 1000, 10000000},
        {kWalk, {1}, 1000, 10000000},
        {kSine, {10}, 1000, 10000000},
        {kRamp, {1, 10, 100, 1000, 3000}, 1000, 100000},
        {kRampSlow, {1, 10, 100, 1000, 3000}, 1000, 100000},
        {kNoisyRamp3, {1, 10, 100}, 1000, 100000},
        {kNoisyRamp2, {1, 10, 100}, 1000, 100000},
        {kFallingRamp, {1, 100}, 1000, 100000},
        {kSlowSine, {1, 10, 100}, 1000, 100000},
        /* clean monotone stretches at 1e5 and 1e6 */
        {kRamp, {10000}, 100000, 100000},
        {kRamp, {100, 1000, 10000}, 1000000, 1000000},
        {kRampSlow, {10000}, 100000, 100000},
        {kRampSlow, {100, 1000, 10000}, 1000000, 1000000},
        {kFallingRamp, {1000, 10000}, 100000, 100000},
        {kFallingRamp, {100, 1000, 10000}, 1000000, 1000000},
        {kFallingSlow, {100, 1000, 10000}, 100000, 1000000},
        {kStaircase, {100, 1000, 10000}, 100000, 1000000},
        {kCleanSine, {100, 1000, 10000}, 100000, 1000000},
    };
    for (const Rows& r : rows)
        for (int32_t n : {1000, 100000, 1000000, 10000000}) {
            if (n < r.minN || n > r.maxN)
                continue;
            for (double lambda : r.lambdas)
                for (int kernel = 0; kernel < 2; ++kernel) {
                    /* The first walk takes about sqrt(4*lambda/slope) steps a
                     * sample on a clean ramp: rows beyond 1e9 steps in all
                     * (seconds a call) time the kernel alone. */
                    const double slope = std::fabs(rampSlope(r.family));
                    if (!kernel && slope > 0 && n * std::sqrt(4 * lambda / slope) > 1e9)
                        continue;
                    char name[64];
                    std::snprintf(name, sizeof name, "%s/%s/lambda:%g", kernel ? "new" : "first",
                                  kFamilyNames[r.family], lambda);
                    registerRow(name, kernel ? TV1D_denoise : TV1D_reference, r.family, lambda, n);
                }
        }
}

// Noisy slow trends, the product alone, each beside white noise with lambda
// 1 at the same length. A scan re-reads about sqrt(4*lambda/slope) samples
// per segment (up to the whole signal on the worst case), so some calls take
// seconds to minutes with the walk as it is: rows from length `once` on run
// once per repetition.
void registerTrendRows()
{
    struct Rows {
        Family family;
        std::vector<double> lambdas;
        std::vector<int32_t> lengths;
        int32_t once;
    };
    const int32_t never = 1 << 30;
    const Rows rows[] = {
        {kNoise, {1}, {10000, 100000, 1000000}, never},
        {kTrendRamp, {10, 100}, {100000, 1000000}, never},
        {kTrendRamp, {10000}, {100000, 1000000}, 1000000},
        {kTrendRampFine, {100000}, {100000, 1000000}, 100000},
        {kTrendSine, {10, 100}, {100000, 1000000}, never},
        {kTrendWalk, {10, 100, 10000}, {100000, 1000000}, never},
        {kTrendDecay, {1000}, {100000, 1000000}, 100000},
        {kTrendDaily, {10, 100}, {100000, 1000000}, never},
        {kTrendOffsetRamp, {1}, {100000, 1000000}, 100000},
        {kTrendWorstCase, {kWorstCaseLambda}, {10000, 100000, 1000000}, 100000},
    };
    for (const Rows& r : rows)
        for (int32_t n : r.lengths)
            for (double lambda : r.lambdas) {
                char name[64];
                std::snprintf(name, sizeof name, "trend/%s/lambda:%g", kFamilyNames[r.family],
                              lambda);
                benchmark::internal::Benchmark* row =
                    registerRow(name, TV1D_denoise, r.family, lambda, n);
                if (n >= r.once)
                    row->Iterations(1);
            }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerRows();
    if (benchmark::GetBenchmarkFilter().find("trend") != std::string::npos)
        registerTrendRows();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
