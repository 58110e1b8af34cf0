// The product's walk with the passages alone and one of their bounds dropped,
// each replaying every passage it takes and counting the replays that agree
// and disagree: the builds that the passages' tests must catch.
#include "passage_kernels.h"
#include "kernel_build.h"

uint64_t tv1dPassagePremises[kPassageWeakenings];
uint64_t tv1dPassageFailures[kPassageWeakenings];

namespace
{
template <PassageWeakening w, int bound> struct Weakened : TestedProduct {
    static constexpr bool skipSides = false;
    static constexpr bool monotoneStretches = false;
    static constexpr bool rightEndPasses = false;
    static constexpr bool passages = true;
    static constexpr bool checking = true;
    static constexpr int passageWeakened = bound;
    static void premise(bool holds)
    {
        if (holds)
            ++tv1dPassagePremises[w];
        else
            ++tv1dPassageFailures[w];
    }
};

template <PassageWeakening w, int bound>
void runWeakened(const double* input, double* output, int32_t width, double lambda)
{
    denoiseWith<Weakened<w, bound>>(input, output, width, lambda);
}

template <PassageWeakening w, int bound> constexpr PassageWeakened row(const char* name)
{
    return PassageWeakened{name, bound, runWeakened<w, bound>};
}
} // namespace

const PassageWeakened tv1dPassageWeakened[kPassageWeakenings] = {
    row<kWeakLo, tv1d::kPassageLo>("lo"),
    row<kWeakEo, tv1d::kPassageEo>("eo"),
    row<kWeakHi, tv1d::kPassageHi>("hi"),
    row<kWeakDefect, tv1d::kPassageDefect>("defect"),
    row<kWeakRho, tv1d::kPassageRho>("rho"),
    row<kWeakWiden, tv1d::kPassageWiden>("widen"),
    row<kWeakLoosen, tv1d::kPassageLoosen>("loosen"),
    row<kWeakSums, tv1d::kPassageSums>("sums")};
