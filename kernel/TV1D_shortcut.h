#ifndef KESPAR_TV1D_SHORTCUT_H
#define KESPAR_TV1D_SHORTCUT_H

/* What the walk's shortcuts share: the range within which their bounds hold,
 * the pacing of their tries, the window sum kept as hi + lo, the run of a
 * side's own steps from a restart, and where a side that moves no more
 * jumps. Included by TV1D_walk.h, after the walk,
 * as the shortcuts' files are. */

namespace tv1d
{

/* Powers of two for the shortcuts' ranges and bounds, written in decimal
 * (each is exact) since hexadecimal floating literals need C++17 and MATLAB's
 * mex compiles as C++11. */
const double k2p900 = 8.452712498170644e+270;   /* 2**900 */
const double k2m900 = 1.1830521861667747e-271;  /* 2**-900 */
const double k2m1022 = 2.2250738585072014e-308; /* 2**-1022 */

/* A try that fails doubles the long scans to let pass before the next, up to
 * this many. */
const int32_t kWaitMax = 1024;

const int32_t kNoTurn = 0x7fffffff;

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

/* A window that holds nothing yet, its next try at once: from 0 to -1, no
 * turn, its sums 0, wait 0 and backoff 1. */
constexpr Window emptyWindow()
{
    return Window{0, -1, kUp, kNoTurn, 0, 0, 0, 0, 1};
}

/* Where side d, which moves no more from `from` on, jumps: its own additions
 * are then all that its steps do, the first beyond its outer end the jump;
 * at + 1 if none by `at`. For the checked and counted builds. */
template <Dir d, class P>
TV1D_INLINE int32_t jumpOf(Lookahead<P>& a, const Side& s, int32_t from, int32_t at)
{
    const double outer = d == kUp ? a.lambda : -a.lambda;
    double slack = s.slack;
    for (int32_t k = from + 1; k <= at; ++k) {
        slack = slack + (a.input[k] - s.level);
        if (beyond<d>(slack, outer))
            return k;
    }
    return at + 1;
}

/* The run from a restart at `from`: side d's own steps, with its own
 * operations, while its dual stays at the inner end, its level input[from]
 * (or +0.0 for -0.0) and its mark moving on; with rising, only while the
 * samples go on in direction d. Returns where it ends. */
template <Dir d, bool rising, class P>
TV1D_INLINE int32_t sideRun(Lookahead<P>& a, const int32_t from, Side& s)
{
    constexpr Dir e = flip(d);
    const double inner = d == kUp ? -a.lambda : a.lambda;
    int32_t k = from;
    while (k < a.width - 1 && (!rising || reaches<d>(a.input[k + 1], a.input[k]))) {
        const double slack = s.slack + (a.input[k + 1] - s.level);
        if (!reaches<e>(slack, inner))
            break;
        s.slack = slack;
        s.mark = ++k;
        s.level = movedLevel<d>(s, a.lambda, k - from + 1);
        s.slack = inner;
    }
    return k;
}

} // namespace tv1d

#endif
