#ifndef KESPAR_TESTS_KERNEL_BUILD_H
#define KESPAR_TESTS_KERNEL_BUILD_H

// What the tests' builds of the kernel share: the walk of kernel/TV1D_walk.h
// with its shortcuts, the product's policy that each build's own starts from,
// and the call that TV1D_denoise makes around the walk.
#include "TV1D_fpenv.h"
#include "TV1D_walk.h"

// The product's policy. In the kernel tests' mutant builds (tests/CMakeLists.txt)
// KESPAR_MUTANT_SKIP_MARGIN sets a weaker skip margin, which the product and
// every build without a margin of its own then share.
struct TestedProduct : tv1d::Product {
#ifdef KESPAR_MUTANT_SKIP_MARGIN
    static constexpr double skipMargin = KESPAR_MUTANT_SKIP_MARGIN;
#endif
};

// The walk on policy P as TV1D_denoise runs it: in the default floating-point
// environment, lambda fenced, the caller's environment put back.
template <class P>
TV1D_INLINE void denoiseWith(const double* input, double* output, int32_t width, double lambda)
{
    const tv1d::FpControl caller = tv1d::enterFpDefault();
    double fenced = lambda;
    tv1d::fpFence(fenced);
    tv1d::denoise<P>(input, output, width, fenced);
    tv1d::fpFence(fenced);
    tv1d::leaveFpDefault(caller);
}

#endif
