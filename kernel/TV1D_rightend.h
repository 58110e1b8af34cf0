#ifndef KESPAR_TV1D_RIGHTEND_H
#define KESPAR_TV1D_RIGHTEND_H

/* Right-end passes: after a long right-end pass that side d closed, the
 * passes that follow, each settled from sums instead of its steps and its
 * segment written as closeAtEnd() writes it. Reached from Walk::closeAtEnd()
 * (P::rightEndPasses); included by TV1D_walk.h. The proof is in
 * docs/monotone-stretches.md, "The right end".
 *
 * Method:
 *   The next pass restarts side d and carries the other: its level and mark
 *   stay. Where the samples to width-1 go on, or turn once, and the levels
 *   are apart, each dual goes one way, or one way and then back over the
 *   last samples where they fall back past its level; so the pass is
 *   settled by the duals' values at width-1 and where they turn: sums of a
 *   window whose start only moves forward and of windows of the fallen
 *   samples whose starts only move back, trusted beyond their tests by
 *   stretchRounding times their magnitudes, as a stretch's sums are. The
 *   last pass runs its steps.
 *
 * Cost:
 *   O(1) amortised a pass but for the last. Out of line (Lookahead::settle),
 *   on copies of the walk's state. */

namespace tv1d
{

/* What the right-end passes keep between passes. */
struct EndSums {
    Window toEnd;       /* input[toEnd.from .. width - 1] */
    Window fallen[2];   /* the duals' last samples, from where they fall back past a level */
    int32_t runFrom[2]; /* per direction: where the run of samples to the right end starts */
    int32_t runTurn[2]; /* and where it turns, or width - 1 */
};

/* The first index, down to floor, from which the samples to the right end go
 * on in direction d, or do so up to runTurn[d] and then go the other way,
 * each within 2**900; found once a call, from the end back. segStart only
 * grows, so the first call's floor serves every later one. */
template <Dir d, class P> TV1D_INLINE int32_t endRunStart(Lookahead<P>& a, int32_t floor)
{
    constexpr Dir e = flip(d);
    int32_t& q = a.end.runFrom[d];
    if (q < 0) {
        q = a.width - 1;
        while (q > floor && reaches<e>(a.input[q], a.input[q - 1]) &&
               magnitude(a.input[q]) <= k2p900 && magnitude(a.input[q - 1]) <= k2p900)
            --q;
        a.end.runTurn[d] = q;
        while (q > floor && reaches<d>(a.input[q], a.input[q - 1]) &&
               magnitude(a.input[q]) <= k2p900 && magnitude(a.input[q - 1]) <= k2p900)
            --q;
    }
    return q;
}

/* For a dual that adds (y - level) over (from, width - 1], where the samples
 * past the run's turn fall back past level (the last one does): sum is that
 * dual's sum over all of them; returns its sum up to where they fall back
 * past level, its extreme in direction d, and adds the magnitudes that bound
 * its rounding. The samples from there on are kept in v: the pass's start
 * only moves on, so its level (h, or the other side's, which does not move)
 * only moves on in direction d, and v's start only moves back. */
template <Dir d, class P>
TV1D_INLINE double fallenPeak(Lookahead<P>& a, Window& v, double level, double sum,
                              double& rounding)
{
    if (v.dir != d || v.to != a.width - 1 || v.from <= a.end.runTurn[d] ||
        reaches<d>(a.input[v.from], level)) {
        v.dir = d;
        v.hi = v.lo = v.err = 0;
        v.from = v.to = a.width - 1;
        v.add(a.input[a.width - 1]);
    }
    while (v.from - 1 > a.end.runTurn[d] && !reaches<d>(a.input[v.from - 1], level))
        v.add(a.input[--v.from]);
    const double levels = (a.width - v.from) * level;
    const double diff = v.hi - levels;
    const double fell = diff + v.lo;
    const double peak = sum - fell;
    rounding = rounding + (magnitude(levels) + magnitude(diff) + magnitude(fell) +
                           2 * magnitude(peak) + v.err);
    return peak;
}

/* From a restart at segStart at the right end, after side d closed there, low
 * and high as that set them: the passes whose outcome the sums settle, each
 * segment written and the next restart made, up to the first they do not
 * settle. Returns how many. */
template <Dir d, class P>
TV1D_INLINE int32_t endPassesFrom(Lookahead<P>& a, double* const output, int32_t& segStart,
                                  Side& low, Side& high)
{
    constexpr Dir e = flip(d);
    Side& s = d == kDown ? low : high;                    /* restarted at segStart */
    Side& o = d == kDown ? high : low;                    /* carried: its level and mark stay */
    const double inner = d == kUp ? -a.lambda : a.lambda; /* where side d moves */
    const double outer = d == kUp ? a.lambda : -a.lambda; /* where side d jumps */
    const double span = d == kUp ? a.twoLambda : -a.twoLambda; /* from its inner end to it */
    if (!(a.lambda > 0))
        return 0;
    const int32_t q = endRunStart<d>(a, segStart);
    Window& w = a.end.toEnd;
    int32_t found = 0;
    for (;;) {
        const int32_t from = segStart;
        if (from < q || from >= a.width - 1)
            return found;

        Side next = s;
        const int32_t k = sideRun<d, false>(a, from, next);
        if (k == a.width - 1)
            return found;

        /* The other side's first step must not jump and the levels must stay
         * apart in direction d. Then each dual adds (y - its level): in
         * direction d where no sample lies beyond that level the other way,
         * so that it only goes one way (past the run's turn the samples go
         * the other way, so the last is the one to test); else in direction d
         * up to the samples past the turn that fall back past the level, and
         * the other way over them, for which the pass must start before the
         * turn. */
        const double h = a.input[from];
        const double first = o.slack + (a.input[from + 1] - o.level);
        const bool falls = !reaches<d>(a.input[a.width - 1], h);
        const bool otherFalls = !reaches<d>(a.input[a.width - 1], o.level);
        if (beyond<e>(first, d == kUp ? -a.lambda : a.lambda) /* the other side jumps */ ||
            !beyond<d>(next.level, o.level) || (falls && !(from < a.end.runTurn[d])))
            return found;
        const double c = magnitude(o.level);
        const double last = magnitude(a.input[a.width - 1]);
        const double top = magnitude(a.input[a.end.runTurn[d]]);
        const double y = last > top ? last : top;
        const double hm = magnitude(h);
        const double m = (c > y ? c : y) + (hm > y ? hm : y) + (a.twoLambda + a.twoLambda);
        if (!(m <= k2p900 && m >= k2m900))
            return found;

        /* The sum of input(from .. width - 1], the window's start moved on. */
        if (w.dir != d || w.from > from + 1 || w.to != a.width - 1) {
            w.dir = d;
            w.hi = w.lo = w.err = 0;
            for (w.from = w.to = from + 1; w.to < a.width; ++w.to)
                w.add(a.input[w.to]);
            w.to = a.width - 1;
        }
        while (w.from <= from)
            w.add(-a.input[w.from++]);
        const double count = a.width - 1 - from;

        /* Side d's dual, -lambda (lambda) plus the sum of (y - h): at the
         * end beyond 0, and at its extreme in direction d (the end, or where
         * the samples fall back past h) short of a jump. */
        const double levels = count * h;
        const double diff = w.hi - levels;
        const double sum = diff + w.lo;
        double fell = 0;
        const double peak = falls ? fallenPeak<d>(a, a.end.fallen[0], h, sum, fell) : sum;
        const double bound = (magnitude(levels) + magnitude(diff) + 2 * magnitude(sum) +
                              count * a.lambda + w.err + fell) *
                                 P::stretchRounding +
                             k2m1022;
        const double margin = d == kUp ? bound : -bound;
        if (!(beyond<e>(peak, span - margin) && beyond<d>(sum, outer + margin)))
            return found;

        /* The other side's dual: at its extreme in direction d short of its
         * inner end (it never moves); at the end short of a jump where the
         * samples fall back past its level, and where it is the low side,
         * not below 0 (tested first at the right end). */
        const double otherLevels = count * o.level;
        const double otherDiff = w.hi - otherLevels;
        const double otherSum = otherDiff + w.lo;
        const double otherEnd = o.slack + otherSum;
        double otherFell = 0;
        const double otherPeak =
            otherFalls ? o.slack + fallenPeak<d>(a, a.end.fallen[1], o.level, otherSum, otherFell)
                       : otherEnd;
        const double otherBound =
            (magnitude(otherLevels) + magnitude(otherDiff) + 2 * magnitude(otherSum) +
             magnitude(otherEnd) + count * a.lambda + w.err + otherFell) *
                P::stretchRounding +
            k2m1022;
        const double otherMargin = d == kUp ? otherBound : -otherBound;
        if (!(beyond<e>(otherPeak, outer - otherMargin) && (d == kDown || otherEnd >= otherBound) &&
              (!otherFalls || beyond<d>(otherEnd, -outer + otherMargin))))
            return found;

        ++found;
        if (P::counting)
            P::onStretch(a.width - 1 - from);
        if (P::checking) {
            /* The plain pass: no jump, the same right-end outcome, mark and
             * level bits, the other side's level and mark kept. */
            Walk<P> plain{a.input, output, a.width, a.lambda, -a.lambda, a.twoLambda,
                          from,    from,   low,     high,     a};
            Dir to;
            const bool jumped = plain.scan(to);
            const Side& ps = plain.template side<d>();
            const Side& po = plain.template side<e>();
            const bool lowCloses = beyond<kDown>(plain.low.slack, 0);
            const bool closes =
                d == kDown ? lowCloses : !lowCloses && beyond<kUp>(plain.high.slack, 0);
            P::premise(!jumped && !(plain.high.level <= plain.low.level) && closes &&
                       ps.mark == next.mark && sameBits(ps.level, next.level) &&
                       po.mark == o.mark && sameBits(po.level, o.level));
        }

        /* The close at the right end and the next pass's restart, as
         * Walk::closeAtEnd() makes them, the bounds apart. The mark lies
         * before width - 1. (The restart written as a function of its own,
         * shared with closeAtEnd(), changed the instructions that compilers
         * give both.) */
        do
            output[segStart++] = next.level;
        while (segStart <= next.mark);
        s.mark = segStart;
        s.level = a.input[segStart];
        s.slack = inner;
        if (d == kDown)
            o.slack = (s.level + a.lambda) - o.level;
        else
            o.slack = (s.level - a.lambda) - o.level;
    }
}

/* At the restart after a long right-end pass that side d closed: the passes
 * that the sums settle, done out of line on copies of the state. */
template <class P> template <Dir d> TV1D_INLINE void Walk<P>::endPasses()
{
    Side l = low, h = high;
    int32_t at = segStart;
    ahead.settle(d, true, output, at, l, h);
    low = l;
    high = h;
    pos = segStart = at;
}

} // namespace tv1d

#endif
