#ifndef KESPAR_TESTS_WEAKENED_KERNEL_H
#define KESPAR_TESTS_WEAKENED_KERNEL_H

#include <cstdint>

// The product kernel built once more with the window sums' rounding bound cut
// to a sixteenth, replaying every scan it finds from a window sum.
extern "C" void TV1D_denoise_weakened(const double* input, double* output, int32_t width,
                                      double lambda);

// Replayed steps or scans whose plain steps disagreed with what the weakened
// build took, since the caller last set it to 0.
extern uint64_t tv1dWeakenedMisses;

#endif
