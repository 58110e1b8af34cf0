// What the kernel touches: only output[0 .. width-1], never the input, nothing
// at all when there is nothing to do; and how special values come through.
#include "TV1D_denoise.h"
#include "bits.h"
#include "crossed_fixture.h"
#include "optimality.h"
#include "signals.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSentinel = -12345.678;

// Buffers longer than width: entries past width must come back as they were.
TEST(KernelBounds, TouchesOnlyTheFirstWidthEntries)
{
    const double lambdas[] = {0, 0.5, 2, 1e9, kNaN, kInf};
    for (uint64_t seed = 0; seed < 200; ++seed) {
        Rng rng(seed);
        const int32_t size = 1 + static_cast<int32_t>(rng.below(300));
        const int32_t width = 1 + static_cast<int32_t>(rng.below(size));
        const double lambda = lambdas[seed % 6];
        const std::vector<double> y = stepsSignal(rng, size, 20, 5, 1);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", width " << width << " of " << size
                                        << ", lambda " << lambda);

        std::vector<double> input = y;
        std::vector<double> output(size, kSentinel);
        TV1D_denoise(input.data(), output.data(), width, lambda);
        EXPECT_EQ(bitsOf(input), bitsOf(y));
        for (int32_t i = 0; i < size; ++i) {
            if (i >= width)
                ASSERT_EQ(bitsOf(output[i]), bitsOf(kSentinel)) << "entry " << i;
            else
                ASSERT_NE(bitsOf(output[i]), bitsOf(kSentinel)) << "entry " << i;
        }
    }
}

// Nothing to do reads and writes nothing: null buffers would fault otherwise.
TEST(KernelBounds, NothingToDoTouchesNothing)
{
    for (int32_t width : {0, -1, std::numeric_limits<int32_t>::min()})
        TV1D_denoise(nullptr, nullptr, width, 1.0);

    for (double lambda : {-1.0, -DBL_MIN / 4, -DBL_MAX, -kInf}) {
        SCOPED_TRACE(testing::Message() << "lambda " << lambda);
        TV1D_denoise(nullptr, nullptr, 5, lambda);
        const std::vector<double> input = {1, 2, 3, 4, 5};
        std::vector<double> output(5, kSentinel);
        TV1D_denoise(input.data(), output.data(), 5, lambda);
        EXPECT_EQ(bitsOf(output), bitsOf(std::vector<double>(5, kSentinel)));
    }
}

// lambda within a few units in the last place of the samples' spacing lets the
// bounds cross under rounding, at the right end and before it. The walk must
// still end inside its buffers, with every entry written, at the solution
// within rounding. The buffers are exactly width long, on the heap, so that
// AddressSanitizer sees any stray access in the sanitizer build.
// Empty, or the first entry left unwritten, or how the output is not optimal.
std::string boundsFault(const std::vector<double>& y, double lambda)
{
    const int32_t width = static_cast<int32_t>(y.size());
    std::unique_ptr<double[]> input(new double[width]);
    std::unique_ptr<double[]> output(new double[width]);
    for (int32_t i = 0; i < width; ++i) {
        input[i] = y[i];
        output[i] = kSentinel;
    }
    TV1D_denoise(input.get(), output.get(), width, lambda);
    for (int32_t i = 0; i < width; ++i)
        if (!std::isfinite(output[i]) || output[i] == kSentinel)
            return "entry " + std::to_string(i) + " unwritten";
    return optimalityFault(y, output.get(), width, lambda);
}

// Samples base + k * spacing, small integer k, bases over many magnitudes.
TEST(KernelBounds, LambdaNearSpacingStaysInside)
{
    for (uint64_t seed = 0; seed < 4000; ++seed) {
        Rng rng(seed);
        const int32_t width = 2 + static_cast<int32_t>(rng.below(14));
        const int e = static_cast<int>(rng.below(601)) - 300;
        const double sign = rng.below(2) ? -1 : 1;
        const double base = sign * std::ldexp(1 + rng.uniform(), e);
        const double spacing = std::ldexp(1.0, e - 52) * (1 + rng.below(3));
        const double lambda = spacing * (0.25 * (1 + rng.below(12)));
        std::vector<double> y(width);
        for (double& v : y)
            v = base + spacing * (static_cast<int>(rng.below(7)) - 3);
        ASSERT_EQ(boundsFault(y, lambda), "") << "seed " << seed;
    }
}

// Random draws cross the bounds at a rate of about 1e-4; every pattern of five
// samples with k in -3 .. 3, around a power of two (where the spacing halves
// below), 1.5 and a random mantissa, crosses them hundreds of times, at the
// right end and before it, and before the rule there let segment writes reach
// the end at each of the four places where one can.
TEST(KernelBounds, LambdaNearSpacingAllPatternsStayInside)
{
    for (uint64_t seed = 0; seed < 6; ++seed) {
        Rng rng(seed);
        const int e = static_cast<int>(rng.below(601)) - 300;
        const double mantissas[] = {1, 1.5, 1 + rng.uniform()};
        const double base = (seed % 2 ? -1 : 1) * std::ldexp(mantissas[seed % 3], e);
        const double spacing = std::ldexp(1.0, e - 52);
        for (double quarters : {3, 6, 7, 10, 11, 12}) {
            const double lambda = spacing * (0.25 * quarters);
            for (int pattern = 0; pattern < 7 * 7 * 7 * 7 * 7; ++pattern) {
                std::vector<double> y(5);
                for (int i = 0, p = pattern; i < 5; ++i, p /= 7)
                    y[i] = base + spacing * (p % 7 - 3);
                ASSERT_EQ(boundsFault(y, lambda), "")
                    << "base " << base << ", pattern " << pattern << ", lambda " << lambda;
            }
        }
    }
}

// Bounds can cross with lambda far above the spacing too: here samples a few
// ulps around 1 with lambda 1, where the high bound moves below the low one by
// rounding on the last sample. The right end then closes the segment at the
// low bound and takes the rest afresh, so the two closing zeros become 0.5 as
// in the exact minimiser (crossed_fixture.h), which the output matches bit for
// bit but for one segment a unit in the last place above it. Every entry is
// written and the entries past width are left alone.
TEST(KernelBounds, CrossedBoundsWithLargeLambdaEndAtTheMinimiser)
{
    const std::vector<double>& y = crossedFixtureSamples();
    const int32_t width = static_cast<int32_t>(y.size());
    std::vector<double> expected = crossedFixtureMinimiser();
    for (int32_t k = 22; k <= 26; ++k)
        expected[k] = ulpsFrom(expected[k], 1);

    std::vector<double> x(width + 4, kSentinel);
    TV1D_denoise(y.data(), x.data(), width, 1.0);
    EXPECT_EQ(optimalityFault(y, x.data(), width, 1.0), "");
    EXPECT_EQ(bitsOf(std::vector<double>(x.begin(), x.begin() + width)), bitsOf(expected));
    EXPECT_EQ(bitsOf(std::vector<double>(x.begin() + width, x.end())),
              bitsOf(std::vector<double>(4, kSentinel)));
}

TEST(KernelSpecialValues, NaNOrInfiniteLambdaGivesNaNEverywhere)
{
    for (double lambda : {kNaN, kInf}) {
        Rng rng(7);
        const std::vector<double> y = stepsSignal(rng, 500, 50, 10, 1);
        std::vector<double> x(y.size());
        TV1D_denoise(y.data(), x.data(), static_cast<int32_t>(y.size()), lambda);
        for (double v : x)
            ASSERT_TRUE(std::isnan(v)) << "lambda " << lambda;
    }
}

// Segments closed before the NaN is first read keep their values; the open
// segment and all after it are NaN.
TEST(KernelSpecialValues, NaNSampleSpoilsFromTheOpenSegmentOn)
{
    const std::vector<double> y = {0, 0, 10, 10, 0, 0, kNaN, 0};
    std::vector<double> x(y.size());
    TV1D_denoise(y.data(), x.data(), 8, 1);
    EXPECT_EQ(bitsOf(x), bitsOf(std::vector<double>{0.5, 0.5, 9, 9, kNaN, kNaN, kNaN, kNaN}));

    for (uint64_t seed = 0; seed < 100; ++seed) {
        Rng rng(seed);
        const int32_t n = 2 + static_cast<int32_t>(rng.below(500));
        std::vector<double> clean = stepsSignal(rng, n, 1 + rng.below(30), 10, 1);
        const int32_t p = static_cast<int32_t>(rng.below(n));
        std::vector<double> spoilt = clean;
        spoilt[p] = kNaN;
        std::vector<double> x(n), cleanX(n);
        TV1D_denoise(spoilt.data(), x.data(), n, 1);
        TV1D_denoise(clean.data(), cleanX.data(), n, 1);

        int32_t first = 0; /* first NaN entry */
        while (first < n && !std::isnan(x[first]))
            ++first;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", NaN at " << p);
        EXPECT_LE(first, p);
        for (int32_t i = first; i < n; ++i)
            ASSERT_TRUE(std::isnan(x[i])) << "entry " << i;
        for (int32_t i = 0; i < first; ++i)
            ASSERT_EQ(bitsOf(x[i]), bitsOf(cleanX[i])) << "entry " << i;
    }
}

// With lambda 0 the output is the input, until two equal infinities meet:
// inf - inf is NaN, from the first of the two on. Unequal ones pass.
TEST(KernelSpecialValues, EqualNeighbouringInfinitiesWithLambdaZero)
{
    struct Case {
        std::vector<double> y, x;
    };
    const Case cases[] = {
        {{1, kInf, kInf, 2, 3}, {1, kNaN, kNaN, kNaN, kNaN}},
        {{1, -kInf, -kInf, 2, 3}, {1, kNaN, kNaN, kNaN, kNaN}},
        {{1, 2, 3, kInf, kInf}, {1, 2, 3, kNaN, kNaN}},
        {{1, kInf, -kInf, 2, 3}, {1, kInf, -kInf, 2, 3}},
        {{1, kInf, 2, kInf, 3}, {1, kInf, 2, kInf, 3}},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.y.size());
        TV1D_denoise(c.y.data(), x.data(), static_cast<int32_t>(c.y.size()), 0);
        for (size_t i = 0; i < x.size(); ++i) {
            if (std::isnan(c.x[i]))
                EXPECT_TRUE(std::isnan(x[i])) << "entry " << i;
            else
                EXPECT_EQ(bitsOf(x[i]), bitsOf(c.x[i])) << "entry " << i;
        }
    }
}

} // namespace
