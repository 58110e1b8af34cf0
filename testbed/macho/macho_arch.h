#ifndef KESPAR_TESTBED_MACHO_ARCH_H
#define KESPAR_TESTBED_MACHO_ARCH_H

// What the Mach-O runner knows of the one architecture it is built for: a
// bundle runs here only when its code is this process's code. Everything that
// reads or patches machine code is here; the loader itself only reads tables.

#include <cstddef>
#include <cstdint>

struct MachoArch {
    const char* name;
    uint32_t cputype;
    uint32_t pointerSize;

    // The address of the pointer that the stub at address (size bytes of code)
    // jumps through, computed as the running code computes it; false when the
    // code is no stub this runner knows.
    bool (*stubPointer)(const uint8_t* code, size_t size, uintptr_t address, uintptr_t* pointer);

    // The lazy-bind offset that the stub-helper entry at code pushes for the
    // binder; false when the code is no entry this runner knows.
    bool (*helperEntryOffset)(const uint8_t* code, size_t size, uint32_t* offset);

    // The host unwinder's number of the register that __eh_frame numbers
    // darwin; null where the two numberings agree.
    uint32_t (*unwindRegister)(uint32_t darwin);
};

// The architecture of this process.
extern const MachoArch kMachoArch;

#endif
