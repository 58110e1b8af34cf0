// Runs the fuzz harness linked in (LLVMFuzzerTestOneInput) once on each file
// named on the command line, as the fuzzer runs its seeds, for builds without
// libFuzzer (replay.h).
#include "replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
        return 2;
    }
    return replaySeeds(argc - 1, argv + 1, [](const uint8_t* data, size_t size) {
        LLVMFuzzerTestOneInput(data, size);
    });
}
