#include "TV1D_fpenv.h"

#include "TV1D_denoise.h"
#include "TV1D_walk.h"

namespace
{
/* The product's policy as a type of this file alone: the walk instantiated on
 * it, Monotone::follow out of line included, stays local to this object. */
struct Shipped : tv1d::Product {
};
} // namespace

void TV1D_denoise(const double* input, double* output, const int32_t width, const double lambda)
{
    const tv1d::FpControl caller = tv1d::enterFpDefault();
    double fenced = lambda;
    tv1d::fpFence(fenced);
    tv1d::denoise<Shipped>(input, output, width, fenced);
    tv1d::fpFence(fenced);
    tv1d::leaveFpDefault(caller);
}
