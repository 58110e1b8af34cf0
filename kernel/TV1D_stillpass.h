#ifndef KESPAR_TV1D_STILLPASS_H
#define KESPAR_TV1D_STILLPASS_H

/* Still passes: a right-end pass in which neither side moves after q,
 * decided from each side's running sum over the summary (TV1D_summary.h).
 * Reached from the passages' walk (TV1D_passage.h), which includes this
 * file. The proof is in docs/passages.md, "Still passes at the right end". */

namespace tv1d
{
/* One side's running sum in a pass that reaches the right end: its slack at q
 * plus the sum R of y - level since, exact up to e, which must keep the slack
 * inside (-lambda, lambda) by the walk's own drift. */
struct StillSide {
    double level;
    double slack;
    double R;
    double e;
};

/* A pass from q = w.pos to the right end in which neither side moves or
 * jumps: each side's slack is then its running sum, within 8*lambda*2**-53 a
 * step (and as much at the start, for the tests' own roundings) of the exact
 * one. Returns the side that closes at the end (kDown: low.slack < 0, else
 * kUp: high.slack > 0), or -1 where a bound fails or neither surely closes. */
template <class P> TV1D_INLINE int stillPass(Lookahead<P>& a, PassageSummary& sm, const Walk<P>& w)
{
    const int32_t q = w.pos, W = a.width - 1;
    const double lambda = a.lambda;
    if (!(magnitude(w.low.level) <= k2p900 && magnitude(w.high.level) <= k2p900))
        return -1;
    const double sums = passageKeeps<P>(kPassageSums) * kTwoUnits;
    const double drift = passageKeeps<P>(kPassageLo) * 8 * kUnit * lambda;
    StillSide side[2] = {{w.low.level, w.low.slack, 0, 0}, {w.high.level, w.high.slack, 0, 0}};
    int32_t k = q;
    while (k < W) {
        bool taken = false;
        for (int32_t j = largestBlock(k, W); j >= 0 && !taken; --j) {
            const int32_t size = kPassageBlock << (2 * j);
            const PassageBlock& bk = summaryBlock(a, sm, j, (k + 1) >> (4 + 2 * j));
            if (!(bk.ymag <= k2p900))
                return -1;
            const double band = lambda - drift * (k + size - q + 1);
            double R[2], e[2];
            bool holds = true;
            for (int i = 0; i < 2 && holds; ++i) {
                StillSide& s = side[i];
                const double x = bk.hi - size * s.level;
                const double sum = x + bk.lo;
                R[i] = s.R + sum;
                e[i] = s.e + sums * (magnitude(x) + magnitude(sum) + magnitude(R[i]) + bk.err);
                const BlockBounds b = blockBounds<P>(size, s.level, bk.ref, bk.least, bk.greatest,
                                                     bk.total, bk.fall, s.R, s.e, R[i], e[i]);
                holds = s.slack + b.lower > -band && s.slack + b.upper < band;
            }
            if (!holds)
                continue;
            for (int i = 0; i < 2; ++i) {
                side[i].R = R[i];
                side[i].e = e[i];
            }
            k += size;
            taken = true;
        }
        if (!taken) {
            int32_t end = (((k + 1) >> 4) + 1) * kPassageBlock - 1;
            end = end < W ? end : W;
            const double band = lambda - drift * (end - q + 1);
            while (k < end) {
                const double y = a.input[++k];
                if (!(y >= -k2p900 && y <= k2p900))
                    return -1;
                for (int i = 0; i < 2; ++i) {
                    StillSide& s = side[i];
                    const double t = y - s.level;
                    s.R = s.R + t;
                    s.e = s.e + sums * (magnitude(t) + magnitude(s.R));
                    if (!(s.slack + (s.R - s.e) > -band && s.slack + (s.R + s.e) < band))
                        return -1;
                }
            }
        }
    }
    /* the walk's slacks at W lie within drift * (W - q + 1) of the exact ones */
    const double off = drift * (W - q + 1);
    const StillSide& lo = side[0];
    const StillSide& hi = side[1];
    if (lo.slack + (lo.R + lo.e) + off < 0)
        return kDown;
    if (lo.slack + (lo.R - lo.e) - off > 0 && hi.slack + (hi.R - hi.e) - off > 0)
        return kUp;
    return -1;
}

/* The checked build's replay of a pass settled at q: the plain steps reach
 * the right end without a jump, the same side closes, and neither side's
 * level or mark changed. */
template <class P> TV1D_INLINE bool replayStill(const Walk<P>& w, int closes)
{
    Walk<P> plain = w;
    Dir to;
    if (plain.scan(to))
        return false;
    const int found = plain.low.slack < 0 ? kDown : plain.high.slack > 0 ? kUp : -1;
    return found == closes && plain.low.mark == w.low.mark && plain.high.mark == w.high.mark &&
           sameBits(plain.low.level, w.low.level) && sameBits(plain.high.level, w.high.level);
}

} // namespace tv1d

#endif
