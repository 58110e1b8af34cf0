// The gateway harness calls mexFunction; in a runner that has loaded a
// module, that is the module's, reached through the entry it found.
#include "gateway_seeds.h"
#include "replay.h"

namespace
{
MexFunctionEntry loaded = nullptr;
}

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    loaded(nlhs, plhs, nrhs, prhs);
}

int replayGatewaySeeds(MexFunctionEntry entry, int count, char* const* files)
{
    loaded = entry;
    return replaySeeds(count, files);
}
