/* TV1D_denoise: the walk of TV1D_walk.h on the product's policy, in the
 * default floating-point environment. TV1D_fpenv.h comes first: with
 * Microsoft's compiler its pragma must come before the walk. */
#include "TV1D_fpenv.h"

#include "TV1D_denoise.h"
#include "TV1D_walk.h"

namespace
{
/* The product's policy as a type of this file alone: the walk instantiated on
 * it, Lookahead::settle out of line included, stays local to this object, in
 * its text section. On tv1d::Product itself settle would be a weak symbol in
 * a section of its own, which g++ compiles differently. */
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
