#ifndef KESPAR_TESTS_EXACT_WALK_H
#define KESPAR_TESTS_EXACT_WALK_H

// The walk's steps in exact rational arithmetic (GMP), with an exact check of
// the optimality conditions: the ground truth the binary64 walk is rounding
// of. In exact arithmetic the bounds never cross (a sample that would put
// highLevel below lowLevel makes one side jump instead), but they can tie,
// where the kernel's rule for crossed bounds starts the rest afresh: the
// exact walk runs either the written steps alone or with that rule.

#include "bits.h"
#include "reference_walk.h"
#include "signals.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gmpxx.h>
#include <sstream>
#include <string>
#include <vector>

// The walk over the samples' exact values and lambda's: the written steps
// alone, or with the kernel's rule at crossed or tied bounds (afresh).
inline std::vector<mpq_class> exactWalk(const std::vector<double>& y, double lambda,
                                        CrossWatch& watch, bool afresh = false)
{
    std::vector<mpq_class> exact(y.begin(), y.end());
    std::vector<mpq_class> x(y.size());
    referenceWalk(exact.data(), x.data(), static_cast<int32_t>(y.size()), mpq_class(lambda), watch,
                  afresh);
    return x;
}

// Empty when x minimises the objective for y and lambda exactly: the running
// sum r[k] of (x[j] - y[j]) lies in [-lambda, lambda], is +lambda where x steps
// up after k and -lambda where it steps down, and r[n-1] is 0.
inline std::string exactOptimalityFault(const std::vector<double>& y,
                                        const std::vector<mpq_class>& x, double lambda)
{
    const mpq_class lam(lambda);
    const int32_t n = static_cast<int32_t>(y.size());
    mpq_class r = 0;
    for (int32_t k = 0; k < n; ++k) {
        r += x[k] - mpq_class(y[k]);
        const char* fault = nullptr;
        if (k == n - 1)
            fault = r != 0 ? "total is not 0" : nullptr;
        else if (x[k + 1] > x[k])
            fault = r != lam ? "steps up but sum is not +lambda" : nullptr;
        else if (x[k + 1] < x[k])
            fault = r != -lam ? "steps down but sum is not -lambda" : nullptr;
        else if (abs(r) > lam)
            fault = "sum outside [-lambda, lambda]";
        if (fault) {
            std::ostringstream s;
            s.precision(17);
            s << "at k=" << k << " of n=" << n << ": " << fault << " (sum " << r.get_d() << ")";
            return s.str();
        }
    }
    return {};
}

// q rounded to the nearest binary64 value, ties to even (mpq_get_d truncates).
inline double nearestDouble(const mpq_class& q)
{
    const double t = q.get_d();
    double best = t;
    for (double c : {std::nextafter(t, -HUGE_VAL), std::nextafter(t, HUGE_VAL)}) {
        const mpq_class dc = abs(mpq_class(c) - q), db = abs(mpq_class(best) - q);
        if (dc < db || (dc == db && (bitsOf(c) & 1) == 0))
            best = c;
    }
    return best;
}

// The largest distance of x from the exact minimiser, in units of
// DBL_EPSILON * max(|y|, lambda).
inline double distanceInUlps(const std::vector<double>& y, const double* x,
                             const std::vector<mpq_class>& exact, double lambda)
{
    double scale = lambda;
    for (double v : y)
        scale = std::fmax(scale, std::fabs(v));
    const mpq_class unit = mpq_class(DBL_EPSILON) * mpq_class(scale);
    mpq_class worst = 0;
    for (size_t k = 0; k < y.size(); ++k) {
        const mpq_class d = abs(mpq_class(x[k]) - exact[k]);
        if (d > worst)
            worst = d;
    }
    return unit == 0 ? (worst == 0 ? 0 : HUGE_VAL) : mpq_class(worst / unit).get_d();
}

// Where the binary64 walk's bounds cross: samples a few units in the last place
// around base (runs of equal ones among them), broken by a few samples
// lambda * q away, q a small multiple of 1/2, which pin a segment's two bounds
// to the same value in exact arithmetic. With atEnd the last one to three
// samples are such, as the fixture's closing zeros are; else a group of them
// sits in the second half, with nearly constant samples after it. Bases over
// many magnitudes, lambda from half the spacing up to 1e3 times the base.
struct PinnedCase {
    std::vector<double> y;
    double lambda;
};

inline PinnedCase pinnedSignal(Rng& rng, bool atEnd)
{
    const int e = rng.below(4) == 0 ? static_cast<int>(rng.below(1921)) - 960
                                    : static_cast<int>(rng.below(121)) - 60;
    const double mantissas[] = {1, 1.5, 1 + rng.uniform()};
    const double sign = rng.below(4) == 0 ? -1 : 1;
    const double base = sign * std::ldexp(mantissas[rng.below(3)], e);
    const double spacing = std::ldexp(1.0, e - 52);
    /* lambda = spacing * 2**t * (1, 3/2, 5/4 or 7/4), t up to 62 (1e3 * base) */
    const double fractions[] = {1, 1.5, 1.25, 1.75};
    const double lambda =
        std::ldexp(fractions[rng.below(4)], static_cast<int>(rng.below(64)) - 1) * spacing;
    const int32_t n = 4 + static_cast<int32_t>(rng.below(87));
    const int32_t reach = 1 + static_cast<int32_t>(rng.below(12));
    std::vector<double> y(n);
    for (int32_t i = 0; i < n; ++i)
        y[i] = i > 0 && rng.below(2)
                   ? y[i - 1]
                   : ulpsFrom(base, static_cast<int>(rng.below(2 * reach + 1)) - reach);
    const auto pinned = [&]() {
        const double q = 0.5 * (1 + rng.below(6));
        return base + (rng.below(2) ? q : -q) * lambda;
    };
    for (uint32_t outliers = rng.below(4); outliers > 0; --outliers) {
        const int32_t i = static_cast<int32_t>(rng.below(n / 2));
        y[i] = pinned();
    }
    const int32_t group = 1 + static_cast<int32_t>(rng.below(3));
    const int32_t from = atEnd ? n - group : n / 2 + static_cast<int32_t>(rng.below(n / 2 - 1));
    const double value = pinned();
    for (int32_t i = from; i < from + group && i < n; ++i)
        y[i] = value;
    return {y, lambda};
}

// The same around 1 with lambda a multiple of 1/4 up to 2: runs within a dozen
// units in the last place of 1, a few integer outliers in the first half, and
// up to three closing zeros.
inline PinnedCase nearOneSignal(Rng& rng)
{
    const int32_t n = 10 + static_cast<int32_t>(rng.below(81));
    std::vector<double> y(n);
    for (int32_t i = 0; i < n; ++i)
        y[i] =
            i > 0 && rng.below(2) ? y[i - 1] : ulpsFrom(1.0, static_cast<int>(rng.below(25)) - 12);
    for (uint32_t outliers = rng.below(4); outliers > 0; --outliers) {
        const int32_t i = static_cast<int32_t>(rng.below(n / 2));
        y[i] = static_cast<double>(static_cast<int>(rng.below(61)) - 30);
    }
    for (int32_t zeros = static_cast<int32_t>(rng.below(4)); zeros > 0; --zeros)
        y[n - zeros] = 0;
    return {y, 0.25 * (1 + rng.below(8))};
}

#endif
