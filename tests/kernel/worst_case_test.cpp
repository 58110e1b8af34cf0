// The walk's constructed worst case: a slow ramp whose every scan runs to the
// right end and closes a single sample, so a call of width n takes exactly
// n*(n-1)/2 ordinary steps. Beside the kernel walk tests' single length, this
// checks the shortest lengths, a longer one and weights of several
// magnitudes: the exact count, the result equal to the product build's bit
// for bit, and the optimality conditions.
#include "TV1D_denoise.h"
#include "bits.h"
#include "counted_kernel.h"
#include "optimality.h"
#include "signals.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

TEST(WorstCase, QuadraticStepsAndOptimal)
{
    const int32_t lengths[] = {3, 4, 17, 1000, 4000};
    const double lambdas[] = {0.01, 1, 50};
    for (int32_t n : lengths)
        for (double lambda : lambdas) {
            const std::vector<double> y = worstCaseSignal(n, lambda);
            std::vector<double> x(n), counted(n);
            TV1D_denoise(y.data(), x.data(), n, lambda);
            tv1dSteps = 0;
            TV1D_denoise_counted(y.data(), counted.data(), n, lambda);
            SCOPED_TRACE(testing::Message() << "n " << n << ", lambda " << lambda);
            EXPECT_EQ(tv1dSteps, uint64_t(n) * (n - 1) / 2);
            EXPECT_EQ(bitsOf(counted), bitsOf(x));
            EXPECT_EQ(optimalityFault(y, x.data(), n, lambda), "");
        }
}

} // namespace
