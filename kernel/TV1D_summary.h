#ifndef KESPAR_TV1D_SUMMARY_H
#define KESPAR_TV1D_SUMMARY_H

/* The passages' summary of the samples read (TV1D_passage.h): blocks of 16,
 * 64, ..., 2**20 samples aligned to absolute indices, built the first time a
 * query asks for one, and their bounds at a level other than their mean;
 * and the bounds of a passage that a test build may drop. Included by
 * TV1D_passage.h. */

namespace tv1d
{
/* The summary's shape: blocks of 16 * 4**j samples, j below kPassageLevels,
 * kPassageSlots of each size, block b in one of the two slots of set
 * b % (kPassageSlots / 2). */
const int32_t kPassageLevels = 9;
const int32_t kPassageSlots = 16;
const int32_t kPassageBlock = 16;

/* The bounds of a passage, for P::passageWeakened: a test build that sets
 * one of these bits drops that bound (sets it to 0), and its stress sets must
 * then find a scan that the checked replay disagrees with. */
enum PassageBound {
    kPassageLo = 1,      /* S above 0: X does not move */
    kPassageEo = 2,      /* a fall of S short of 2*lambda: O does not jump */
    kPassageHi = 4,      /* S past 2*lambda: X has jumped by A */
    kPassageDefect = 8,  /* O's dual relation at q, in lo and eo */
    kPassageRho = 16,    /* O's level roundings relative to its level, in eo */
    kPassageWiden = 32,  /* a block's prefix extremes' own rounding */
    kPassageLoosen = 64, /* a block taken at another level than its mean */
    kPassageSums = 128   /* the rounding of the query's running sum S */
};

/* 1, or 0 where the policy drops bound b. */
template <class P> constexpr double passageKeeps(int b)
{
    return (P::passageWeakened & b) != 0 ? 0.0 : 1.0;
}

/* 2**-53, the unit roundoff, and just over twice it. */
const double kUnit = 1.1102230246251565e-16;
const double kTwoUnits = 2.0000000000000004 * kUnit;

/* One block of B samples from b*B on: its sum as hi + lo, exact up to
 * err * 2**-53 (as a Window's), its largest magnitude (NaN where the sum is
 * not finite, so where a sample is NaN or infinite), ref = the sum / B, and for the prefix sums of
 * y - ref within the block, their least and greatest value, their largest fall and largest rise,
 * each widened by its rounding bound. */
struct PassageBlock {
    double hi;
    double lo;
    double err;
    double ymag;
    double ref;
    double least;
    double greatest;
    double total; /* the last prefix sum: the sum of y - ref, near 0 */
    double fall;
    double rise;
};

struct PassageLevel {
    PassageBlock block[kPassageSlots];
    int32_t tag[kPassageSlots]; /* the block index held, or a negative one */
};

struct PassageSummary {
    PassageLevel level[kPassageLevels];
};

static_assert(sizeof(PassageSummary) == 12096, "the summary's size, as the header states it");

/* The lowest and the highest set bit of x > 0. */
#if defined(__GNUC__)
TV1D_INLINE int32_t lowestBit(uint32_t x)
{
    return __builtin_ctz(x);
}
TV1D_INLINE int32_t highestBit(uint32_t x)
{
    return 31 - __builtin_clz(x);
}
#else
TV1D_INLINE int32_t lowestBit(uint32_t x)
{
    int32_t b = 0;
    while ((x & 1) == 0) {
        x >>= 1;
        ++b;
    }
    return b;
}
TV1D_INLINE int32_t highestBit(uint32_t x)
{
    int32_t b = 0;
    while (x >>= 1)
        ++b;
    return b;
}
#endif

/* The largest size j whose block from k + 1 on is aligned and ends by last,
 * or -1 where none is: the samples are then read one by one. Every smaller
 * size's block from there is aligned and ends by last too. */
TV1D_INLINE int32_t largestBlock(int32_t k, int32_t last)
{
    const uint32_t from = uint32_t(k) + 1, room = uint32_t(last - k);
    if ((from & (kPassageBlock - 1)) != 0 || room < uint32_t(kPassageBlock))
        return -1;
    const int32_t aligned = (lowestBit(from) - 4) / 2, fits = (highestBit(room) - 4) / 2;
    const int32_t j = aligned < fits ? aligned : fits;
    return j < kPassageLevels - 1 ? j : kPassageLevels - 1;
}

/* The block of level j at index b, built from the samples where the slot
 * holds another. */
template <class P>
TV1D_INLINE const PassageBlock& summaryBlock(Lookahead<P>& a, PassageSummary& sm, int32_t j,
                                             int32_t b)
{
    PassageLevel& lv = sm.level[j];
    /* two ways a set: a query reads blocks near its start and near its end,
     * whose indices may fall in one set; the way with the lower index, the
     * one that the queries have moved past, makes room */
    const int32_t first = (b & (kPassageSlots / 2 - 1)) * 2;
    const int32_t held = lv.tag[first] == b ? first : first + 1;
    if (lv.tag[held] == b)
        return lv.block[held];
    const int32_t slot = lv.tag[first] < lv.tag[first + 1] ? first : first + 1;
    PassageBlock& k = lv.block[slot];
    lv.tag[slot] = b;
    const int32_t size = kPassageBlock << (2 * j);
    const int32_t from = b * size;
    const int32_t to = from + size;
    Window w = emptyWindow();
    double ymag = 0;
    for (int32_t i = from; i < to; ++i) {
        const double y = a.input[i];
        w.add(y);
        ymag = magnitude(y) > ymag ? magnitude(y) : ymag;
    }
    const double ref = w.hi / size;
    double sum = 0, least = 0, greatest = 0, mag = 0, top = 0, bottom = 0, fall = 0, rise = 0;
    for (int32_t i = from; i < to; ++i) {
        const double t = a.input[i] - ref;
        sum = sum + t;
        mag = mag + (magnitude(t) + magnitude(sum));
        if (i == from || sum < least)
            least = sum;
        if (i == from || sum > greatest)
            greatest = sum;
        fall = top - sum > fall ? top - sum : fall;
        rise = sum - bottom > rise ? sum - bottom : rise;
        top = sum > top ? sum : top;
        bottom = sum < bottom ? sum : bottom;
    }
    const double e = passageKeeps<P>(kPassageWiden) * 4 * kUnit * mag; /* twice its rounding */
    k.hi = w.hi;
    k.lo = w.lo;
    k.err = w.err;
    k.ymag = ymag + 0 * w.hi; /* NaN where the sum is not finite */
    k.ref = ref;
    k.least = least - e;
    k.greatest = greatest + e;
    k.total = sum;
    k.fall = fall + 2 * e;
    k.rise = rise + 2 * e;
    return k;
}

/* A block's bounds at level v, from S before it (exact up to e) and after it
 * (Snew, exact up to enew): the least and greatest of the prefix sums of y - v
 * through it, and the largest fall among them. Where v lies below the block's
 * ref, the prefix sums of y - v rise by (ref - v) a sample on those of y - ref,
 * so the least is taken from the start and the greatest from the end; above
 * it, the other way round; only the fall loosens, by the block's length times
 * v - ref. least, greatest, total and fall as the block has them at ref, in
 * the same mirror as v. */
struct BlockBounds {
    double lower;
    double upper;
    double fall;
};

template <class P>
TV1D_INLINE BlockBounds blockBounds(double size, double v, double ref, double least,
                                    double greatest, double total, double fall, double S, double e,
                                    double Snew, double enew)
{
    const double loosen = passageKeeps<P>(kPassageLoosen);
    const double dl = v - ref;
    /* the rounding of the sums below */
    const double r = 4 * kUnit *
                     (magnitude(S) + e + magnitude(Snew) + enew + magnitude(least) +
                      magnitude(greatest) + magnitude(total) + fall + size * magnitude(dl));
    BlockBounds b;
    if (dl > 0) {
        b.lower = loosen > 0 ? (Snew - enew) + (least - total) : (S - e) + least;
        b.upper = (S + e) + greatest;
        b.fall = fall + loosen * size * dl;
    } else {
        b.lower = (S - e) + least;
        b.upper = loosen > 0 ? (Snew + enew) + (greatest - total) : (S + e) + greatest;
        b.fall = fall;
    }
    b.lower = b.lower - r;
    b.upper = b.upper + r;
    b.fall = b.fall + r;
    return b;
}

} // namespace tv1d

#endif
