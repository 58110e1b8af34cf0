// Loads a macOS bundle with the Mach-O loader of macho_image.cpp, binds it to
// the stand-in host, and runs the gateway table and the seeded corpus through
// its _mexFunction, with the host's error thrown through the bundle's frames.
//
//   macho_run [--old-linker-stub-slide] BUNDLE INSTALL_NAME=[LIBRARY]...
//
// Each INSTALL_NAME is a library the bundle must load, bound to the stand-in
// LIBRARY (empty: nothing may be imported from it). Exit status: 0 when every
// row passes and the corpus gives the Linux kernel's bits, 1 when not, 2 when
// the bundle is refused.
#include "macho_arch.h"
#include "macho_image.h"

#include "TV1D_denoise.h"
#include "corpus.h"
#include "gateway_table.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    MachoLoadOptions options;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--old-linker-stub-slide") == 0) {
        options.oldLinkerStubSlide = true;
        ++arg;
    }
    if (argc - arg < 1) {
        std::fprintf(stderr,
                     "usage: %s [--old-linker-stub-slide] BUNDLE INSTALL_NAME=[LIBRARY]...\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[arg++];
    for (; arg < argc; ++arg) {
        const char* eq = std::strchr(argv[arg], '=');
        if (!eq) {
            std::fprintf(stderr, "%s: expected INSTALL_NAME=[LIBRARY], got %s\n", argv[0],
                         argv[arg]);
            return 2;
        }
        options.libraries.push_back({std::string(argv[arg], eq - argv[arg]), eq + 1});
    }

    try {
        MachoBundle bundle(path, options);
        auto mexFunction = reinterpret_cast<MexFunctionPtr>(bundle.exported("_mexFunction"));
        std::printf("%s: %s bundle mapped at slide 0x%" PRIxPTR ", fixups applied\n", path,
                    kMachoArch.name, (uintptr_t)bundle.slide());
        bundle.registerUnwindInfo();

        const int failed = runGatewayTable(mexFunction);
        const uint64_t linux = corpusDigest(TV1D_denoise);
        const uint64_t bundled = corpusDigestThroughMex(mexFunction);
        std::printf("corpus: bundle %016" PRIx64 ", Linux kernel %016" PRIx64 ": %s\n", bundled,
                    linux, bundled == linux ? "the same bits" : "DIFFERENT");
        return failed == 0 && bundled == linux ? 0 : 1;
    } catch (const MachoRefusal& e) {
        std::printf("refused: %s\n", e.what());
        return 2;
    }
}
