// The product's source with no skip margin at all, replaying every stretch it
// skips and counting the replayed steps whose premise fails: a build that the
// margin's tests must catch. The macros come before the kernel's header so that
// its declaration gets the new name too.
#include "margin_kernels.h"

uint64_t tv1dMargin0Failures;

#define TV1D_CHECKING 1
#define TV1D_PREMISE(holds) ((holds) ? (void)0 : (void)++tv1dMargin0Failures)
#undef TV1D_SKIP_MARGIN /* a mutant build of the tests sets its own */
#define TV1D_SKIP_MARGIN 0.0
#define TV1D_denoise TV1D_denoise_margin0
#include "../../kernel/TV1D_denoise.cpp"

const double tv1dMargin0Step = kSkipMargin;
