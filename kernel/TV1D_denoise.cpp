/* Floating point: every result must agree bit for bit on every build, so this
 * file is compiled as binary64 in SSE2 registers (never x87, whose 80-bit
 * registers round differently), with -ffp-contract=off (a fused multiply-add
 * skips a rounding) and never -ffast-math (it reorders sums and drops NaN
 * semantics). The operations below run in exactly the written order. */

#include "TV1D_denoise.h"

/* Test builds define these; the product defines none. TV1D_ON_STEP() counts
 * ordinary steps; TV1D_ON_CROSSED() counts the right-end passes that meet the
 * bounds crossed under rounding, TV1D_ON_END_WRITTEN() the segment writes that
 * reach the last entry (see Special cases). With TV1D_CHECKING 1 every skipped
 * stretch is replayed, also one that a jump ends, and TV1D_PREMISE(holds)
 * checks, at each replayed step, the premise that let it be skipped (see
 * Smooth stretches). */
#ifndef TV1D_ON_STEP
#define TV1D_ON_STEP() ((void)0)
#endif
#ifndef TV1D_ON_CROSSED
#define TV1D_ON_CROSSED() ((void)0)
#endif
#ifndef TV1D_ON_END_WRITTEN
#define TV1D_ON_END_WRITTEN() ((void)0)
#endif
#ifndef TV1D_CHECKING
#define TV1D_CHECKING 0
#endif
#ifndef TV1D_PREMISE
#define TV1D_PREMISE(holds)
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
 * Smooth stretches (ramps, slow trends, a large lambda):
 *   On a rising stretch each scan runs far ahead and ends in an upward jump,
 *   while the low side moves on every step, a division in the chain of each.
 *   Between jumps the two sides are separate chains: a step of one reads
 *   nothing of the other, and a jump sets both afresh from y[segStart]. So
 *   after an upward jump that ended a scan of kSkipScan steps or more, the
 *   next scan leaves the low side uncomputed: it goes on with the high side
 *   exactly and carries an upper bound U of lowLevel instead. An upward jump
 *   discards the low side unseen. Where the test below fails, or at the right
 *   end, the low side is replayed from the scan's start (the same operations
 *   in the same order on the same samples) and the walk goes on from there.
 *   Either way every output bit is the plain walk's. After a downward jump the
 *   mirror holds: the high side is skipped, under a lower bound.
 *
 *   No downward jump while v >= lowLevel: before each step lowSlack is in
 *   [-lambda, lambda], fl(v - lowLevel) >= 0, and rounding is monotonic, so
 *   fl(lowSlack + fl(v - lowLevel)) >= lowSlack >= -lambda.
 *
 *   The bound: a move gives lowLevel' = lowLevel + (lowSlack + v - lowLevel
 *   - lambda)/c <= g(lowLevel), g(x) = x + max(0, v - x)/c, as lowSlack <=
 *   lambda; g is non-decreasing and 1-Lipschitz for a count c >= 1, so
 *   lowLevel <= U holds on with U' = U + (v - U)/c wherever v >= U. From
 *   U = lowLevel at count 1 that makes U the mean of the scan's start value
 *   and the samples taken since: sum/count, kept as a running sum, so no
 *   division joins the chain. In binary64 a step adds at most about 20 ulp
 *   of M = cap + lambda to the gap (the walk's roundings and the sum's), cap
 *   bounding |v|, |U| and |lowLevel| (a sample beyond cap ends the stretch).
 *   The test is v >= U + margin, the margin growing by delta = M*2**-44
 *   (some 500 such ulp) a step. Skipping is tried only for 2**-900 <= M <=
 *   2**900: nothing overflows, and delta stays far above the subnormal range.
 *
 *   When: the plain walk pays one compare at each jump and nothing in its
 *   steps. A try that ends without a jump doubles the number of long scans
 *   that side lets pass before its next try (up to kSkipWaitMax); one that
 *   ends in a jump after kSkipScan steps or more clears the wait. Measured
 *   (bench/, scripts/counts.sh): 2.8 to 5.3 times faster on clean and noisy
 *   ramps and slow sines; on the noisy signals the same instructions and
 *   mispredicted branches within 2%, but for white noise with lambda 0.1,
 *   where nearly every step jumps: 5% more instructions there.
 *
 * Special cases:
 *   width <= 0 or lambda < 0 (-inf included): returns, nothing read or written.
 *   lambda NaN or +inf: every entry NaN. A NaN sample: no comparison succeeds
 *   from it on, so the open segment runs to the end and is NaN.
 *   Bounds crossed at the right end: exactly, lowLevel <= highLevel always
 *   holds, but the rounded levels can meet or cross where samples within a
 *   few ulps of each other pin a segment's value (lambda near their spacing,
 *   or samples lambda away). R1 keeps highLevel and highMark for the rest;
 *   where the high side moved last, that mark lies past the closed segment,
 *   up to width-1, and a jump of the high side on re-reading the rest,
 *   possible by rounding alone, writes highLevel up to it, over samples that
 *   pull the other way (R2: the mirror). The rule: at the top of a right-end
 *   pass (pos == width-1, before R1's test) the bounds are crossed if
 *   highLevel <= lowLevel (an ordinary compare, false for a NaN); then, after
 *   their own settings, R1 also sets highMark = segStart, highLevel =
 *   twoLambda + lowLevel, highSlack = negLambda, and R2 lowMark = segStart,
 *   lowLevel = highLevel - twoLambda, lowSlack = lambda: the rest starts
 *   afresh, as after a jump in the middle. A walk whose bounds are apart at
 *   every right-end pass runs the written steps bit for bit. Equal rounded
 *   levels count as crossed: they stand for exact ones a few ulps apart and
 *   fail the same way, while exact ties are sound. Bounds crossed before the
 *   right end need nothing: the next jump sets both sides afresh.
 *   A segment write that reaches width-1 ends the walk, every entry written;
 *   with the rule no seeded search or fuzz run has met one.
 *
 * Cost:
 *   Constant memory. At least width-1 and at most width*(width-1)/2 ordinary
 *   steps: about 1 to 20 per sample on noisy signals, about
 *   sqrt(4*lambda/slope) on a clean smooth stretch. A division only when a
 *   bound moves and once at the end.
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

    /* Smooth stretches: the jumps each side lets pass before its next try,
     * and how many it lets pass after a try that ends at once. */
    const int32_t kSkipScan = 16;
    const int32_t kSkipWaitMax = 1024;
    int32_t lowWait = 0;
    int32_t highWait = 0;
    int32_t lowBackoff = 1;
    int32_t highBackoff = 1;

    for (;;) {
        if (pos == width - 1) {
            const bool crossed = highLevel <= lowLevel; /* under rounding: see Special cases */
            if (crossed)
                TV1D_ON_CROSSED();
            if (lowSlack < 0) {
                do
                    output[segStart++] = lowLevel;
                while (segStart <= lowMark);
                if (segStart == width) { /* all written */
                    TV1D_ON_END_WRITTEN();
                    return;
                }
                pos = lowMark = segStart;
                lowLevel = input[segStart];
                lowSlack = lambda;
                if (crossed) { /* the rest afresh, as after a downward jump */
                    highMark = segStart;
                    highLevel = twoLambda + lowLevel;
                    highSlack = negLambda;
                } else {
                    highSlack = (lowLevel + lambda) - highLevel;
                }
                continue;
            }
            if (highSlack > 0) {
                do
                    output[segStart++] = highLevel;
                while (segStart <= highMark);
                if (segStart == width) { /* all written */
                    TV1D_ON_END_WRITTEN();
                    return;
                }
                pos = highMark = segStart;
                highLevel = input[segStart];
                highSlack = negLambda;
                if (crossed) { /* the rest afresh, as after an upward jump */
                    lowMark = segStart;
                    lowLevel = highLevel - twoLambda;
                    lowSlack = lambda;
                } else {
                    lowSlack = (highLevel - lambda) - lowLevel;
                }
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
            if (segStart == width) { /* all written */
                TV1D_ON_END_WRITTEN();
                return;
            }
            const int32_t scanned = pos - segStart; /* how far the walk had run past it */
            pos = lowMark = highMark = segStart;
            lowLevel = input[segStart];
            highLevel = twoLambda + lowLevel;
            lowSlack = lambda;
            highSlack = negLambda;

            /* A long scan that ended falling: the next one likely falls too, the
             * high side moving on every step. Skip it (see Smooth stretches). */
            if (scanned >= kSkipScan && (highWait == 0 || --highWait == 0) && pos < width - 1) {
                const double cap = 4 * ((highLevel < 0 ? -highLevel : highLevel) + lambda);
                const double m = cap + lambda;
                if (m <= 0x1p900 && m >= 0x1p-900) { /* 2**-900 <= m <= 2**900 */
                    const double delta = m * 0x1p-44;
                    const int32_t from = pos;
                    double count = 1;
                    double sum = highLevel;
                    double margin = delta;
                    bool jumps = false;
                    while (pos < width - 1) {
                        const double w = input[pos + 1];
                        /* w <= sum/count - margin, without a division */
                        if (!(w * count <= sum - margin * count && w >= -cap))
                            break;
                        const double slack = lowSlack + (w - lowLevel);
                        if (slack < negLambda) {
                            jumps = true;
                            break;
                        }
                        TV1D_ON_STEP();
                        lowSlack = slack;
                        ++pos;
                        if (lowSlack >= lambda) {
                            lowMark = pos;
                            lowLevel = lowLevel + (lowSlack - lambda) / (pos - segStart + 1);
                            lowSlack = lambda;
                        }
                        count = count + 1;
                        sum = sum + w;
                        margin = margin + delta;
                    }
                    /* The high side as the plain walk has it: replayed unless a
                     * jump makes it moot (test builds replay every stretch). */
                    if (!jumps || TV1D_CHECKING) {
                        for (int32_t k = from; k < pos;) {
                            const double w = input[k + 1];
                            TV1D_PREMISE(w <= highLevel);
                            highSlack = highSlack + (w - highLevel);
                            ++k;
                            if (highSlack <= negLambda) {
                                highMark = k;
                                highLevel = highLevel + (highSlack + lambda) / (k - segStart + 1);
                                highSlack = negLambda;
                            }
                        }
                    }
                    if (jumps) {
                        TV1D_PREMISE(input[pos + 1] <= highLevel);
                        /* The next pass takes w again: with these values the high
                         * side cannot jump at w, the low side does. */
                        highLevel = input[pos + 1];
                        highSlack = negLambda;
                    }
                    if (!jumps) {
                        highBackoff = highBackoff < kSkipWaitMax ? 2 * highBackoff : highBackoff;
                        highWait = highBackoff;
                    } else if (pos - from >= kSkipScan) {
                        highBackoff = 1;
                    }
                }
            }
            continue;
        }
        highSlack = highSlack + (v - highLevel);
        if (highSlack > lambda) {
            do
                output[segStart++] = highLevel;
            while (segStart <= highMark);
            if (segStart == width) { /* all written */
                TV1D_ON_END_WRITTEN();
                return;
            }
            const int32_t scanned = pos - segStart; /* how far the walk had run past it */
            pos = lowMark = highMark = segStart;
            highLevel = input[segStart];
            lowLevel = highLevel - twoLambda;
            lowSlack = lambda;
            highSlack = negLambda;

            /* A long scan that ended rising: skip the low side, the mirror. */
            if (scanned >= kSkipScan && (lowWait == 0 || --lowWait == 0) && pos < width - 1) {
                const double cap = 4 * ((lowLevel < 0 ? -lowLevel : lowLevel) + lambda);
                const double m = cap + lambda;
                if (m <= 0x1p900 && m >= 0x1p-900) { /* 2**-900 <= m <= 2**900 */
                    const double delta = m * 0x1p-44;
                    const int32_t from = pos;
                    double count = 1;
                    double sum = lowLevel;
                    double margin = delta;
                    bool jumps = false;
                    while (pos < width - 1) {
                        const double w = input[pos + 1];
                        /* w >= sum/count + margin, without a division */
                        if (!(w * count >= sum + margin * count && w <= cap))
                            break;
                        const double slack = highSlack + (w - highLevel);
                        if (slack > lambda) {
                            jumps = true;
                            break;
                        }
                        TV1D_ON_STEP();
                        highSlack = slack;
                        ++pos;
                        if (highSlack <= negLambda) {
                            highMark = pos;
                            highLevel = highLevel + (highSlack + lambda) / (pos - segStart + 1);
                            highSlack = negLambda;
                        }
                        count = count + 1;
                        sum = sum + w;
                        margin = margin + delta;
                    }
                    /* The low side as the plain walk has it: replayed unless a
                     * jump makes it moot (test builds replay every stretch). */
                    if (!jumps || TV1D_CHECKING) {
                        for (int32_t k = from; k < pos;) {
                            const double w = input[k + 1];
                            TV1D_PREMISE(w >= lowLevel);
                            lowSlack = lowSlack + (w - lowLevel);
                            ++k;
                            if (lowSlack >= lambda) {
                                lowMark = k;
                                lowLevel = lowLevel + (lowSlack - lambda) / (k - segStart + 1);
                                lowSlack = lambda;
                            }
                        }
                    }
                    if (jumps) {
                        TV1D_PREMISE(input[pos + 1] >= lowLevel);
                        /* The next pass takes w again: with these values the low
                         * side cannot jump at w, the high side does. */
                        lowLevel = input[pos + 1];
                        lowSlack = lambda;
                    }
                    if (!jumps) {
                        lowBackoff = lowBackoff < kSkipWaitMax ? 2 * lowBackoff : lowBackoff;
                        lowWait = lowBackoff;
                    } else if (pos - from >= kSkipScan) {
                        lowBackoff = 1;
                    }
                }
            }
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
