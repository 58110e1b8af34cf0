#ifndef KESPAR_FUZZ_OPTIMALITY_H
#define KESPAR_FUZZ_OPTIMALITY_H

// The optimality conditions of 1-D total-variation denoising, checked on a
// result: with S_k the running sum of (x[j] - y[j]) over j <= k (x the output,
// y the samples), S_k lies in [-lambda, lambda] for k < n - 1, equals +lambda
// where x steps up after k and -lambda where it steps down, and S_{n-1} = 0.
// A step of a few ulps may come out with either sign where two neighbouring
// segments have equal values in exact arithmetic; only larger steps count.
//
// The walk's rounding errors grow at most with the length of a segment (each
// level move adds a few ulps of the values' scale, and the running sums add up
// one such error per entry), so the tolerance is a few ulps of the scale times
// n squared (in the subnormal range the ulp is the subnormal spacing). A wrong segment value or a
// misplaced jump is off by far more.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

// Returns the first index at which a condition fails, or -1 when all hold.
// Meant for finite samples and lambda, far enough from overflow that the sums
// stay finite.
inline int32_t firstOptimalityFault(const double* y, const double* x, int32_t n, double lambda)
{
    long double scale = lambda;
    for (int32_t k = 0; k < n; ++k)
        scale = std::fmax(scale, std::fabs((long double)y[k]));
    /* a few ulps of the scale, or of the subnormal spacing below DBL_MIN */
    const long double ulp = (long double)DBL_EPSILON * scale + (long double)DBL_TRUE_MIN;
    const long double tol = 4 * ulp * ((long double)n + 1) * (n + 1);
    /* a segment's value is off by at most about n ulps: where two neighbouring
     * segments' values are closer than that, the step's sign is rounding */
    const long double stepTol = 4 * ulp * ((long double)n + 1);
    long double sum = 0;
    for (int32_t k = 0; k < n; ++k) {
        sum += (long double)x[k] - (long double)y[k];
        if (k == n - 1)
            return std::fabs(sum) <= tol ? -1 : k;
        if (sum > lambda + tol || sum < -lambda - tol)
            return k;
        const long double step = (long double)x[k + 1] - (long double)x[k];
        if (step > stepTol && std::fabs(sum - lambda) > tol)
            return k;
        if (step < -stepTol && std::fabs(sum + lambda) > tol)
            return k;
    }
    return -1;
}

#endif
