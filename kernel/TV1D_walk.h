#ifndef KESPAR_TV1D_WALK_H
#define KESPAR_TV1D_WALK_H

#include "TV1D_inline.h"

#include <stdint.h>

/* The walk of TV1D_denoise (TV1D_denoise.h states the contract): the plain
 * walk and its policy. The shortcuts, which keep its bits, each have a file
 * of their own, included at the end. tests/support/reference_walk.h is the
 * same walk written out flat, one pass per loop turn: every build is
 * compared with it bit for bit. The arguments are in docs/kernel-design.md.
 *
 * Method:
 *   One forward walk over y = input. The open segment holds y[segStart ..
 *   pos]; its value lies in [low.level, high.level]. Each Side's slack is
 *   its running dual, lambda (-lambda) plus the sum of y[k] - level since its
 *   mark, and must stay in [-lambda, lambda]. run() takes v = y[pos + 1]
 *   (scan() steps alike, for replays): jumpsAt<kDown> (low.slack below
 *   -lambda) closes the segment at low.level up to low.mark, else
 *   jumpsAt<kUp> (high.slack above lambda) at high.level up to high.mark;
 *   else v joins (take()), and move<d> moves a side whose slack reached its
 *   inner end by the excess over the segment's length, its mark to pos. A
 *   jump restarts at the new segStart with bounds 2*lambda apart
 *   (restartSides<d>), re-reading what lies beyond. At pos == width-1,
 *   closeAtEnd<kDown> closes where low.slack < 0, else closeAtEnd<kUp> where
 *   high.slack > 0, and the pass restarts with the other side's bound kept,
 *   else the tail gets low.level + low.slack/length. What concerns one side
 *   is written once, a template on the direction d in which that side jumps.
 *
 * Shortcuts, each reached from one place in the walk and switched by the
 * policy (Product):
 *   skipSides          TV1D_skip.h, skip<d>() from jump(): after a long scan,
 *                      the other side left uncomputed under a bound.
 *   monotoneStretches  TV1D_monotone.h, stretch<d>() from jump(): after a
 *                      long scan, the next scans' jumps from window sums
 *                      where the stretch goes one way or turns once.
 *   rightEndPasses     TV1D_rightend.h, endPasses<d>() from closeAtEnd():
 *                      after a long right-end pass, the passes that follow,
 *                      settled from sums.
 *   passages           TV1D_passage.h, passage<d>() from jump(): after a
 *                      long scan on a noisy trend, the scans whose jumps a
 *                      first passage of prefix sums certifies, from a
 *                      summary of blocks of samples on the stack.
 *   With all four off, the walk is the plain walk alone.
 *
 * Special cases:
 *   width <= 0 or lambda < 0: returns, nothing read or written. lambda NaN or
 *   +inf: every entry NaN. A NaN sample: no comparison succeeds from it on,
 *   so the open segment runs to the end and is NaN. Bounds crossed by
 *   rounding (high.level <= low.level at the top of a right-end pass):
 *   closeAtEnd<d> also resets the other side, as a jump would. A segment
 *   write that reaches width-1 ends the walk (close<d> returns false).
 *
 * Accuracy:
 *   Every operation runs in the written order in binary64, in the default
 *   environment (TV1D_fpenv.h), and the shortcuts change no bit: an entry
 *   lies within 4*(ulp(lambda) + width*ulp(max |y|)) of the minimiser. The
 *   checked build replays every skipped stretch, every scan found from a
 *   window sum and every right-end pass settled from sums.
 *
 * Cost:
 *   Constant memory: the walk's state, and the passages' summary of 12,096
 *   bytes on the stack of their one function. width-1 to width*(width-1)/2
 *   ordinary steps: 1 to 20 a sample on noise, sqrt(4*lambda/slope) on a
 *   smooth stretch, O(1) amortised on a monotone one and at its turns, and
 *   O(1) a right-end pass but for the last; on a noisy trend whose scans are
 *   256 long or more, a few steps and a query of O(log(scan)) blocks a
 *   segment or right-end pass.
 *   A division only where a bound moves, and once at the end. */

namespace tv1d
{

/* What the walk does at its hooks, and the constants that a test build may
 * weaken, as the product has them. The walk is a template on such a policy; a
 * test build derives its own from this one and hides what it changes. Each
 * hook runs only where its flag is set, so that the product's walk holds no
 * call at all: an empty one, inlined, still changed g++'s choice of registers
 * and order of blocks in the walk's loops.
 *   skipSides, monotoneStretches, rightEndPasses, passages
 *                       take the shortcut of that name (see Shortcuts)
 *   checking            replay what each shortcut took with the plain steps
 *                       and tell premise(holds) what the replay found: for
 *                       a skipped stretch (also one that a jump ends), at
 *                       each replayed step whether the premise that let it be
 *                       skipped held; for a scan found from a window sum,
 *                       whether the plain steps jump in the same direction,
 *                       at the sample where the jumping side's additions do
 *                       and by the window's end, with the same mark and
 *                       level bits; for a right-end pass settled from sums,
 *                       whether the plain pass closes the same side with the
 *                       same mark and level bits, the other side kept
 *   counting            call onStep() at each ordinary step (a read of
 *                       input[pos + 1]), onStretch(steps) for each scan or
 *                       right-end pass settled from sums, with the plain
 *                       steps it stands for, onCrossed() at each right-end
 *                       pass that meets the bounds crossed and onEndWritten()
 *                       at a segment write that reaches the last entry (see
 *                       Special cases)
 *   skipMargin          the skip margin's growth a step, as a fraction of M
 *                       (TV1D_skip.h)
 *   stretchRounding     the factor of the window sums' rounding bound
 *                       (TV1D_monotone.h, TV1D_rightend.h)
 *   passageWeakened     the passages' bounds that a test build drops, a set
 *                       of PassageBound bits (TV1D_summary.h), none in
 *                       the product */
struct Product {
    static constexpr bool skipSides = true;
    static constexpr bool monotoneStretches = true;
    static constexpr bool rightEndPasses = true;
    static constexpr bool passages = true;
    static constexpr bool checking = false;
    static constexpr bool counting = false;
    static constexpr double skipMargin = 5.684341886080802e-14;      /* 2**-44 */
    static constexpr double stretchRounding = 8.881784197001252e-16; /* 2**-50 */
    static constexpr int passageWeakened = 0;
    static void premise(bool) {}
    static void onStep() {}
    static void onStretch(int32_t) {}
    static void onCrossed() {}
    static void onEndWritten() {}
};

/* The direction in which a side's bound closes the segment. */
enum Dir { kDown, kUp };

constexpr Dir flip(Dir d)
{
    return d == kDown ? kUp : kDown;
}

/* a strictly beyond b in direction d */
template <Dir d> TV1D_INLINE bool beyond(double a, double b)
{
    if (d == kDown)
        return a < b;
    else
        return a > b;
}

/* a at or beyond b in direction d */
template <Dir d> TV1D_INLINE bool reaches(double a, double b)
{
    if (d == kDown)
        return a <= b;
    else
        return a >= b;
}

/* One side of the walk: lowLevel, lowSlack and lowMark, or the high ones;
 * and for the skip path (TV1D_skip.h), the long scans it lets pass before its
 * next try, and how many it lets pass after a try that ends at once. */
struct Side {
    double level;
    double slack;
    int32_t mark;
    int32_t wait;
    int32_t backoff;
};

/* A scan or right-end pass this long or longer is long: after it, the
 * shortcuts are tried. */
const int32_t kLongScan = 16;

/* After a scan or right-end pass this long or longer, the passages
 * (TV1D_passage.h). */
const int32_t kPassageScan = 256;

/* The level side d's move gives after the sample whose count in the segment
 * is count: the dual's excess over the segment's length. */
template <Dir d> TV1D_INLINE double movedLevel(const Side& s, double lambda, int32_t count)
{
    if (d == kDown)
        return s.level + (s.slack - lambda) / count;
    else
        return s.level + (s.slack + lambda) / count;
}

/* The two sides at a restart after a jump in direction d at segStart: bounds
 * 2*lambda apart on the side of the jump, slacks at their inner ends. */
template <Dir d>
TV1D_INLINE void restartSides(const double* input, int32_t segStart, double lambda,
                              double twoLambda, Side& low, Side& high)
{
    Side& s = d == kDown ? low : high;
    Side& o = d == kDown ? high : low;
    low.mark = high.mark = segStart;
    s.level = input[segStart];
    if (d == kDown)
        o.level = twoLambda + s.level;
    else
        o.level = s.level - twoLambda;
    low.slack = lambda;
    high.slack = -lambda;
}

/* What the monotone stretches, the right-end passes and the passages keep
 * (TV1D_lookahead.h). */
template <class P> struct Lookahead;

template <class P> struct Walk {
    const double* const input;
    double* const output;
    const int32_t width;
    const double lambda;
    const double negLambda;
    const double twoLambda;
    int32_t segStart;
    int32_t pos;
    Side low;
    Side high;
    Lookahead<P>& ahead;

    /* The side that jumps in direction d: the low side downward. */
    template <Dir d> TV1D_INLINE Side& side()
    {
        return d == kDown ? low : high;
    }

    /* The end of [-lambda, lambda] in direction d. */
    template <Dir d> TV1D_INLINE double end() const
    {
        return d == kDown ? negLambda : lambda;
    }

    /* Side d's slack once it has taken w. */
    template <Dir d> TV1D_INLINE double slackWith(double w)
    {
        Side& s = side<d>();
        return s.slack + (w - s.level);
    }

    /* Side d takes v; true when its dual leaves the interval on the outer
     * side, i.e. a jump in direction d. */
    template <Dir d> TV1D_INLINE bool jumpsAt(double v)
    {
        Side& s = side<d>();
        s.slack = slackWith<d>(v);
        return beyond<d>(s.slack, end<d>());
    }

    /* Side d after a step that took the sample at `at`: a dual at the inner end
     * or past it moves the level by the excess over the segment's length. */
    template <Dir d> TV1D_INLINE void move(int32_t at)
    {
        Side& s = side<d>();
        if (reaches<flip(d)>(s.slack, end<flip(d)>())) {
            s.mark = at;
            s.level = movedLevel<d>(s, lambda, at - segStart + 1);
            s.slack = end<flip(d)>();
        }
    }

    /* The sample at pos + 1 joins the segment. */
    TV1D_INLINE void take()
    {
        ++pos;
        move<kDown>(pos);
        move<kUp>(pos);
    }

    /* The plain steps from pos on, up to a jump (true, its direction in
     * `to`) or the right end: the checked build's replay of a shortcut. The
     * same step as run()'s, which makes the jump instead. */
    TV1D_INLINE bool scan(Dir& to)
    {
        while (pos < width - 1) {
            const double v = input[pos + 1];
            if (jumpsAt<kDown>(v)) {
                to = kDown;
                return true;
            }
            if (jumpsAt<kUp>(v)) {
                to = kUp;
                return true;
            }
            take();
        }
        return false;
    }

    /* A segment write of value up to mark. */
    TV1D_INLINE void write(double value, int32_t mark)
    {
        do
            output[segStart++] = value;
        while (segStart <= mark);
    }

    /* Closes the segment at side d's level; false when that wrote the last
     * entry (see Special cases). */
    template <Dir d> TV1D_INLINE bool close()
    {
        write(side<d>().level, side<d>().mark);
        if (segStart == width) { /* all written */
            if (P::counting)
                P::onEndWritten();
            return false;
        }
        return true;
    }

    /* At the right end, side d's dual short of 0: close there and take the tail
     * again from the new segStart, keeping the other side's bound unless the
     * bounds crossed (see Special cases). False when all is written. */
    template <Dir d> TV1D_INLINE bool endClose(bool crossed)
    {
        if (!close<d>())
            return false;
        Side& s = side<d>();
        Side& o = side<flip(d)>();
        pos = s.mark = segStart;
        s.level = input[segStart];
        s.slack = end<flip(d)>();
        if (crossed) { /* the rest afresh, as after a jump in direction d */
            o.mark = segStart;
            if (d == kDown)
                o.level = twoLambda + s.level;
            else
                o.level = s.level - twoLambda;
            o.slack = end<d>();
        } else if (d == kDown) {
            o.slack = (s.level + lambda) - o.level;
        } else {
            o.slack = (s.level - lambda) - o.level;
        }
        return true;
    }

    /* endClose(), and after a long pass the right-end shortcuts (see
     * Shortcuts). False when all is written. */
    template <Dir d> TV1D_INLINE bool closeAtEnd(bool crossed)
    {
        const int32_t passed = pos - segStart;
        const bool longPass = passed >= kLongScan && !crossed;
        if (!endClose<d>(crossed))
            return false;
        if (P::rightEndPasses && longPass)
            endPasses<d>();
        if (P::passages && TV1D_RARELY(passed >= kPassageScan) && !crossed && pos < width - 1 &&
            stretchFails() && passage<d>(true, passed))
            return segStart < width;
        return true;
    }

    /* The restart after a jump in direction d at the new segStart. */
    template <Dir d> TV1D_INLINE void restart()
    {
        pos = segStart;
        restartSides<d>(input, segStart, lambda, twoLambda, low, high);
    }

    /* A jump in direction d: close the segment, restart with bounds 2*lambda
     * apart, and after a long scan, which the next one likely follows, the
     * shortcuts (see Shortcuts). False when all is written. */
    template <Dir d> TV1D_INLINE bool jump()
    {
        if (!close<d>())
            return false;
        const int32_t scanned = pos - segStart; /* how far the walk had run past it */
        restart<d>();
        if (scanned < kLongScan || pos == width - 1)
            return true;
        if (P::monotoneStretches) {
            stretch<d>();
            if (pos == width - 1)
                return true;
        }
        if (P::passages && TV1D_RARELY(scanned >= kPassageScan) && stretchFails() &&
            passage<d>(false, scanned))
            return segStart < width;
        if (P::skipSides) {
            Side& o = side<flip(d)>();
            if (o.wait == 0 || --o.wait == 0)
                skip<d>();
        }
        return true;
    }

    /* Whether the monotone stretches' last try found nothing (or they are
     * off): only then the passages, whose summary costs a clean stretch more
     * than the stretches do. */
    TV1D_INLINE bool stretchFails() const;

    /* The shortcuts, each defined in its own file. */
    template <Dir d> void skip();
    template <Dir d> void stretch();
    template <Dir d> void endPasses();
    template <Dir d> bool passage(bool atEnd, int32_t scanned);

    TV1D_INLINE void run()
    {
        for (;;) {
            if (pos == width - 1) {
                const bool crossed = high.level <= low.level; /* see Special cases */
                if (P::counting && crossed)
                    P::onCrossed();
                if (beyond<kDown>(low.slack, 0)) {
                    if (!closeAtEnd<kDown>(crossed))
                        return;
                    continue;
                }
                if (beyond<kUp>(high.slack, 0)) {
                    if (!closeAtEnd<kUp>(crossed))
                        return;
                    continue;
                }
                low.level = low.level + low.slack / (pos - segStart + 1);
                write(low.level, pos);
                return;
            }

            if (P::counting)
                P::onStep();
            const double v = input[pos + 1];
            if (jumpsAt<kDown>(v)) {
                if (!jump<kDown>())
                    return;
                continue;
            }
            if (jumpsAt<kUp>(v)) {
                if (!jump<kUp>())
                    return;
                continue;
            }
            take();
        }
    }
};

} // namespace tv1d

/* The shortcuts (see Shortcuts): what they share, then each in its file. */
#include "TV1D_shortcut.h"

#include "TV1D_monotone.h"
#include "TV1D_passage.h"
#include "TV1D_rightend.h"
#include "TV1D_skip.h"

/* What the shortcuts keep, and the routine proper. */
#include "TV1D_lookahead.h"

#endif
