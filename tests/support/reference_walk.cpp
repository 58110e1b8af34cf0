// The plain walk of reference_walk.h in binary64, compiled like the product:
// -ffp-contract=off, SSE2, no -ffast-math.
#include "reference_walk.h"

extern "C" void TV1D_reference(const double* input, double* output, const int32_t width,
                               const double lambda)
{
    NoWatch none;
    referenceWalk(input, output, width, lambda, none);
}
