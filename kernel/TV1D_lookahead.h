#ifndef KESPAR_TV1D_LOOKAHEAD_H
#define KESPAR_TV1D_LOOKAHEAD_H

/* What the shortcuts keep between restarts, out of the walk's registers, with
 * their functions out of line, and denoise<P>(), the walk on policy P.
 * Included by TV1D_walk.h after the shortcuts' files. */

namespace tv1d
{

/* What the monotone stretches, the right-end passes and the passages keep
 * between restarts, out of the walk's registers, with the call's constants,
 * and their functions out of line. */
template <class P> struct Lookahead {
    const double* const input;
    const int32_t width;
    const double lambda;
    const double twoLambda;
    Window stretch; /* TV1D_monotone.h */
    EndSums end;    /* TV1D_rightend.h */
    Pace pace;      /* TV1D_passage.h */

    /* The scans on a monotone stretch after a jump in direction d
     * (stretchScans), or where atEnd the right-end passes after side d closed
     * (endPassesFrom), on copies of the walk's state. One function for all
     * four: as two, both frameless with the same unwind encoding, ld64.lld
     * merges their compact unwind entries and leaves the second without a
     * range. TV1D_NOTHROW: it is instantiated after the walk that calls it. */
    TV1D_NOINLINE TV1D_NOTHROW int32_t settle(Dir d, bool atEnd, double* output, int32_t& segStart,
                                              Side& low, Side& high)
    {
        if (atEnd) {
            if (d == kDown)
                return endPassesFrom<kDown>(*this, output, segStart, low, high);
            return endPassesFrom<kUp>(*this, output, segStart, low, high);
        }
        if (d == kDown)
            return stretchScans<kDown>(*this, output, segStart, low, high);
        return stretchScans<kUp>(*this, output, segStart, low, high);
    }

    /* The passages' stay from w, a restart after a jump in direction d or
     * where atEnd a right-end close of side d, that ended a scan or pass of
     * `scanned` steps (passageWalk), with the summary on this function's
     * stack. True when the stay paid (passageWalk). */
    TV1D_NOINLINE TV1D_NOTHROW bool passages(Dir d, bool atEnd, int32_t scanned, Walk<P>& w)
    {
        /* Every slot empty: a tag no block has, a distinct one each, so that
         * no compiler makes the loop a call of a pattern fill. */
        PassageSummary summary;
        for (int32_t j = 0; j < kPassageLevels; ++j)
            for (int32_t i = 0; i < kPassageSlots; ++i)
                summary.level[j].tag[i] = -1 - i;
        return passageWalk(*this, summary, w, d, atEnd, scanned);
    }
};

/* The routine proper, between the saving and the restoring of the caller's
 * floating-point control state. */
template <class P>
TV1D_INLINE void denoise(const double* input, double* output, const int32_t width,
                         const double lambda)
{
    if (width <= 0 || lambda < 0)
        return;

    Lookahead<P> ahead{
        input,         width,
        lambda,        2 * lambda,
        emptyWindow(), {emptyWindow(), {emptyWindow(), emptyWindow()}, {-1, -1}, {-1, -1}},
        {0, 1}};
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
                 ahead};
    walk.run();
}

} // namespace tv1d

#endif
