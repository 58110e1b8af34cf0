#ifndef KESPAR_TESTS_OPTIMALITY_H
#define KESPAR_TESTS_OPTIMALITY_H

// An independent check of a denoised signal x of the samples y: x minimises
// 1/2 sum (y - x)^2 + lambda sum |x[k+1] - x[k]| exactly when the running sum
// r[k] of (x[j] - y[j]) over j <= k stays within [-lambda, lambda], equals
// +lambda where x steps up after k and -lambda where it steps down, and the
// total r[n-1] is 0. The sums are kept in long double; the tolerance allows
// the kernel's own rounding, which grows with the magnitudes summed so far.
// Two segments whose values differ only by rounding (a few hundred units in
// the last place) count as one: their step has no direction to check.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Empty when x is optimal for y and lambda, else where and how it fails.
inline std::string optimalityFault(const std::vector<double>& y, const double* x, int32_t n,
                                   double lambda)
{
    long double r = 0;
    long double magnitude = 0;
    for (int32_t k = 0; k < n; ++k) {
        r += static_cast<long double>(x[k]) - y[k];
        magnitude += std::fabs(x[k]) + std::fabs(y[k]) + lambda;
        const long double tol = 8 * DBL_EPSILON * magnitude;
        const double step = k + 1 < n ? x[k + 1] - x[k] : 0;
        const bool steps =
            k + 1 < n &&
            std::fabs(step) > 1024 * DBL_EPSILON * (std::fabs(x[k]) + std::fabs(x[k + 1]));
        const char* fault = nullptr;
        if (!std::isfinite(x[k]))
            fault = "not finite";
        else if (k == n - 1)
            fault = std::fabs(r) > tol ? "total is not 0" : nullptr;
        else if (steps && step > 0)
            fault = std::fabs(r - lambda) > tol ? "steps up but sum is not +lambda" : nullptr;
        else if (steps && step < 0)
            fault = std::fabs(r + lambda) > tol ? "steps down but sum is not -lambda" : nullptr;
        else if (std::fabs(r) > lambda + tol)
            fault = "sum outside [-lambda, lambda]";
        if (fault) {
            std::ostringstream s;
            s.precision(17);
            s << "at k=" << k << " of n=" << n << ": " << fault << " (sum " << (double)r
              << ", lambda " << lambda << ", tol " << (double)tol << ")";
            return s.str();
        }
    }
    return {};
}

#endif
