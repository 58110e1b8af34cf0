#ifndef KESPAR_TESTS_GATEWAY_TABLE_H
#define KESPAR_TESTS_GATEWAY_TABLE_H

#include "mex.h"

#include <cstddef>
#include <cstdint>

typedef void (*MexFunctionPtr)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Runs every row of the gateway table against one build of the module's
// mexFunction, prints each failure and a closing "N passed, N failed" line, and
// returns the number of failed rows.
int runGatewayTable(MexFunctionPtr mexFunction);

// Calls mexFunction on every case of the corpus (corpus.h), with x as a row,
// and digests each result's first width entries and its zero tail, as
// corpusDigest does the kernel's: a module that computes the kernel's bits
// gives the kernel's digest. A call that raises an error is printed and
// spoils the digest.
uint64_t corpusDigestThroughMex(MexFunctionPtr mexFunction);

// Makes one call of mexFunction from the bytes of a fuzz input and checks its
// outcome against the argument rules and the kernel (gateway_inputs.cpp): the
// gateway fuzz harness's body. A failed check prints its line and aborts.
void runGatewayInput(MexFunctionPtr mexFunction, const uint8_t* data, size_t size);

// runGatewayInput on each of the count files, the gateway fuzz harness's seeds
// (replay.h), through the mexFunction of a module that a runner has loaded.
// Returns 0, or 2 when a file cannot be read.
int replayGatewaySeeds(MexFunctionPtr mexFunction, int count, char* const* files);

#endif
