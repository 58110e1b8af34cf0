#ifndef KESPAR_TESTS_CHECKED_KERNEL_H
#define KESPAR_TESTS_CHECKED_KERNEL_H

#include <cstdint>

// The product kernel built once more so that it replays every stretch it
// skips and aborts where the premise of skipping fails at a replayed step.
extern "C" void TV1D_denoise_checked(const double* input, double* output, int32_t width,
                                     double lambda);

// Replayed steps whose premise held, since the caller last set it to 0.
extern uint64_t tv1dPremises;

#endif
