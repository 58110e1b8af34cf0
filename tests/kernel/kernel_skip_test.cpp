// Skipping the side that cannot jump on smooth stretches must not change a bit:
// the product, its checked build (which replays every skipped stretch and
// counts the steps where the premise of skipping fails) and the builds with
// the shortcuts switched (the plain walk, and each shortcut alone with its
// replay) against the plain walk, on signals made to start, end and break
// skipped stretches.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "reference_walk.h"
#include "signals.h"
#include "switched_bits.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

TEST(KernelSkip, SameBitsAsThePlainWalk)
{
    uint64_t premises = 0, alone = 0;
    for (uint64_t seed = 0; seed < 300000; ++seed) {
        Rng rng(seed * 0x9e3779b97f4a7c15u + 11);
        const Shape shape = static_cast<Shape>(seed % kShapes);
        const int32_t n = 2 + static_cast<int32_t>(rng.below(seed % 64 == 0 ? 3000 : 120));
        const double sign = rng.below(2) ? 1 : -1;
        const double slope = sign * std::pow(10.0, -12 + 14 * rng.uniform());
        /* magnitudes from tiny to huge, often ordinary */
        const int exponent = rng.below(4) == 0 ? static_cast<int>(rng.below(1900)) - 950
                                               : static_cast<int>(rng.below(40)) - 20;
        const double scale = std::ldexp(1.0, exponent);
        const double offset = scale * (rng.uniform() * 2 - 1);
        std::vector<double> y = skipSignal(rng, shape, n, offset, slope * scale);
        /* lambda up to 1e4 times the scale, and now and then near the spacing */
        double lambda = scale * std::pow(10.0, -6 + 10 * rng.uniform());
        if (shape == kUlpSteps)
            lambda = std::ldexp(std::fabs(offset) + 1e-300, -52) * (0.5 + rng.below(8));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", shape " << shape << ", n " << n
                                        << ", lambda " << lambda);

        std::vector<double> want(n), got(n), checked(n);
        TV1D_reference(y.data(), want.data(), n, lambda);
        TV1D_denoise(y.data(), got.data(), n, lambda);
        const uint64_t before = tv1dPremises;
        TV1D_denoise_checked(y.data(), checked.data(), n, lambda);
        premises += tv1dPremises - before;
        ASSERT_EQ(bitsOf(got), bitsOf(want));
        ASSERT_EQ(bitsOf(checked), bitsOf(want));
        ASSERT_EQ(tv1dPremiseFailures, 0u);
        alone += expectSwitchedBits(y, lambda, want)[kSkipSidesAlone];
        if (HasFailure())
            return;
    }
    // The set does reach the skipping: many steps were skipped and replayed,
    // in the product and with the skipping alone.
    EXPECT_GT(premises, 1000000u);
    EXPECT_GT(alone, 1000000u);
}

} // namespace
