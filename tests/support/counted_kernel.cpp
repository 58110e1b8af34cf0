// The product's walk with its hooks counting.
#include "counted_kernel.h"
#include "kernel_build.h"

// Runs the walk with static hooks that add to these unsynchronised globals, so counts build up
// over calls and calls must not overlap across threads.
uint64_t tv1dSteps;
uint64_t tv1dCrossed;
uint64_t tv1dEndWritten;
uint64_t tv1dStretches;
uint64_t tv1dWindowSteps;

namespace
{
struct Counted : TestedProduct {
    static constexpr bool counting = true;
    static void onStep()
    {
        ++tv1dSteps;
    }
    // A stretch of 20 steps adds 20 to both step totals, so tv1dSteps minus tv1dWindowSteps leaves
    // those reported through onStep.
    static void onStretch(int32_t steps)
    {
        ++tv1dStretches;
        tv1dSteps += steps;
        tv1dWindowSteps += steps;
    }
    static void onCrossed()
    {
        ++tv1dCrossed;
    }
    static void onEndWritten()
    {
        ++tv1dEndWritten;
    }
};
} // namespace

void TV1D_denoise_counted(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Counted>(input, output, width, lambda);
}
