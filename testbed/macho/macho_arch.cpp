// The machine code that the Mach-O runner reads: the stubs that call the
// host's functions and the entries of the lazy-binding helper, as the linkers
// here write them, for the architecture this runner is built for.
#include "macho_arch.h"

#include <cstring>

namespace
{

uint32_t le32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// x86 (both widths): an entry of the stub helper is "pushl $offset" (68 imm32)
// then "jmp helper" (e9 rel32).
[[maybe_unused]] bool x86HelperEntry(const uint8_t* code, size_t size, uint32_t* offset)
{
    if (size < 10 || code[0] != 0x68 || code[5] != 0xe9)
        return false;
    *offset = le32(code + 1);
    return true;
}

#if defined(__x86_64__)

// "jmp *pointer(%rip)": ff 25 rel32, relative to the next instruction.
bool stubPointer(const uint8_t* code, size_t size, uintptr_t address, uintptr_t* pointer)
{
    if (size < 6 || code[0] != 0xff || code[1] != 0x25)
        return false;
    *pointer = address + 6 + (uintptr_t)(intptr_t)(int32_t)le32(code + 2);
    return true;
}

} // namespace

const MachoArch kMachoArch = {"x86_64", 0x01000007, 8, stubPointer, x86HelperEntry, nullptr};

#elif defined(__i386__)

// "jmp *pointer": ff 25 abs32, the pointer's absolute address.
bool stubPointer(const uint8_t* code, size_t size, uintptr_t, uintptr_t* pointer)
{
    if (size < 6 || code[0] != 0xff || code[1] != 0x25)
        return false;
    *pointer = le32(code + 2);
    return true;
}

// Darwin's i386 unwind tables number esp 5 and ebp 4, the System V
// psABI's (libgcc's on Linux) esp 4 and ebp 5; the rest agree.
uint32_t unwindRegister(uint32_t darwin)
{
    return darwin == 4 ? 5 : darwin == 5 ? 4 : darwin;
}

} // namespace

const MachoArch kMachoArch = {"i386", 7, 4, stubPointer, x86HelperEntry, unwindRegister};

#elif defined(__aarch64__)

// "adrp x16, page; ldr x16, [x16, #offset]; br x16".
bool stubPointer(const uint8_t* code, size_t size, uintptr_t address, uintptr_t* pointer)
{
    if (size < 12)
        return false;
    const uint32_t adrp = le32(code), ldr = le32(code + 4), br = le32(code + 8);
    if ((adrp & 0x9f00001f) != 0x90000010 || (ldr & 0xffc003ff) != 0xf9400210 || br != 0xd61f0200)
        return false;
    const uint64_t pages = ((adrp >> 29) & 3) | (((adrp >> 5) & 0x7ffff) << 2);
    const int64_t delta = (int64_t)(pages << 43) >> 31; // sign-extended, times 4096
    *pointer = (address & ~(uintptr_t)0xfff) + (uintptr_t)delta + ((ldr >> 10) & 0xfff) * 8;
    return true;
}

// "ldr w16, 1f; b helper; 1: .long offset".
bool helperEntry(const uint8_t* code, size_t size, uint32_t* offset)
{
    if (size < 12 || le32(code) != 0x18000050 || (le32(code + 4) & 0xfc000000) != 0x14000000)
        return false;
    *offset = le32(code + 8);
    return true;
}

} // namespace

const MachoArch kMachoArch = {"arm64", 0x0100000c, 8, stubPointer, helperEntry, nullptr};

#else
#error "the Mach-O runner knows x86-64, i386 and arm64 code only"
#endif
