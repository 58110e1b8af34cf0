// Runs a fuzz harness once on each file named on the command line, as the
// fuzzer runs its seeds, for builds without libFuzzer.
#include "replay.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
        return 2;
    }
    return replaySeeds(argc - 1, argv + 1);
}
