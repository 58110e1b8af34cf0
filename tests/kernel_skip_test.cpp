// Skipping the side that cannot jump on smooth stretches must not change a bit:
// the product and its checked build (which replays every skipped stretch and
// aborts where the premise of skipping fails) against the plain reference walk,
// on signals made to start, end and break skipped stretches.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "reference_walk.h"
#include "signals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum Shape { kRamp, kNoisyRamp, kDrop, kStairs, kUlpSteps, kBend, kNonFinite, kShapes };

// A ramp of the given slope from offset, shaped into one of the cases above.
std::vector<double> skipSignal(Rng& rng, Shape shape, int32_t n, double offset, double slope)
{
    std::vector<double> y = rampSignal(n, offset, slope);
    const double ulp = std::ldexp(std::fabs(offset) + std::fabs(slope) * n + 1e-300, -52);
    switch (shape) {
    case kNoisyRamp: /* noise from far below to far above the slope */ {
        const double sigma =
            std::fabs(slope) * std::ldexp(1.0, static_cast<int>(rng.below(24)) - 12);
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
    case kNonFinite: /* an infinity or a NaN in the middle of a ramp */ {
        const double nonFinite[] = {kInf, -kInf, kNaN};
        y[rng.below(n)] = nonFinite[rng.below(3)];
        break;
    }
    default:
        break;
    }
    return y;
}

TEST(KernelSkip, SameBitsAsThePlainWalk)
{
    uint64_t premises = 0;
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
    }
    // The set does reach the skipping: many steps were skipped and replayed.
    EXPECT_GT(premises, 1000000u);
}

} // namespace
