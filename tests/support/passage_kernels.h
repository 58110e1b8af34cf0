#ifndef KESPAR_TESTS_PASSAGE_KERNELS_H
#define KESPAR_TESTS_PASSAGE_KERNELS_H

#include <cstdint>

// The product's walk with the passages alone (as the switched build
// TV1D_denoise_passages), each build dropping one of their bounds (a
// PassageBound bit of TV1D_passage.h) and replaying every passage it takes as
// the checked build does, counting the replays that agree and those that
// disagree instead of stopping: the builds that the passages' tests must
// catch.
enum PassageWeakening {
    kWeakLo,     /* S above 0: X does not move */
    kWeakEo,     /* a fall of S short of 2*lambda: O does not jump */
    kWeakHi,     /* S past 2*lambda: X has jumped by the passage's end */
    kWeakDefect, /* O's dual relation at the try */
    kWeakRho,    /* O's level roundings */
    kWeakWiden,  /* a block's prefix extremes' own rounding */
    kWeakLoosen, /* a block taken at another level than its mean */
    kWeakSums,   /* the rounding of the query's running sum */
    kPassageWeakenings
};

struct PassageWeakened {
    const char* name;
    int bound; /* the PassageBound bit it drops */
    void (*run)(const double* input, double* output, int32_t width, double lambda);
};

extern const PassageWeakened tv1dPassageWeakened[kPassageWeakenings];

// Per build, its replayed passages that agreed, and those that disagreed,
// since the caller last set them to 0.
extern uint64_t tv1dPassagePremises[kPassageWeakenings];
extern uint64_t tv1dPassageFailures[kPassageWeakenings];

#endif
