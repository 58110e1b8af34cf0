#ifndef KESPAR_TESTS_CORPUS_H
#define KESPAR_TESTS_CORPUS_H

// A fixed seeded corpus of calls, the same on every build, and a digest of a
// build's results over it: two builds that agree bit for bit on every result
// give the same digest. Every signal family of the tests is in it, with
// widths below the length, lambdas of many magnitudes and special values, and
// long noisy slow trends, on which the walk takes passages.

#include <cstddef>
#include <cstdint>
#include <vector>

using DenoiseFn = void (*)(const double* input, double* output, int32_t width, double lambda);

struct CorpusCase {
    std::vector<double> samples; // x; the result is as long
    int32_t width;               // at most the length; zero or negative now and then
    double lambda;               // never negative
};

std::vector<CorpusCase> corpusCases();

// FNV-1a over 64-bit words, fed one result at a time.
const uint64_t kDigestStart = 0xcbf29ce484222325u;

// Feeds one result of n entries into digest: the bits of entries 0 .. width-1,
// with every NaN as one quiet NaN (which NaN comes out where two meet is not
// fixed), then for each entry past width its bits exclusive-or fill's, so
// that an untouched tail counts 0 whatever it was filled with.
uint64_t digestResult(uint64_t digest, const double* result, size_t n, int32_t width, double fill);

// Runs denoise on every case, into buffers filled past width with a sentinel,
// and digests the results with the sentinel as fill.
uint64_t corpusDigest(DenoiseFn denoise);

#endif
