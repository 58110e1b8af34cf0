// The product's source, renamed, replaying every stretch it skips and counting
// the replayed steps where the premise that let a step be skipped fails, and
// replaying every scan whose jump it finds from a window sum, counting those
// where the plain steps jump elsewhere. The macros come before the kernel's
// header so that its declaration gets the new name too.
#include "checked_kernel.h"

uint64_t tv1dPremises;
uint64_t tv1dPremiseFailures;

#define TV1D_CHECKING 1
#define TV1D_PREMISE(holds) ((holds) ? (void)++tv1dPremises : (void)++tv1dPremiseFailures)
#define TV1D_denoise TV1D_denoise_checked
#include "../../kernel/TV1D_denoise.cpp"

const double tv1dSkipStep = kSkipMargin;

bool tv1dSkipTakes(bool up, double w, double sum, double count, double margin)
{
    return up ? skipTakes<kUp>(w, sum, count, margin) : skipTakes<kDown>(w, sum, count, margin);
}
