#ifndef KESPAR_TESTS_MARGIN_ADVERSARY_H
#define KESPAR_TESTS_MARGIN_ADVERSARY_H

// Inputs made to break the skip margin of smooth stretches. A plateau a little
// above a first sample ends a long scan in an upward jump, so that the next
// scan skips the low side; the adversary then adds, step by step, the lowest
// sample that the skip test still takes with a given margin. The running sum
// that the test compares with rounds away from the low level that the plain
// walk computes, and with too small a margin the samples it takes fall below
// that level: the plain walk's low side jumps where the skipping one never
// looks. Each step's input is tried twice, ending at that sample (the right
// end replays the stretch) and ending with a sample that makes the high side
// jump (the stretch is then dropped unseen).
//
// The adversary keeps the skip's state as the kernel does (sum, count, margin,
// cap from the level at the restart) and asks the kernel's own test,
// tv1dSkipTakes, which samples pass.

#include "bits.h"
#include "checked_kernel.h"
#include "signals.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct AdversaryTrial {
    double lambda;
    std::vector<double> plateau; // y[0 .. P]: the first sample and the plateau
    double base;                 // y[0]
    double ulp;                  // of the samples
    int64_t lambdaUlps;
};

// A trial's magnitude and lambda: samples from 2**minExponent to
// 2**(maxExponent + 1) in magnitude, lambda a whole number of their ulps from 3
// to 1e4, and a plateau whose scan jumps after 18 to 60 samples. Subnormal
// samples are spaced 2**-1074 apart.
inline AdversaryTrial adversaryTrial(Rng& rng, int minExponent = -40, int maxExponent = 40)
{
    AdversaryTrial t;
    const int exponent = minExponent + static_cast<int>(rng.below(maxExponent - minExponent + 1));
    t.base = std::ldexp(1 + rng.uniform() / 2, exponent); /* b + 4e4 ulps stays in the binade */
    t.ulp = std::ldexp(1.0, exponent - 52 < -1074 ? -1074 : exponent - 52);
    t.lambdaUlps = static_cast<int64_t>(3 * std::pow(1e4 / 3, rng.uniform()));
    t.lambda = static_cast<double>(t.lambdaUlps) * t.ulp;
    const int64_t scan = 18 + rng.below(43);
    /* The high side's slack starts at -lambda and grows by the plateau's
     * height above y[0] + lambda: h ulps every p samples, so that it passes
     * lambda after about `scan` samples. y[1] is h up, so the high side never
     * moves and the jump restarts the segment at 1. */
    const int64_t twice = 2 * t.lambdaUlps;
    const int64_t h = twice >= scan ? (twice + scan - 1) / scan : 1;
    const int64_t p = twice >= scan ? 1 : (scan + twice - 1) / twice;
    t.plateau.push_back(t.base);
    int64_t grown = 0;
    for (int64_t i = 1; grown <= twice; ++i) {
        const int64_t up = (i == 1 || i % p == 0) ? h : 0;
        grown += up;
        t.plateau.push_back(ulpsFrom(t.base, t.lambdaUlps + up));
    }
    /* a few samples more of the plateau, now inside the skipped scan */
    const int64_t more = rng.below(4);
    for (int64_t i = 0; i < more; ++i)
        t.plateau.push_back(t.plateau.back());
    return t;
}

// The skip's state after the upward jump that restarts the segment at y[1],
// kept in the kernel's order of operations.
struct SkipState {
    double sum, count, margin, delta;

    SkipState(double restart, double lambda, double step)
    {
        const double low = restart - 2 * lambda; /* the low level at the restart */
        const double cap = 4 * (std::fabs(low) + lambda);
        delta = (cap + lambda) * step;
        sum = low;
        count = 1;
        margin = delta;
    }

    bool takes(double w) const
    {
        return tv1dSkipTakes(true, w, sum, count, margin);
    }

    void take(double w)
    {
        count = count + 1;
        sum = sum + w;
        margin = margin + delta;
    }
};

// The lowest positive double in (lo, hi] that the skip takes, hi taken and lo
// not: the test is monotonic in w, and so are the bit patterns of positive
// doubles. The search stays at or below the plateau's top y[1], where the high
// side, whose level only moves down towards the samples, does not jump up.
inline double lowestTaken(const SkipState& s, double lo, double hi)
{
    uint64_t a = bitsOf(lo), b = bitsOf(hi);
    while (b - a > 1) {
        const uint64_t mid = a + (b - a) / 2;
        if (s.takes(fromBits(mid)))
            b = mid;
        else
            a = mid;
    }
    return fromBits(b);
}

// Runs one trial against margin growth `step` a step: calls tryInput(y) on
// each input made, at most `steps` adversarial samples; stops early when
// tryInput returns true.
template <typename Try>
void runAdversary(const AdversaryTrial& t, double step, int steps, Try tryInput)
{
    std::vector<double> y = t.plateau;
    SkipState s(y[1], t.lambda, step);
    for (size_t k = 2; k < y.size(); ++k) {
        if (!s.takes(y[k]))
            return;
        s.take(y[k]);
    }
    /* past the high side's reach: at least 2*lambda above its level */
    const double jumpUp = y[1] + 3 * t.lambda;
    const double lo = y[1] - 2 * t.lambda; /* the low level at the restart */
    for (int i = 0; i < steps; ++i) {
        if (s.takes(lo) || !s.takes(y[1]))
            return;
        const double w = lowestTaken(s, lo, y[1]);
        s.take(w);
        y.push_back(w);
        if (tryInput(y))
            return;
        y.push_back(jumpUp);
        const bool stop = tryInput(y);
        y.pop_back();
        if (stop)
            return;
    }
}

#endif
