#ifndef KESPAR_TV1D_WALK_H
#define KESPAR_TV1D_WALK_H

#include "TV1D_inline.h"

#include <stdint.h>

/* The walk of TV1D_denoise (TV1D_denoise.h states the contract). The proofs
 * behind this summary are in docs/kernel-design.md and, for monotone
 * stretches, docs/monotone-stretches.md.
 *
 * Method:
 *   One forward walk over y = input. The open segment holds y[segStart ..
 *   pos]; its value lies in [low.level, high.level]. Each Side's slack is
 *   its running dual, lambda (-lambda) plus the sum of y[k] - level since its
 *   mark, and must stay in [-lambda, lambda]. run() takes v = y[pos + 1]:
 *   jumpsAt<kDown> (low.slack below -lambda) closes the segment at low.level
 *   up to low.mark, else jumpsAt<kUp> (high.slack above lambda) at
 *   high.level up to high.mark; else v joins, and move<d> moves a side whose
 *   slack reached its inner end by the excess over the segment's length, its
 *   mark to pos. A jump restarts at the new segStart with bounds 2*lambda
 *   apart (restartSides<d>), re-reading what lies beyond. At pos == width-1,
 *   closeAtEnd<kDown> closes where low.slack < 0, else closeAtEnd<kUp> where
 *   high.slack > 0, else the tail gets low.level + low.slack/length. Each
 *   piece is written once, a template on the direction d its side jumps.
 *
 *   Smooth stretches: after a scan of kSkipScan steps or more ending in a
 *   jump, skip<d>() leaves the other side uncomputed under a bound, the mean
 *   sum/count of its start level and the samples taken; skipTakes<d> takes a
 *   sample only beyond it by a margin growing M*skipMargin a step (M =
 *   4*(|L0| + lambda) + lambda, 2**-900 <= M <= 2**900), over 25 times the
 *   mean's rounding; the side is replayed where the test fails or at the end.
 *   Monotone stretches: Monotone::follow finds a scan's jump without its
 *   steps where the stretch goes one way, or turns once without falling
 *   back past h = y[segStart]: 1. the jumping side moves only over an
 *   initial run, taken with its plain operations; 2. past it, it only adds,
 *   and jumps where the sum of y[i] - h passes 2*lambda; 3. that sum comes
 *   from a window kept as hi + lo, trusted only beyond 2*lambda by
 *   stretchRounding times its magnitudes, at least four times its rounding
 *   bound, its end moved on until it is (past a tie): the side's level and
 *   mark stay, so the jump's sample changes no bit, only that it comes by
 *   then; 4. the other side cannot jump first while K*K*M <= lambda*2**44
 *   (a margin of about 80): its mean bound stays below every sample, or at
 *   most at h past a turn. The plain steps take over where the stretch
 *   turns twice, falls back past h or meets a NaN, at the right end, past
 *   2**900 or past fact 4's reach.
 *   Right end: after closeAtEnd<d>, the next pass restarts side d and
 *   carries the other. Where the samples to width-1 go on, or turn once,
 *   and the levels are apart, each dual goes one way, or one way and then
 *   back over the last samples where they fall back past its level; so the
 *   pass is settled by the duals' values at width-1 and where they turn,
 *   sums of a window whose start only moves forward and of windows of the
 *   fallen samples whose starts only move back, trusted as in 3.
 *   Monotone::tailIn takes such passes; the last pass runs its steps.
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
 *   environment (TV1D_fpenv.h): skipping and following change no bit, and an
 *   entry lies within 4*(ulp(lambda) + width*ulp(max |y|)) of the minimiser.
 *   The checked build replays every skipped stretch and every followed scan.
 *
 * Cost:
 *   Constant memory. width-1 to width*(width-1)/2 ordinary steps: 1 to 20 a
 *   sample on noise, sqrt(4*lambda/slope) on a smooth stretch, O(1)
 *   amortised on a monotone one and at its turns, and O(1) a right-end pass
 *   but for the last.
 *   A division only where a bound moves, and once at the end. */

namespace tv1d
{

/* Powers of two for the skip margin, written in decimal (each is exact) since
 * hexadecimal floating literals need C++17 and MATLAB's mex compiles as C++11. */
const double k2p900 = 8.452712498170644e+270;   /* 2**900 */
const double k2m900 = 1.1830521861667747e-271;  /* 2**-900 */
constexpr double k2m44 = 5.684341886080802e-14; /* 2**-44 */

/* For monotone stretches (see Monotone stretches): how long a scan may be for
 * a given M and lambda. */
const double kStretchReach = 17592186044416.0;  /* 2**44 */
const double k2m1022 = 2.2250738585072014e-308; /* 2**-1022 */

/* What the walk does at its hooks, and the constants that a test build may
 * weaken, as the product has them. The walk is a template on such a policy; a
 * test build derives its own from this one and hides what it changes. Each
 * hook runs only where its flag is set, so that the product's walk holds no
 * call at all: an empty one, inlined, still changed g++'s choice of registers
 * and order of blocks in the walk's loops.
 *   skipSides           take the skip path after a long scan (see Smooth
 *                       stretches)
 *   monotoneStretches   find a scan's jump from a window sum on a monotone
 *                       stretch (see Monotone stretches)
 *   rightEndPasses      settle right-end passes from sums (see Right end)
 *                       With all three off the walk is the plain walk.
 *   checking            replay every skipped stretch, also one that a jump
 *                       ends, and every scan found from a window sum, and
 *                       tell premise(holds): at each replayed step whether
 *                       the premise that let it be skipped held (see Smooth
 *                       stretches), at each replayed scan whether the plain
 *                       steps jump in the same direction, at the sample where
 *                       the jumping side's additions do and by the window's
 *                       end, with the same mark and level bits (see Monotone
 *                       stretches)
 *   counting            call onStep() at each ordinary step (a read of
 *                       input[pos + 1]), onStretch(steps) for each scan whose
 *                       jump was found from a window sum, with the plain
 *                       steps it stands for, onCrossed() at each right-end
 *                       pass that meets the bounds crossed and onEndWritten()
 *                       at a segment write that reaches the last entry (see
 *                       Special cases)
 *   skipMargin          the skip margin's growth a step, as a fraction of M
 *                       (see Smooth stretches)
 *   stretchRounding     the factor of the window sums' rounding bound (see
 *                       Monotone stretches) */
struct Product {
    static constexpr bool skipSides = true;
    static constexpr bool monotoneStretches = true;
    static constexpr bool rightEndPasses = true;
    static constexpr bool checking = false;
    static constexpr bool counting = false;
    static constexpr double skipMargin = k2m44;
    static constexpr double stretchRounding = 8.881784197001252e-16; /* 2**-50 */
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

/* The test of a skipped stretch (see Smooth stretches): w may be taken with
 * the other side left uncomputed when it lies beyond sum/count by margin in
 * direction d, multiplied out so that no division joins the chain. count is
 * the number of values in sum, the skipped level at the restart and the
 * samples taken since. */
template <Dir d> TV1D_INLINE bool skipTakes(double w, double sum, double count, double margin)
{
    if (d == kDown)
        return w * count <= sum - margin * count;
    else
        return w * count >= sum + margin * count;
}

/* One side of the walk: lowLevel, lowSlack and lowMark, or the high ones; and
 * for skipping it on smooth stretches, the long scans it lets pass before its
 * next try, and how many it lets pass after a try that ends at once. */
struct Side {
    double level;
    double slack;
    int32_t mark;
    int32_t wait;
    int32_t backoff;
};

const int32_t kSkipScan = 16;
const int32_t kNoTurn = 0x7fffffff;
const int32_t kSkipWaitMax = 1024;

/* |x|, for bounds only (a -0.0 may come out either way): one instruction
 * where the compiler has the builtin, not a compare and a select. */
TV1D_INLINE double magnitude(double x)
{
#if defined(__GNUC__)
    return __builtin_fabs(x);
#else
    return x < 0 ? -x : x;
#endif
}

/* Byte for byte, so that -0.0 and +0.0 differ (for the checked build). */
TV1D_INLINE bool sameBits(double a, double b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(&b);
    for (unsigned i = 0; i < sizeof(double); ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

/* The samples input[from .. to] of a stretch on which they go one way (each
 * at or beyond the one before in direction dir, input[from - 1] included),
 * their sum kept as hi + lo: each addition of a sample to hi is exact as
 * hi + lo (the error term of the rounded sum goes to lo), and lo's own
 * roundings are each at most 2**-53 |lo|, so the sum is exact up to
 * err * 2**-53, err the sum of |lo| after each. to = from - 1: empty. The
 * window's ends only move forward; wait and backoff pace the tries as a
 * Side's do for skipping. */
struct Window {
    int32_t from;
    int32_t to;
    Dir dir;
    int32_t turn; /* the first sample that went the other way, or kNoTurn */
    double hi;
    double lo;
    double err;
    int32_t wait;
    int32_t backoff;

    TV1D_INLINE void add(double y)
    {
        const double s = hi + y;
        const double t = s - hi;
        lo = lo + ((hi - (s - t)) + (y - t));
        hi = s;
        err = err + magnitude(lo);
    }
};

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

/* A scan's jump on a monotone stretch, from a window sum (see Monotone
 * stretches). Out of line: it runs at most once a long scan, and inlined it
 * slowed the walk's own loops. */
template <class P> struct Monotone {
    const double* const input;
    const int32_t width;
    const double lambda;
    const double twoLambda;
    Window window;
    Window tail;         /* input[tail.from .. width - 1] at the right end */
    Window fallen[2];    /* its last samples, from where they fall back past a level */
    int32_t tailFrom[2]; /* per direction: where the stretch to the right end starts */
    int32_t tailTop[2];  /* and where it turns, or width - 1 */

    /* The window's end one sample on, where the stretch goes on in
     * direction d, or turns once and then goes the other way (the window's
     * samples rise, then fall, after an upward jump), within 2**900 and
     * short of the right end. */
    template <Dir d> TV1D_INLINE bool extend()
    {
        constexpr Dir e = flip(d);
        Window& w = window;
        if (w.to == width - 1)
            return false;
        const double y = input[w.to + 1];
        const double last = input[w.to];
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

    /* The run from a restart at `from`: side d's own steps, with its own
     * operations, while its dual stays at the inner end, its level
     * input[from] (or +0.0 for -0.0) and its mark moving on; with rising,
     * only while the samples go on in direction d. Returns where it ends. */
    template <Dir d, bool rising> TV1D_INLINE int32_t sideRun(const int32_t from, Side& s) const
    {
        constexpr Dir e = flip(d);
        const double inner = d == kUp ? -lambda : lambda;
        int32_t k = from;
        while (k < width - 1 && (!rising || reaches<d>(input[k + 1], input[k]))) {
            const double slack = s.slack + (input[k + 1] - s.level);
            if (!reaches<e>(slack, inner))
                break;
            s.slack = slack;
            s.mark = ++k;
            s.level = movedLevel<d>(s, lambda, k - from + 1);
            s.slack = inner;
        }
        return k;
    }

    /* Where the scan that find() covers jumps, s side d as its run left it:
     * past the run, side d's own additions from its mark on are all that its
     * steps do, the first beyond its outer end the jump; at + 1 if none by
     * `at`. */
    template <Dir d> TV1D_INLINE int32_t jumpOf(const Side& s, const int32_t at) const
    {
        const double outer = d == kUp ? lambda : -lambda;
        double slack = s.slack;
        for (int32_t k = s.mark + 1; k <= at; ++k) {
            slack = slack + (input[k] - s.level);
            if (beyond<d>(slack, outer))
                return k;
        }
        return at + 1;
    }

    /* At a restart at `from` after a jump in direction d, s side d as the
     * restart set it and otherLevel the other side's level: true when s now
     * holds the level and the mark at which the plain walk's scan jumps in
     * direction d, at the sample `at` or before it (for the checked and
     * counted builds, at `jumped`); false, s unchanged, where the proof does
     * not cover the scan. */
    template <Dir d>
    TV1D_INLINE bool find(const int32_t from, const double otherLevel, Side& s, int32_t& at,
                          int32_t& jumped)
    {
        const Side restarted = s;
        const double h = input[from];
        if (!(lambda > 0))
            return false;

        const int32_t k = sideRun<d, true>(from, s);
        if (k == width - 1 || !reaches<d>(input[k + 1], input[k])) {
            s = restarted;
            return false;
        }
        const int32_t run = k;

        /* The window from run + 1, kept from the last restart where it still
         * covers that, else started afresh. */
        Window& w = window;
        if (w.dir != d || w.from > run + 1 || w.to < run) {
            w.from = run + 1;
            w.to = run;
            w.dir = d;
            w.turn = kNoTurn;
            w.hi = w.lo = w.err = 0;
        }
        while (w.from <= run)
            w.add(-input[w.from++]);

        /* The window's end moves on to the first sample at which the sum of
         * (y - h) lies beyond 2*lambda by its rounding bound: side d's own
         * additions then pass lambda there, if not before (the jump). */
        const double bar = d == kUp ? twoLambda : -twoLambda;
        double sum, bound;
        for (;;) {
            /* Past a turn, the samples must not go beyond h the other way:
             * side d then only adds. They are monotone there, so the last
             * one is the one to test. */
            if (w.turn <= w.to && !reaches<d>(input[w.to], h)) {
                s = restarted;
                return false;
            }
            const double p = (w.to - run) * h;
            const double x = w.hi - p;
            sum = x + w.lo;
            if (beyond<d>(sum, bar)) {
                bound = (magnitude(p) + magnitude(x) + 2 * magnitude(sum) + (w.to - run) * lambda +
                         w.err) *
                            P::stretchRounding +
                        k2m1022;
                if (beyond<d>(sum, d == kUp ? bar + bound : bar - bound))
                    break;
            }
            if (!extend<d>()) {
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
            const double before = sum - (input[at] - h);
            const double b = bound + magnitude(before) * P::stretchRounding;
            if (!beyond<flip(d)>(before, d == kUp ? bar - b : bar + b))
                jumped = jumpOf<d>(s, at);
        }

        /* The other side cannot jump before it. Past a turn too: every
         * sample is at least h, and its mean bound stays at or below h while
         * the sums fall short of 2*lambda, so a jump of it would need the
         * bound's drift, summed over the scan, to reach 2*lambda; the reach
         * rules that out as it does on a rising stretch. */
        const double o0 = magnitude(otherLevel);
        const double top = w.turn <= at ? magnitude(input[w.turn - 1]) : 0;
        const double y = magnitude(input[at]) > top ? magnitude(input[at]) : top;
        const double m = (o0 > y ? o0 : y) + (twoLambda + twoLambda);
        const double steps = at - from;
        if (!(m <= k2p900 && m >= k2m900 && steps * steps * m <= lambda * kStretchReach)) {
            s = restarted;
            return false;
        }
        return true;
    }

    /* From a restart at segStart after a jump in direction d, low and high
     * as it set them: the scans that find() covers, each segment written and
     * the next restart made, up to the first it does not cover or the right
     * end. Returns how many. */
    template <Dir d>
    TV1D_INLINE int32_t followIn(double* output, int32_t& segStart, Side& low, Side& high);

    /* The first index, down to floor, from which the samples to the right
     * end go on in direction d, or do so up to tailTop[d] and then go the
     * other way, each within 2**900; found once a call, from the end back.
     * segStart only grows, so the first call's floor serves every later one. */
    template <Dir d> TV1D_INLINE int32_t tailStart(int32_t floor)
    {
        constexpr Dir e = flip(d);
        int32_t& q = tailFrom[d];
        if (q < 0) {
            q = width - 1;
            while (q > floor && reaches<e>(input[q], input[q - 1]) &&
                   magnitude(input[q]) <= k2p900 && magnitude(input[q - 1]) <= k2p900)
                --q;
            tailTop[d] = q;
            while (q > floor && reaches<d>(input[q], input[q - 1]) &&
                   magnitude(input[q]) <= k2p900 && magnitude(input[q - 1]) <= k2p900)
                --q;
        }
        return q;
    }

    /* At the right end, for a dual that adds (y - level) over (from,
     * width - 1], where the samples past the tail's turn fall back past level
     * (the last one does): sum is that dual's sum over all of them; returns
     * its sum up to where they fall back past level, its extreme in
     * direction d, and adds the magnitudes that bound its rounding. The
     * samples from there on are kept in v: the pass's start only moves on,
     * so its level (h, or the other side's, which does not move) only moves
     * on in direction d, and v's start only moves back. */
    template <Dir d>
    TV1D_INLINE double fallenPeak(Window& v, double level, double sum, double& rounding)
    {
        if (v.dir != d || v.to != width - 1 || v.from <= tailTop[d] ||
            reaches<d>(input[v.from], level)) {
            v.dir = d;
            v.hi = v.lo = v.err = 0;
            v.from = v.to = width - 1;
            v.add(input[width - 1]);
        }
        while (v.from - 1 > tailTop[d] && !reaches<d>(input[v.from - 1], level))
            v.add(input[--v.from]);
        const double p = (width - v.from) * level;
        const double x = v.hi - p;
        const double fell = x + v.lo;
        const double peak = sum - fell;
        rounding = rounding +
                   (magnitude(p) + magnitude(x) + magnitude(fell) + 2 * magnitude(peak) + v.err);
        return peak;
    }

    /* From a restart at segStart at the right end, after side d closed there
     * (see Right end), low and high as that set them: the passes whose
     * outcome the sums settle, each segment written and the next restart
     * made, up to the first they do not settle. Returns how many. */
    template <Dir d>
    TV1D_INLINE int32_t tailIn(double* output, int32_t& segStart, Side& low, Side& high);

    /* followIn, or tailIn where atEnd, for either direction, as one function
     * out of line (as two, both frameless with the same unwind encoding,
     * ld64.lld merges their compact unwind entries and leaves the second
     * without a range). TV1D_NOTHROW: it is instantiated after the walk that
     * calls it. */
    TV1D_NOINLINE TV1D_NOTHROW int32_t follow(Dir d, bool atEnd, double* output, int32_t& segStart,
                                              Side& low, Side& high)
    {
        if (atEnd) {
            if (d == kDown)
                return tailIn<kDown>(output, segStart, low, high);
            return tailIn<kUp>(output, segStart, low, high);
        }
        if (d == kDown)
            return followIn<kDown>(output, segStart, low, high);
        return followIn<kUp>(output, segStart, low, high);
    }
};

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
    Monotone<P>& monotone;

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
     * bounds crossed (see Special cases); after a long pass, the passes that
     * follow and that the sums settle (tail). False when all is written. */
    template <Dir d> TV1D_INLINE bool closeAtEnd(bool crossed)
    {
        const bool longPass = P::rightEndPasses && pos - segStart >= kSkipScan && !crossed;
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
        if (longPass)
            tail<d>();
        return true;
    }

    /* The restart after a jump in direction d at the new segStart. */
    template <Dir d> TV1D_INLINE void restart()
    {
        pos = segStart;
        restartSides<d>(input, segStart, lambda, twoLambda, low, high);
    }

    /* A jump in direction d: close the segment, restart with bounds 2*lambda
     * apart, and after a long scan find the next jumps on a monotone stretch,
     * or skip the other side. False when all is written. */
    template <Dir d> TV1D_INLINE bool jump()
    {
        if (!close<d>())
            return false;
        const int32_t scanned = pos - segStart; /* how far the walk had run past it */
        restart<d>();
        /* A long scan that ended with a jump: the next one likely jumps the
         * same way, the other side moving on every step. */
        if (scanned < kSkipScan || pos == width - 1)
            return true;
        if (P::monotoneStretches) {
            stretch<d>();
            if (pos == width - 1)
                return true;
        }
        if (P::skipSides) {
            Side& o = side<flip(d)>();
            if (o.wait == 0 || --o.wait == 0)
                skip<d>();
        }
        return true;
    }

    /* At a restart after a jump in direction d: the scans whose jumps come
     * from the window sum on a stretch going in direction d (see Monotone
     * stretches), each segment written, up to the first restart where the
     * proof does not cover the scan, which is left as a restart for the plain
     * steps. Copies of the state go out, so that the walk's own stays in
     * registers. */
    template <Dir d> TV1D_INLINE void stretch()
    {
        Window& w = monotone.window;
        if (w.wait != 0 && --w.wait != 0)
            return;
        Side l = low, h = high;
        int32_t at = segStart;
        if (monotone.follow(d, false, output, at, l, h) != 0)
            w.backoff = 1;
        low = l;
        high = h;
        pos = segStart = at;
        w.backoff = w.backoff < kSkipWaitMax ? 2 * w.backoff : w.backoff;
        w.wait = w.backoff;
    }

    /* At the restart after a long right-end pass that side d closed: the
     * passes that the sums settle (see Right end), done out of line on
     * copies of the state. */
    template <Dir d> TV1D_INLINE void tail()
    {
        Side l = low, h = high;
        int32_t at = segStart;
        monotone.follow(d, true, output, at, l, h);
        low = l;
        high = h;
        pos = segStart = at;
    }

    /* The scan after a jump in direction d, with the other side left
     * uncomputed under a bound (see Smooth stretches), then replayed unless a
     * jump makes it moot (the checked build replays every stretch). */
    template <Dir d> TV1D_INLINE void skip()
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
            o.backoff = o.backoff < kSkipWaitMax ? 2 * o.backoff : o.backoff;
            o.wait = o.backoff;
        } else if (pos - from >= kSkipScan) {
            o.backoff = 1;
        }
    }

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
            ++pos;
            move<kDown>(pos);
            move<kUp>(pos);
        }
    }
};

template <class P>
template <Dir d>
int32_t Monotone<P>::followIn(double* const output, int32_t& segStart, Side& low, Side& high)
{
    Side& s = d == kDown ? low : high;
    Side& o = d == kDown ? high : low;
    int32_t found = 0;
    for (;;) {
        Side next = s;
        int32_t at, jumped;
        if (!find<d>(segStart, o.level, next, at, jumped))
            return found;
        ++found;
        if (P::counting)
            P::onStretch(jumped - segStart);
        if (P::checking) {
            /* The plain steps from the restart: a jump in the same direction
             * at the same sample as side d's additions, by `at`, with the same
             * mark and level bits. */
            Walk<P> plain{input,    output,   width, lambda, -lambda, twoLambda,
                          segStart, segStart, low,   high,   *this};
            bool down = false, up = false;
            while (plain.pos < width - 1) {
                const double v = input[plain.pos + 1];
                if ((down = plain.template jumpsAt<kDown>(v)) ||
                    (up = plain.template jumpsAt<kUp>(v)))
                    break;
                ++plain.pos;
                plain.template move<kDown>(plain.pos);
                plain.template move<kUp>(plain.pos);
            }
            if (P::checking)
                P::premise((d == kDown ? down : up) && plain.pos == jumped - 1 && jumped <= at &&
                           plain.template side<d>().mark == next.mark &&
                           sameBits(plain.template side<d>().level, next.level));
        }
        /* The jump, as Walk::jump() makes it. The mark lies before `at`, so
         * the write leaves entries to go (segStart <= width - 1). */
        do
            output[segStart++] = next.level;
        while (segStart <= next.mark);
        restartSides<d>(input, segStart, lambda, twoLambda, low, high);
        if (segStart == width - 1)
            return found;
    }
}

template <class P>
template <Dir d>
int32_t Monotone<P>::tailIn(double* const output, int32_t& segStart, Side& low, Side& high)
{
    constexpr Dir e = flip(d);
    Side& s = d == kDown ? low : high;                /* restarted at segStart */
    Side& o = d == kDown ? high : low;                /* carried: its level and mark stay */
    const double inner = d == kUp ? -lambda : lambda; /* where side d moves */
    const double one = d == kUp ? lambda : -lambda;
    const double two = d == kUp ? twoLambda : -twoLambda;
    if (!(lambda > 0))
        return 0;
    const int32_t q = tailStart<d>(segStart);
    Window& w = tail;
    int32_t found = 0;
    for (;;) {
        const int32_t from = segStart;
        if (from < q || from >= width - 1)
            return found;

        Side next = s;
        const int32_t k = sideRun<d, false>(from, next);
        if (k == width - 1)
            return found;

        /* The other side's first step must not jump and the levels must stay
         * apart in direction d. Then each dual adds (y - its level): in
         * direction d where no sample lies beyond that level the other way,
         * so that it only goes one way (past the tail's turn the samples go
         * the other way, so the last is the one to test); else in direction d
         * up to the samples past the turn that fall back past the level, and
         * the other way over them, for which the pass must start before the
         * turn. */
        const double h = input[from];
        const double first = o.slack + (input[from + 1] - o.level);
        const bool falls = !reaches<d>(input[width - 1], h);
        const bool otherFalls = !reaches<d>(input[width - 1], o.level);
        if (beyond<e>(first, d == kUp ? -lambda : lambda) || !beyond<d>(next.level, o.level) ||
            (falls && !(from < tailTop[d])))
            return found;
        const double c = magnitude(o.level);
        const double last = magnitude(input[width - 1]);
        const double top = magnitude(input[tailTop[d]]);
        const double y = last > top ? last : top;
        const double hm = magnitude(h);
        const double m = (c > y ? c : y) + (hm > y ? hm : y) + (twoLambda + twoLambda);
        if (!(m <= k2p900 && m >= k2m900))
            return found;

        /* The sum of input(from .. width - 1], the window's start moved on. */
        if (w.dir != d || w.from > from + 1 || w.to != width - 1) {
            w.dir = d;
            w.hi = w.lo = w.err = 0;
            for (w.from = w.to = from + 1; w.to < width; ++w.to)
                w.add(input[w.to]);
            w.to = width - 1;
        }
        while (w.from <= from)
            w.add(-input[w.from++]);
        const double count = width - 1 - from;

        /* Side d's dual, -lambda (lambda) plus the sum of (y - h): at the
         * end beyond 0, and at its extreme in direction d (the end, or where
         * the samples fall back past h) short of a jump. */
        const double p = count * h;
        const double x = w.hi - p;
        const double sum = x + w.lo;
        double fell = 0;
        const double peak = falls ? fallenPeak<d>(fallen[0], h, sum, fell) : sum;
        const double bs =
            (magnitude(p) + magnitude(x) + 2 * magnitude(sum) + count * lambda + w.err + fell) *
                P::stretchRounding +
            k2m1022;
        const double sb = d == kUp ? bs : -bs;
        if (!(beyond<e>(peak, two - sb) && beyond<d>(sum, one + sb)))
            return found;

        /* The other side's dual: at its extreme in direction d short of its
         * inner end (it never moves); at the end short of a jump where the
         * samples fall back past its level, and where it is the low side,
         * not below 0 (tested first at the right end). */
        const double p2 = count * o.level;
        const double x2 = w.hi - p2;
        const double e2 = x2 + w.lo;
        const double end = o.slack + e2;
        double otherFell = 0;
        const double otherPeak =
            otherFalls ? o.slack + fallenPeak<d>(fallen[1], o.level, e2, otherFell) : end;
        const double bo = (magnitude(p2) + magnitude(x2) + 2 * magnitude(e2) + magnitude(end) +
                           count * lambda + w.err + otherFell) *
                              P::stretchRounding +
                          k2m1022;
        const double ob = d == kUp ? bo : -bo;
        if (!(beyond<e>(otherPeak, one - ob) && (d == kDown || end >= bo) &&
              (!otherFalls || beyond<d>(end, -one + ob))))
            return found;

        ++found;
        if (P::counting)
            P::onStretch(width - 1 - from);
        if (P::checking) {
            /* The plain pass: no jump, the same right-end outcome, mark and
             * level bits, the other side's level and mark kept. */
            Walk<P> plain{input, output, width, lambda, -lambda, twoLambda,
                          from,  from,   low,   high,   *this};
            bool jumped = false;
            while (plain.pos < width - 1) {
                const double v = input[plain.pos + 1];
                if ((jumped = plain.template jumpsAt<kDown>(v) || plain.template jumpsAt<kUp>(v)))
                    break;
                ++plain.pos;
                plain.template move<kDown>(plain.pos);
                plain.template move<kUp>(plain.pos);
            }
            const Side& ps = plain.template side<d>();
            const Side& po = plain.template side<e>();
            const bool lowCloses = beyond<kDown>(plain.low.slack, 0);
            const bool closes =
                d == kDown ? lowCloses : !lowCloses && beyond<kUp>(plain.high.slack, 0);
            P::premise(!jumped && !(plain.high.level <= plain.low.level) && closes &&
                       ps.mark == next.mark && sameBits(ps.level, next.level) &&
                       po.mark == o.mark && sameBits(po.level, o.level));
        }

        /* The close at the right end, as Walk::closeAtEnd() makes it, the
         * bounds apart. The mark lies before width - 1. */
        do
            output[segStart++] = next.level;
        while (segStart <= next.mark);
        s.mark = segStart;
        s.level = input[segStart];
        s.slack = inner;
        if (d == kDown)
            o.slack = (s.level + lambda) - o.level;
        else
            o.slack = (s.level - lambda) - o.level;
    }
}

/* The routine proper, between the saving and the restoring of the caller's
 * floating-point control state. */
template <class P>
TV1D_INLINE void denoise(const double* input, double* output, const int32_t width,
                         const double lambda)
{
    if (width <= 0 || lambda < 0)
        return;

    Monotone<P> monotone{
        input,
        width,
        lambda,
        2 * lambda,
        {0, -1, kUp, kNoTurn, 0, 0, 0, 0, 1},
        {0, -1, kUp, kNoTurn, 0, 0, 0, 0, 1},
        {{0, -1, kUp, kNoTurn, 0, 0, 0, 0, 1}, {0, -1, kUp, kNoTurn, 0, 0, 0, 0, 1}},
        {-1, -1},
        {-1, -1}};
    Walk<P> walk{input,
                 output,
                 width,
                 lambda,
                 -lambda,
                 2 * lambda,
                 0,
                 0,
                 {input[0] - lambda, lambda, 0, 0, 1},
                 {input[0] + lambda, -lambda, 0, 0, 1},
                 monotone};
    walk.run();
}

} // namespace tv1d

#endif
