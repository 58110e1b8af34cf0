// The kernel's stated accuracy (accuracyBound in optimality.h), tested on its
// own: where lambda is so large that the minimiser is the mean of the samples,
// every entry equals the mean within the bound. And the optimality checker,
// whose tolerance is that bound, rejects what lies beyond it.
#include "TV1D_denoise.h"
#include "optimality.h"
#include "signals.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{

struct MeanCase {
    long double mean;
    double maxAbs;
    // The smallest lambda at which the mean is the minimiser: the largest
    // |running sum of (y - mean)| over the prefixes before the whole.
    double lambdaMin;
};

MeanCase meanCase(const std::vector<double>& y)
{
    MeanCase c{0, 0, 0};
    for (double v : y) {
        c.mean += v;
        c.maxAbs = std::fmax(c.maxAbs, std::fabs(v));
    }
    c.mean /= y.size();
    long double r = 0, largest = 0;
    for (size_t k = 0; k + 1 < y.size(); ++k) {
        r += y[k] - c.mean;
        largest = std::fmax(largest, std::fabs(r));
    }
    c.lambdaMin = std::nextafter((double)largest, std::numeric_limits<double>::infinity());
    return c;
}

TEST(KernelAccuracy, LargeLambdaGivesTheMeanWithinTheBound)
{
    long double worst = 0;
    std::string worstCase;
    for (uint64_t seed = 0; seed < 3000; ++seed) {
        Rng rng(seed ^ 0xacc);
        const int32_t n = 1 + static_cast<int32_t>(rng.below(seed % 10 == 0 ? 5000 : 300));
        const double scale = twoTo(static_cast<int>(rng.below(21)) - 10);
        /* half the signals far from 0, where the data's own rounding shows */
        const double offset =
            rng.below(2) ? scale * twoTo(static_cast<int>(rng.below(30))) * (rng.uniform() * 2 - 1)
                         : 0;
        std::vector<double> y = seededSignal(rng, n, scale);
        for (double& v : y)
            v += offset;
        const MeanCase c = meanCase(y);

        /* the threshold itself, and 1e2 to 1e15 where at or above it */
        std::vector<double> lambdas = {c.lambdaMin};
        for (double lambda = 1e2; lambda <= 1e15; lambda *= 10)
            if (lambda >= c.lambdaMin)
                lambdas.push_back(lambda);
        for (double lambda : lambdas) {
            std::vector<double> x(n);
            TV1D_denoise(y.data(), x.data(), n, lambda);
            const long double bound = accuracyBound(lambda, n, c.maxAbs);
            long double error = 0;
            for (double v : x)
                error = std::fmax(error, std::fabs(v - c.mean));
            EXPECT_LE(error, bound) << "seed " << seed << ", n " << n << ", lambda " << lambda;
            if (error / bound > worst) {
                worst = error / bound;
                worstCase = "n " + std::to_string(n) + ", lambda " + std::to_string(lambda);
            }
        }
    }
    std::printf("worst error / bound: %.3g (%s)\n", (double)worst, worstCase.c_str());
}

// For data of magnitude 1 the all-zero result fails at every lambda up to
// 1e12, while the kernel's result passes; with lambda above the threshold, the
// mean moved by half the bound passes and moved by twice the bound fails.
TEST(OptimalityChecker, ToleranceFollowsTheBound)
{
    Rng rng(12);
    std::vector<double> steps = stepsSignal(rng, 3000, 100, 1, 0.3);
    for (double& v : steps)
        v += 1;
    const std::vector<std::vector<double>> signals = {{0.3, 2, 1.7, -0.4, 5, 5.2, 4.9, 0}, steps};
    for (const std::vector<double>& y : signals) {
        const int32_t n = static_cast<int32_t>(y.size());
        const MeanCase c = meanCase(y);
        const std::vector<double> zeros(n, 0.0);
        for (double lambda = 1; lambda <= 1e12; lambda *= 10) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", lambda " << lambda);
            std::vector<double> x(n);
            TV1D_denoise(y.data(), x.data(), n, lambda);
            EXPECT_EQ(optimalityFault(y, x.data(), n, lambda), "");
            EXPECT_NE(optimalityFault(y, zeros.data(), n, lambda), "");
            if (lambda < c.lambdaMin)
                continue;
            const long double bound = accuracyBound(lambda, n, c.maxAbs);
            const std::vector<double> near(n, (double)(c.mean + bound / 2));
            const std::vector<double> far(n, (double)(c.mean + 2 * bound));
            EXPECT_EQ(optimalityFault(y, near.data(), n, lambda), "");
            EXPECT_NE(optimalityFault(y, far.data(), n, lambda), "");
        }
    }
}

} // namespace
