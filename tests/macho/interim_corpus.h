#ifndef KESPAR_TESTS_MACHO_INTERIM_CORPUS_H
#define KESPAR_TESTS_MACHO_INTERIM_CORPUS_H

// Seeded signals of every family of signals.h and a digest of a build's
// results on them, the kernel called directly or through a mexFunction: two
// builds that agree bit for bit give the same digest.

#include "gateway_table.h"

#include <cstdint>

using DenoiseFn = void (*)(const double* input, double* output, int32_t width, double lambda);

uint64_t corpusDigest(DenoiseFn denoise);
uint64_t corpusDigestThroughMex(MexFunctionPtr mexFunction);

#endif
