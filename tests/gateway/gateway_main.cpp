// Loads a built module file and runs the gateway table against its mexFunction,
// or with --digest prints "digest 0x..." of the corpus run through it, or with
// --seeds runs the gateway fuzz harness through it on each SEED.
//   gateway_tests [--digest | --seeds] MODULE [-- SEED...]
#include "gateway_table.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
    const bool digest = argc == 3 && std::strcmp(argv[1], "--digest") == 0;
    const bool seeds =
        argc >= 4 && std::strcmp(argv[1], "--seeds") == 0 && std::strcmp(argv[3], "--") == 0;
    if (argc != 2 && !digest && !seeds) {
        std::fprintf(stderr, "usage: %s [--digest | --seeds] MODULE [-- SEED...]\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc == 2 || digest ? argc - 1 : 2];
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    void* entry = module ? (void*)GetProcAddress(module, "mexFunction") : nullptr;
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, "mexFunction") : nullptr;
#endif
    if (!entry) {
        std::fprintf(stderr, "cannot load mexFunction from %s\n", path);
        return 2;
    }
    const MexFunctionPtr mexFunction = reinterpret_cast<MexFunctionPtr>(entry);
    if (seeds)
        return replayGatewaySeeds(mexFunction, argc - 4, argv + 4) == 0 ? 0 : 1;
    if (digest) {
        std::printf("digest 0x%016" PRIx64 "\n", corpusDigestThroughMex(mexFunction));
        return 0;
    }
    return runGatewayTable(mexFunction) == 0 ? 0 : 1;
}
