// The product's walk with the window sums' rounding bound cut to a sixteenth
// (2**-54 in place of 2**-50) and the checked build's replay counting the
// scans whose plain steps jump elsewhere instead of stopping the program: the
// monotone stress set must find some, or it does not test the bound.
#include "weakened_kernel.h"
#include "kernel_build.h"

uint64_t tv1dWeakenedMisses;

namespace
{
struct Weakened : TestedProduct {
    static constexpr bool checking = true;
    static constexpr bool passages = false; /* its scans go to the shortcut under test */
    static constexpr double stretchRounding = 5.551115123125783e-17; /* 2**-54 */
    static void premise(bool holds)
    {
        if (!holds)
            ++tv1dWeakenedMisses;
    }
};
} // namespace

void TV1D_denoise_weakened(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Weakened>(input, output, width, lambda);
}
