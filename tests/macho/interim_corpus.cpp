// The seeded signals of interim_corpus.h: 3000 calls, each family of
// signals.h in turn, lengths up to 400, widths up to the length, lambdas from
// 1e-3 to 1e3.
#include "interim_corpus.h"

#include "bits.h"
#include "mxtest.h"
#include "signals.h"

#include <cstdio>
#include <vector>

namespace
{

struct Case {
    std::vector<double> x;
    int32_t width;
    double lambda;
};

const int kCases = 3000;

// The case depends on i alone, because the generator is seeded afresh here, so both digest
// functions below rebuild identical inputs without storing them. The order of the draws (length,
// samples, width, lambda) is part of the corpus: one more draw changes what follows it in that
// case.
Case makeCase(int i)
{
    Rng rng(0x6d61636fu + (uint64_t)i);
    const int32_t n = 1 + (int32_t)rng.below(400);
    Case c;
    switch (i % 5) {
    case 0:
        c.x = noiseSignal(rng, n, 1.0);
        break;
    case 1:
        c.x = stepsSignal(rng, n, 1 + (int32_t)rng.below(50), 10.0, 0.5);
        break;
    case 2:
        c.x = walkSignal(rng, n, 1.0);
        break;
    case 3:
        c.x = sineSignal(rng, n, 2 + (int32_t)rng.below(200), 5.0, 0.1);
        break;
    default: // smooth: the kernel's skip path
        c.x = rampSignal(n, rng.uniform(), (rng.uniform() - 0.5) * 0.01);
        break;
    }
    // From 0 to n inclusive, so some cases cover no sample and some cover all of them.
    c.width = (int32_t)rng.below((uint32_t)n + 1);
    static const double kLambdas[] = {1e-3, 0.1, 0.5, 1, 3, 10, 100, 1e3};
    c.lambda = kLambdas[rng.below(8)];
    return c;
}

// FNV-1a over the result's bit patterns.
uint64_t digest(uint64_t h, const double* y, size_t n)
{
    // Each double goes in as one 64-bit word, not byte by byte, and h carries over from case to
    // case, so the order of cases counts.
    for (size_t k = 0; k < n; ++k) {
        h ^= bitsOf(y[k]);
        h *= 0x100000001b3u;
    }
    return h;
}

} // namespace

uint64_t corpusDigest(DenoiseFn denoise)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (int i = 0; i < kCases; ++i) {
        const Case c = makeCase(i);
        // Zeroed so that entries past width, which still enter the digest, have a defined value.
        // The mex route gives the same digest only if its output is as long as x and zero there
        // too.
        std::vector<double> y(c.x.size(), 0.0);
        denoise(c.x.data(), y.data(), c.width, c.lambda);
        h = digest(h, y.data(), y.size());
    }
    return h;
}

uint64_t corpusDigestThroughMex(MexFunctionPtr mexFunction)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (int i = 0; i < kCases; ++i) {
        const Case c = makeCase(i);
        const size_t dims[2] = {1, c.x.size()}, one[2] = {1, 1};
        const double width = c.width;
        mxArray* in[3] = {mxtestCreateArray(mxtestDOUBLE, false, false, 2, dims, c.x.data()),
                          mxtestCreateArray(mxtestDOUBLE, false, false, 2, one, &width),
                          mxtestCreateArray(mxtestDOUBLE, false, false, 2, one, &c.lambda)};
        mxArray* out[1] = {nullptr};
        try {
            mexFunction(1, out, 3, const_cast<const mxArray**>(in));
            h = digest(h, mxGetPr(out[0]), mxGetNumberOfElements(out[0]));
        } catch (const mxtestError& e) {
            std::printf("case %d raised \"%s\"\n", i, e.message);
            // A case that raises adds no samples, so the bits are flipped to leave a trace in the
            // digest, and the loop goes on.
            h = ~h;
        }
        mxtestDestroyArray(out[0]);
        for (mxArray* a : in)
            mxtestDestroyArray(a);
    }
    return h;
}
