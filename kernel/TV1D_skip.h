#ifndef KESPAR_TV1D_SKIP_H
#define KESPAR_TV1D_SKIP_H

/* The skip path: after a long scan that ended in a jump in direction d, the
 * next scan with the other side left uncomputed. Reached from Walk::jump()
 * (P::skipSides); included by TV1D_walk.h. The proof and its margin are in
 * docs/kernel-design.md, "Smooth stretches".
 *
 * Method:
 *   On a smooth stretch the next scan likely jumps the same way while the
 *   other side moves on every step, a division in the chain of each. Between
 *   jumps the two sides are separate chains, so skip<d>() goes on with side
 *   d's steps alone and carries a bound on the other side's level: the mean
 *   sum/count of its level at the restart and the samples taken since. A
 *   sample w is taken only while it lies beyond that mean in direction d by
 *   a margin growing M*skipMargin a step (M = 4*(|L0| + lambda) + lambda,
 *   2**-900 <= M <= 2**900), over 25 times the mean's rounding: then w lies
 *   beyond the other side's level and that side cannot jump at it. Where the
 *   test fails, or at the right end, the other side is replayed over the
 *   samples taken with its own operations in their order; where side d jumps
 *   first the other side is moot and set from the jump's sample.
 *
 * Cost:
 *   A try that ends at once doubles the long scans that the other side lets
 *   pass before the next try (wait, backoff), up to kWaitMax. */

namespace tv1d
{

/* The test of a skipped stretch: w may be taken with the other side left
 * uncomputed when it lies beyond sum/count by margin in direction d,
 * multiplied out so that no division joins the chain. count is the number of
 * values in sum, the skipped level at the restart and the samples taken
 * since. */
template <Dir d> TV1D_INLINE bool skipTakes(double w, double sum, double count, double margin)
{
    if (d == kDown)
        return w * count <= sum - margin * count;
    else
        return w * count >= sum + margin * count;
}

/* The scan after a jump in direction d, with the other side left uncomputed
 * under a bound, then replayed unless a jump makes it moot (the checked build
 * replays every stretch). */
template <class P> template <Dir d> TV1D_INLINE void Walk<P>::skip()
{
    constexpr Dir e = flip(d);
    Side& s = side<d>();
    Side& o = side<e>();
    const double cap = 4 * ((o.level < 0 ? -o.level : o.level) + lambda);
    const double m = cap + lambda;
    if (!(m <= k2p900 && m >= k2m900)) /* 2**-900 <= m <= 2**900 */
        return;
    const double delta = m * P::skipMargin;
    const int32_t from = pos;
    double count = 1;
    double sum = o.level;
    double margin = delta;
    bool jumps = false;
    while (pos < width - 1) {
        const double w = input[pos + 1];
        if (!skipTakes<d>(w, sum, count, margin))
            break;
        const double slack = slackWith<d>(w);
        if (beyond<d>(slack, end<d>())) {
            jumps = true;
            break;
        }
        if (P::counting)
            P::onStep();
        s.slack = slack;
        ++pos;
        move<d>(pos);
        count = count + 1;
        sum = sum + w;
        margin = margin + delta;
    }
    if (!jumps || P::checking) {
        for (int32_t k = from; k < pos;) {
            const double w = input[k + 1];
            if (P::checking)
                P::premise(reaches<d>(w, o.level));
            o.slack = slackWith<e>(w);
            ++k;
            move<e>(k);
        }
    }
    if (jumps) {
        if (P::checking)
            P::premise(reaches<d>(input[pos + 1], o.level));
        /* The next pass takes w again: with these values side e cannot
         * jump at w, side d does. */
        o.level = input[pos + 1];
        o.slack = end<d>();
    }
    if (!jumps) {
        o.backoff = o.backoff < kWaitMax ? 2 * o.backoff : o.backoff;
        o.wait = o.backoff;
    } else if (pos - from >= kLongScan) {
        o.backoff = 1;
    }
}

} // namespace tv1d

#endif
