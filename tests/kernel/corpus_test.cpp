// The corpus digest sees what the cross-build check relies on: one changed
// bit anywhere, and a write past width; and not which NaN comes out.
#include "TV1D_denoise.h"
#include "bits.h"
#include "corpus.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

// The call to alter, counted from 0, and the calls made so far.
int32_t target;
int32_t calls;

// The kernel, with the last bit of the last entry written flipped in one call.
void flipOneBit(const double* input, double* output, int32_t width, double lambda)
{
    TV1D_denoise(input, output, width, lambda);
    if (calls++ == target && width > 0)
        output[width - 1] = fromBits(bitsOf(output[width - 1]) ^ 1);
}

// The kernel, writing a zero just past width in one call of width below the
// length (the target is such a case).
void writePastWidth(const double* input, double* output, int32_t width, double lambda)
{
    TV1D_denoise(input, output, width, lambda);
    if (calls++ == target)
        output[width > 0 ? width : 0] = 0;
}

// The kernel, with every NaN written as a negative NaN with a payload.
void otherNaN(const double* input, double* output, int32_t width, double lambda)
{
    TV1D_denoise(input, output, width, lambda);
    for (int32_t k = 0; k < width; ++k)
        if (std::isnan(output[k]))
            output[k] = fromBits(0xfff800000000beefu);
}

TEST(CorpusDigest, SeesOneBitAndTheTailButNotWhichNaN)
{
    const std::vector<CorpusCase> cases = corpusCases();
    const uint64_t digest = corpusDigest(TV1D_denoise);

    /* a case near the end: the first cases alone must not decide */
    target = static_cast<int32_t>(cases.size()) - 1;
    while (cases[target].width <= 0)
        --target;
    calls = 0;
    EXPECT_NE(corpusDigest(flipOneBit), digest);

    target = 0;
    while (cases[target].width >= static_cast<int32_t>(cases[target].samples.size()))
        ++target;
    calls = 0;
    EXPECT_NE(corpusDigest(writePastWidth), digest);

    EXPECT_EQ(corpusDigest(otherNaN), digest);
}

} // namespace
