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
#include <map>
#include <string>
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
    for (const std::vector<double>& in : inputs.signals) {
        tv1dSteps = tv1dWindowSteps = 0;
        TV1D_denoise_counted(in.data(), out.data(), n, lambda);
        steps += tv1dSteps;
        taken += tv1dSteps - tv1dWindowSteps;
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
    state.counters["steps"] = double(steps) / (double(n) * inputs.signals.size());
    state.counters["taken"] = double(taken) / (double(n) * inputs.signals.size());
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
            // shared machine the fastest run is the one least disturbed).
            const std::string name = run.run_name.str();
            const size_t slash = name.find('/');
            const std::string key = name.substr(slash + 1);
            const bool first = name.substr(0, slash) == "first";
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
};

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
                    benchmark::RegisterBenchmark(
                        name, runKernel, kernel ? TV1D_denoise : TV1D_reference, r.family, lambda)
                        ->Arg(n)
                        ->ArgName("n")
                        ->ComputeStatistics("min",
                                            [](const std::vector<double>& v) {
                                                return *std::min_element(v.begin(), v.end());
                                            })
                        ->Unit(benchmark::kMillisecond);
                }
        }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerRows();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
