// The product's walk with weaker skip margins, no margin at all and M*2**-60 a
// step instead of M*2**-44, each replaying every stretch it skips and counting
// the replayed steps whose premise fails: the builds that the margin's tests
// must catch.
#include "margin_kernels.h"
#include "kernel_build.h"

uint64_t tv1dMargin0Failures;
uint64_t tv1dMargin60Failures;

namespace
{
template <uint64_t& failures> struct WeakMargin : TestedProduct {
    static constexpr bool checking = true;
    static constexpr bool passages = false; /* its scans go to the shortcut under test */
    static void premise(bool holds)
    {
        if (!holds)
            ++failures;
    }
};

struct Margin0 : WeakMargin<tv1dMargin0Failures> {
    static constexpr double skipMargin = 0.0;
};

struct Margin60 : WeakMargin<tv1dMargin60Failures> {
    static constexpr double skipMargin = 8.673617379884035e-19; /* 2**-60 */
};
} // namespace

void TV1D_denoise_margin0(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Margin0>(input, output, width, lambda);
}

void TV1D_denoise_margin60(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Margin60>(input, output, width, lambda);
}

const double tv1dMargin0Step = Margin0::skipMargin;
const double tv1dMargin60Step = Margin60::skipMargin;
