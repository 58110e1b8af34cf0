#ifndef KESPAR_TV1D_DENOISE_H
#define KESPAR_TV1D_DENOISE_H

#include <stdint.h>

/* Writes to output[0 .. width-1] the signal x that minimises
 *     1/2 * sum_k (input[k] - x[k])^2 + lambda * sum_k |x[k+1] - x[k]|.
 * width <= 0 or lambda < 0 writes nothing. output[width ..] is never touched,
 * input is never written, and the two buffers must not overlap. */
extern "C" void TV1D_denoise(const double* input, double* output, int32_t width, double lambda);

#endif
