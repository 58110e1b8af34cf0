#ifndef KESPAR_TESTS_MARGIN_KERNELS_H
#define KESPAR_TESTS_MARGIN_KERNELS_H

#include <cstdint>

// The product kernel built again with a weaker skip margin, each replaying
// every stretch it skips (as the checked build does) and counting the replayed
// steps whose premise fails instead of stopping: the builds that the margin's
// tests must catch. tv1dMargin0 has no margin at all, tv1dMargin60 grows it by
// M*2**-60 a step instead of M*2**-44.
extern "C" void TV1D_denoise_margin0(const double* input, double* output, int32_t width,
                                     double lambda);
extern "C" void TV1D_denoise_margin60(const double* input, double* output, int32_t width,
                                      double lambda);

// Replayed steps whose premise failed, since the caller last set them to 0.
extern uint64_t tv1dMargin0Failures;
extern uint64_t tv1dMargin60Failures;

// Each build's margin growth a step, as a fraction of M.
extern const double tv1dMargin0Step;
extern const double tv1dMargin60Step;

#endif
