#ifndef KESPAR_TESTS_CHECKED_KERNEL_H
#define KESPAR_TESTS_CHECKED_KERNEL_H

#include <cstdint>

// The product kernel built once more so that it replays every stretch it
// skips and counts the replayed steps where the premise of skipping fails,
// and replays every scan whose jump it finds from a window sum and counts
// those where the plain steps do not jump at the same sample, the same way,
// with the same mark and level bits.
extern "C" void TV1D_denoise_checked(const double* input, double* output, int32_t width,
                                     double lambda);

// Replayed steps whose premise held (and replayed scans that agreed), and
// those that failed, since the caller last set them to 0.
extern uint64_t tv1dPremises;
extern uint64_t tv1dPremiseFailures;

// The kernel's own test of a skipped stretch: true when sample w may be taken
// with the other side uncomputed, after an upward jump (up) or a downward one,
// sum holding count values (the skipped level at the restart and the samples
// taken since) and margin the margin at this step.
bool tv1dSkipTakes(bool up, double w, double sum, double count, double margin);

// The product's margin growth a step, as a fraction of M.
extern const double tv1dSkipStep;

#endif
