// Finding a scan's jump from the window sum on a monotone stretch must not
// change a bit: the product, its checked build (which replays every such
// scan with the plain steps and counts any difference in the jump, its
// direction, mark or level bits) and the builds with the shortcuts switched
// (the plain walk, and each shortcut alone with its replay) against the plain
// reference walk, on
// stretches made to meet the edges: equal samples at a restart (-0.0 and
// +0.0 among them), staircases, turns and right ends at any distance from a
// pass, sums exactly at or a few ulps from 2*lambda, lambda tiny against the
// spacing, magnitudes from tiny to huge, non-finite samples, dips inside a
// stretch, peaks that scans cross, near ties at which the stretch ends, and
// the passes at the right end.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "counted_kernel.h"
#include "reference_walk.h"
#include "signals.h"
#include "switched_bits.h"
#include "weakened_kernel.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace
{

enum Edge {
    kRamp,
    kEqualRuns,
    kSignedZeros,
    kStairs,
    kTurn,
    kTies,
    kTinyLambda,
    kNonFinite,
    kDip,
    kPeak,
    kEdges
};

struct Case {
    std::vector<double> y;
    double lambda;
};

// A rising stretch shaped into one of the edges; falling is its negation.
Case edgeCase(Rng& rng, Edge edge, int32_t n)
{
    const int exponent = rng.below(4) == 0 ? static_cast<int>(rng.below(1900)) - 950
                                           : static_cast<int>(rng.below(40)) - 20;
    const double scale = std::ldexp(1.0, exponent);
    const double slope = scale * std::pow(10.0, -6 * rng.uniform());
    const double offset = rng.below(3) == 0 ? 0 : scale * 1000 * (rng.uniform() * 2 - 1);
    /* scans of about `reach` samples: lambda = slope * reach^2 / 4 */
    const double reach = 1 + rng.below(2 * n);
    Case c{rampSignal(n, offset, slope), slope * reach * reach / 4};
    std::vector<double>& y = c.y;
    switch (edge) {
    case kEqualRuns: /* runs of equal samples, some longer than a scan */
    case kStairs: {
        const int32_t run = 1 + static_cast<int32_t>(rng.below(edge == kStairs ? 40 : 400));
        for (int32_t i = 0; i < n; ++i)
            y[i] = offset + slope * run * (i / run);
        break;
    }
    case kSignedZeros: /* through zero, with a run of zeros of both signs there */ {
        const int32_t at = static_cast<int32_t>(rng.below(n));
        const int32_t zeros = 1 + static_cast<int32_t>(rng.below(20));
        for (int32_t i = 0; i < n; ++i)
            y[i] = i < at           ? slope * (i - at)
                   : i < at + zeros ? (rng.below(2) ? -0.0 : 0.0)
                                    : slope * (i - at - zeros + 1);
        break;
    }
    case kTurn: /* the stretch turns back or goes flat at a random place */ {
        const int32_t at = static_cast<int32_t>(rng.below(n));
        const double back = rng.below(2) ? 2 * slope : slope;
        for (int32_t i = at; i < n; ++i)
            y[i] = y[i] - back * (i - at);
        break;
    }
    case kTies: /* integer samples, exact window sums; lambda at half of one or ulps from it,
                   from a few ulps to beyond the sums' rounding bound */
    {
        const double step = std::ldexp(1.0, static_cast<int>(rng.below(20)) - 10);
        const double base = step * (static_cast<int>(rng.below(2000)) - 1000);
        for (int32_t i = 0; i < n; ++i)
            y[i] = base + step * i;
        const double m = 1 + rng.below(200);
        const int64_t ulps =
            static_cast<int64_t>(std::ldexp(1.0, static_cast<int>(rng.below(24)))) - 1;
        c.lambda = ulpsFrom(step * m * (m + 1) / 4, rng.below(2) ? ulps : -ulps);
        break;
    }
    case kTinyLambda: /* a rise by units in the last place, lambda a few of them */ {
        const double ulp = std::ldexp(std::fabs(offset) + scale, -52);
        const int32_t run = 1 + static_cast<int32_t>(rng.below(4));
        for (int32_t i = 0; i < n; ++i)
            y[i] = offset + ulp * (i / run);
        c.lambda = ulp * (0.5 + rng.below(64)) * (rng.below(2) ? 1 : reach);
        break;
    }
    case kNonFinite:
        putNonFinite(rng, y);
        break;
    case kDip: /* a sample or three dropped below the one before, up to 6*lambda, the ramp going
                  on after each: every sample of a window must be checked, not the first alone */
        for (uint32_t k = 0, dips = 1 + rng.below(3); k < dips; ++k) {
            const int32_t at = 1 + static_cast<int32_t>(rng.below(n - 1));
            y[at] = y[at - 1] - (6 * c.lambda * rng.uniform() + slope * rng.below(3));
        }
        break;
    case kPeak: /* a smooth peak (a parabola) or a tent, so that scans cross the turn: the
                   window rises, then falls back towards the restart's sample or below it */
    {
        const int32_t at = static_cast<int32_t>(rng.below(n));
        const double fall = 0.5 + rng.below(3) / 2.0, width = 2.0 + rng.below(2 * n);
        const bool tent = rng.below(2) != 0;
        for (int32_t i = 0; i < n; ++i) {
            const double t = i - at;
            y[i] = offset + slope * (tent ? at - (t < 0 ? -t : t * fall) : at - t * t / width);
        }
        break;
    }
    default:
        break;
    }
    if (rng.below(2))
        for (double& v : y)
            v = -v;
    return c;
}

// The stress set's case of a seed: the edges in turn, lengths 2 to 301 and
// now and then up to 4001.
Case seededCase(uint64_t seed)
{
    Rng rng(seed * 0x9e3779b97f4a7c15u + 23);
    const int32_t n = 2 + static_cast<int32_t>(rng.below(seed % 50 == 0 ? 4000 : 300));
    return edgeCase(rng, static_cast<Edge>(seed % kEdges), n);
}

// What a case's walks took: the scans and passes that the counted build found
// from sums, and what each switched build's replay checked (its shortcut's).
struct Found {
    uint64_t stretches = 0;
    SwitchedCounts alone{};

    Found& operator+=(const Found& more)
    {
        stretches += more.stretches;
        for (int b = 0; b < kSwitchedBuilds; ++b)
            alone[b] += more.alone[b];
        return *this;
    }
};

// The product, the checked build, the counted build and the switched builds
// against the plain walk.
Found expectPlainBits(const Case& c)
{
    tv1dStretches = 0;
    Found found;
    found.alone = expectProductBits(c.y, c.lambda);
    found.stretches = tv1dStretches;
    return found;
}

TEST(KernelMonotone, SameBitsAsThePlainWalkAtTheEdges)
{
    Found found[kEdges];
    for (uint64_t seed = 0; seed < 40000; ++seed) {
        const Edge edge = static_cast<Edge>(seed % kEdges);
        const Case c = seededCase(seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", edge " << edge << ", n "
                                        << c.y.size() << ", lambda " << c.lambda);
        found[edge] += expectPlainBits(c);
        if (HasFailure())
            return;
    }
    // Every edge reaches the shortcut, in the product and alone.
    for (int edge = 0; edge < kEdges; ++edge) {
        EXPECT_GT(found[edge].stretches, 100u) << "edge " << edge;
        EXPECT_GT(found[edge].alone[kStretchesAlone], 100u) << "edge " << edge;
    }
}

// The window sums' rounding bound is tested: cut to a sixteenth, the edges
// above make the weakened build take a jump where the plain steps do not.
TEST(KernelMonotone, AWeakerRoundingBoundTakesWrongJumps)
{
    tv1dWeakenedMisses = 0;
    for (uint64_t seed = 0; seed < 40000 && tv1dWeakenedMisses == 0; ++seed) {
        const Case c = seededCase(seed);
        std::vector<double> out(c.y.size());
        TV1D_denoise_weakened(c.y.data(), out.data(), static_cast<int32_t>(c.y.size()), c.lambda);
    }
    EXPECT_GT(tv1dWeakenedMisses, 0u);
}

// The plain high side's scan from a restart at `start` over the samples so
// far: true when it jumps within them; else its mark, level and slack.
bool plainHighScan(const std::vector<double>& y, int32_t start, double lambda, int32_t& mark,
                   double& level, double& slack)
{
    level = y[start];
    slack = -lambda;
    mark = start;
    for (int32_t k = start + 1; k < static_cast<int32_t>(y.size()); ++k) {
        slack = slack + (y[k] - level);
        if (slack > lambda)
            return true;
        if (slack <= -lambda) {
            mark = k;
            level = level + (slack + lambda) / (k - start + 1);
            slack = -lambda;
        }
    }
    return false;
}

// A rising stretch whose samples are picked one by one so that the plain
// walk's slack comes within a few ulps of lambda at a pass, where the window
// sums' rounding bound decides. Each sample goes to the first restart of the
// chain ahead (the scan from the current restart, then the one from its mark
// on, and so on, each of which the sample ends) whose slack it can still bring
// to lambda. With `roundDown` the other samples lie on a grid of a quarter of
// ulp(lambda), each picked so that that restart's addition rounds down: its
// slack drifts below the exact sum by up to a hundred ulps. Now and then,
// past a random restart, the stretch ends at a near tie (the right end, a
// drop of 4*lambda, a NaN, or a sample one ulp lower): on an unbroken stretch
// a jump found a step early or late changes no bit, as the segment it closes
// is the run's, but here it does. Falling is the negation.
Case nearTieCase(Rng& rng)
{
    const int32_t n = 2 + static_cast<int32_t>(rng.below(2000));
    const bool roundDown = rng.below(2) != 0;
    const int exponent = rng.below(5) == 0 ? static_cast<int>(rng.below(1900)) - 950
                                           : static_cast<int>(rng.below(40)) - 20;
    const double lambda = std::ldexp(1.0 + rng.below(1024) / 1024.0, exponent);
    const int32_t reach = 8 + static_cast<int32_t>(rng.below(roundDown ? 600 : 2 * n));
    const double slope = 4 * lambda / (static_cast<double>(reach) * reach);
    const double grid = std::ldexp(lambda, -54);
    const double step = roundDown ? std::floor(slope / grid) * grid : slope;
    Case c{std::vector<double>(
               1, rng.below(2) ? 0.0 : lambda * (static_cast<int>(rng.below(2000)) - 1000) / 8),
           lambda};
    std::vector<double>& y = c.y;
    int32_t start = 0;
    const int32_t endAfter = static_cast<int32_t>(rng.below(n / 2 + 1));
    while (static_cast<int32_t>(y.size()) < n) {
        int32_t mark;
        double level, slack;
        if (plainHighScan(y, start, lambda, mark, level, slack)) {
            start = mark + 1;
            continue;
        }
        const double last = y.back();
        /* the first restart of the chain ahead that the next sample can tie */
        bool tie = false;
        for (int depth = 0; depth < 64 && !tie; ++depth) {
            tie = level + (lambda - slack) >= last;
            if (!tie && (mark + 1 >= static_cast<int32_t>(y.size()) ||
                         plainHighScan(y, mark + 1, lambda, mark, level, slack)))
                break;
        }
        double next = last + step * (roundDown ? 1 : rng.uniform() * 2);
        if (roundDown && tie) {
            double lowest = 1;
            for (int j = 0; j < 8; ++j) {
                const double v = last + step + grid * j, add = v - level, sum = slack + add;
                const double rounding = -((slack - (sum - (sum - slack))) + (add - (sum - slack)));
                if (rounding < lowest) {
                    lowest = rounding;
                    next = v;
                }
            }
        }
        const double pass = level + (lambda - slack); /* slack + (pass - level) is lambda */
        if (tie && pass - level < 2 * (next - level)) {
            const double v = ulpsFrom(pass, static_cast<int64_t>(rng.below(7)) - 3);
            y.push_back(v < last ? last : v);
            if (start > endAfter && rng.below(8) == 0) {
                const uint32_t end = rng.below(4);
                if (end == 1)
                    y.push_back(last - 4 * lambda);
                else if (end == 2)
                    y.push_back(std::numeric_limits<double>::quiet_NaN());
                else if (end == 3)
                    y.push_back(ulpsFrom(y.back(), -1));
                while (end != 0 && static_cast<int32_t>(y.size()) < n && rng.below(2))
                    y.push_back(y.back() - step);
                break;
            }
            continue;
        }
        y.push_back(next);
    }
    if (rng.below(2))
        for (double& v : y)
            v = -v;
    return c;
}

// The near ties' budget: KESPAR_MONOTONE_TRIALS cases (scripts/stress.sh sets
// more), else a small one for the test command.
uint64_t nearTieTrials()
{
    const char* s = std::getenv("KESPAR_MONOTONE_TRIALS");
    return s ? std::strtoull(s, nullptr, 10) : 3000;
}

TEST(KernelMonotone, SameBitsAsThePlainWalkAtNearTies)
{
    const uint64_t trials = nearTieTrials();
    Found found;
    for (uint64_t seed = 0; seed < trials; ++seed) {
        Rng rng(seed * 0x9e3779b97f4a7c15u + 29);
        const Case c = nearTieCase(rng);
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", n " << c.y.size() << ", lambda " << c.lambda);
        found += expectPlainBits(c);
        if (HasFailure())
            return;
    }
    EXPECT_GT(found.stretches, trials);
    EXPECT_GT(found.alone[kStretchesAlone], trials);
}

// There the weakened build's wrong jumps change output bits, not only the
// replay's verdict.
TEST(KernelMonotone, AWeakerRoundingBoundChangesBitsAtNearTies)
{
    bool changed = false;
    for (uint64_t seed = 0; seed < 40000 && !changed; ++seed) {
        Rng rng(seed * 0x9e3779b97f4a7c15u + 29);
        const Case c = nearTieCase(rng);
        const int32_t n = static_cast<int32_t>(c.y.size());
        std::vector<double> want(n), weak(n);
        TV1D_reference(c.y.data(), want.data(), n, c.lambda);
        TV1D_denoise_weakened(c.y.data(), weak.data(), n, c.lambda);
        for (int32_t i = 0; i < n; ++i)
            changed = changed || (bitsOf(weak[i]) != bitsOf(want[i]) &&
                                  !(std::isnan(weak[i]) && std::isnan(want[i])));
    }
    EXPECT_TRUE(changed);
}

// A stretch that runs into the right end, for the right-end passes: a sample
// 4*lambda lower before it makes the walk jump up onto its first sample, and
// the scans from there meet the right end, each closing a sample or a run
// there. Its shapes: a ramp; integer samples whose sums over a pass are
// exactly lambda or 2*lambda, or a few ulps from either (the pass's own
// close, and a jump within it); runs of equal samples, zeros of both signs
// among them; a noisy start before the stretch; a NaN or an infinity in it;
// a turn near the right end, and one that falls steeply back past the
// samples where the passes start and past the other side's level, so that
// both duals turn within a pass; magnitudes from tiny to huge. Falling is the
// negation.
enum Tail {
    kTailRamp,
    kTailCloses,
    kTailJumps,
    kTailRuns,
    kTailNoisyStart,
    kTailNonFinite,
    kTailPeak,
    kTailFallsBack,
    kTails
};

Case tailCase(Rng& rng, Tail tail)
{
    const int32_t n = 20 + static_cast<int32_t>(rng.below(rng.below(20) == 0 ? 3000 : 400));
    const int exponent = rng.below(4) == 0 ? static_cast<int>(rng.below(1900)) - 950
                                           : static_cast<int>(rng.below(40)) - 20;
    const double scale = std::ldexp(1.0, exponent);
    const double slope = scale * std::pow(10.0, -6 * rng.uniform());
    const double offset = rng.below(3) == 0 ? 0 : scale * 1000 * (rng.uniform() * 2 - 1);
    const double reach = n / 4 + rng.below(4 * n);
    Case c{rampSignal(n, offset, slope), slope * reach * reach / 4};
    std::vector<double>& y = c.y;
    switch (tail) {
    case kTailCloses:
    case kTailJumps: {
        const double step = std::ldexp(1.0, static_cast<int>(rng.below(20)) - 10);
        const double base = step * (static_cast<int>(rng.below(2000)) - 1000);
        for (int32_t i = 0; i < n; ++i)
            y[i] = base + step * i;
        const double m = 1 + rng.below(n);
        const int64_t ulps =
            static_cast<int64_t>(std::ldexp(1.0, static_cast<int>(rng.below(24)))) - 1;
        const double sum = step * m * (m + 1) / 2; /* over a pass of m samples after its start */
        c.lambda = ulpsFrom(tail == kTailCloses ? sum : sum / 2, rng.below(2) ? ulps : -ulps);
        break;
    }
    case kTailRuns: {
        const int32_t run = 1 + static_cast<int32_t>(rng.below(40));
        for (int32_t i = 0; i < n; ++i)
            y[i] = offset == 0 && i < run ? (rng.below(2) ? -0.0 : 0.0)
                                          : offset + slope * run * (i / run);
        break;
    }
    case kTailNoisyStart:
        for (int32_t i = 1, noisy = static_cast<int32_t>(rng.below(n)); i < noisy; ++i)
            y[i] += 4 * c.lambda * (rng.uniform() - 0.5);
        break;
    case kTailNonFinite:
        putNonFinite(rng, y);
        break;
    case kTailPeak: /* the stretch turns near the right end and falls back, to above or below
                       the samples where the passes start */
    {
        const int32_t top = n / 2 + static_cast<int32_t>(rng.below(n / 2));
        const double back = slope * (0.25 + rng.below(8) / 4.0);
        for (int32_t i = top; i < n; ++i)
            y[i] = y[top] - back * (i - top);
        break;
    }
    case kTailFallsBack: {
        double rise = slope;
        if (rng.below(2)) { /* runs of integer samples, a pass's sum up to the turn at 2*lambda */
            const double step = std::ldexp(1.0, static_cast<int>(rng.below(20)) - 10);
            const int32_t run = 1 + static_cast<int32_t>(rng.below(4));
            for (int32_t i = 0; i < n; ++i)
                y[i] = step * (i / run);
            const double m = 1 + rng.below(n / run + 1);
            const int64_t ulps = static_cast<int64_t>(rng.below(4)) - 2;
            c.lambda = ulpsFrom(step * run * m * (m + 1) / 4, ulps);
            rise = step / run;
        }
        const int32_t top = n - 1 - static_cast<int32_t>(rng.below(n / 4 + 1));
        const double back = rise * (1 + rng.below(64));
        for (int32_t i = top; i < n; ++i)
            y[i] = y[top] - back * (i - top);
        break;
    }
    default:
        break;
    }
    y[0] = y[1] - 4 * c.lambda;
    if (rng.below(2))
        for (double& v : y)
            v = -v;
    return c;
}

TEST(KernelMonotone, SameBitsAsThePlainWalkAtTheRightEnd)
{
    Found found[kTails];
    const char* budget = std::getenv("KESPAR_TAIL_TRIALS"); /* scripts/stress.sh sets more */
    const uint64_t trials = budget ? std::strtoull(budget, nullptr, 10) : 12000;
    for (uint64_t seed = 0; seed < trials; ++seed) {
        const Tail tail = static_cast<Tail>(seed % kTails);
        Rng rng(seed * 0x9e3779b97f4a7c15u + 31);
        const Case c = tailCase(rng, tail);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", tail " << tail << ", n "
                                        << c.y.size() << ", lambda " << c.lambda);
        found[tail] += expectPlainBits(c);
        if (HasFailure())
            return;
    }
    // Every shape reaches the right-end shortcut, in the product and alone.
    for (int tail = 0; tail < kTails; ++tail) {
        EXPECT_GT(found[tail].stretches, 100u) << "tail " << tail;
        EXPECT_GT(found[tail].alone[kRightEndAlone], 100u) << "tail " << tail;
    }
}

// The bound of a right-end pass's sums, tested: a pass whose plain additions
// each round down by nearly half an ulp, so that its dual ends at exactly 0
// and the pass does not close, while the exact sum ends beyond lambda by more
// than the weakened build's bound. That is the pass from y[2] (the first that
// the shortcut may take: the one from y[1] is the walk's own scan): lambda in
// the middle of its binade, with spacing u, so that the dual stays in that
// binade; count samples of h + 1.4921875 u, each addition to the dual
// rounding down by 0.4921875 u; then one sample that brings the rounded dual
// to 0, the exact sum lying 0.49 count u beyond lambda, where the weakened
// bound is about 0.375 (count + 3) u and the product's sixteen times that.
Case roundedTailCase(Rng& rng)
{
    const int32_t count = 30 + static_cast<int32_t>(rng.below(400));
    const int exponent = rng.below(5) == 0 ? static_cast<int>(rng.below(1800)) - 900
                                           : static_cast<int>(rng.below(40)) - 20;
    const double lambda = std::ldexp(1.25 + rng.below(128) / 256.0, exponent);
    const double u = std::ldexp(1.0, exponent - 52);
    const double h = u * 128 * static_cast<double>(rng.below(3) == 0 ? rng.below(1 << 20) : 0);
    Case c{{h - 4 * u - 4 * lambda, h - 4 * u, h}, lambda};
    double slack = -lambda;
    for (int32_t i = 0; i < count; ++i) {
        c.y.push_back(h + 1.4921875 * u);
        slack = slack + (c.y.back() - h);
    }
    c.y.push_back(h - slack);
    if (rng.below(2))
        for (double& v : c.y)
            v = -v;
    return c;
}

TEST(KernelMonotone, AWeakerRoundingBoundChangesBitsAtTheRightEnd)
{
    uint64_t changed = 0;
    for (uint64_t seed = 0; seed < 1000; ++seed) {
        Rng rng(seed * 0x9e3779b97f4a7c15u + 37);
        const Case c = roundedTailCase(rng);
        const int32_t n = static_cast<int32_t>(c.y.size());
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", n " << n << ", lambda " << c.lambda);
        expectPlainBits(c);
        std::vector<double> want(n), weak(n);
        TV1D_reference(c.y.data(), want.data(), n, c.lambda);
        TV1D_denoise_weakened(c.y.data(), weak.data(), n, c.lambda);
        changed += bitsOf(weak) != bitsOf(want);
        if (HasFailure())
            return;
    }
    EXPECT_GT(changed, 900u);
}

// Staircases of round steps with a round lambda: at every plateau the window
// sum of a scan meets 2*lambda exactly at one sample, where its rounded sums
// may fall on either side, and the jump is found a sample on (the plain
// walk's own lies at or before it). The benchmark's staircase is the first.
TEST(KernelMonotone, StaircasesWhoseSumsTie)
{
    struct Stairs {
        double step;
        int32_t run;
        double lambda;
        int32_t n;
    };
    const Stairs table[] = {{1e-3, 10, 100, 8000}, {-1e-3, 10, 100, 8000}, {1e-3, 10, 1e4, 50000},
                            {0.25, 4, 64, 3000},   {1, 1, 915, 2000},      {-1, 1, 915, 2000}};
    for (const Stairs& s : table) {
        Case c{std::vector<double>(s.n), s.lambda};
        for (int32_t i = 0; i < s.n; ++i)
            c.y[i] = s.step * (i / s.run);
        SCOPED_TRACE(testing::Message()
                     << "step " << s.step << " per " << s.run << ", lambda " << s.lambda);
        const Found found = expectPlainBits(c);
        EXPECT_GT(found.stretches, uint64_t(s.n / s.run) / 4);
        EXPECT_GT(found.alone[kStretchesAlone], uint64_t(s.n / s.run) / 4);
    }
}

// A million samples in one stretch, rising and falling, at a lambda that keeps
// the plain walk's time reasonable.
TEST(KernelMonotone, LongStretches)
{
    const int32_t n = 1000000;
    for (const double slope : {1e-3, -1e-3}) {
        const Case c{rampSignal(n, 5, slope), 1};
        const Found found = expectPlainBits(c);
        EXPECT_GT(found.stretches, uint64_t(n) / 2);
        EXPECT_GT(found.alone[kStretchesAlone], uint64_t(n) / 2);
    }
}

} // namespace
