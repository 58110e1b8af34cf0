// The product's source, renamed, with its hooks counting. The macros come
// before the kernel's header so that its declaration gets the new name too.
#include <cstdint>

uint64_t tv1dSteps;
uint64_t tv1dCrossed;
uint64_t tv1dEndWritten;
uint64_t tv1dStretches;
uint64_t tv1dWindowSteps;

#define TV1D_ON_STEP() (++tv1dSteps)
#define TV1D_ON_CROSSED() (++tv1dCrossed)
#define TV1D_ON_END_WRITTEN() (++tv1dEndWritten)
#define TV1D_ON_STEPS(count) (tv1dSteps += (count), tv1dWindowSteps += (count))
#define TV1D_ON_STRETCH() (++tv1dStretches)
#define TV1D_denoise TV1D_denoise_counted
#include "../../kernel/TV1D_denoise.cpp"
