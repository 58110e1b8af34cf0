#ifndef KESPAR_TESTS_REPLAY_H
#define KESPAR_TESTS_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <functional>

// Runs a fuzz harness's body, run, once on the bytes of each of the count
// files, as the fuzzer runs its seeds, for builds without libFuzzer: the
// harness's checks abort on a fault, so the run ends on the first input that
// shows one, whose name is printed before it runs. Returns 0, or 2 when a
// file cannot be read.
int replaySeeds(int count, char* const* files,
                const std::function<void(const uint8_t* data, size_t size)>& run);

#endif
