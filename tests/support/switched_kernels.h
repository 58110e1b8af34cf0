#ifndef KESPAR_TESTS_SWITCHED_KERNELS_H
#define KESPAR_TESTS_SWITCHED_KERNELS_H

#include <cstdint>

// The product's walk built with its shortcuts switched: with all four off
// (the plain walk, the product's code taking its plain steps alone), and with
// one shortcut on alone. Each replays what a shortcut took as the checked
// build does and counts the replays whose premise held and failed instead of
// stopping; the plain walk must replay nothing.
extern "C" void TV1D_denoise_plain(const double* input, double* output, int32_t width,
                                   double lambda);
extern "C" void TV1D_denoise_skip_sides(const double* input, double* output, int32_t width,
                                        double lambda);
extern "C" void TV1D_denoise_monotone_stretches(const double* input, double* output, int32_t width,
                                                double lambda);
extern "C" void TV1D_denoise_right_end_passes(const double* input, double* output, int32_t width,
                                              double lambda);
extern "C" void TV1D_denoise_passages(const double* input, double* output, int32_t width,
                                      double lambda);

// The builds above in turn: the key that bits_digest --build takes, and the
// name of the shortcut that each takes, for messages.
enum SwitchedBuild {
    kPlainWalk,
    kSkipSidesAlone,
    kStretchesAlone,
    kRightEndAlone,
    kPassagesAlone,
    kSwitchedBuilds
};

struct Switched {
    const char* key;
    const char* name;
    void (*run)(const double* input, double* output, int32_t width, double lambda);
};

extern const Switched tv1dSwitched[kSwitchedBuilds];

// Per build, its replayed steps, scans or passes whose premise held, and those
// that failed, since the caller last set them to 0.
extern uint64_t tv1dSwitchedPremises[kSwitchedBuilds];
extern uint64_t tv1dSwitchedFailures[kSwitchedBuilds];

#endif
