#ifndef KESPAR_BENCH_FAMILIES_H
#define KESPAR_BENCH_FAMILIES_H

// The benchmark's signal families, seeded, with the same bits on every build.
#include "signals.h"

#include <cstdint>
#include <vector>

enum Family {
    kSteps,
    kNoise,
    kWalk,
    kSine,
    kRamp,
    /* smooth signals, where the walk skips the side that cannot jump */
    kRampSlow,
    kNoisyRamp3,
    kNoisyRamp2,
    kFallingRamp,
    kSlowSine,
    /* clean monotone stretches, where the walk finds each jump from a window sum */
    kFallingSlow,
    kStaircase,
    kCleanSine,
    /* noisy slow trends (rows named trend/..., run only when a filter names them) */
    kTrendRamp,
    kTrendRampFine,
    kTrendSine,
    kTrendWalk,
    kTrendDecay,
    kTrendDaily,
    kTrendOffsetRamp,
    kTrendWorstCase,
};
inline const char* const kFamilyNames[] = {"steps",
                                           "noise",
                                           "walk",
                                           "sine",
                                           "ramp",
                                           "ramp_1e-5",
                                           "ramp_sigma_0.001",
                                           "ramp_sigma_0.01",
                                           "ramp_falling",
                                           "slow_sine",
                                           "ramp_falling_1e-5",
                                           "staircase",
                                           "sine_clean",
                                           "ramp_noise_0.01",
                                           "ramp_noise_3e-4",
                                           "sine_1e5_noise_1e-3",
                                           "walk_1e-3_noise_0.01",
                                           "decay_noise_1e-5",
                                           "daily_temperature",
                                           "offset_ramp",
                                           "worst_case_noise"};

// The weight the worst-case family is built for, and must be run with.
constexpr double kWorstCaseLambda = 1;

// exp(t) for |t| up to about 10: the series to t^10 at t/1024, squared ten
// times (only the bits must be fixed, not the last digits).
inline double seriesExp(double t)
{
    const double u = t / 1024;
    double term = 1;
    double sum = 1;
    for (int k = 1; k <= 10; ++k) {
        term = term * u / k;
        sum += term;
    }
    for (int k = 0; k < 10; ++k)
        sum *= sum;
    return sum;
}

// Adds Gaussian noise of standard deviation sigma to every sample of y.
inline void addNoise(Rng& rng, std::vector<double>& y, double sigma)
{
    for (double& v : y)
        v += sigma * rng.gaussian();
}

// The slope of a clean ramp family, 0 for the others.
inline double rampSlope(Family family)
{
    switch (family) {
    case kRamp:
    case kStaircase:
        return 1e-3;
    case kRampSlow:
        return 1e-5;
    case kFallingRamp:
        return -1e-3;
    case kFallingSlow:
        return -1e-5;
    default:
        return 0;
    }
}

inline std::vector<double> makeSignal(Family family, int32_t n, uint64_t seed)
{
    Rng rng(seed);
    switch (family) {
    case kSteps: /* about n/1000 jumps to levels in [-10, 10], noise sigma 1 */
        return stepsSignal(rng, n, 1000, 10, 1);
    case kNoise:
        return noiseSignal(rng, n, 1);
    case kWalk:
        return walkSignal(rng, n, 1);
    case kSine:
        return sineSignal(rng, n, 4096, 10, 1);
    case kRamp: /* clean, slope 1e-3: about sqrt(4 lambda / slope) steps per sample */
        return rampSignal(n, 0, 1e-3);
    case kRampSlow:
        return rampSignal(n, 0, 1e-5);
    case kNoisyRamp3:
    case kNoisyRamp2: {
        std::vector<double> y = rampSignal(n, 0, 1e-3);
        const double sigma = family == kNoisyRamp3 ? 0.001 : 0.01;
        for (double& v : y)
            v += sigma * rng.gaussian();
        return y;
    }
    case kFallingRamp:
        return rampSignal(n, 0, -1e-3);
    case kFallingSlow:
        return rampSignal(n, 0, -1e-5);
    case kStaircase: /* 1e-3 every 10 samples */ {
        std::vector<double> y(n);
        for (int32_t i = 0; i < n; ++i)
            y[i] = 1e-3 * (i / 10);
        return y;
    }
    case kCleanSine: /* period 30000 samples, amplitude 1, no noise */
        return sineSignal(rng, n, 30000, 1, 0);
    case kTrendRamp: /* slope 1e-3, noise 0.01 */
    case kTrendRampFine: /* slope 1e-3, noise 0.3 times the slope */ {
        std::vector<double> y = rampSignal(n, 0, 1e-3);
        addNoise(rng, y, family == kTrendRamp ? 0.01 : 3e-4);
        return y;
    }
    case kTrendSine: /* period 1e5 samples, amplitude 1, noise 0.001 */
        return sineSignal(rng, n, 100000, 1, 0.001);
    case kTrendWalk: /* a random walk of Gaussian steps 1e-3 (it drifts by about
                        1e-3*sqrt(i) over i samples), plus white noise 0.01 */
    {
        std::vector<double> y = walkSignal(rng, n, 1e-3);
        addNoise(rng, y, 0.01);
        return y;
    }
    case kTrendDecay: /* a cooling curve exp(-5 i/n) from 1, noise 1e-5 */ {
        std::vector<double> y(n);
        for (int32_t i = 0; i < n; ++i)
            y[i] = seriesExp(-5.0 * i / n);
        addNoise(rng, y, 1e-5);
        return y;
    }
    case kTrendDaily: /* one sample a minute: 15 + 5 sin(2 pi i/1440), a drift of
                         1e-5 a sample (10 per 1e6 samples), noise 0.1 */
    {
        std::vector<double> y = sineSignal(rng, n, 1440, 5, 0.1);
        for (int32_t i = 0; i < n; ++i)
            y[i] += 15 + 1e-5 * i;
        return y;
    }
    case kTrendOffsetRamp: /* clean, 1e6 + 1e-8 i: some 86 ulps a sample */
        return rampSignal(n, 1e6, 1e-8);
    case kTrendWorstCase: /* the walk's worst case for kWorstCaseLambda, plus noise
                             of a quarter of its step */
    {
        const double e = 3.9 * kWorstCaseLambda / ((double)(n - 1) * (n - 2));
        std::vector<double> y = worstCaseSignal(n, kWorstCaseLambda);
        addNoise(rng, y, e / 4);
        return y;
    }
    default: /* period 30000 samples, amplitude 1, noise 0.001 */
        return sineSignal(rng, n, 30000, 1, 0.001);
    }
}

#endif
