// Loads a built module file and runs the gateway table against its mexFunction.
#include "gateway_table.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Turns the outcome into an exit status: 0 when no row failed, 1 when some did, 2 for a wrong
// argument count or a module that gives no entry point.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(argv[1]);
    void* entry = module ? (void*)GetProcAddress(module, "mexFunction") : nullptr;
#else
    // RTLD_NOW resolves the module's undefined symbols here, so a missing one fails the load, not
    // a later row.
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, "mexFunction") : nullptr;
#endif
    if (!entry) {
        std::fprintf(stderr, "cannot load mexFunction from %s\n", argv[1]);
        return 2;
    }
    return runGatewayTable(reinterpret_cast<MexFunctionPtr>(entry)) == 0 ? 0 : 1;
}
