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

#include <gtest/gtest.h>
#include <vector>

namespace
{

// y[i] = 1 + e*(i-1) for i = 1 .. n-2 with e = 3.9*lambda/((n-1)(n-2)), the
// first sample lambda + e/2 below y[1], the last 1000 above y[n-2].
std::vector<double> worstCase(int32_t n, double lambda)
{
    const double e = 3.9 * lambda / ((double)(n - 1) * (n - 2));
    std::vector<double> y(n);
    for (int32_t i = 1; i <= n - 2; ++i)
        y[i] = 1 + e * (i - 1);
    y[0] = y[1] - lambda - e / 2;
    y[n - 1] = y[n - 2] + 1000;
    return y;
}

TEST(WorstCase, QuadraticStepsAndOptimal)
{
    const int32_t lengths[] = {3, 4, 17, 1000, 4000};
    const double lambdas[] = {0.01, 1, 50};
    for (int32_t n : lengths)
        for (double lambda : lambdas) {
            const std::vector<double> y = worstCase(n, lambda);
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
