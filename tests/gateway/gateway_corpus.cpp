// The corpus through a module's mexFunction, over the stand-in host.
#include "corpus.h"
#include "gateway_table.h"
#include "mxtest.h"

#include <cstdio>

// One digest runs through the cases in corpus order, each call of digestResult taking the value
// the last one left, so both the results and their order shape it. The arrays of a case are
// destroyed before the next begins.
uint64_t corpusDigestThroughMex(MexFunctionPtr mexFunction)
{
    uint64_t digest = kDigestStart;
    for (const CorpusCase& c : corpusCases()) {
        const size_t dims[2] = {1, c.samples.size()};
        const size_t one[2] = {1, 1};
        const double width = c.width;
        mxArray* inputs[3] = {
            mxtestCreateArray(mxtestDOUBLE, false, false, 2, dims, c.samples.data()),
            mxtestCreateArray(mxtestDOUBLE, false, false, 2, one, &width),
            mxtestCreateArray(mxtestDOUBLE, false, false, 2, one, &c.lambda)};
        mxArray* outputs[1] = {nullptr};
        try {
            mexFunction(1, outputs, 3, const_cast<const mxArray**>(inputs));
        } catch (const mxtestError& e) {
            std::printf("raised \"%s\" (width %d, lambda %.17g)\n", e.message, c.width, c.lambda);
            // No result means digestResult is skipped below, so the inversion is what makes a
            // failed call show in the digest.
            digest = ~digest;
        }
        if (outputs[0])
            digest = digestResult(digest, mxGetPr(outputs[0]), mxGetNumberOfElements(outputs[0]),
                                  c.width, 0.0);
        mxtestDestroyArray(outputs[0]);
        for (mxArray* a : inputs)
            mxtestDestroyArray(a);
    }
    return digest;
}
