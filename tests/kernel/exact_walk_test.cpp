// The walk's steps in exact rational arithmetic are the exact minimiser, also
// where the two bounds tie; and where the binary64 walk's bounds cross under
// rounding, the kernel's output is within rounding of that minimiser.
#include "TV1D_denoise.h"
#include "bits.h"
#include "crossed_fixture.h"
#include "exact_walk.h"
#include "optimality.h"

#include <gtest/gtest.h>

namespace
{

// Every signal of up to 7 samples from 0 .. 3 with lambda a multiple of 1/4:
// sums hit +-lambda exactly, so the bounds often tie, at the right end too.
// The written steps end at the minimiser there, and so do they with the rest
// started afresh where the bounds tie at the right end (the kernel's rule).
TEST(ExactWalk, WrittenStepsAreTheMinimiserAtTies)
{
    int64_t tiedAtEnd = 0, tiedInMiddle = 0;
    for (int32_t n = 1; n <= 7; ++n) {
        int32_t patterns = 1;
        for (int32_t i = 0; i < n; ++i)
            patterns *= 4;
        for (int32_t pattern = 0; pattern < patterns; ++pattern) {
            std::vector<double> y(n);
            for (int32_t i = 0, p = pattern; i < n; ++i, p /= 4)
                y[i] = p % 4;
            for (double lambda : {0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 2.75}) {
                SCOPED_TRACE(testing::Message()
                             << "n " << n << ", pattern " << pattern << ", lambda " << lambda);
                CrossWatch watch(n), afreshWatch(n);
                const std::vector<mpq_class> exact = exactWalk(y, lambda, watch);
                ASSERT_EQ(watch.crossedEnd + watch.crossedMiddle, 0);
                ASSERT_EQ(exactOptimalityFault(y, exact, lambda), "");
                ASSERT_EQ(exactOptimalityFault(y, exactWalk(y, lambda, afreshWatch, true), lambda),
                          "");
                tiedAtEnd += watch.tiedEnd > 0;
                tiedInMiddle += watch.tiedMiddle > 0;

                std::vector<double> x(n);
                TV1D_denoise(y.data(), x.data(), n, lambda);
                ASSERT_LE(distanceInUlps(y, x.data(), exact, lambda), 4.0 * (n + 1));
            }
        }
    }
    EXPECT_GT(tiedAtEnd, 0);
    EXPECT_GT(tiedInMiddle, 0);
}

// Seeded signals whose binary64 walk crosses its bounds, at the right end or
// before it, or meets them level at the right end: in exact arithmetic the
// same steps never cross and end at the minimiser; the kernel keeps the plain
// walk's bits, meets the optimality conditions within rounding and ends within
// rounding of the minimiser. Past the first seeds, three that the written
// steps got wrong by a whole lambda: crossed at the right end (8923, 10927),
// and level there (1565069).
TEST(ExactWalk, CrossedWalksEndAtTheMinimiser)
{
    std::vector<uint64_t> seeds = {8923, 10927, 1565069};
    for (uint64_t seed = 0; seed < 60000; ++seed)
        seeds.push_back(seed);
    int64_t crossedAtEnd = 0, tiedAtEnd = 0, crossedInMiddle = 0;
    for (uint64_t seed : seeds) {
        Rng rng(seed);
        const PinnedCase c = seed % 3 == 2 ? nearOneSignal(rng) : pinnedSignal(rng, seed % 3 == 0);
        const int32_t n = static_cast<int32_t>(c.y.size());
        std::vector<double> plain(n);
        CrossWatch watch(n);
        referenceWalk(c.y.data(), plain.data(), n, c.lambda, watch);
        if (watch.crossedEnd + watch.tiedEnd + watch.crossedMiddle == 0)
            continue;
        crossedAtEnd += watch.crossedEnd > 0;
        tiedAtEnd += watch.tiedEnd > 0;
        crossedInMiddle += watch.crossedMiddle > 0;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", lambda " << c.lambda);

        CrossWatch exactWatch(n);
        const std::vector<mpq_class> exact = exactWalk(c.y, c.lambda, exactWatch);
        ASSERT_EQ(exactWatch.crossedEnd + exactWatch.crossedMiddle, 0);
        ASSERT_EQ(exactOptimalityFault(c.y, exact, c.lambda), "");

        std::vector<double> x(n);
        TV1D_denoise(c.y.data(), x.data(), n, c.lambda);
        ASSERT_EQ(bitsOf(x), bitsOf(plain));
        ASSERT_EQ(optimalityFault(c.y, x.data(), n, c.lambda), "");
        ASSERT_LE(distanceInUlps(c.y, x.data(), exact, c.lambda), 4.0 * (n + 1));
    }
    EXPECT_GT(crossedAtEnd, 0);
    EXPECT_GT(tiedAtEnd, 0);
    EXPECT_GT(crossedInMiddle, 0);
}

// The fixture of the kernel's bounds tests: its exact minimiser, rounded to
// binary64, is what the kernel writes up to a few units in the last place,
// the two closing zeros becoming 0.5 exactly.
TEST(ExactWalk, CrossedFixtureEndsAtTheMinimiser)
{
    const std::vector<double>& y = crossedFixtureSamples();
    const int32_t n = static_cast<int32_t>(y.size());
    CrossWatch watch(n);
    const std::vector<mpq_class> exact = exactWalk(y, 1.0, watch);
    EXPECT_EQ(watch.crossedEnd + watch.crossedMiddle + watch.tiedEnd + watch.tiedMiddle, 0);
    EXPECT_EQ(exactOptimalityFault(y, exact, 1.0), "");
    std::vector<double> rounded(n);
    for (int32_t k = 0; k < n; ++k)
        rounded[k] = nearestDouble(exact[k]);
    EXPECT_EQ(bitsOf(rounded), bitsOf(crossedFixtureMinimiser()));
}

} // namespace
