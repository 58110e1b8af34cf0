// The product's source with a skip margin of M*2**-60 a step instead of
// M*2**-44, replaying every stretch it skips and counting the replayed steps
// whose premise fails: a build that the margin's tests must catch.
#include "margin_kernels.h"

uint64_t tv1dMargin60Failures;

#define TV1D_CHECKING 1
#define TV1D_PREMISE(holds) ((holds) ? (void)0 : (void)++tv1dMargin60Failures)
#undef TV1D_SKIP_MARGIN                        /* a mutant build of the tests sets its own */
#define TV1D_SKIP_MARGIN 8.673617379884035e-19 /* 2**-60 */
#define TV1D_denoise TV1D_denoise_margin60
#include "../../kernel/TV1D_denoise.cpp"

const double tv1dMargin60Step = kSkipMargin;
