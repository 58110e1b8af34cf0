#ifndef KESPAR_TESTS_GATEWAY_SEEDS_H
#define KESPAR_TESTS_GATEWAY_SEEDS_H

#include "mex.h"

typedef void (*MexFunctionEntry)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// The gateway harness's seeds replayed (replay.h) through entry, the
// mexFunction of a module that a runner has loaded, in place of one linked
// in: the program links the gateway harness and this, and no gateway.
int replayGatewaySeeds(MexFunctionEntry entry, int count, char* const* files);

#endif
