// The product's walk with its shortcuts switched: all off, or one on alone,
// each with the checked build's replay, its premises and failures counted per
// build. The plain walk has nothing to replay: a replay there would be a
// shortcut that its switches did not turn off.
#include "switched_kernels.h"
#include "kernel_build.h"

// Each entry point runs denoiseWith on its own Shortcuts type, whose flags are compile-time
// constants, and that type's premise adds to its build's slot in these two arrays. The slots are
// plain globals that nothing here resets, so a caller zeroes them before a run and reads them
// after it; simultaneous runs of one build would race on them.
uint64_t tv1dSwitchedPremises[kSwitchedBuilds];
uint64_t tv1dSwitchedFailures[kSwitchedBuilds];

namespace
{
template <bool skip, bool stretches, bool rightEnd, bool passage = false>
struct Shortcuts : TestedProduct {
    static constexpr bool skipSides = skip;
    static constexpr bool monotoneStretches = stretches;
    static constexpr bool rightEndPasses = rightEnd;
    static constexpr bool passages = passage;
    static constexpr bool checking = true;
    // The first flag set picks the slot: <false, true, false> leaves passage at its default false
    // and gives kStretchesAlone, index 1.
    static constexpr SwitchedBuild build = skip        ? kSkipSidesAlone
                                           : stretches ? kStretchesAlone
                                           : rightEnd  ? kRightEndAlone
                                           : passage   ? kPassagesAlone
                                                       : kPlainWalk;
    // The bools add as ints. With two flags on, the chain above would credit both shortcuts'
    // counts to the first.
    static_assert(skip + stretches + rightEnd + passage <= 1, "one shortcut at most");
    static void premise(bool holds)
    {
        if (holds)
            ++tv1dSwitchedPremises[build];
        else
            ++tv1dSwitchedFailures[build];
    }
};
} // namespace

void TV1D_denoise_plain(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Shortcuts<false, false, false>>(input, output, width, lambda);
}

void TV1D_denoise_skip_sides(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Shortcuts<true, false, false>>(input, output, width, lambda);
}

void TV1D_denoise_monotone_stretches(const double* input, double* output, int32_t width,
                                     double lambda)
{
    denoiseWith<Shortcuts<false, true, false>>(input, output, width, lambda);
}

void TV1D_denoise_right_end_passes(const double* input, double* output, int32_t width,
                                   double lambda)
{
    denoiseWith<Shortcuts<false, false, true>>(input, output, width, lambda);
}

void TV1D_denoise_passages(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Shortcuts<false, false, false, true>>(input, output, width, lambda);
}

// Rows must keep SwitchedBuild's order, since one index selects both the row and its counters: row
// 3 runs right-end passes, and kRightEndAlone is 3. A new enumerator without a row would still
// compile, leaving a zero-filled entry whose run is null.
const Switched tv1dSwitched[kSwitchedBuilds] = {
    {"plain", "plain walk", TV1D_denoise_plain},
    {"skip-sides", "skip sides alone", TV1D_denoise_skip_sides},
    {"monotone-stretches", "monotone stretches alone", TV1D_denoise_monotone_stretches},
    {"right-end-passes", "right-end passes alone", TV1D_denoise_right_end_passes},
    {"passages", "passages alone", TV1D_denoise_passages}};
