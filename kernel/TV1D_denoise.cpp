/* Floating point: every result must agree bit for bit on every build, so this
 * file is compiled as binary64 in SSE2 registers (never x87, whose 80-bit
 * registers round differently), with -ffp-contract=off (a fused multiply-add
 * skips a rounding) and never -ffast-math (it reorders sums and drops NaN
 * semantics). The operations below run in exactly the written order. */

#include "TV1D_denoise.h"

/* Test builds define this to count ordinary steps; the product defines nothing. */
#ifndef TV1D_ON_STEP
#define TV1D_ON_STEP()
#endif

/* TV1D_denoise(input, output, width, lambda)
 *
 * Method:
 *   One forward walk over the samples y = input. The open segment starts at
 *   segStart and holds y[segStart .. pos]. Two candidate values bracket its
 *   final value: lowLevel <= x <= highLevel. For each candidate the walk keeps
 *   the running dual value, i.e. lambda (resp. -lambda) plus the sum of
 *   (y[k] - level) since the last place it was reset, in lowSlack (resp.
 *   highSlack). Feasibility demands the dual stays within [-lambda, lambda].
 *
 *   Taking a sample v:
 *     lowSlack + (v - lowLevel) < -lambda: even the lowest value is too high;
 *         the segment closes at lowLevel up to lowMark (a downward jump).
 *     highSlack + (v - highLevel) > lambda: even the highest value is too low;
 *         the segment closes at highLevel up to highMark (an upward jump).
 *     otherwise v joins the segment; a dual that leaves the interval on the
 *         inner side moves its level by the excess over the segment's length
 *         and is reset, and its mark moves to pos.
 *   After a jump the walk restarts at the new segStart with bounds 2*lambda
 *   apart on the side of the jump, re-reading samples beyond it.
 *
 *   At the right end the total dual must reach 0: lowSlack < 0 means lowLevel
 *   is too high for the tail, so the segment closes there (and mirror); else
 *   the value lowLevel + lowSlack/length makes the total exactly 0.
 *
 * Special cases:
 *   width <= 0 or lambda < 0 (-inf included): returns, nothing read or written.
 *   lambda NaN or +inf: every entry NaN. A NaN sample: no comparison succeeds
 *   from it on, so the open segment runs to the end and is NaN.
 *   A segment write may end at width-1 when the bounds cross under rounding
 *   (lambda within a few ulps of the samples' spacing); the walk then stops,
 *   as every entry has been written.
 *
 * Cost:
 *   Constant memory. At least width-1 and at most width*(width-1)/2 ordinary
 *   steps; about 1 to 6 per sample on ordinary signals. A division only when
 *   a bound moves and once at the end.
 *
 * Speed (measured, bench/, n = 1e6, g++-12 and clang-14 alike):
 *   A step is bound by the chain a bound move puts through its level:
 *   v - level, + slack, - lambda, / length, + level (four additions and a
 *   division, some 25 cycles), which the next step of that side waits for;
 *   and by the move branches, which on noisy signals go either way at random
 *   (cachegrind counts about one mispredicted branch a step on noise with
 *   lambda 1). The plain order of the steps is kept because every reshaping
 *   tried was no faster: the right-end test costs one compare a step either
 *   way, as the loop's condition; an inner loop of ordinary steps, nested
 *   moves or scalar segment writes gave 0.91x .. 1.06x; moves without
 *   branches (both divisions on every step, selected after) gave 0.66x ..
 *   1.09x. */
void TV1D_denoise(const double* input, double* output, const int32_t width, const double lambda)
{
    if (width <= 0 || lambda < 0)
        return;

    const double negLambda = -lambda;
    const double twoLambda = 2 * lambda;
    int32_t segStart = 0;
    int32_t pos = 0;
    int32_t lowMark = 0;
    int32_t highMark = 0;
    double lowSlack = lambda;
    double highSlack = negLambda;
    double lowLevel = input[0] - lambda;
    double highLevel = input[0] + lambda;

    for (;;) {
        if (pos == width - 1) {
            if (lowSlack < 0) {
                do
                    output[segStart++] = lowLevel;
                while (segStart <= lowMark);
                if (segStart == width) /* bounds crossed: all written */
                    return;
                pos = lowMark = segStart;
                lowLevel = input[segStart];
                lowSlack = lambda;
                highSlack = (lowLevel + lambda) - highLevel;
                continue;
            }
            if (highSlack > 0) {
                do
                    output[segStart++] = highLevel;
                while (segStart <= highMark);
                if (segStart == width) /* bounds crossed: all written */
                    return;
                pos = highMark = segStart;
                highLevel = input[segStart];
                highSlack = negLambda;
                lowSlack = (highLevel - lambda) - lowLevel;
                continue;
            }
            lowLevel = lowLevel + lowSlack / (pos - segStart + 1);
            do
                output[segStart++] = lowLevel;
            while (segStart <= pos);
            return;
        }

        TV1D_ON_STEP();
        const double v = input[pos + 1];
        lowSlack = lowSlack + (v - lowLevel);
        if (lowSlack < negLambda) {
            do
                output[segStart++] = lowLevel;
            while (segStart <= lowMark);
            if (segStart == width) /* bounds crossed: all written */
                return;
            pos = lowMark = highMark = segStart;
            lowLevel = input[segStart];
            highLevel = twoLambda + lowLevel;
            lowSlack = lambda;
            highSlack = negLambda;
            continue;
        }
        highSlack = highSlack + (v - highLevel);
        if (highSlack > lambda) {
            do
                output[segStart++] = highLevel;
            while (segStart <= highMark);
            if (segStart == width) /* bounds crossed: all written */
                return;
            pos = lowMark = highMark = segStart;
            highLevel = input[segStart];
            lowLevel = highLevel - twoLambda;
            lowSlack = lambda;
            highSlack = negLambda;
            continue;
        }
        ++pos;
        if (lowSlack >= lambda) {
            lowMark = pos;
            lowLevel = lowLevel + (lowSlack - lambda) / (pos - segStart + 1);
            lowSlack = lambda;
        }
        if (highSlack <= negLambda) {
            highMark = pos;
            highLevel = highLevel + (highSlack + lambda) / (pos - segStart + 1);
            highSlack = negLambda;
        }
    }
}
