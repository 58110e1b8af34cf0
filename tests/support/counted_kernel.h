#ifndef KESPAR_TESTS_COUNTED_KERNEL_H
#define KESPAR_TESTS_COUNTED_KERNEL_H

#include <cstdint>

// The product kernel built once more with a counter at each ordinary step
// (a read of input[pos + 1]); the product itself carries no counter.
extern "C" void TV1D_denoise_counted(const double* input, double* output, int32_t width,
                                     double lambda);

// Ordinary steps taken by TV1D_denoise_counted since the caller last set it to 0.
extern uint64_t tv1dSteps;

// How often its walk met its bounds crossed under rounding at the right end
// (highLevel <= lowLevel at the top of a right-end pass), and how often a
// segment write reached the last entry and ended the walk, since the caller
// last set them to 0.
extern uint64_t tv1dCrossed;
extern uint64_t tv1dEndWritten;

// Scans and right-end passes settled from sums (on a monotone stretch, at the
// right end, or by a passage), and their steps (counted in tv1dSteps too, as
// the plain walk takes them), since the caller last set them to 0.
extern uint64_t tv1dStretches;
extern uint64_t tv1dWindowSteps;

#endif
