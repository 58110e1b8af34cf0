/* arm64 compact unwind entries as DWARF call frame information.
 *
 * An entry of __unwind_info gives, for a range of functions, one 32-bit
 * encoding of where the function keeps its caller's registers, valid once its
 * prologue has run (which is all an exception passing through needs: it leaves
 * a function only at a call). Two modes are translated:
 *
 * - frame: x29/x30 saved as a pair at the top of the frame, x29 pointing at
 *   them, so the caller's sp (the CFA) is x29 + 16, x30 at CFA - 8 and x29 at
 *   CFA - 16; below them, in this order, the pairs x19/x20 to x27/x28 and
 *   d8/d9 to d14/d15 that the encoding's bits name, first of each pair higher;
 * - frameless: the CFA is sp plus the encoded stack size, the named pairs
 *   counted down from the CFA the same way, the return address still in x30
 *   (a leaf).
 *
 * The table has one CIE (code alignment 1, data alignment -8, return address
 * in x30, CFA = sp) and an FDE per function with absolute 64-bit addresses.
 * Layout of __unwind_info: a header (version 1, the common encodings, the
 * personalities, the first-level index); first-level entries of function
 * offset, second-level page and LSDA offsets, the last one only closing the
 * final range; second-level pages either regular (offset, encoding pairs) or
 * compressed (24-bit offset from the first-level entry, 8-bit index into the
 * common encodings, then the page's own). */
#include "compact_unwind.h"

#include "macho_image.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

const uint32_t kModeMask = 0x0f000000;
const uint32_t kModeFrameless = 0x02000000;
const uint32_t kModeDwarf = 0x03000000;
const uint32_t kModeFrame = 0x04000000;
const uint32_t kPersonalityOrLsda = 0x70000000;
const uint32_t kStackSizeMask = 0x00fff000;
const uint32_t kSavedMask = 0x00000fff;
const uint32_t kKnownSaved = 0x00000f1f; // five x pairs, four d pairs

const uint32_t kRegularPage = 2;
const uint32_t kCompressedPage = 3;

const uint8_t kDefCfa = 0x0c;
const uint8_t kOffset = 0x80;         // | register < 64, factored offset
const uint8_t kOffsetExtended = 0x05; // register, factored offset
const unsigned kX29 = 29, kX30 = 30, kSp = 31, kD0 = 64;

[[noreturn]] void refuse(const std::string& what)
{
    throw MachoRefusal("__unwind_info: " + what);
}

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

struct Reader {
    const uint8_t* data;
    size_t size;

    template <class T> T get(size_t at) const
    {
        if (at > size || size - at < sizeof(T))
            refuse("a field at " + std::to_string(at) + " lies past the section's end");
        T v;
        std::memcpy(&v, data + at, sizeof v);
        return v;
    }
    uint32_t u32(size_t at) const
    {
        return get<uint32_t>(at);
    }
    uint16_t u16(size_t at) const
    {
        return get<uint16_t>(at);
    }
};

void uleb(std::vector<uint8_t>& out, uint64_t v)
{
    do {
        uint8_t b = v & 0x7f;
        v >>= 7;
        out.push_back(v ? b | 0x80 : b);
    } while (v);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void put64(std::vector<uint8_t>& out, uint64_t v)
{
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// Pads the entry that starts at start to a multiple of 8 bytes with
// DW_CFA_nop and writes its length field.
void close(std::vector<uint8_t>& out, size_t start)
{
    while ((out.size() - start) % 8)
        out.push_back(0);
    const uint32_t length = uint32_t(out.size() - start - 4);
    std::memcpy(out.data() + start, &length, 4);
}

// "register saved at CFA - 8 * slot"
void saved(std::vector<uint8_t>& out, unsigned reg, unsigned slot)
{
    if (reg < 64) {
        out.push_back(uint8_t(kOffset | reg));
    } else {
        out.push_back(kOffsetExtended);
        uleb(out, reg);
    }
    uleb(out, slot);
}

// The named pairs x19/x20 .. x27/x28, d8/d9 .. d14/d15, from slot first down.
void savedPairs(std::vector<uint8_t>& out, uint32_t encoding, unsigned slot)
{
    for (unsigned pair = 0; pair < 5; ++pair)
        if (encoding & (1u << pair)) {
            saved(out, 19 + 2 * pair, slot++);
            saved(out, 20 + 2 * pair, slot++);
        }
    for (unsigned pair = 0; pair < 4; ++pair)
        if (encoding & (0x100u << pair)) {
            saved(out, kD0 + 8 + 2 * pair, slot++);
            saved(out, kD0 + 9 + 2 * pair, slot++);
        }
}

struct Function {
    uint32_t start;
    uint32_t encoding;
};

void addFde(std::vector<uint8_t>& out, uintptr_t imageBase, uint32_t start, uint32_t end,
            uint32_t encoding)
{
    const uint32_t mode = encoding & kModeMask;
    if (encoding & kPersonalityOrLsda)
        refuse("the function at " + hex(start) + " has a personality routine or an LSDA (" +
               hex(encoding) + "); this translation writes none");
    if ((mode != kModeFrame && mode != kModeFrameless) || (encoding & kSavedMask & ~kKnownSaved))
        refuse("unknown encoding " + hex(encoding) + " of the function at " + hex(start));
    if (mode == kModeFrame && (encoding & kStackSizeMask))
        refuse("frame encoding " + hex(encoding) + " with a stack size");

    const size_t fde = out.size();
    put32(out, 0);
    put32(out, uint32_t(fde + 4)); // back to the CIE at 0
    put64(out, imageBase + start);
    put64(out, end - start);
    if (mode == kModeFrame) {
        out.push_back(kDefCfa);
        uleb(out, kX29);
        uleb(out, 16);
        saved(out, kX30, 1);
        saved(out, kX29, 2);
        savedPairs(out, encoding, 3);
    } else {
        out.push_back(kDefCfa);
        uleb(out, kSp);
        uleb(out, 16 * ((encoding & kStackSizeMask) >> 12));
        savedPairs(out, encoding, 1);
    }
    close(out, fde);
}

} // namespace

CompactFrames arm64FramesFromUnwindInfo(const uint8_t* info, size_t size, uintptr_t imageBase)
{
    const Reader r{info, size};
    if (r.u32(0) != 1)
        refuse("version " + std::to_string(r.u32(0)) + "; expected 1");
    const uint32_t commonOffset = r.u32(4), commonCount = r.u32(8);
    const uint32_t indexOffset = r.u32(20), indexCount = r.u32(24);
    if (indexCount < 2)
        refuse("no function in the first-level index");

    std::vector<Function> all;
    for (uint32_t i = 0; i + 1 < indexCount; ++i) {
        const size_t entry = indexOffset + 12 * size_t(i);
        const uint32_t base = r.u32(entry), page = r.u32(entry + 4);
        const uint32_t kind = r.u32(page);
        const uint16_t entriesAt = r.u16(page + 4), count = r.u16(page + 6);
        for (uint32_t k = 0; k < count; ++k) {
            if (kind == kRegularPage) {
                const size_t e = page + entriesAt + 8 * size_t(k);
                all.push_back({r.u32(e), r.u32(e + 4)});
            } else if (kind == kCompressedPage) {
                const uint32_t e = r.u32(page + entriesAt + 4 * size_t(k));
                const uint32_t index = e >> 24;
                const uint32_t encoding =
                    index < commonCount
                        ? r.u32(commonOffset + 4 * size_t(index))
                        : r.u32(page + r.u16(page + 8) + 4 * size_t(index - commonCount));
                all.push_back({base + (e & 0xffffff), encoding});
            } else {
                refuse("second-level page of kind " + std::to_string(kind));
            }
        }
    }
    const uint32_t end = r.u32(indexOffset + 12 * size_t(indexCount - 1));

    CompactFrames frames;
    std::vector<uint8_t>& out = frames.ehFrame;
    put32(out, 0);
    put32(out, 0);       // CIE id
    out.push_back(1);    // version
    out.push_back(0);    // no augmentation: absolute pointers
    uleb(out, 1);        // code alignment
    out.push_back(0x78); // data alignment -8
    out.push_back(kX30); // return address column
    out.push_back(kDefCfa);
    uleb(out, kSp);
    uleb(out, 0);
    close(out, 0);

    for (size_t i = 0; i < all.size(); ++i) {
        const uint32_t next = i + 1 < all.size() ? all[i + 1].start : end;
        if (next <= all[i].start)
            refuse("the functions at " + hex(all[i].start) + " and " + hex(next) +
                   " are out of order");
        if (all[i].encoding == 0) /* no unwind information: nothing may pass through */
            continue;
        if ((all[i].encoding & kModeMask) == kModeDwarf) {
            ++frames.inEhFrame;
            continue;
        }
        addFde(out, imageBase, all[i].start, next, all[i].encoding);
        ++frames.functions;
    }
    put32(out, 0);
    return frames;
}
