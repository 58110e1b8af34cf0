#ifndef KESPAR_TESTBED_MACHO_SIGNATURE_H
#define KESPAR_TESTBED_MACHO_SIGNATURE_H

#include <cstdint>
#include <string>
#include <vector>

// What the code signature of a 64-bit Mach-O file says about it.
struct CodeSignature {
    std::string identifier;
    uint32_t flags = 0;     // the CodeDirectory's flags (0x2 ad hoc, 0x20000 by the linker)
    uint32_t pageSize = 0;  // bytes hashed per slot
    uint32_t pages = 0;     // code slots, each page's SHA-256
    uint64_t codeLimit = 0; // bytes covered, from the start of the file
};

// Checks the embedded signature of the file: the LC_CODE_SIGNATURE command, the
// SuperBlob and its CodeDirectory, which must cover every byte before the
// signature, and the SHA-256 of each covered page against its slot. Empty when
// all holds (and *found filled in); otherwise the first thing that does not.
std::string checkCodeSignature(const std::vector<uint8_t>& file, CodeSignature* found);

// Where a segment (sectname empty) or one of its sections lies in the file.
struct FileRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};
bool findInMachO(const std::vector<uint8_t>& file, const std::string& segname,
                 const std::string& sectname, FileRange* range);

#endif
