// Ordinary steps per sample of the walk on signals that come near its
// quadratic worst case: clean ramps, chirps and smooth signals with large
// lambda. Prints a table; not a test (run build/default/tests/steps_survey).
#include "counted_kernel.h"
#include "signals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Uniform in [-0.5, 0.5): enough noise to break a clean shape.
double noise(Rng& rng)
{
    return rng.uniform() - 0.5;
}

// Calls f once for each i from 0 up, before the kernel runs; callers whose f carries state from
// sample to sample depend on that order. n must be at least 1 for the division by n.
void row(const char* name, int32_t n, double lambda, const std::function<double(int32_t)>& f)
{
    std::vector<double> y(n), x(n);
    for (int32_t i = 0; i < n; ++i)
        y[i] = f(i);
    // The step counter is global, so without this reset a row would include the steps of the rows
    // before it.
    tv1dSteps = 0;
    TV1D_denoise_counted(y.data(), x.data(), n, lambda);
    // Counts maximal runs of exactly equal output: 2 2 5 5 1 gives 3. Neighbouring segments that
    // land on the same value count as one.
    int32_t segments = 1;
    for (int32_t i = 1; i < n; ++i)
        segments += x[i] != x[i - 1];
    std::printf("%-34s %7d %9g %12.1f %9d\n", name, n, lambda, (double)tv1dSteps / n, segments);
}

} // namespace

int main()
{
    const double pi = 3.141592653589793;
    const int32_t n = 20000;
    std::printf("%-34s %7s %9s %12s %9s\n", "signal", "n", "lambda", "steps/sample", "segments");
    for (double slope : {1e-3, 1e-1, 1.0})
        for (double lambda : {1.0, 100.0, 1e4}) {
            char name[64];
            // The label carries the root worked out for the row: slope 1e-3 with lambda 100 gives
            // sqrt(400000), printed as 632.
            std::snprintf(name, sizeof name, "ramp, slope %g (sqrt(4l/s) %.0f)", slope,
                          std::sqrt(4 * lambda / slope));
            row(name, n, lambda, [=](int32_t i) { return slope * i; });
        }
    // Captured by reference below, so that each noise call advances this one generator.
    Rng seed(1);
    row("ramp 1e-3 + noise", n, 100, [&](int32_t i) { return 1e-3 * i + noise(seed); });
    row("parabola 0..1", n, 1, [=](int32_t i) { return std::pow((double)i / n, 2); });
    row("parabola 0..1", n, 100, [=](int32_t i) { return std::pow((double)i / n, 2); });
    row("sqrt 0..1", n, 10, [=](int32_t i) { return std::sqrt((double)i / n); });
    row("exp decay", n, 10, [=](int32_t i) { return std::exp(-5.0 * i / n); });
    for (double lambda : {1.0, 100.0, 1e4})
        row("sine, one period", n, lambda, [=](int32_t i) { return std::sin(2 * pi * i / n); });
    for (double lambda : {1.0, 100.0})
        row("sine, 20 periods", n, lambda, [=](int32_t i) { return std::sin(40 * pi * i / n); });
    // The phase is 2 pi * 50 t^2, so half way along 12.5 periods have passed, and near the right
    // end one period spans about 200 samples.
    for (double lambda : {0.1, 1.0, 10.0, 100.0})
        row("chirp 0..50 periods", n, lambda, [=](int32_t i) {
            const double t = (double)i / n;
            return std::sin(pi * 100 * t * t);
        });
    // Centred on sample 10000 with t = 1 at 2500 samples from it, so the ends, at |t| near 4, are
    // almost 0.
    row("gaussian bump", n, 100, [=](int32_t i) {
        const double t = (i - n / 2.0) / (n / 8.0);
        return std::exp(-t * t);
    });
    // Restarting the generator makes the random walk independent of the draws above; the noise row
    // after it continues the same stream, so swapping the two rows changes both signals.
    seed = Rng(2);
    double walk = 0;
    row("random walk", n, 1e4, [&](int32_t) { return walk += noise(seed); });
    row("noise", n, 1e4, [&](int32_t) { return noise(seed); });
    return 0;
}
