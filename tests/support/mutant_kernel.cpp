// TV1D_denoise for the kernel tests' mutant builds (tests/CMakeLists.txt): the
// product's walk with the weaker skip margin of KESPAR_MUTANT_SKIP_MARGIN.
#include "TV1D_denoise.h"
#include "kernel_build.h"

void TV1D_denoise(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<TestedProduct>(input, output, width, lambda);
}
