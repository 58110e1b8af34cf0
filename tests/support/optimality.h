#ifndef KESPAR_TESTS_OPTIMALITY_H
#define KESPAR_TESTS_OPTIMALITY_H

// An independent check of a denoised signal x of the samples y: x minimises
// 1/2 sum (y - x)^2 + lambda sum |x[k+1] - x[k]| exactly when the running sum
// r[k] of (x[j] - y[j]) over j <= k stays within [-lambda, lambda], equals
// +lambda where x steps up after k and -lambda where it steps down, and the
// total r[n-1] is 0.
//
// The tolerance is the kernel's stated accuracy: each entry of x lies within
// accuracyBound(lambda, n, M) of the exact minimiser (M the largest |y|), so
// r[k] may be off by k + 1 such errors. The sums are kept in long double. Two
// neighbouring segments whose values differ by less than two entries' errors
// may be one segment in exact arithmetic: their step has no direction to check.
// Meant for finite samples and lambda, far enough from overflow that the sums
// stay finite.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The spacing of binary64 values at |v|: 2^(e-52) for |v| in [2^e, 2^(e+1)),
// the subnormal spacing below DBL_MIN.
inline long double ulpOf(double v)
{
    int e;
    std::frexp(std::fabs(v), &e); /* |v| = m 2^e, m in [0.5, 1) */
    return std::fabs(v) < DBL_MIN ? (long double)DBL_TRUE_MIN : std::ldexp(1.0L, e - 53);
}

// The kernel's stated accuracy: an entry of its result lies within
// 4 (ulp(lambda) + n ulp(M)) of the exact minimiser, M the largest |y|. The
// walk carries each level as a sample plus or minus lambda, so a level is off
// by a few units in the last place of lambda, and a level that moves once per
// sample of its segment gathers a rounding of the data's scale per move.
inline long double accuracyBound(double lambda, int32_t n, double maxAbs)
{
    return 4 * (ulpOf(lambda) + n * ulpOf(maxAbs));
}

// The first index at which a condition fails, or -1 when all hold; what
// names the condition.
inline int32_t firstOptimalityFault(const double* y, const double* x, int32_t n, double lambda,
                                    const char** what = nullptr, long double* sum = nullptr,
                                    long double* tolerance = nullptr)
{
    double maxAbs = 0;
    for (int32_t k = 0; k < n; ++k)
        maxAbs = std::fmax(maxAbs, std::fabs(y[k]));
    const long double error = accuracyBound(lambda, n, maxAbs);
    long double r = 0;
    for (int32_t k = 0; k < n; ++k) {
        r += (long double)x[k] - (long double)y[k];
        const long double tol = (k + 1) * error;
        const long double step = k + 1 < n ? (long double)x[k + 1] - x[k] : 0;
        const char* fault = nullptr;
        if (!std::isfinite(x[k]))
            fault = "not finite";
        else if (k == n - 1)
            fault = std::fabs(r) > tol ? "total is not 0" : nullptr;
        else if (std::fabs(r) > lambda + tol)
            fault = "sum outside [-lambda, lambda]";
        else if (step > 2 * error && std::fabs(r - lambda) > tol)
            fault = "steps up but sum is not +lambda";
        else if (step < -2 * error && std::fabs(r + lambda) > tol)
            fault = "steps down but sum is not -lambda";
        if (fault) {
            if (what)
                *what = fault;
            if (sum)
                *sum = r;
            if (tolerance)
                *tolerance = tol;
            return k;
        }
    }
    return -1;
}

// Empty when x is optimal for y and lambda, else where and how it fails.
inline std::string optimalityFault(const std::vector<double>& y, const double* x, int32_t n,
                                   double lambda)
{
    const char* what;
    long double r, tol;
    const int32_t k = firstOptimalityFault(y.data(), x, n, lambda, &what, &r, &tol);
    if (k < 0)
        return {};
    std::ostringstream s;
    s.precision(17);
    s << "at k=" << k << " of n=" << n << ": " << what << " (sum " << (double)r << ", lambda "
      << lambda << ", tol " << (double)tol << ")";
    return s.str();
}

#endif
