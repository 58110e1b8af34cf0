#ifndef KESPAR_TESTS_GATEWAY_TABLE_H
#define KESPAR_TESTS_GATEWAY_TABLE_H

#include "mex.h"

typedef void (*MexFunctionPtr)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Runs every row of the gateway table against one build of the module's
// mexFunction, prints each failure and a closing "N passed, N failed" line, and
// returns the number of failed rows.
int runGatewayTable(MexFunctionPtr mexFunction);

#endif
