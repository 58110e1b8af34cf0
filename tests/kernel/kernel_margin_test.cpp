// The skip margin of smooth stretches must be wide enough: inputs made to
// break it (a fixed one and the adversary's, margin_adversary.h) change bits
// in the kernel built with a weaker margin, and leave the product's bits and
// its checked build's premise intact.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "margin_adversary.h"
#include "margin_kernels.h"
#include "reference_walk.h"
#include "signals.h"
#include "switched_kernels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace
{

typedef void (*Kernel)(const double*, double*, int32_t, double);

// A build of the kernel with the failures of its checked premise.
struct Build {
    const char* name;
    Kernel run;
    uint64_t* failures;
    double step;
};

const Build kProduct = {"product", TV1D_denoise_checked, &tv1dPremiseFailures, tv1dSkipStep};
// The product's margin with the skip taking every long scan that it can: in the
// product the passages settle a plateau's scans first.
const Build kSkipAlone = {"skip sides alone", TV1D_denoise_skip_sides,
                          &tv1dSwitchedFailures[kSkipSidesAlone], tv1dSkipStep};
const Build kMargin0 = {"margin 0", TV1D_denoise_margin0, &tv1dMargin0Failures, tv1dMargin0Step};
const Build kMargin60 = {"margin 2**-60", TV1D_denoise_margin60, &tv1dMargin60Failures,
                         tv1dMargin60Step};

// One build on y: whether its bits are the plain walk's, and how many replayed
// steps failed their premise.
struct Outcome {
    bool same;
    uint64_t failures;
};

Outcome runBuild(const Build& b, const std::vector<double>& y, double lambda)
{
    const int32_t n = static_cast<int32_t>(y.size());
    std::vector<double> want(n), got(n);
    TV1D_reference(y.data(), want.data(), n, lambda);
    const uint64_t before = *b.failures;
    b.run(y.data(), got.data(), n, lambda);
    return {bitsOf(got) == bitsOf(want), *b.failures - before};
}

std::vector<double> negated(std::vector<double> y)
{
    for (double& v : y)
        v = -v;
    return y;
}

// The kernel's skip test itself: a sample is taken when it lies beyond the
// mean of the count values in sum by the whole margin; a downward skip takes
// the mirror image. Ten values of mean 1 and a margin of 2**-20.
TEST(KernelMargin, SkipTestTakesPastTheMeanByTheWholeMargin)
{
    const double sum = 10, count = 10, margin = 0x1p-20;
    const struct {
        double w;
        bool taken;
    } rows[] = {
        {1 + 0x1p-19, true},            /* past the margin */
        {1 + 0x1p-20 - 0x1p-52, false}, /* one ulp short of it */
        {1 + 0x1p-21, false},           /* past margin/count, short of margin */
        {1, false},                     /* the mean */
        {std::numeric_limits<double>::infinity(), true},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tv1dSkipTakes(true, r.w, sum, count, margin), r.taken) << r.w;
        EXPECT_EQ(tv1dSkipTakes(false, -r.w, -sum, count, margin), r.taken) << -r.w;
    }
}

// The margin grows as the proof needs: after k skipped steps the computed mean
// may be 9*k ulp(M) off, so no sample closer to it than that may be taken. On
// a plateau 2*lambda above the skipped level at the restart, the sample after
// k steps lies 2*lambda/(k + 1) past the mean, so a skip may take at most the
// k for which that is still 9*k ulp(M); the product's margin (256 to 512
// ulp(M) a step) stops far sooner. Counted as the skip-alone build's replayed
// steps; samples near 1 and 2**+-30, lambda 1e5 and 1e6 of their ulps.
TEST(KernelMargin, MarginGrowsAsTheProofNeeds)
{
    for (int exponent : {-30, 0, 30}) {
        for (double lambdaUlps : {1e5, 1e6}) {
            const double b = std::ldexp(1.25, exponent), ulp = std::ldexp(1.0, exponent - 52);
            const double lambda = lambdaUlps * ulp;
            /* y[0], then a plateau that the first scan jumps up at after some
             * 16 to 32 samples, and that the skip then reads on */
            const double h = std::ldexp(1.0, std::ilogb(lambda / 15));
            std::vector<double> y{b};
            y.insert(y.end(), 3000, b + lambda + h);
            const double m = 4 * (std::fabs(y[1] - 2 * lambda) + lambda) + lambda;
            const double ulpM = std::ldexp(1.0, std::ilogb(m) - 52);
            const double steps = std::sqrt(2 * lambda / (9 * ulpM));
            for (double sign : {1.0, -1.0}) {
                SCOPED_TRACE(testing::Message() << "2**" << exponent << ", lambda " << lambdaUlps
                                                << " ulps, sign " << sign);
                const uint64_t before = tv1dSwitchedPremises[kSkipSidesAlone];
                const Outcome o = runBuild(kSkipAlone, sign > 0 ? y : negated(y), lambda);
                const uint64_t skipped = tv1dSwitchedPremises[kSkipSidesAlone] - before;
                EXPECT_TRUE(o.same);
                EXPECT_EQ(o.failures, 0u);
                EXPECT_GT(skipped, 0u);
                EXPECT_LE(static_cast<double>(skipped), steps);
            }
        }
    }
}

// Inputs found by the adversary, as runs of equal samples: a plateau ends a
// long scan in an upward jump, and the next scan's running sum rounds low.
struct Run {
    int count;
    double value;
};

struct Fixture {
    const char* name;
    std::vector<Run> runs;
    double lambda;
    const Build* weak;
    uint64_t failures;      // of the weak build's premise
    int first, last;        // the entries the weak build changes
    double weakValue, want; // what it writes there, and what the plain walk does
};

std::vector<double> samples(const std::vector<Run>& runs)
{
    std::vector<double> y;
    for (const Run& r : runs)
        y.insert(y.end(), r.count, r.value);
    return y;
}

const Fixture kFixtures[] = {
    /* lambda 14 ulps of the samples */
    {"no margin, 37 samples",
     {{1, 0x1.fffffffffffp-1},
      {29, 0x1.fffffffffff0fp-1},
      {1, 0x1.fffffffffff08p-1},
      {5, 0x1.fffffffffff07p-1},
      {1, 0x1.fffffffffff39p-1}},
     0x1.cp-50,
     &kMargin0,
     6,
     1,
     35,
     0x1.fffffffffff0fp-1,
     0x1.fffffffffff0cp-1},
    /* lambda 17 ulps of the samples */
    {"margin 2**-60, 38 samples",
     {{1, 0x1.6e47620194fep+33},
      {21, 0x1.6e47620194ff3p+33},
      {2, 0x1.6e47620194ffp+33},
      {2, 0x1.6e47620194fefp+33},
      {1, 0x1.6e47620194feep+33},
      {1, 0x1.6e47620194fedp+33},
      {2, 0x1.6e47620194feep+33},
      {2, 0x1.6e47620194fedp+33},
      {3, 0x1.6e47620194fecp+33},
      {2, 0x1.6e47620194febp+33},
      {1, 0x1.6e47620195026p+33}},
     0x1.1p-15,
     &kMargin60,
     13,
     1,
     36,
     0x1.6e47620194ff3p+33,
     0x1.6e47620194ffp+33},
};

TEST(KernelMargin, FixturesBreakWeakMargins)
{
    for (const Fixture& f : kFixtures) {
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message()
                         << f.name << (sign > 0 ? ", upward skip" : ", negated"));
            std::vector<double> y = samples(f.runs);
            if (sign < 0)
                y = negated(y);
            const int32_t n = static_cast<int32_t>(y.size());
            std::vector<double> want(n), product(n), weak(n);
            TV1D_reference(y.data(), want.data(), n, f.lambda);

            /* the product keeps the plain walk's bits and its premise */
            TV1D_denoise(y.data(), product.data(), n, f.lambda);
            EXPECT_EQ(bitsOf(product), bitsOf(want));
            const Outcome checked = runBuild(kProduct, y, f.lambda);
            EXPECT_TRUE(checked.same);
            EXPECT_EQ(checked.failures, 0u);

            /* the weak margin takes samples below the low level unseen, and
             * the stretch keeps the plateau's value */
            const uint64_t before = *f.weak->failures;
            f.weak->run(y.data(), weak.data(), n, f.lambda);
            EXPECT_EQ(*f.weak->failures - before, f.failures);
            for (int i = 0; i < n; ++i) {
                const bool changed = i >= f.first && i <= f.last;
                EXPECT_EQ(bitsOf(weak[i]), bitsOf(changed ? sign * f.weakValue : want[i]))
                    << "entry " << i;
                if (changed) {
                    EXPECT_EQ(bitsOf(want[i]), bitsOf(sign * f.want)) << "entry " << i;
                }
            }
        }
    }
}

// The adversary's budget: KESPAR_MARGIN_TRIALS trials (the stress script sets
// more), else a small one for the test command.
int adversaryTrials()
{
    const char* s = std::getenv("KESPAR_MARGIN_TRIALS");
    return s ? std::atoi(s) : 300;
}

// Runs the adversary with margin `against` on `trials` seeded trials and each
// input made, and its negation, on build b. Counts the inputs whose bits b
// changed and those on which its premise failed.
struct Tally {
    uint64_t inputs = 0, changed = 0, failed = 0;
};

Tally attack(double against, const Build& b, uint64_t seed, int trials, int minExponent = -40,
             int maxExponent = 40)
{
    Tally tally;
    Rng rng(seed);
    for (int trial = 0; trial < trials; ++trial) {
        const AdversaryTrial t = adversaryTrial(rng, minExponent, maxExponent);
        runAdversary(t, against, 48, [&](const std::vector<double>& y) {
            for (double sign : {1.0, -1.0}) {
                const Outcome o = runBuild(b, sign > 0 ? y : negated(y), t.lambda);
                ++tally.inputs;
                tally.changed += !o.same;
                tally.failed += o.failures > 0;
            }
            return false;
        });
    }
    return tally;
}

TEST(KernelMargin, AdversaryBreaksWeakMargins)
{
    const int trials = adversaryTrials();
    for (const Build* b : {&kMargin0, &kMargin60}) {
        const Tally tally = attack(b->step, *b, 20, trials);
        std::printf("%s: %llu inputs, %llu changed, %llu with premise failures\n", b->name,
                    (unsigned long long)tally.inputs, (unsigned long long)tally.changed,
                    (unsigned long long)tally.failed);
        EXPECT_GT(tally.changed, 0u) << b->name;
    }
}

// Inputs made against the kernel's own margin (on which the product's ends each
// stretch after a few samples; a build with a weaker one does not), and
// against weaker ones down to none.
TEST(KernelMargin, AdversaryHoldsTheProductMargin)
{
    const int trials = adversaryTrials();
    for (double against : {tv1dSkipStep, 0x1p-56, tv1dMargin60Step, tv1dMargin0Step}) {
        const Tally tally = attack(against, kProduct, 21, trials);
        std::printf("against %g: %llu inputs, %llu changed, %llu with premise failures\n", against,
                    (unsigned long long)tally.inputs, (unsigned long long)tally.changed,
                    (unsigned long long)tally.failed);
        EXPECT_EQ(tally.changed, 0u);
        EXPECT_EQ(tally.failed, 0u);
    }
}

// Tiny samples, whose margin would fall to the subnormal spacing or to 0, are
// never skipped: with them a margin made against the kernel's own makes its
// premise fail.
TEST(KernelMargin, TinySamplesAreNotSkipped)
{
    const Tally tally = attack(tv1dSkipStep, kProduct, 22, adversaryTrials(), -1070, -1030);
    EXPECT_GT(tally.inputs, 1000u);
    EXPECT_EQ(tally.changed, 0u);
    EXPECT_EQ(tally.failed, 0u);
}

// Nor are huge ones, whose products and sums in the skip test would overflow:
// at 2**1020, lambda as large as the samples, a plateau of 40 and three
// samples back at the first one pass a test that compares infinities, below
// the low level; a jump up then ends the stretch unseen.
TEST(KernelMargin, HugeSamplesAreNotSkipped)
{
    const double b = 0x1p1020, lambda = b;
    std::vector<double> y{b};
    y.insert(y.end(), 40, b + lambda + lambda / 16);
    y.insert(y.end(), 3, b);
    y.push_back(y[1] + 3 * lambda);
    for (double sign : {1.0, -1.0}) {
        const Outcome o = runBuild(kProduct, sign > 0 ? y : negated(y), lambda);
        EXPECT_TRUE(o.same) << sign;
        EXPECT_EQ(o.failures, 0u) << sign;
    }
}

} // namespace
