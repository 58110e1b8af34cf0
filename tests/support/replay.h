#ifndef KESPAR_TESTS_REPLAY_H
#define KESPAR_TESTS_REPLAY_H

// Runs the fuzz harness linked in (LLVMFuzzerTestOneInput) once on each of
// the count files, as the fuzzer runs its seeds, for builds without
// libFuzzer: the harness's checks abort on a fault, so the run ends on the
// first input that shows one. Returns 0, or 2 when a file cannot be read.
int replaySeeds(int count, char* const* files);

#endif
