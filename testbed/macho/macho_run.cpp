// Loads a macOS bundle with the Mach-O loader of macho_image.cpp, binds it to
// the stand-in host, and runs the gateway table and the seeded corpus through
// its _mexFunction, with the host's error thrown through the bundle's frames;
// or, with --seeds, the gateway fuzz harness on each SEED.
//
//   macho_run [--macos-10.5] [--seeds] BUNDLE INSTALL_NAME=[LIBRARY]... [-- SEED...]
//
// --macos-10.5 loads the bundle as the 10.5 loader would (macho_image.cpp).
// Each INSTALL_NAME is a library the bundle must load, bound to the stand-in
// LIBRARY (empty: nothing may be imported from it). Exit status: 0 when every
// row passes and the corpus gives the Linux kernel's bits (every seed meets
// the harness's checks, which abort on a fault), 1 when not, 2 when the
// bundle is refused, 3 on a memory fault.
#include "macho_arch.h"
#include "macho_image.h"

#include "TV1D_denoise.h"
#include "corpus.h"
#include "gateway_table.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// A jump through a pointer that no loader set (an unbound lazy pointer, an
// unslid address) ends here, with the address, instead of in silence.
void onFault(int, siginfo_t* info, void*)
{
    char text[120];
    const int n = std::snprintf(text, sizeof text,
                                "macho_run: memory fault at %p: a call through an unbound or "
                                "unslid pointer?\n",
                                info->si_addr);
    if (write(STDOUT_FILENO, text, n) < 0)
        _exit(4);
    _exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    MachoLoadOptions options;
    bool seeds = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--macos-10.5") == 0)
            options.macos105 = true;
        else if (std::strcmp(argv[arg], "--seeds") == 0)
            seeds = true;
        else
            break;
    }
    if (argc - arg < 1) {
        std::fprintf(stderr,
                     "usage: %s [--macos-10.5] [--seeds] BUNDLE INSTALL_NAME=[LIBRARY]... "
                     "[-- SEED...]\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[arg++];
    for (; arg < argc && std::strcmp(argv[arg], "--") != 0; ++arg) {
        const char* eq = std::strchr(argv[arg], '=');
        if (!eq) {
            std::fprintf(stderr, "%s: expected INSTALL_NAME=[LIBRARY], got %s\n", argv[0],
                         argv[arg]);
            return 2;
        }
        options.libraries.push_back({std::string(argv[arg], eq - argv[arg]), eq + 1});
    }

    struct sigaction fault = {};
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &fault, nullptr);
    sigaction(SIGBUS, &fault, nullptr);

    try {
        MachoBundle bundle(path, options);
        auto mexFunction = reinterpret_cast<MexFunctionPtr>(bundle.exported("_mexFunction"));
        std::printf("%s: %s bundle mapped at slide 0x%" PRIxPTR ", fixups applied\n", path,
                    kMachoArch.name, (uintptr_t)bundle.slide());
        bundle.registerUnwindInfo();
        if (seeds) {
            const int first = arg < argc ? arg + 1 : argc;
            return replayGatewaySeeds(mexFunction, argc - first, argv + first) == 0 ? 0 : 1;
        }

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
