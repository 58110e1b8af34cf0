// The product's walk replaying every stretch it skips and counting the
// replayed steps where the premise that let a step be skipped fails, and
// replaying every scan whose jump it finds from a window sum, counting those
// where the plain steps jump elsewhere.
#include "checked_kernel.h"
#include "kernel_build.h"

uint64_t tv1dPremises;
uint64_t tv1dPremiseFailures;

namespace
{
struct Checked : TestedProduct {
    static constexpr bool checking = true;
    static void premise(bool holds)
    {
        if (holds)
            ++tv1dPremises;
        else
            ++tv1dPremiseFailures;
    }
};
} // namespace

void TV1D_denoise_checked(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Checked>(input, output, width, lambda);
}

const double tv1dSkipStep = Checked::skipMargin;

bool tv1dSkipTakes(bool up, double w, double sum, double count, double margin)
{
    return up ? tv1d::skipTakes<tv1d::kUp>(w, sum, count, margin)
              : tv1d::skipTakes<tv1d::kDown>(w, sum, count, margin);
}
