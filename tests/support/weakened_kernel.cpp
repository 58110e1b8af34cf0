// The product's source, renamed, with the window sums' rounding bound cut to a
// sixteenth (2**-54 in place of 2**-50) and the checked build's replay
// counting the scans whose plain steps jump elsewhere instead of stopping the
// program: the monotone stress set must find some, or it does not test the
// bound. The macros come before the kernel's header so that its declaration
// gets the new name too.
#include <cstdint>

uint64_t tv1dWeakenedMisses;

#define TV1D_CHECKING 1
#define TV1D_PREMISE(holds) ((holds) ? (void)0 : (void)++tv1dWeakenedMisses)
#define TV1D_STRETCH_ROUNDING 5.551115123125783e-17 /* 2**-54 */
#define TV1D_denoise TV1D_denoise_weakened
#include "../../kernel/TV1D_denoise.cpp"
