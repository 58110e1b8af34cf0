#ifndef KESPAR_TV1D_MONOTONE_H
#define KESPAR_TV1D_MONOTONE_H

/* Monotone stretches: after a long scan that ended in a jump in direction d,
 * the next scans' jumps found from a window sum instead of their steps, each
 * segment written as the jump writes it. Reached from Walk::jump()
 * (P::monotoneStretches); included by TV1D_walk.h. The proof is in
 * docs/monotone-stretches.md.
 *
 * Method:
 *   Where the stretch goes one way, or turns once without falling back past
 *   h = y[segStart]: 1. the jumping side moves only over an initial run,
 *   taken with its plain operations (sideRun); 2. past it, it only adds, and
 *   jumps where the sum of y[i] - h passes 2*lambda; 3. that sum comes from
 *   a window kept as hi + lo, trusted only beyond 2*lambda by
 *   stretchRounding times its magnitudes, at least four times its rounding
 *   bound, its end moved on until it is (past a tie): the side's level and
 *   mark stay, so the jump's sample changes no bit, only that it comes by
 *   then; 4. the other side cannot jump first while K*K*M <= lambda*2**44
 *   (a margin of about 80): its mean bound stays below every sample, or at
 *   most at h past a turn. The plain steps take over where the stretch
 *   turns twice, falls back past h or meets a NaN, at the right end, past
 *   2**900 or past fact 4's reach.
 *
 * Cost:
 *   O(1) amortised a scan: the window's ends only move forward from restart
 *   to restart. A try that finds nothing doubles the long scans to let pass
 *   before the next, up to kWaitMax. Out of line (Lookahead::settle), on
 *   copies of the walk's state: inlined, it slowed the walk's own loops. */

namespace tv1d
{

/* For fact 4: how long a scan may be for a given M and lambda. */
const double kStretchReach = 17592186044416.0; /* 2**44 */

/* The stretch window's end one sample on, where the stretch goes on in
 * direction d, or turns once and then goes the other way (the window's
 * samples rise, then fall, after an upward jump), within 2**900 and short of
 * the right end. */
template <Dir d, class P> TV1D_INLINE bool extendStretch(Lookahead<P>& a)
{
    constexpr Dir e = flip(d);
    Window& w = a.stretch;
    if (w.to == a.width - 1)
        return false;
    const double y = a.input[w.to + 1];
    const double last = a.input[w.to];
    if (!(y <= k2p900 && y >= -k2p900))
        return false;
    if (w.turn <= w.to) {
        if (!reaches<e>(y, last))
            return false;
    } else if (!reaches<d>(y, last)) {
        if (!reaches<e>(y, last)) /* NaN */
            return false;
        w.turn = w.to + 1;
    }
    w.add(y);
    ++w.to;
    return true;
}

/* At a restart at `from` after a jump in direction d, s side d as the restart
 * set it and otherLevel the other side's level: true when s now holds the
 * level and the mark at which the plain walk's scan jumps in direction d, at
 * the sample `at` or before it (for the checked and counted builds, at
 * `jumped`); false, s unchanged, where the proof does not cover the scan. */
template <Dir d, class P>
TV1D_INLINE bool findJump(Lookahead<P>& a, const int32_t from, const double otherLevel, Side& s,
                          int32_t& at, int32_t& jumped)
{
    const Side restarted = s;
    const double h = a.input[from];
    if (!(a.lambda > 0))
        return false;

    const int32_t k = sideRun<d, true>(a, from, s);
    if (k == a.width - 1 || !reaches<d>(a.input[k + 1], a.input[k])) {
        s = restarted;
        return false;
    }
    const int32_t run = k;

    /* The window from run + 1, kept from the last restart where it still
     * covers that, else started afresh. */
    Window& w = a.stretch;
    if (w.dir != d || w.from > run + 1 || w.to < run) {
        w.from = run + 1;
        w.to = run;
        w.dir = d;
        w.turn = kNoTurn;
        w.hi = w.lo = w.err = 0;
    }
    while (w.from <= run)
        w.add(-a.input[w.from++]);

    /* The window's end moves on to the first sample at which the sum of
     * (y - h) lies beyond 2*lambda by its rounding bound: side d's own
     * additions then pass lambda there, if not before (the jump). */
    const double bar = d == kUp ? a.twoLambda : -a.twoLambda;
    double sum, bound;
    for (;;) {
        /* Past a turn, the samples must not go beyond h the other way:
         * side d then only adds. They are monotone there, so the last
         * one is the one to test. */
        if (w.turn <= w.to && !reaches<d>(a.input[w.to], h)) {
            s = restarted;
            return false;
        }
        const double levels = (w.to - run) * h;
        const double diff = w.hi - levels;
        sum = diff + w.lo;
        if (beyond<d>(sum, bar)) {
            bound = (magnitude(levels) + magnitude(diff) + 2 * magnitude(sum) +
                     (w.to - run) * a.lambda + w.err) *
                        P::stretchRounding +
                    k2m1022;
            if (beyond<d>(sum, d == kUp ? bar + bound : bar - bound))
                break;
        }
        if (!extendStretch<d>(a)) {
            s = restarted;
            return false;
        }
    }
    at = w.to;
    jumped = at;
    if (P::checking || P::counting) {
        /* The jump's own sample: `at` where the sum before it lies short
         * of 2*lambda by the bound (that sum's rounding added), else
         * where side d's additions pass lambda. */
        const double before = sum - (a.input[at] - h);
        const double b = bound + magnitude(before) * P::stretchRounding;
        if (!beyond<flip(d)>(before, d == kUp ? bar - b : bar + b))
            jumped = jumpOf<d>(a, s, s.mark, at); /* past the run, side d only adds */
    }

    /* The other side cannot jump before it. Past a turn too: every
     * sample is at least h, and its mean bound stays at or below h while
     * the sums fall short of 2*lambda, so a jump of it would need the
     * bound's drift, summed over the scan, to reach 2*lambda; the reach
     * rules that out as it does on a rising stretch. */
    const double o0 = magnitude(otherLevel);
    const double top = w.turn <= at ? magnitude(a.input[w.turn - 1]) : 0;
    const double y = magnitude(a.input[at]) > top ? magnitude(a.input[at]) : top;
    const double m = (o0 > y ? o0 : y) + (a.twoLambda + a.twoLambda);
    const double steps = at - from;
    if (!(m <= k2p900 && m >= k2m900 && steps * steps * m <= a.lambda * kStretchReach)) {
        s = restarted;
        return false;
    }
    return true;
}

/* From a restart at segStart after a jump in direction d, low and high as it
 * set them: the scans that findJump() covers, each segment written and the
 * next restart made, up to the first it does not cover or the right end.
 * Returns how many. */
template <Dir d, class P>
TV1D_INLINE int32_t stretchScans(Lookahead<P>& a, double* const output, int32_t& segStart,
                                 Side& low, Side& high)
{
    Side& s = d == kDown ? low : high;
    Side& o = d == kDown ? high : low;
    int32_t found = 0;
    for (;;) {
        Side next = s;
        int32_t at, jumped;
        if (!findJump<d>(a, segStart, o.level, next, at, jumped))
            return found;
        ++found;
        if (P::counting)
            P::onStretch(jumped - segStart);
        if (P::checking) {
            /* The plain steps from the restart: a jump in the same direction
             * at the same sample as side d's additions, by `at`, with the same
             * mark and level bits. */
            Walk<P> plain{a.input,  output,   a.width, a.lambda, -a.lambda, a.twoLambda,
                          segStart, segStart, low,     high,     a};
            Dir to;
            const bool jumps = plain.scan(to);
            P::premise(jumps && to == d && plain.pos == jumped - 1 && jumped <= at &&
                       plain.template side<d>().mark == next.mark &&
                       sameBits(plain.template side<d>().level, next.level));
        }
        /* The jump, as Walk::jump() makes it. The mark lies before `at`, so
         * the write leaves entries to go (segStart <= width - 1). */
        do
            output[segStart++] = next.level;
        while (segStart <= next.mark);
        restartSides<d>(a.input, segStart, a.lambda, a.twoLambda, low, high);
        if (segStart == a.width - 1)
            return found;
    }
}

/* At a restart after a jump in direction d: the scans whose jumps come from
 * the window sum on a stretch going in direction d, each segment written, up
 * to the first restart where the proof does not cover the scan, which is left
 * as a restart for the plain steps. Copies of the state go out, so that the
 * walk's own stays in registers. */
template <class P> template <Dir d> TV1D_INLINE void Walk<P>::stretch()
{
    Window& w = ahead.stretch;
    if (w.wait != 0 && --w.wait != 0)
        return;
    Side l = low, h = high;
    int32_t at = segStart;
    if (ahead.settle(d, false, output, at, l, h) != 0)
        w.backoff = 1;
    low = l;
    high = h;
    pos = segStart = at;
    w.backoff = w.backoff < kWaitMax ? 2 * w.backoff : w.backoff;
    w.wait = w.backoff;
}

} // namespace tv1d

#endif
