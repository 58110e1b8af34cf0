#ifndef KESPAR_TESTS_SIGNALS_H
#define KESPAR_TESTS_SIGNALS_H

// Seeded test and benchmark signals that have the same bits on every build:
// only integer arithmetic, exact conversions, +, -, * and / in a fixed order
// (compile with -ffp-contract=off), no library distributions and no libm
// beyond fabs.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// splitmix64: a 64-bit state advanced by a constant and mixed.
struct Rng {
    uint64_t state;

    explicit Rng(uint64_t seed) : state(seed) {}

    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), a multiple of 2^-53 (exact).
    double uniform()
    {
        return static_cast<double>(next() >> 11) * 0x1p-53;
    }

    // Uniform integer in [0, n).
    uint32_t below(uint32_t n)
    {
        return static_cast<uint32_t>((next() >> 32) * n >> 32);
    }

    // Mean 0, standard deviation 1: the sum of twelve uniforms less 6.
    double gaussian()
    {
        double s = 0;
        for (int i = 0; i < 12; ++i)
            s += uniform();
        return s - 6;
    }
};

// sin(t) for t in [-pi, pi], by its Taylor series to t^17 (about 1e-7 off at
// the ends; only the bits must be fixed, not the accuracy).
inline double seriesSin(double t)
{
    const double t2 = t * t;
    double term = t;
    double sum = t;
    for (int k = 1; k <= 8; ++k) {
        term = -term * t2 / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// White Gaussian noise of standard deviation sigma.
inline std::vector<double> noiseSignal(Rng& rng, int32_t n, double sigma)
{
    std::vector<double> y(n);
    for (double& v : y)
        v = sigma * rng.gaussian();
    return y;
}

// Piecewise constant with about n/meanRun jumps to uniform levels in
// [-height, height], plus Gaussian noise of standard deviation sigma.
inline std::vector<double> stepsSignal(Rng& rng, int32_t n, int32_t meanRun, double height,
                                       double sigma)
{
    std::vector<double> y(n);
    double level = height * (2 * rng.uniform() - 1);
    for (double& v : y) {
        if (rng.below(meanRun) == 0)
            level = height * (2 * rng.uniform() - 1);
        v = level + sigma * rng.gaussian();
    }
    return y;
}

// Random walk with Gaussian increments of standard deviation sigma.
inline std::vector<double> walkSignal(Rng& rng, int32_t n, double sigma)
{
    std::vector<double> y(n);
    double s = 0;
    for (double& v : y) {
        s += sigma * rng.gaussian();
        v = s;
    }
    return y;
}

// amplitude * sin(2 pi i / period) plus Gaussian noise of standard deviation sigma.
inline std::vector<double> sineSignal(Rng& rng, int32_t n, int32_t period, double amplitude,
                                      double sigma)
{
    const double pi = 3.141592653589793;
    std::vector<double> y(n);
    for (int32_t i = 0; i < n; ++i) {
        const double t = 2 * pi * (i % period) / period - pi; /* in [-pi, pi) */
        y[i] = -amplitude * seriesSin(t) + sigma * rng.gaussian();
    }
    return y;
}

// offset + slope * i, no noise.
inline std::vector<double> rampSignal(int32_t n, double offset, double slope)
{
    std::vector<double> y(n);
    for (int32_t i = 0; i < n; ++i)
        y[i] = offset + slope * i;
    return y;
}

// The walk's constructed worst case: a slow ramp whose every scan runs to the
// right end and closes a single sample, n*(n-1)/2 ordinary steps in all (n >= 3).
// y[i] = 1 + e*(i-1) for i = 1 .. n-2 with e = 3.9*lambda/((n-1)(n-2)), the
// first sample lambda + e/2 below y[1], the last 1000 above y[n-2].
inline std::vector<double> worstCaseSignal(int32_t n, double lambda)
{
    const double e = 3.9 * lambda / ((double)(n - 1) * (n - 2));
    std::vector<double> y(n);
    for (int32_t i = 1; i <= n - 2; ++i)
        y[i] = 1 + e * (i - 1);
    y[0] = y[1] - lambda - e / 2;
    y[n - 1] = y[n - 2] + 1000;
    return y;
}

// Runs of small integer levels (0 .. levels-1) times scale: many equal samples.
inline std::vector<double> repeatsSignal(Rng& rng, int32_t n, uint32_t levels, double scale)
{
    std::vector<double> y(n);
    double v = 0;
    for (double& s : y) {
        if (rng.below(4) == 0)
            v = scale * rng.below(levels);
        s = v;
    }
    return y;
}

// A signal of one of several shapes, drawn from rng. Each draw is a statement
// of its own: the order in which a call's arguments are evaluated is not fixed.
inline std::vector<double> seededSignal(Rng& rng, int32_t n, double scale)
{
    switch (rng.below(6)) {
    case 0:
        return noiseSignal(rng, n, scale);
    case 1: {
        const int32_t meanRun = 1 + rng.below(200);
        const double sigma = scale * rng.uniform();
        return stepsSignal(rng, n, meanRun, 10 * scale, sigma);
    }
    case 2: {
        const double offset = scale * rng.gaussian();
        const double slope = scale * rng.gaussian() * 1e-2;
        return rampSignal(n, offset, slope);
    }
    case 3:
        return repeatsSignal(rng, n, 1 + rng.below(4), scale);
    case 4:
        return walkSignal(rng, n, scale);
    default:
        return sineSignal(rng, n, 1 + rng.below(1000), 10 * scale, scale);
    }
}

// 2^e, exact for e from -1074 to 1023 (halving is exact down to the smallest
// subnormal).
inline double twoTo(int e)
{
    double p = 1;
    for (; e > 0; --e)
        p *= 2;
    for (; e < 0; ++e)
        p /= 2;
    return p;
}

// An infinity of either sign or a NaN in place of one sample of y.
inline void putNonFinite(Rng& rng, std::vector<double>& y)
{
    const double nonFinite[] = {std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    y[rng.below(static_cast<uint32_t>(y.size()))] = nonFinite[rng.below(3)];
}

// Shapes made to start, end and break the stretches on which the walk skips
// the side that cannot jump.
enum Shape { kPlainRamp, kNoisyRamp, kDrop, kStairs, kUlpSteps, kBend, kNonFinite, kShapes };

// A ramp of the given slope from offset, shaped into one of the cases above.
inline std::vector<double> skipSignal(Rng& rng, Shape shape, int32_t n, double offset, double slope)
{
    std::vector<double> y = rampSignal(n, offset, slope);
    const double ulp = (std::fabs(offset) + std::fabs(slope) * n + 1e-300) * 0x1p-52;
    switch (shape) {
    case kNoisyRamp: /* noise from far below to far above the slope */ {
        const double sigma = std::fabs(slope) * twoTo(static_cast<int>(rng.below(24)) - 12);
        for (double& v : y)
            v += sigma * rng.gaussian();
        break;
    }
    case kDrop: /* the ramp turns back at a random place: skipping must stop there */ {
        const int32_t at = static_cast<int32_t>(rng.below(n));
        const double drop = std::fabs(slope) * n * (rng.uniform() * 4 - 2);
        for (int32_t i = at; i < n; ++i)
            y[i] = y[i] - 2 * slope * (i - at) - drop;
        break;
    }
    case kStairs: /* plateaus: samples equal to the bound of a long segment */ {
        const int32_t run = 1 + static_cast<int32_t>(rng.below(40));
        for (int32_t i = 0; i < n; ++i)
            y[i] = offset + slope * run * (i / run);
        break;
    }
    case kUlpSteps: /* a ramp a few units in the last place high */
        for (int32_t i = 0; i < n; ++i)
            y[i] = offset + ulp * (i / (1 + static_cast<int32_t>(rng.below(4))));
        break;
    case kBend: /* rising, then falling, then rising: both sides get skipped */
        for (int32_t i = 0; i < n; ++i) {
            const int32_t t = i % 200;
            y[i] = offset + slope * (t < 100 ? t : 200 - t);
        }
        break;
    case kNonFinite: /* an infinity or a NaN in the middle of a ramp */
        putNonFinite(rng, y);
        break;
    default:
        break;
    }
    return y;
}

#endif
