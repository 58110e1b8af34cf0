#ifndef KESPAR_TV1D_PASSAGE_H
#define KESPAR_TV1D_PASSAGE_H

/* Passages: after a long scan that ended in a jump in direction d, on a noisy
 * slow trend, the next scans' jumps certified from prefix sums instead of
 * their steps, each segment written as the jump writes it; and at the right
 * end, the passes in which neither side moves (stillPass). Reached from
 * Walk::jump() and Walk::closeAtEnd() (P::passages); included by
 * TV1D_walk.h. The proof is in docs/passages.md.
 *
 * Method:
 *   The side X that jumped last stops moving early in each scan on a trend;
 *   the scan then goes on for about sqrt(4*lambda/slope) samples, re-reading
 *   what the scans before it read. Once X has not moved for a while (at q),
 *   its slack from q on is its own running sum of y[i] - L, L its level, and
 *   the other side O's dual is that sum at O's level. With
 *   S(k) = (slack at q, mirrored to the high side) + lambda + the exact sum
 *   of y[i] - L over q < i <= k, the plain walk jumps in X's direction with
 *   X's level and mark, at a sample J <= A, when for every q < k <= A:
 *   S(k) clears a margin above 0 (X does not move), no fall of S from an
 *   earlier p reaches 2*lambda less a margin (O does not jump), O's level is
 *   at most L, and S(A) clears 2*lambda by a margin (X jumps). The margins
 *   bound the walk's roundings (its slacks are running sums) and the sums'
 *   own. J itself changes no bit, only that it comes by A: the restart
 *   depends on segStart alone.
 *
 *   The sums come from a summary of blocks of 16, 64, ..., 2**20 samples,
 *   aligned to absolute indices: each block's sum as hi + lo, its largest
 *   magnitude, and the extremes, largest fall and largest rise of its prefix
 *   sums of y - ref, ref its mean, widened by their rounding bound. At
 *   another level L its extremes are taken from its start or its end, as
 *   L - ref pushes them, and its fall loosens by its length times L - ref
 *   where L lies above ref (blockBounds). A block is built the first time a
 *   query asks for it and reused by later restarts, whatever their L. Where a
 *   block fails, the query steps down to smaller blocks, and below 16 reads
 *   the samples one by one; where a sample fails, the plain steps go on and
 *   the next try comes twice as far past X's mark.
 *
 *   At the right end, a pass in which neither side moves after q is decided
 *   by each side's slack, its running sum from q, kept inside
 *   (-lambda, lambda) by the walk's drift and of a sure sign at the end.
 *
 *   Every test is strict, so NaN fails it. Samples and levels beyond 2**900,
 *   and lambda outside [2**-900, 2**900], get no try.
 *
 * Memory:
 *   The summary is a fixed array of kPassageLevels * kPassageSlots blocks,
 *   12,096 bytes, on the stack of Lookahead::passages() alone (not in the
 *   walk's frame), its tags reset at each entry. On Windows a frame this
 *   large is probed page by page (___chkstk_ms, linked into the module).
 *
 * Cost:
 *   The room runs the scans itself, out of line, on copies of the walk's
 *   state, while they are long (kPassageScan), taking the monotone stretches
 *   and the clean right-end passes where the walk would; it returns to the
 *   walk at the first shorter scan, after kPassageIdle long scans in a row
 *   that it could not settle, or where its failed tries have cost more than
 *   it saved by kPassageLoss samples. A stay that did not pay doubles the
 *   long scans to let pass before the next, up to kWaitMax (noisy steps,
 *   whose plateaus give long scans that seldom settle). */

#include "TV1D_summary.h"

#include "TV1D_stillpass.h"

namespace tv1d
{

/* A stay comes only after a scan of kPassageScan (TV1D_walk.h) or more, and
 * a try only while the scans are that long: a query costs about as much as
 * 100 to 200 of the skip path's steps, so on shorter scans (a daily cycle,
 * noisy steps) the other shortcuts are cheaper. The first try comes this far
 * past X's mark; a stay ends after this many scans of that length in a row
 * left to the plain steps, or one shorter. */
const int32_t kPassageTry = 4;
const int32_t kPassageIdle = 2;

/* What a failed try costs, in samples that a settled scan saves (a query
 * costs about as much as 100 to 200 of the skip path's steps, a plain step
 * in the room more than one of them); a stay ends where it has lost this
 * much more than it saved. */
const int64_t kPassageMissCost = 256;
const int64_t kPassageLoss = 1024;

/* The pacing of the room's stays: the long scans to let pass before the next,
 * and how many after a stay that did not pay. */
struct Pace {
    int32_t wait;
    int32_t backoff;
};

/* The margins of a try from q, as functions of the last index k, j = k - q
 * (docs/passages.md, "The margins as computed"): S must clear lo(k) above 0,
 * a fall of S must stay short of 2*lambda by eo(k), and S must pass 2*lambda
 * by hi(k). X's slack drifts from S by 3*lambda*2**-53 a step; O's dual
 * drifts from X's by its defect at q, carried through the count, and by its
 * moves' roundings, relative to its increments (G) and once a move to its
 * level (Lm). */
template <class P> struct PassageMargins {
    double lambda;
    double inverseCount; /* 1 / c_q, c_q = q - segStart + 1 */
    double defect;       /* E0: the other side's dual relation at q */
    double G;            /* high.level - low.level at q */
    double Lm;           /* the larger level's magnitude, plus lambda */
    int32_t q;

    TV1D_INLINE double lo(int32_t k) const
    {
        const double j = k - q;
        return passageKeeps<P>(kPassageLo) * 2 * (defect + 3 * kUnit * lambda * j);
    }
    TV1D_INLINE double eo(int32_t k) const
    {
        const double j = k - q;
        return passageKeeps<P>(kPassageEo) *
               (2 * (11 * kUnit * lambda * j + 4 * kUnit * j * G + j * inverseCount * defect +
                     kUnit * (0.25 * j * j) * Lm) +
                8 * kUnit * lambda);
    }
    TV1D_INLINE double hi(int32_t k) const
    {
        const double j = k - q;
        return passageKeeps<P>(kPassageHi) * kUnit * lambda * (6 * j + 4);
    }
};

/* In mirrored values (d = kUp: as they are; d = kDown: every sample, level and
 * slack negated, so that X is the high side): from S(q) = S0, the first
 * A <= last with S(A) > 2*lambda + hi(A) while for q < k <= A S(k) > lo(k)
 * and no fall of S reaches 2*lambda - eo(k). Returns A, or -1 where a bound
 * fails or last comes first. */
template <Dir d, class P>
TV1D_INLINE int32_t passageEnd(Lookahead<P>& a, PassageSummary& sm, const PassageMargins<P>& mg,
                               const int32_t q, const double L, const double S0, const int32_t last)
{
    const double sg = d == kUp ? 1.0 : -1.0;
    const double two = a.twoLambda;
    const double sums = passageKeeps<P>(kPassageSums) * kTwoUnits;
    double S = S0;
    double e = passageKeeps<P>(kPassageSums) * 2 * kUnit * magnitude(S0);
    double top = -k2p900; /* at least S(p) for every q < p <= k, once one is read */
    int32_t k = q;
    while (k < last) {
        bool taken = false;
        for (int32_t j = largestBlock(k, last); j >= 0 && !taken; --j) {
            const int32_t size = kPassageBlock << (2 * j);
            const PassageBlock& bk = summaryBlock(a, sm, j, (k + 1) >> (4 + 2 * j));
            if (!(bk.ymag <= k2p900))
                return -1; /* NaN, an infinity or out of range */
            const double x = sg * bk.hi - size * L;
            const double sum = x + sg * bk.lo;
            const double Snew = S + sum;
            const double enew =
                e + sums * (magnitude(x) + magnitude(sum) + magnitude(Snew) + bk.err);
            const BlockBounds b =
                blockBounds<P>(size, L, sg * bk.ref, d == kUp ? bk.least : -bk.greatest,
                               d == kUp ? bk.greatest : -bk.least, sg * bk.total,
                               d == kUp ? bk.fall : bk.rise, S, e, Snew, enew);
            if (!(b.lower > mg.lo(k + size)))
                continue;
            const double drop = top - b.lower > b.fall ? top - b.lower : b.fall;
            if (!(drop + kTwoUnits * magnitude(drop) < two - mg.eo(k + size)))
                continue;
            top = top > b.upper ? top : b.upper;
            S = Snew;
            e = enew;
            k += size;
            taken = true;
        }
        if (!taken) {
            /* the samples one by one up to the next block boundary */
            int32_t end = (((k + 1) >> 4) + 1) * kPassageBlock - 1;
            end = end < last ? end : last;
            const double lo = mg.lo(end), eo = two - mg.eo(end), hi = two + mg.hi(end);
            while (k < end) {
                const double y = sg * a.input[++k];
                if (!(y >= -k2p900 && y <= k2p900))
                    return -1;
                const double t = y - L;
                S = S + t;
                e = e + sums * (magnitude(t) + magnitude(S));
                const double drop = top - (S - e);
                if (!(S - e > lo) || !(drop + kTwoUnits * magnitude(drop) < eo))
                    return -1;
                top = top > S + e ? top : S + e;
                if (S - e > hi)
                    return k;
            }
            continue;
        }
        if (S - e > two + mg.hi(k))
            return k;
    }
    return -1;
}

/* At q = w.pos, X the side that jumped last in direction d: the end A of a
 * certified passage, or -1. */
template <Dir d, class P>
TV1D_INLINE int32_t certify(Lookahead<P>& a, PassageSummary& sm, const Walk<P>& w, int32_t scanned)
{
    const Side& x = d == kUp ? w.high : w.low;
    const Side& o = d == kUp ? w.low : w.high;
    const double G = w.high.level - w.low.level;
    if (!(G >= 0 && magnitude(x.level) <= k2p900 && magnitude(o.level) <= k2p900))
        return -1;
    const int32_t q = w.pos;
    const double count = q - w.segStart + 1;
    const double d1 = w.low.slack - w.high.slack;
    const double cg = count * G;
    const double eps = d1 - cg;
    const double defect =
        passageKeeps<P>(kPassageDefect) *
        (magnitude(eps) + 2 * kUnit * (magnitude(d1) + 2 * magnitude(cg) + magnitude(eps)));
    const int64_t reach = int64_t(q) + 2 * int64_t(scanned) + 64;
    const int32_t last = reach < a.width - 1 ? int32_t(reach) : a.width - 1;
    const double lm = magnitude(w.low.level), hm = magnitude(w.high.level);
    const double Lm = (lm > hm ? lm : hm) + a.lambda;
    /* O's level stays below L + lambda/2 over the reach (P): its bound, whose
     * own few roundings 3/16 against 1/4 more than cover */
    const double jm = last - q;
    if (!((defect + 6 * kUnit * a.lambda * jm) / count + kUnit * (4 * G + jm * Lm) <=
          0.1875 * a.lambda))
        return -1;
    const PassageMargins<P> mg{a.lambda, 1 / count, defect, G, passageKeeps<P>(kPassageRho) * Lm,
                               q};
    const double L = d == kUp ? x.level : -x.level;
    const double S0 = (d == kUp ? x.slack : -x.slack) + a.lambda;
    return passageEnd<d>(a, sm, mg, q, L, S0, last);
}

/* The room's own walk, w at a restart after a jump in direction d, or where
 * atEnd a right-end close of side d, that ended a scan or pass of `scanned`
 * steps: the scans and passes, each settled by a certified passage or a pass
 * that stays still, or taken by the plain steps, up to the first short scan,
 * kPassageIdle long ones in a row left to the plain steps, or the right end's
 * last pass, or where its failed tries have cost kPassageLoss more than it
 * saved (the walk then goes on mid-scan). True when the stay paid: the
 * samples it settled outweigh its failed tries at kPassageMissCost each. */
template <class P>
TV1D_INLINE bool passageWalk(Lookahead<P>& a, PassageSummary& sm, Walk<P>& w, Dir d, bool atEnd,
                             int32_t scanned)
{
    const int32_t W = a.width - 1;
    int32_t idle = 0;
    int64_t gain = 0; /* the samples settled, less kPassageMissCost a failed try */
    for (;;) {
        const bool tries = scanned >= kPassageScan;
        int32_t tryAt = kPassageTry;
        int32_t moved = w.pos; /* where a side last moved, in a pass */
        int32_t end = -1;
        int closes = -1;
        Dir to = d;
        bool jumps = false;
        while (w.pos < W) {
            if (P::counting)
                P::onStep();
            const double v = a.input[w.pos + 1];
            if (w.template jumpsAt<kDown>(v)) {
                to = kDown;
                jumps = true;
                break;
            }
            if (w.template jumpsAt<kUp>(v)) {
                to = kUp;
                jumps = true;
                break;
            }
            w.take();
            /* the try comes tryAt past X's last move, or at the right end
             * past either side's */
            int32_t mark = d == kDown ? w.low.mark : w.high.mark;
            if (atEnd) {
                if (w.low.mark == w.pos || w.high.mark == w.pos)
                    moved = w.pos;
                mark = moved;
            }
            if (tries && w.pos - mark == tryAt && w.pos < W - 1) {
                if (atEnd) {
                    closes = stillPass(a, sm, w);
                    if (closes >= 0)
                        break;
                } else {
                    end = d == kDown ? certify<kDown>(a, sm, w, scanned)
                                     : certify<kUp>(a, sm, w, scanned);
                    if (end >= 0)
                        break;
                }
                gain -= kPassageMissCost;
                if (gain < -kPassageLoss)
                    return false; /* mid-scan: the walk goes on */
                tryAt *= 2;
            }
        }
        const bool reachedEnd = end < 0 && !jumps;
        if (end >= 0) {
            const Side& x = d == kDown ? w.low : w.high;
            if (P::checking || P::counting) {
                /* X's own additions from q: the plain jump's sample */
                const int32_t jumped =
                    d == kDown ? jumpOf<kDown>(a, x, w.pos, end) : jumpOf<kUp>(a, x, w.pos, end);
                if (P::counting)
                    P::onStretch(jumped - w.pos);
                if (P::checking) {
                    Walk<P> plain = w;
                    Dir dir;
                    const bool found = plain.scan(dir);
                    const Side& px = d == kDown ? plain.low : plain.high;
                    P::premise(found && dir == d && plain.pos + 1 == jumped && px.mark == x.mark &&
                               sameBits(px.level, x.level));
                }
            }
            gain += end - w.pos;
            idle = 0;
            scanned = end - w.segStart;
            w.write(x.level, x.mark);
            if (d == kDown)
                w.template restart<kDown>();
            else
                w.template restart<kUp>();
            atEnd = false;
        } else if (jumps) {
            scanned = w.pos - w.segStart;
            if (to == kDown) {
                w.template close<kDown>();
                w.template restart<kDown>();
            } else {
                w.template close<kUp>();
                w.template restart<kUp>();
            }
            d = to;
            atEnd = false;
            if (scanned < kPassageScan || ++idle >= kPassageIdle)
                return gain > 0;
        }
        if (!reachedEnd) {
            /* the monotone stretches first, as the walk's jump() takes them:
             * on a clean stretch they settle the scans for less */
            if (P::monotoneStretches) {
                if (d == kDown)
                    w.template stretch<kDown>();
                else
                    w.template stretch<kUp>();
            }
        } else {
            /* at the right end: the pass settled at q, or taken to here */
            if (closes >= 0) {
                if (P::counting)
                    P::onStretch(W - w.pos);
                if (P::checking)
                    P::premise(replayStill(w, closes));
                gain += W - w.pos;
                idle = 0;
            } else if (++idle >= kPassageIdle) {
                return gain > 0;
            }
            const bool crossed = w.high.level <= w.low.level;
            scanned = W - w.segStart;
            if (closes < 0)
                closes = w.low.slack < 0 ? kDown : w.high.slack > 0 ? kUp : -1;
            if (closes < 0) /* the tail, which the walk writes */
                return gain > 0;
            if (P::counting && crossed)
                P::onCrossed();
            w.pos = W;
            const bool more = closes == kDown ? w.template endClose<kDown>(crossed)
                                              : w.template endClose<kUp>(crossed);
            if (!more)
                return gain > 0;
            d = closes == kDown ? kDown : kUp;
            atEnd = true;
            /* and the right-end passes on a clean tail, as closeAtEnd()
             * takes them */
            if (P::rightEndPasses && scanned >= kLongScan && !crossed) {
                if (d == kDown)
                    w.template endPasses<kDown>();
                else
                    w.template endPasses<kUp>();
            }
        }
        if (w.pos == W)
            return gain > 0;
    }
}

template <class P> TV1D_INLINE bool Walk<P>::stretchFails() const
{
    /* a try that finds scans leaves the backoff at 2, one that finds none
     * doubles it from there */
    return !P::monotoneStretches || ahead.stretch.backoff > 2;
}

/* At a restart after a jump in direction d, or where atEnd a right-end close
 * of side d, that ended a scan or pass of `scanned` steps: the room's stay,
 * paced as the other shortcuts' tries are. True when it ran: the walk's state
 * is then where the room left it, all written where segStart is width. */
template <class P> template <Dir d> TV1D_INLINE bool Walk<P>::passage(bool atEnd, int32_t scanned)
{
    Pace& p = ahead.pace;
    if (p.wait != 0 && --p.wait != 0)
        return false;
    if (!(lambda >= k2m900 && lambda <= k2p900))
        return false;
    Walk<P> copy = *this;
    if (ahead.passages(d, atEnd, scanned, copy))
        p.backoff = 1;
    else
        p.backoff = p.backoff < kWaitMax ? 2 * p.backoff : p.backoff;
    p.wait = p.backoff;
    segStart = copy.segStart;
    pos = copy.pos;
    low = copy.low;
    high = copy.high;
    return true;
}

} // namespace tv1d

#endif