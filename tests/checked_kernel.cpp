// The product's source, renamed, replaying every stretch it skips and stopping
// the program where the premise that let a step be skipped fails. The macros
// come before the kernel's header so that its declaration gets the new name too.
#include <cstdint>
#include <cstdlib>

uint64_t tv1dPremises;

#define TV1D_CHECKING 1
#define TV1D_PREMISE(holds) ((holds) ? (void)++tv1dPremises : std::abort())
#define TV1D_denoise TV1D_denoise_checked
#include "../kernel/TV1D_denoise.cpp"
