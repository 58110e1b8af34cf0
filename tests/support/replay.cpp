// Fuzz seeds replayed without libFuzzer (replay.h).
#include "replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Loads each file whole into memory in list order and passes it to run, stopping at the first
// unreadable one, so later files are not run.
int replaySeeds(int count, char* const* files,
                const std::function<void(const uint8_t* data, size_t size)>& run)
{
    for (int i = 0; i < count; ++i) {
        std::ifstream file(files[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", files[i]);
            return 2;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        std::printf("%s: %zu bytes\n", files[i], bytes.size());
        // An abort inside run does not flush stdio buffers, so without this the failing file's
        // name could be lost.
        std::fflush(stdout);
        run(bytes.data(), bytes.size());
    }
    return 0;
}
