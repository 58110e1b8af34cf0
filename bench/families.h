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
                                           "sine_clean"};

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
    default: /* period 30000 samples, amplitude 1, noise 0.001 */
        return sineSignal(rng, n, 30000, 1, 0.001);
    }
}

#endif
