// How often the walk meets its bounds crossed under rounding, at the right end
// and in the middle, on seeded pinned signals (exact_walk.h), and whether the
// kernel's output is then still the solution: the optimality conditions within
// rounding, and the distance from the exact minimiser (the walk in rational
// arithmetic). Prints a table; not a test (run build/default/tests/crossed_survey
// [signals per family]).
#include "TV1D_denoise.h"
#include "exact_walk.h"
#include "optimality.h"

#include <cstdio>
#include <cstdlib>

namespace
{

// Sums over one family. The first five counters cover every signal and count walks, not passes, so
// a walk that crosses at several passes adds 1. The far, exact and worstUlps fields grow only for
// walks that go on to the rational-arithmetic run.
struct Tally {
    int64_t signals = 0, crossedEnd = 0, tiedEnd = 0, crossedMiddle = 0, faults = 0, far = 0;
    int64_t exactCrossed = 0, exactTied = 0, exactFaults = 0;
    double worstUlps = 0;
};

// Each signal is solved by the kernel for its output and walked again by referenceWalk, whose
// watch records the crossings; the second output, plain, is not compared with the first.
void survey(const char* name, int family, int64_t count)
{
    Tally t;
    for (int64_t seed = 0; seed < count; ++seed) {
        // The factor 3 keeps the families' seeds apart for family 0 to 2: seed 5 gives 15, 16 and
        // 17, so no two surveys start a generator from the same state.
        Rng rng(static_cast<uint64_t>(seed) * 3 + family);
        const PinnedCase c = family == 2 ? nearOneSignal(rng) : pinnedSignal(rng, family == 0);
        const int32_t n = static_cast<int32_t>(c.y.size());
        std::vector<double> x(n);
        TV1D_denoise(c.y.data(), x.data(), n, c.lambda);
        CrossWatch watch(n);
        std::vector<double> plain(n);
        referenceWalk(c.y.data(), plain.data(), n, c.lambda, watch);
        const bool fault = !optimalityFault(c.y, x.data(), n, c.lambda).empty();
        ++t.signals;
        t.crossedEnd += watch.crossedEnd > 0;
        // Ties count only without a crossing at the end, so these two columns never share a walk;
        // the middle column can overlap either.
        t.tiedEnd += watch.tiedEnd > 0 && watch.crossedEnd == 0;
        t.crossedMiddle += watch.crossedMiddle > 0;
        t.faults += fault;
        // The exact walk runs only for walks that crossed, tied at the end or failed the
        // conditions. A tie in the middle alone does not bring a walk here.
        if (!(watch.crossedEnd || watch.tiedEnd || watch.crossedMiddle || fault))
            continue;
        CrossWatch exactWatch(n);
        const std::vector<mpq_class> exact = exactWalk(c.y, c.lambda, exactWatch);
        const double ulps = distanceInUlps(c.y, x.data(), exact, c.lambda);
        // The limit grows with the length: for n = 9 an output is far beyond 40 units.
        t.far += ulps > 4.0 * (n + 1);
        t.worstUlps = std::fmax(t.worstUlps, ulps);
        // Either place counts here, and a walk that both crosses and ties exactly adds to both
        // exact columns, unlike the rounded end columns above.
        t.exactCrossed += exactWatch.crossedEnd || exactWatch.crossedMiddle;
        t.exactTied += exactWatch.tiedEnd || exactWatch.tiedMiddle;
        t.exactFaults += !exactOptimalityFault(c.y, exact, c.lambda).empty();
    }
    std::printf("%-22s %9lld %8lld %8lld %8lld %7lld %5lld %8lld %8lld %8lld %7.1f\n", name,
                (long long)t.signals, (long long)t.crossedEnd, (long long)t.tiedEnd,
                (long long)t.crossedMiddle, (long long)t.faults, (long long)t.far,
                (long long)t.exactCrossed, (long long)t.exactTied, (long long)t.exactFaults,
                t.worstUlps);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that does not start with a number gives 0, and a count of 0 or less leaves the loop
    // unentered, so the rows print as zeros.
    const int64_t count = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::printf("%-22s %9s %8s %8s %8s %7s %5s %8s %8s %8s %7s\n", "signals", "walks", "x end",
                "= end", "x middle", "faults", "far", "exact x", "exact =", "exact !", "ulps");
    survey("pinned at the end", 0, count);
    survey("pinned in the middle", 1, count);
    survey("near 1, closing zeros", 2, count);
    std::printf(
        "x end: walks whose bounds cross (highLevel < lowLevel) at a right-end pass; = end:\n"
        "  level there and never crossed; x middle: crossed after a step before the end.\n"
        "faults: outputs that optimalityFault rejects; far: outputs farther than 4(n+1)\n"
        "  units from the exact minimiser; ulps: the largest distance, in units of\n"
        "  DBL_EPSILON * max(|y|, lambda) (both over the walks of the first three columns\n"
        "  and the faults). exact x / = / !: of those, walks whose bounds cross or tie in\n"
        "  exact arithmetic, and exact outputs that fail the exact conditions.\n");
    return 0;
}
