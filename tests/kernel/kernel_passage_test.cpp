// Settling a scan's jump from a first passage of prefix sums must not change
// a bit: the product, its checked build (which replays every passage with the
// plain steps and counts any difference in the jump, its direction, mark or
// level bits), its counted build and the builds with the shortcuts switched
// against the plain reference walk, on noisy slow trends shaped to meet the
// passages' edges: sums a few ulps from 0 and from 2*lambda at a block's edge
// and inside a run read sample by sample, the other side's dual at its end,
// tied sums on a grid, levels far from a block's mean and equal to it,
// non-finite samples, signed zeros, magnitudes and lambdas at the ends of the
// range that gets tries, and windows longer than the summary holds.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "counted_kernel.h"
#include "passage_kernels.h"
#include "reference_walk.h"
#include "signals.h"
#include "switched_bits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace
{

struct Case {
    std::vector<double> y;
    double lambda;
};

// The plain walk of reference_walk.h run over the samples made so far, up to
// the step that would read the next: the state a generator aims its next
// sample at. Its steps are the reference's, in the same order.
struct Frontier {
    const double lambda;
    int32_t segStart = 0, pos = 0, lowMark = 0, highMark = 0;
    double lowSlack, highSlack, lowLevel, highLevel;
    bool up = true; /* the direction of the last jump */

    Frontier(double l, double y0)
        : lambda(l), lowSlack(l), highSlack(-l), lowLevel(y0 - l), highLevel(y0 + l)
    {
    }

    // The walk as it restarts at s after an upward jump.
    Frontier(double l, const std::vector<double>& y, int32_t s)
        : lambda(l), segStart(s), pos(s), lowMark(s), highMark(s), lowSlack(l), highSlack(-l),
          lowLevel(y[s] - 2 * l), highLevel(y[s])
    {
    }

    void advance(const std::vector<double>& y)
    {
        while (pos + 1 < static_cast<int32_t>(y.size())) {
            const double v = y[pos + 1];
            lowSlack = lowSlack + (v - lowLevel);
            if (lowSlack < -lambda) {
                segStart = lowMark + 1;
                pos = lowMark = highMark = segStart;
                lowLevel = y[segStart];
                highLevel = 2 * lambda + lowLevel;
                lowSlack = lambda;
                highSlack = -lambda;
                up = false;
                continue;
            }
            highSlack = highSlack + (v - highLevel);
            if (highSlack > lambda) {
                segStart = highMark + 1;
                pos = lowMark = highMark = segStart;
                highLevel = y[segStart];
                lowLevel = highLevel - 2 * lambda;
                lowSlack = lambda;
                highSlack = -lambda;
                up = true;
                continue;
            }
            ++pos;
            if (lowSlack >= lambda) {
                lowMark = pos;
                lowLevel = lowLevel + (lowSlack - lambda) / (pos - segStart + 1);
                lowSlack = lambda;
            }
            if (highSlack <= -lambda) {
                highMark = pos;
                highLevel = highLevel + (highSlack + lambda) / (pos - segStart + 1);
                highSlack = -lambda;
            }
        }
    }
};

// The stress sets. Each is a noisy slow trend (or made from one) whose scans
// are long, rising or falling.
enum Set {
    kRamp,        /* a noisy ramp */
    kSine,        /* a slow noisy sine: the trend turns */
    kDrift,       /* a random walk with a drift, plus noise */
    kDecay,       /* a noisy geometric decay: the trend flattens */
    kGrid,        /* integer multiples of a power of two: exact sums that tie */
    kNearZero,    /* samples that bring the jumping side's sum a few ulps from 0 */
    kNearTwo,     /* ... and from 2*lambda, at a block's edge or inside a run */
    kOtherAtEnd,  /* the other side's dual exactly at its outer end, where the mark moves */
    kBlockLevels, /* aligned plateaus, zero-sum patterns inside blocks */
    kNonFinite,   /* NaN or an infinity, at a block's edge, inside one, or in a run */
    kSignedZeros, /* a trend through zero, with zeros of both signs there */
    kRange,       /* magnitudes near 2**+-900 and beyond, and subnormal */
    kLambdaEdge,  /* lambda at 2**+-900, or an ulp inside or outside */
    kUlps,        /* a trend of fractions of an ulp: bounds that cross by rounding */
    kSets
};

const char* const kSetNames[kSets] = {
    "ramp",         "sine",   "drift",      "decay",        "grid",  "near zero",   "near 2lambda",
    "other at end", "blocks", "non-finite", "signed zeros", "range", "lambda edge", "ulps"};

// The passages that the passages-alone build replays on each set's 100 cases
// at least (and in proportion for another budget): about half of what it takes
// (KESPAR_PASSAGE_COUNTS=1 prints those counts).
const uint64_t kSetFloors[kSets] = {16000, 30000, 25000, 8500,  13000, 500,   1000,
                                    70,    850,   6000,  17000, 8000,  10000, 11000};

// A noisy ramp of n samples whose scans run about `reach` samples: slope s,
// lambda = s*reach^2/4, noise from none to twenty times the slope.
Case noisyRamp(Rng& rng, int32_t n, double reach)
{
    const double slope = std::pow(10.0, -4 * rng.uniform());
    const double sigma = rng.below(8) == 0 ? 0 : slope * 20 * rng.uniform();
    const double offset = rng.below(2) ? 0 : 100 * (rng.uniform() - 0.5);
    Case c{std::vector<double>(n), slope * reach * reach / 4};
    for (int32_t i = 0; i < n; ++i)
        c.y[i] = offset + slope * i + sigma * rng.gaussian();
    return c;
}

// The samples of a ramp one by one, each after the plain walk has read those
// before it: now and then one aimed by `aim` at the state the walk is in,
// where its scan is long and its jumping side has not moved for 4 samples
// (aim may leave the ramp's sample as it is).
template <class Aim> Case aimedRamp(Rng& rng, int32_t n, double reach, Aim aim)
{
    const double slope = std::pow(10.0, -4 * rng.uniform());
    const double sigma = slope * 10 * rng.uniform();
    Case c{std::vector<double>(1, 0.0), slope * reach * reach / 4};
    Frontier f(c.lambda, 0.0);
    const uint32_t every = 4 + rng.below(60);
    while (static_cast<int32_t>(c.y.size()) < n) {
        const int32_t i = static_cast<int32_t>(c.y.size());
        double v = slope * i + sigma * rng.gaussian();
        f.advance(c.y);
        const int32_t mark = f.up ? f.highMark : f.lowMark;
        if (f.pos - f.segStart >= 32 && f.pos - mark >= 4 && rng.below(every) == 0)
            aim(rng, f, i, v);
        c.y.push_back(v);
    }
    return c;
}

// v within `ulps` units in the last place of `target` for the jumping side's
// sum S (its dual at the restart's inner end plus lambda, mirrored for a
// downward jump), the sample at i being on a block's edge, inside a block or
// anywhere.
void aimSum(Rng& rng, const Frontier& f, int32_t i, double& v, double target)
{
    const uint32_t where = rng.below(3);
    if ((where == 0 && (i & 15) != 15 && (i & 15) != 0) || (where == 1 && (i & 15) != 7))
        return;
    const double l = f.lambda;
    if (f.up)
        v = f.highLevel + ((target - l) - f.highSlack);
    else
        v = f.lowLevel + ((l - target) - f.lowSlack);
    v = ulpsFrom(v, static_cast<int64_t>(rng.below(7)) - 3);
}

// v that brings the other side's dual exactly to its outer end (-lambda for
// the low side after an upward jump), where it does not jump yet; the
// jumping side then moves there.
void aimOtherAtEnd(Rng&, const Frontier& f, int32_t, double& v)
{
    const double l = f.lambda;
    const double level = f.up ? f.lowLevel : f.highLevel;
    const double slack = f.up ? f.lowSlack : f.highSlack;
    const double end = f.up ? -l : l;
    const double v0 = level + (end - slack);
    for (int64_t k = 0; k < 16; ++k) {
        const double w = ulpsFrom(v0, (k & 1) ? -(k / 2) - 1 : k / 2);
        if (slack + (w - level) == end) {
            v = w;
            return;
        }
    }
}

// The stress set's case of a seed: lengths 600 to 2400, scans of 260 to 560,
// past the 256 after which the walk takes the passages.
Case stressCase(Set set, uint64_t seed)
{
    Rng rng(seed * 0x9e3779b97f4a7c15u + 41);
    const int32_t n = 600 + static_cast<int32_t>(rng.below(1800));
    const double reach = 260 + rng.below(300);
    Case c;
    switch (set) {
    case kSine: {
        const int32_t period = 4 * n + static_cast<int32_t>(rng.below(8 * n));
        const double amplitude = std::pow(10.0, 2 * rng.uniform());
        c.y = sineSignal(rng, n, period, amplitude, amplitude * 1e-3 * rng.uniform());
        const double slope = 2 * 3.141592653589793 * amplitude / period;
        c.lambda = slope * reach * reach / 4;
        break;
    }
    case kDrift: {
        const double drift = std::pow(10.0, -3 * rng.uniform()), sigma = drift * rng.uniform();
        c.y.resize(n);
        double w = 0;
        for (double& v : c.y) {
            w += drift + sigma * rng.gaussian();
            v = w + 4 * sigma * rng.gaussian();
        }
        c.lambda = drift * reach * reach / 4;
        break;
    }
    case kDecay: { /* a * (1 - 1/tau)^i, its slope a/tau at the start */
        const double a = std::pow(10.0, 3 * rng.uniform()), tau = n * (0.2 + rng.uniform());
        const double r = 1 - 1 / tau, sigma = a / tau * 10 * rng.uniform();
        c.y.resize(n);
        double v = a;
        for (double& s : c.y) {
            s = v + sigma * rng.gaussian();
            v = v * r;
        }
        c.lambda = a / tau * reach * reach / 4;
        break;
    }
    case kGrid: { /* steps of h every run samples, integer noise; lambda a multiple of h/4 */
        const double h = std::ldexp(1.0, static_cast<int>(rng.below(40)) - 20);
        const int32_t run = 1 + static_cast<int32_t>(rng.below(8));
        const int32_t noise = static_cast<int32_t>(rng.below(4));
        c.y.resize(n);
        for (int32_t i = 0; i < n; ++i)
            c.y[i] = h * (i / run + static_cast<int32_t>(rng.below(2 * noise + 1)) - noise);
        c.lambda = h / 4 * std::floor(reach * reach / run);
        break;
    }
    case kNearZero:
    case kNearTwo: {
        const double target = set == kNearZero ? 0 : 2;
        c = aimedRamp(rng, n, reach, [&](Rng& r, const Frontier& f, int32_t i, double& v) {
            aimSum(r, f, i, v, target * f.lambda);
        });
        break;
    }
    case kOtherAtEnd:
        c = aimedRamp(rng, n, reach, aimOtherAtEnd);
        break;
    case kBlockLevels: { /* plateaus of p samples, aligned, each block of 16 carrying a
                            zero-sum pattern of amplitude a: levels equal to the blocks'
                            means where a is 0, far from them inside the patterns */
        const int32_t p = 16 << (2 * rng.below(3));
        const double h = std::ldexp(1.0, static_cast<int>(rng.below(20)) - 10);
        const double lambda = h / p * reach * reach / 4;
        const double a =
            rng.below(3) == 0 ? 0 : std::ldexp(lambda, -static_cast<int>(rng.below(8)));
        const uint32_t pattern = rng.below(3);
        c.y.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t t = i & 15;
            const double wiggle = pattern == 0   ? (t & 1 ? a : -a)
                                  : pattern == 1 ? (t < 8 ? a : -a)
                                                 : (t == 0 ? 15 * a : -a);
            c.y[i] = h * (i / p) + wiggle;
        }
        c.lambda = lambda;
        break;
    }
    case kNonFinite: {
        c = noisyRamp(rng, n, reach);
        const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
        for (uint32_t k = 0, count = 1 + rng.below(3); k < count; ++k) {
            const int32_t block = static_cast<int32_t>(rng.below(n / 16));
            const uint32_t where = rng.below(3);
            const int32_t at = where == 0   ? 16 * block
                               : where == 1 ? 16 * block + 15
                                            : static_cast<int32_t>(rng.below(n));
            c.y[at] = values[rng.below(3)];
        }
        break;
    }
    case kSignedZeros: { /* the noisy ramp moved to cross 0 at `at`, each sample within 100 of
                            it a zero of either sign or tiny */
        c = noisyRamp(rng, n, reach);
        const int32_t at = static_cast<int32_t>(rng.below(n));
        const double base = c.y[at];
        for (int32_t i = 0; i < n; ++i) {
            const double v = c.y[i] - base;
            const uint32_t r = rng.below(4);
            c.y[i] = i < at - 100 || i > at + 100 ? v : r == 0 ? 0.0 : r == 1 ? -0.0 : v * 1e-300;
        }
        break;
    }
    case kRange:
    case kLambdaEdge: {
        c = noisyRamp(rng, n, reach);
        int e;
        if (set == kRange) {
            const int exponents[] = {-1060, -1000, -905, -900, -895, 880, 890, 895, 898};
            e = exponents[rng.below(9)];
        } else {
            const bool top = rng.below(2) != 0;
            e = (top ? 900 : -900) - std::ilogb(c.lambda);
        }
        for (double& v : c.y)
            v = std::ldexp(v, e);
        c.lambda = std::ldexp(c.lambda, e);
        if (set == kLambdaEdge) {
            const double edge = std::ldexp(1.0, std::ilogb(c.lambda));
            c.lambda = ulpsFrom(edge, static_cast<int64_t>(rng.below(3)) - 1);
        }
        break;
    }
    case kUlps: { /* on 2**20, a rise of 1/m ulp a sample, ulp noise, lambda in ulps */
        const double base = 1048576, ulp = std::ldexp(1.0, 20 - 52);
        const int32_t m = 1 + static_cast<int32_t>(rng.below(4));
        c.y.resize(n);
        for (int32_t i = 0; i < n; ++i)
            c.y[i] = base + ulp * (i / m + static_cast<int32_t>(rng.below(3)) - 1);
        c.lambda = ulp * (0.5 + rng.below(4)) * reach * reach / (4 * m);
        break;
    }
    default:
        c = noisyRamp(rng, n, reach);
        break;
    }
    if (rng.below(2))
        for (double& v : c.y)
            v = -v;
    return c;
}

// The product, the checked build, the counted build and the switched builds
// against the plain walk; returns the passages that the passages-alone build
// replayed.
uint64_t expectPlainBits(const Case& c)
{
    return expectProductBits(c.y, c.lambda)[kPassagesAlone];
}

// The exact a + b less its rounded sum.
double sumError(double a, double b)
{
    const double s = a + b, bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

// The sample within 8 ulps of level + (lambda - slack) that takes a dual
// `slack` at `level` highest without passing lambda: the high side's dual at
// its outer end, or an ulp short of it, and no jump.
double toLambda(double level, double slack, double lambda)
{
    const double v0 = level + (lambda - slack);
    double best = v0, highest = -lambda;
    for (int64_t k = -8; k <= 8; ++k) {
        const double v = ulpsFrom(v0, k), t = slack + (v - level);
        if (t <= lambda && t > highest) {
            best = v;
            highest = t;
        }
    }
    return best;
}

// A clean rising ramp on which one scan, from a restart s that the walk
// makes (every sample is one there), has the samples that it reads first
// picked, each among eight a small part of ulp(lambda) apart, so that its
// jumping side's running dual rounds low against the exact sum; held flat
// near lambda until a sample at the end of an aligned block of 16 brings the
// dual to lambda exactly (no jump), and a deep drop after it makes the other
// side jump.
Case lagToTwo(Rng& rng)
{
    const double lambda =
        std::ldexp(1.0 + rng.below(1024) / 1024.0, static_cast<int>(rng.below(40)) - 20);
    const int32_t reach = 1000 + static_cast<int32_t>(rng.below(1000));
    const double slope = 4 * lambda / (static_cast<double>(reach) * reach);
    const double grid = std::ldexp(lambda, -56);
    const int32_t p = reach + static_cast<int32_t>(rng.below(reach)), s = p - reach / 2;
    Case c{rampSignal(p, 0, slope), lambda};
    std::vector<double>& y = c.y;
    Frontier f(lambda, y, s);
    f.advance(y);
    const double L = f.highLevel;
    for (int32_t i = p;; ++i) {
        const double v = slope * i, sigma = f.highSlack;
        if (sigma + (v - L) > lambda) {
            if ((i & 15) == 15) {
                y.push_back(toLambda(L, sigma, lambda));
                y.push_back(L - 4 * lambda);
                break;
            }
            y.push_back(L);
        } else {
            double lag = -1, pick = v;
            for (int j = 0; j < 8; ++j) {
                const double w = v + grid * j, e = sumError(w, -L) + sumError(sigma, w - L);
                if (e > lag) {
                    lag = e;
                    pick = w;
                }
            }
            y.push_back(pick);
        }
        f.advance(y);
    }
    for (int32_t k = 0; k < 16; ++k)
        y.push_back(y.back() + slope);
    if (rng.below(2))
        for (double& v : y)
            v = -v;
    return c;
}

// A clean rising ramp on a large offset, whose other side moves at every
// step and so rounds its level each time; one scan is aimed at: where its
// jumping side's dual would pass lambda, a sample brings it to lambda exactly
// and the other side moves, above the jumping side's level by its rounding
// (when the roundings went that way); the next sample falls just far enough
// that the other side jumps while the jumping side's sum stays above 0; a
// rise then ends the passage.
Case otherCrossed(Rng& rng)
{
    const double lambda =
        std::ldexp(1.0 + rng.below(1024) / 1024.0, static_cast<int>(rng.below(40)) - 20);
    const double offset = std::ldexp(lambda, 16 + static_cast<int>(rng.below(24)));
    const int32_t reach = 200 + static_cast<int32_t>(rng.below(800));
    const double slope = 4 * lambda / (static_cast<double>(reach) * reach);
    const int32_t p = reach + static_cast<int32_t>(rng.below(reach)), s = p - reach / 2;
    Case c{std::vector<double>(p), lambda};
    std::vector<double>& y = c.y;
    for (int32_t i = 0; i < p; ++i)
        y[i] = offset + slope * i;
    Frontier w(lambda, y, s);
    w.advance(y);
    for (int32_t i = p;; ++i) {
        const double v = offset + slope * i;
        if (w.highSlack + (v - w.highLevel) <= lambda) {
            y.push_back(v);
            w.advance(y);
            continue;
        }
        y.push_back(toLambda(w.highLevel, w.highSlack, lambda));
        w.advance(y);
        const double l = w.lowLevel, tau = w.lowSlack;
        if (w.highLevel - l < 0) {
            /* the highest sample at which the low side jumps */
            double d = l + (-2 * lambda);
            for (int k = 0; k < 64 && !(tau + (d - l) < -lambda); ++k)
                d = ulpsFrom(d, -1);
            for (int k = 0; k < 64 && (tau + (ulpsFrom(d, 1) - l) < -lambda); ++k)
                d = ulpsFrom(d, 1);
            y.push_back(d);
        }
        y.push_back(w.highLevel + 3 * lambda);
        break;
    }
    for (int32_t k = 0; k < 16; ++k)
        y.push_back(y.back() + slope);
    return c;
}

// The stress sets' budget: KESPAR_PASSAGE_TRIALS cases of each set (and as
// many hundredths of the attacks' seeds below), else 100 for the test command.
uint64_t passageTrials()
{
    const char* s = std::getenv("KESPAR_PASSAGE_TRIALS");
    return s ? std::strtoull(s, nullptr, 10) : 100;
}

TEST(KernelPassage, SameBitsAsThePlainWalkAtTheEdges)
{
    uint64_t passages[kSets] = {};
    for (uint64_t seed = 0; seed < passageTrials() * kSets; ++seed) {
        const Set set = static_cast<Set>(seed % kSets);
        const Case c = stressCase(set, seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", set " << kSetNames[set] << ", n "
                                        << c.y.size() << ", lambda " << c.lambda);
        passages[set] += expectPlainBits(c);
        if (HasFailure())
            return;
    }
    for (int set = 0; set < kSets; ++set) {
        if (passageTrials() >= 100) { /* fewer cases leave the sparse sets to chance */
            EXPECT_GT(passages[set], kSetFloors[set] * passageTrials() / 100) << kSetNames[set];
        }
        if (std::getenv("KESPAR_PASSAGE_COUNTS"))
            std::printf("%s: %llu\n", kSetNames[set],
                        static_cast<unsigned long long>(passages[set]));
    }
}

// Windows longer than the summary holds: a staircase of three plateaus of
// 542,000 samples, the scan from the second one's start running 540,000
// samples past its mark (2*lambda over the step) into the third, so that a
// passage from its first try reads more than 32 blocks of 16384 and the ring
// of the largest blocks wraps within one query (the clean staircase settles
// one such passage, of 539,996 samples; the noisy one up to 1,073,713); clean
// and rising, and with noise of a tenth of the step and falling.
TEST(KernelPassage, WindowsLongerThanTheSummary)
{
    const int32_t past = 540000, plateau = past + 2000;
    for (const double sigma : {0.0, 0.1}) {
        Rng rng(53);
        Case c{std::vector<double>(64, 0.0), past / 2.0};
        for (int step = 1; step <= 3; ++step)
            for (int32_t i = 0; i < plateau; ++i)
                c.y.push_back((sigma == 0 ? 1 : -1) * (step + sigma * rng.gaussian()));
        SCOPED_TRACE(testing::Message() << "noise " << sigma);
        EXPECT_GT(expectPlainBits(c), 0u);
    }
}

// The bounds of a passage, each dropped in a build of its own
// (passage_kernels.h), must each be caught: on a set made for it, the build's
// replay disagrees with a passage that it took. The product and its other
// builds keep the plain walk's bits there, so that with one of these five
// bounds dropped from the product's own policy its checked build fails here.
//
//   lo      the grid set: sums that tie exactly put the jumping side's dual at
//           its inner end where the sum is a rounding above 0
//   eo      the other side crossed: with a large offset its level rounds at
//           each move; where it moves while the jumping side's dual is at
//           lambda and lands above the jumping side's level, a fall short of
//           2*lambda makes it jump
//   hi      the lagging sum: the jumping side's dual rounds low at every
//           sample, so that the block sums pass 2*lambda where it is still at
//           lambda; a drop after it makes the other side jump
//   rho     the other side crossed, where the crossing is its level's
//           roundings alone
//   loosen  the near-zero set: a block whose mean lies above the level is
//           taken as if at its mean
//
// Three bounds are not caught: defect, widen and sums. No input was found
// that makes one of them matter (tried: the stress sets and these sets at 30
// times the budget here, and thirty families of ties, dips of 2*lambda less a
// few ulps, lost increments, large offsets and scalings). The proof
// (docs/passages.md, "The margins as computed") needs each, and none is
// headroom there:
//   defect  the other side's dual relation at the try, the rounding of a few
//           operations at q; it matters only through the other side's moves
//           after q, where eo's level terms, which are caught, are larger
//   widen   a block's own prefix roundings, u times the magnitudes of its
//           terms and sums, of the order of the walk's own drift that lo and
//           eo allow for; to matter they would have to fall the same way as
//           the walk's over a whole block and use up lo's factor 2
//   sums    the query's running rounding, which repeats the walk's own
//           subtraction y - L, so that the two differ only by the additions'
//           roundings, against hi's margin of the same order with its factor
//           2 and its 4*u*lambda
// A set made against bounds: its cases, and the bounds whose builds it must
// catch.
struct Attack {
    const char* set;
    Case (*make)(Rng& rng);
    uint64_t seeds;
    std::vector<PassageWeakening> bounds;
};

Case gridCase(Rng& rng)
{
    return stressCase(kGrid, rng.next());
}

Case nearZeroCase(Rng& rng)
{
    return stressCase(kNearZero, rng.next());
}

const Attack kAttacks[] = {
    {"grid", gridCase, 200, {kWeakLo}},
    {"other side crossed", otherCrossed, 40, {kWeakEo, kWeakRho}},
    {"lagging sum", lagToTwo, 12, {kWeakHi}},
    {"near zero", nearZeroCase, 40, {kWeakLoosen}},
};

TEST(KernelPassage, WeakenedBoundsAreCaught)
{
    for (const Attack& a : kAttacks) {
        uint64_t disagreed[kPassageWeakenings] = {}, changed[kPassageWeakenings] = {};
        const uint64_t seeds = a.seeds * (passageTrials() > 100 ? passageTrials() / 100 : 1);
        for (uint64_t seed = 0; seed < seeds; ++seed) {
            Rng rng(seed * 0x9e3779b97f4a7c15u + 47);
            const Case c = a.make(rng);
            const int32_t n = static_cast<int32_t>(c.y.size());
            SCOPED_TRACE(testing::Message()
                         << a.set << ", seed " << seed << ", n " << n << ", lambda " << c.lambda);
            expectPlainBits(c);
            std::vector<double> want(n), got(n);
            TV1D_reference(c.y.data(), want.data(), n, c.lambda);
            for (const PassageWeakening b : a.bounds) {
                const uint64_t before = tv1dPassageFailures[b];
                tv1dPassageWeakened[b].run(c.y.data(), got.data(), n, c.lambda);
                disagreed[b] += tv1dPassageFailures[b] != before;
                changed[b] += bitsOf(got) != bitsOf(want);
            }
            if (HasFailure())
                return;
        }
        for (const PassageWeakening b : a.bounds) {
            std::printf("%s dropped, %s: %llu inputs, %llu with replays that disagree, %llu "
                        "with other bits\n",
                        tv1dPassageWeakened[b].name, a.set, (unsigned long long)seeds,
                        (unsigned long long)disagreed[b], (unsigned long long)changed[b]);
            EXPECT_GT(disagreed[b], 0u) << tv1dPassageWeakened[b].name << " on " << a.set;
        }
    }
}

} // namespace
