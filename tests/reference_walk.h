#ifndef KESPAR_TESTS_REFERENCE_WALK_H
#define KESPAR_TESTS_REFERENCE_WALK_H

#include <cstdint>

// The first, plain reading of the walk, kept to compare the product with, bit
// for bit, and to time it against. Not part of the product.
extern "C" void TV1D_reference(const double* input, double* output, int32_t width, double lambda);

#endif
