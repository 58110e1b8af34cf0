// The kernel's results on seeded signals: optimality, the walk's step count,
// and agreement with the first plain reading of the walk.
#include "TV1D_denoise.h"
#include "bits.h"
#include "counted_kernel.h"
#include "optimality.h"
#include "reference_walk.h"
#include "signals.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(KernelWalk, OptimalOnSeededSignals)
{
    const double lambdas[] = {0, 1e-3, 0.1, 1, 3, 10, 1e3, 1e6};
    for (uint64_t seed = 0; seed < 400; ++seed) {
        Rng rng(seed);
        const int32_t n = 1 + static_cast<int32_t>(seed % 4 == 0 ? rng.below(8) : rng.below(3000));
        const double scale = std::ldexp(1.0, static_cast<int>(rng.below(41)) - 20);
        const double lambda = scale * lambdas[rng.below(8)];
        const std::vector<double> y = seededSignal(rng, n, scale);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", n " << n << ", lambda " << lambda);

        std::vector<double> x(n);
        TV1D_denoise(y.data(), x.data(), n, lambda);
        EXPECT_EQ(optimalityFault(y, x.data(), n, lambda), "");

        // The counted build is the same walk, and its steps lie within the bounds.
        std::vector<double> counted(n);
        tv1dSteps = 0;
        TV1D_denoise_counted(y.data(), counted.data(), n, lambda);
        EXPECT_EQ(bitsOf(counted), bitsOf(x));
        EXPECT_GE(tv1dSteps, uint64_t(n - 1));
        EXPECT_LE(tv1dSteps, uint64_t(n) * (n - 1) / 2);
    }
}

// Every scan runs to the right end and closes a single sample.
TEST(KernelWalk, WorstCaseTakesAllSteps)
{
    const int32_t n = 2000;
    const double lambda = 1;
    const std::vector<double> y = worstCaseSignal(n, lambda);

    std::vector<double> x(n);
    tv1dSteps = 0;
    TV1D_denoise_counted(y.data(), x.data(), n, lambda);
    EXPECT_EQ(tv1dSteps, 1999000u);
    EXPECT_EQ(optimalityFault(y, x.data(), n, lambda), "");
}

// Bits, with every NaN alike: which NaN comes out where two meet is not fixed.
std::vector<uint64_t> bitsUpToNaN(const std::vector<double>& v)
{
    std::vector<uint64_t> b = bitsOf(v);
    for (size_t i = 0; i < v.size(); ++i)
        if (std::isnan(v[i]))
            b[i] = bitsOf(kNaN);
    return b;
}

// The product against the first plain reading of the walk, on ordinary and
// odd signals: special samples, special and huge lambdas, crossing bounds.
TEST(KernelWalk, AgreesWithReferenceWalk)
{
    const double odd[] = {kInf, -kInf, kNaN, -0.0, 0.0, DBL_MIN / 3, -DBL_MAX, DBL_MAX};
    for (uint64_t seed = 0; seed < 3000; ++seed) {
        Rng rng(seed ^ 0x5eed);
        const int32_t n = 1 + static_cast<int32_t>(rng.below(seed % 8 == 0 ? 2000 : 40));
        const double scale = std::ldexp(1.0, static_cast<int>(rng.below(81)) - 40);
        std::vector<double> y = seededSignal(rng, n, scale);
        double lambda = scale * std::ldexp(1.0, static_cast<int>(rng.below(24)) - 12);
        switch (rng.below(10)) {
        case 0: /* a few odd samples */
            for (uint32_t k = rng.below(3); k-- > 0;) {
                const uint32_t at = rng.below(n);
                y[at] = odd[rng.below(8)];
            }
            break;
        case 1: /* odd lambdas */ {
            const double lambdas[] = {0.0, -0.0, kNaN, kInf, DBL_MAX, DBL_MAX / 2, DBL_MIN};
            lambda = lambdas[rng.below(7)];
            break;
        }
        case 2: /* lambda near the spacing of the samples */ {
            const double spacing = std::ldexp(scale, -52);
            for (double& v : y)
                v = scale + spacing * (static_cast<int>(rng.below(7)) - 3);
            lambda = spacing * (0.5 * (1 + rng.below(4)));
            break;
        }
        default:
            break;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", n " << n << ", lambda " << lambda);

        std::vector<double> x(n), ref(n);
        TV1D_denoise(y.data(), x.data(), n, lambda);
        TV1D_reference(y.data(), ref.data(), n, lambda);
        ASSERT_EQ(bitsUpToNaN(x), bitsUpToNaN(ref));
    }
}

} // namespace
