#ifndef KESPAR_TESTBED_MACHO_COMPACT_UNWIND_H
#define KESPAR_TESTBED_MACHO_COMPACT_UNWIND_H

// The unwind information of an arm64 Mach-O image (__TEXT,__unwind_info, the
// compact form that only Apple's unwinder reads) written out as .eh_frame call
// frame information, which libgcc's unwinder reads once registered.

#include <cstddef>
#include <cstdint>
#include <vector>

struct CompactFrames {
    std::vector<uint8_t> ehFrame; // CIE, FDEs, and the zero word that ends the table
    size_t functions = 0;         // FDEs written
    size_t inEhFrame = 0;         // functions whose entry refers to __eh_frame instead
};

// One FDE for each function that info (size bytes) describes with a compact
// encoding; functions without unwind information get none, and those whose
// entry refers to __eh_frame are only counted. Addresses are absolute: the
// image's header is at imageBase. Refuses (MachoRefusal) what it cannot
// translate: a personality routine or LSDA, an unknown mode or register.
CompactFrames arm64FramesFromUnwindInfo(const uint8_t* info, size_t size, uintptr_t imageBase);

#endif
