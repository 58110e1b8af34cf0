// Loads a Mach-O bundle into this process (see macho_image.h).
//
// The file is read whole. Its load commands are checked against the few this
// loader knows; its segments are mapped into one reserved range, so that all
// of them move by one slide, copied in writable and given their own
// protections once every fixup is written. The compressed dynamic-linker
// information is applied as the system's loader applies it: rebases add the
// slide to pointers; binds store the address of a host function, found by
// library ordinal (two-level namespace) in the stand-in host library given for
// that install name; lazy binds are bound at load, after checking that each
// lazy pointer leads to the stub-helper entry that would have bound it.
//
// The 10.5 mode loads as the loader of macOS 10.5 does, which knows none of
// the compressed information: it refuses a load command that it does not
// know and that is marked as required, and ignores the others (LC_DYLD_INFO
// among them); it binds non-lazy symbol pointers through the indirect symbol
// table, each symbol in the library of its two-level ordinal; it leaves lazy
// pointers unbound (a host that loads without RTLD_NOW has them bound by a
// helper that these bundles do not have); it rebases from local relocations
// only, and finds the export in the symbol table. Its system library has no
// dyld_stub_binder.
#include "macho_image.h"

#include "compact_unwind.h"
#include "macho_arch.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
// libgcc's unwinder: frame tables registered at run time, and the lookup that
// the unwinder itself does for each frame.
void __register_frame(void* begin);
// Takes the same start address that __register_frame was given. The destructor calls it for each
// registered table while the memory that holds the table still exists.
void __deregister_frame(void* begin);
// libgcc's own layout, filled in by the lookup below. Only func is read here: it receives the
// start address of the function that the found entry describes, which registerUnwindInfo compares
// with the function it asked about.
struct dwarf_eh_bases {
    void* tbase;
    void* dbase;
    void* func;
};
// Returns null when no registered table covers pc. The unwinder looks up a return address minus
// one, so a caller that tests a function has to pass an address inside it and not one at its end.
const void* _Unwind_Find_FDE(void* pc, struct dwarf_eh_bases* bases);
}

namespace
{

// Mach-O constants, under their names in the file format's description.
const uint32_t MH_MAGIC = 0xfeedface, MH_MAGIC_64 = 0xfeedfacf;
const uint32_t MH_BUNDLE = 8;
const uint32_t CPU_TYPE_ARM64 = 0x0100000c;
// parse demands MH_DYLDLINK and MH_TWOLEVEL and rejects MH_FORCE_FLAT, since resolve looks a
// symbol up in one library by ordinal. MH_SPLIT_SEGS is not checked there; it only changes the
// base that rebaseFromLocalRelocations counts from.
const uint32_t MH_DYLDLINK = 0x4, MH_SPLIT_SEGS = 0x20, MH_TWOLEVEL = 0x80, MH_FORCE_FLAT = 0x100;

// A bit added to a command's number, telling a loader that does not know the command to refuse the
// file instead of skipping it. So LC_DYLD_INFO is 0x22 and LC_DYLD_INFO_ONLY is 0x80000022, two
// different values for the switch in parse.
const uint32_t LC_REQ_DYLD = 0x80000000;
const uint32_t LC_SEGMENT = 0x1, LC_SYMTAB = 0x2, LC_DYSYMTAB = 0xb, LC_LOAD_DYLIB = 0xc,
               LC_SEGMENT_64 = 0x19, LC_UUID = 0x1b, LC_RPATH = 0x1c | LC_REQ_DYLD,
               LC_CODE_SIGNATURE = 0x1d, LC_DYLD_INFO = 0x22,
               LC_DYLD_INFO_ONLY = 0x22 | LC_REQ_DYLD, LC_VERSION_MIN_MACOSX = 0x24,
               LC_FUNCTION_STARTS = 0x26, LC_DATA_IN_CODE = 0x29, LC_SOURCE_VERSION = 0x2a,
               LC_BUILD_VERSION = 0x32;

// The commands that the 10.5 loader reads or knows to skip.
bool knownTo105(uint32_t cmd)
{
    // LC_RPATH carries the required bit, so leaving it out of this list would make the 10.5 mode
    // refuse a file that has it. Neither form of the dynamic-linker information is listed: in that
    // mode the plain one is skipped and the required one refused.
    return cmd == LC_SEGMENT || cmd == LC_SEGMENT_64 || cmd == LC_SYMTAB || cmd == LC_DYSYMTAB ||
           cmd == LC_LOAD_DYLIB || cmd == LC_UUID || cmd == LC_CODE_SIGNATURE || cmd == LC_RPATH;
}

// Masks the low byte of a section's flags. The higher bits are attributes, so the flags must be
// masked before they are compared with the types below.
const uint32_t SECTION_TYPE = 0xff;
const uint32_t S_NON_LAZY_SYMBOL_POINTERS = 6, S_LAZY_SYMBOL_POINTERS = 7, S_SYMBOL_STUBS = 8;
// An indirect-table entry is an index into the symbol table unless one of these bits is set, so
// both have to be ruled out before the entry is used as an index.
const uint32_t INDIRECT_SYMBOL_LOCAL = 0x80000000, INDIRECT_SYMBOL_ABS = 0x40000000;
// N_TYPE is a mask over three bits of the type byte, while N_EXT is a separate flag: a type is
// tested with (type & N_TYPE) == N_SECT, never by comparing the whole byte.
const uint8_t N_EXT = 0x01, N_TYPE = 0x0e, N_UNDF = 0x0, N_SECT = 0xe;
// A bit in the low byte of a symbol's desc field. The high byte of the same field holds the
// library ordinal, so the two are read independently in bindThroughIndirectSymbols.
const uint16_t N_WEAK_REF = 0x40;

const uint8_t REBASE_TYPE_POINTER = 1;
const uint8_t BIND_TYPE_POINTER = 1;
// The first flag lets resolve answer 0 for a missing symbol instead of refusing. The second marks
// a record in the weak-bind stream that announces a strong definition and has no pointer to write,
// so bind() skips it.
const uint8_t BIND_SYMBOL_FLAGS_WEAK_IMPORT = 0x1, BIND_SYMBOL_FLAGS_NON_WEAK_DEFINITION = 0x8;

const uint32_t VM_PROT_READ = 1, VM_PROT_WRITE = 2, VM_PROT_EXECUTE = 4;

// Declared apart from the definition because GCC does not accept a trailing attribute on a
// function definition. With it the compiler checks each call's arguments against its format, which
// matters for the 64-bit values that are cast to match %llx and %llu.
[[noreturn]] void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
void refuse(const char* format, ...)
{
    // vsnprintf cuts a longer message at 511 characters and still terminates it. va_end has to
    // come before the throw, which leaves the function for good.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw MachoRefusal(text);
}

std::string fixedName(const uint8_t* p)
{
    // The field is 16 bytes padded with zeros, and a name that fills it has no terminator:
    // __objc_classrefs is exactly 16 characters long. strnlen stops at the field's end where
    // strlen would read on into the next field.
    return std::string(reinterpret_cast<const char*>(p),
                       strnlen(reinterpret_cast<const char*>(p), 16));
}

template <class T> T get(const uint8_t* p)
{
    // Copied with memcpy because a field in the file or the image need not be aligned for T. No
    // bounds are checked here: the caller must have obtained p from fileAt or at() for enough
    // bytes.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A stream of opcodes and LEB128 numbers inside the file, read with bounds.
struct Stream {
    // begin stays where it is so that offset() can count from it, p is the read position, and end
    // is one past the last byte. The stream does not own the bytes.
    const uint8_t* begin;
    const uint8_t* p;
    const uint8_t* end;
    const char* what;

    bool done() const
    {
        // Tests >= and not ==, because renumberUnwindRegisters also moves p itself by lengths read
        // from the table and can carry it beyond end.
        return p >= end;
    }
    uint64_t offset() const
    {
        // Counts the bytes already read, so after byte() has fetched an opcode that opcode's own
        // offset is one less; the messages about unknown opcodes subtract 1 for this reason.
        return (uint64_t)(p - begin);
    }
    uint8_t byte()
    {
        if (p >= end)
            refuse("%s: runs past its end", what);
        return *p++;
    }
    uint64_t uleb()
    {
        // Seven bits per byte, lowest group first, the top bit meaning that more follow. The bytes
        // e5 8e 26 give 0x65 + (0x0e << 7) + (0x26 << 14) = 101 + 1792 + 622592 = 624485. Ten
        // bytes are the most accepted; at an eleventh, shift is 70 and the number is refused
        // before an oversized shift happens.
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t b = byte();
            if (shift > 63)
                refuse("%s: LEB128 number too long", what);
            v |= (uint64_t)(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
    }
    int64_t sleb()
    {
        // Gathers the bits as uleb() does, then extends the sign from bit 6 of the last byte. The
        // single byte 0x78 gives 120 with shift 7; its bit 0x40 is set, so -128 is or-ed in and
        // the result is -8.
        int64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = byte();
            if (shift > 63)
                refuse("%s: LEB128 number too long", what);
            v |= (int64_t)(b & 0x7f) << shift;
            shift += 7;
        } while (b & 0x80);
        // After ten bytes shift is 70: the number already fills all 64 bits, and shifting by that
        // much would be undefined.
        if (shift < 64 && (b & 0x40))
            v |= -((int64_t)1 << shift);
        return v;
    }
    std::string cstring()
    {
        // The search is limited to the rest of the stream, so a name whose terminator is missing
        // is refused and not read into whatever follows. p ends up after the terminator, at the
        // next opcode or number.
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(p, 0, end - p));
        if (!nul)
            refuse("%s: unterminated symbol name", what);
        std::string s(reinterpret_cast<const char*>(p), nul - p);
        p = nul + 1;
        return s;
    }
};

// Where dyld_stub_binder is bound: every lazy pointer is bound at load, so a
// call that reaches the binder means one was left unbound.
extern "C" void lazyBinderReached()
{
    std::fprintf(stderr, "macho_run: dyld_stub_binder reached: a lazy pointer was not bound\n");
    std::abort();
}

// The symbols of the system library that the runner itself provides.
const char* const kSystemLibrary = "/usr/lib/libSystem.B.dylib";

std::string realPath(const std::string& path)
{
    // With a null second argument realpath allocates the result, which is why it is freed below. A
    // path that cannot be resolved is returned unchanged. Both the host library's path and the
    // path dladdr reports go through here, so that a symbolic link in one of them does not make
    // the same file look like two.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string s(resolved);
    std::free(resolved);
    return s;
}

} // namespace

// One pointer that a bind stream binds.
struct MachoBundle::Fixup {
    // Stays an address as linked, like the other addresses this class passes between its methods;
    // at() turns it into a place in the mapping.
    uint64_t address; // unslid
    std::string symbol;
    // Counts the loaded libraries from 1, in the order of their load commands. Zero and negative
    // values stand for special lookups, which resolve refuses.
    int64_t ordinal;
    uint8_t flags;
    // Added to the resolved address before the pointer is stored.
    int64_t addend;
    // Must equal the number that the pointer's stub-helper entry pushes; bind() compares the two.
    uint64_t recordStart; // lazy binds: the offset of the record in the stream
};

MachoBundle::MachoBundle(const std::string& path, const MachoLoadOptions& options) : path_(path)
{
    // The order of the steps below matters. Mapping needs the segments that parsing collects,
    // binding checks lazy pointers that rebasing has already slid, and the stub check needs the
    // final slide. Registering the unwind tables is left to registerUnwindInfo, a separate call.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        refuse("%s: cannot be read", path.c_str());
    // Kept for the life of the object: fileAt hands out pointers into this buffer, and exported()
    // and registerUnwindInfo still read the export trie and the function starts from it after
    // loading.
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    macos105_ = options.macos105;
    parse(options);
    map();
    if (macos105_) {
        rebaseFromLocalRelocations();
        bindThroughIndirectSymbols();
    } else {
        // Rebasing comes first because bind() subtracts the slide from each lazy pointer to find
        // its stub-helper entry, and because its closing check looks local pointers up in
        // rebased_.
        rebase();
        bind();
    }
    checkStubs();
    // Has to run before protect(), since it rewrites bytes in __TEXT, which normally is not
    // writable afterwards.
    renumberUnwindRegisters();
    protect();
}

MachoBundle::~MachoBundle()
{
    // The unwinder holds on to the address of a registered table, so both tables are withdrawn
    // before their memory goes: this one lies in the mapping released below, the other in a vector
    // freed after this body. Each test is false when registerUnwindInfo never got as far as
    // setting the member.
    if (ehFrame_)
        __deregister_frame(ehFrame_);
    if (!compactFrames_.empty())
        __deregister_frame(compactFrames_.data());
    if (base_)
        munmap(base_, span_);
}

const uint8_t* MachoBundle::fileAt(uint64_t offset, uint64_t size) const
{
    // Comparing size with what remains after offset avoids the sum offset + size, which could wrap
    // around. In a file of 100 bytes, 8 bytes at offset 96 are refused because 8 > 4. Zero bytes
    // at the very end are accepted, so an empty table is no error.
    if (offset > file_.size() || size > file_.size() - offset)
        refuse("%s: %llu bytes at file offset 0x%llx lie outside the file", path_.c_str(),
               (unsigned long long)size, (unsigned long long)offset);
    return file_.data() + offset;
}

void MachoBundle::parse(const MachoLoadOptions& options)
{
    // Works in two stages: the loop over the load commands records offsets, segments and sections,
    // and only then are the symbol tables read and the libraries matched and opened. The commands
    // may thus come in whatever order the linker chose.
    const uint32_t magic = get<uint32_t>(fileAt(0, 4));
    const bool is64 = magic == MH_MAGIC_64;
    if (!is64 && magic != MH_MAGIC)
        refuse("%s: not a little-endian Mach-O file (magic 0x%08x)", path_.c_str(), magic);
    // Compares two yes-or-no answers, so a 32-bit file in a 64-bit runner is refused here, and the
    // reverse as well, before the width of a field is relied on.
    if ((kMachoArch.pointerSize == 8) != is64)
        refuse("%s: a %d-bit file; this runner runs %s code", path_.c_str(), is64 ? 64 : 32,
               kMachoArch.name);
    // The 64-bit header has one more 32-bit word at its end, hence 32 bytes against 28. The fields
    // read below lie at the same offsets in both.
    const uint8_t* h = fileAt(0, is64 ? 32 : 28);
    const uint32_t cputype = get<uint32_t>(h + 4), filetype = get<uint32_t>(h + 12);
    const uint32_t ncmds = get<uint32_t>(h + 16), sizeofcmds = get<uint32_t>(h + 20);
    flags_ = get<uint32_t>(h + 24);
    if (cputype != kMachoArch.cputype)
        refuse("%s: CPU type 0x%x; this runner runs %s code (0x%x)", path_.c_str(), cputype,
               kMachoArch.name, kMachoArch.cputype);
    if (filetype != MH_BUNDLE)
        refuse("%s: file type %u, not a bundle (MH_BUNDLE)", path_.c_str(), filetype);
    if (!(flags_ & MH_DYLDLINK) || !(flags_ & MH_TWOLEVEL) || (flags_ & MH_FORCE_FLAT))
        refuse("%s: flags 0x%x: not a dynamically linked two-level-namespace image", path_.c_str(),
               flags_);

    const uint64_t headerSize = is64 ? 32 : 28;
    const uint8_t* commands = fileAt(headerSize, sizeofcmds);
    uint64_t pos = 0;
    // These stay zero if the file has no symbol-table command; the tables read after the loop are
    // then empty.
    uint32_t symoff = 0, nsyms = 0, stroff = 0, strsize = 0;
    uint32_t indirectoff = 0, nindirect = 0;
    for (uint32_t i = 0; i < ncmds; ++i) {
        // The subtraction cannot wrap, because each earlier command was checked to end within
        // sizeofcmds before pos moved over it.
        if (sizeofcmds - pos < 8)
            refuse("%s: load command %u runs past the commands", path_.c_str(), i);
        const uint8_t* c = commands + pos;
        const uint32_t cmd = get<uint32_t>(c), cmdsize = get<uint32_t>(c + 4);
        // A command's size includes its own 8-byte head. The upper limit keeps pos within the
        // command area, on which the subtraction above relies.
        if (cmdsize < 8 || cmdsize > sizeofcmds - pos || cmdsize % 4)
            refuse("%s: load command %u has size %u", path_.c_str(), i, cmdsize);
        pos += cmdsize;
        // Each case states how many bytes its fields take before reading them. The command area
        // was only checked as a whole, so a command that is too short would otherwise yield the
        // next command's bytes as its own fields.
        auto need = [&](uint32_t size) {
            if (cmdsize < size)
                refuse("%s: load command 0x%x of %u bytes, shorter than its fields", path_.c_str(),
                       cmd, cmdsize);
        };
        // Skipping LC_DYLD_INFO here leaves haveDyldInfo_ false, so the compressed information is
        // not used in this mode even if the file has it.
        if (macos105_ && !knownTo105(cmd)) {
            if (cmd & LC_REQ_DYLD)
                refuse("%s: load command 0x%x is marked as required and unknown to the 10.5 "
                       "loader, which refuses the file",
                       path_.c_str(), cmd);
            // Ignored by that loader; the function list still serves the
            // runner's own unwind check.
            if (cmd != LC_FUNCTION_STARTS)
                continue;
        }
        switch (cmd) {
        case LC_SEGMENT:
        case LC_SEGMENT_64: {
            // The fixed part of a segment command: 24 bytes up to the addresses, four fields of 8
            // or 4 bytes, then four 32-bit words. That makes 24 + 32 + 16 = 72 or 24 + 16 + 16 =
            // 56, and the section headers follow directly.
            need(is64 ? 72 : 56);
            if ((cmd == LC_SEGMENT_64) != is64)
                refuse("%s: segment command 0x%x in a %d-bit file", path_.c_str(), cmd,
                       is64 ? 64 : 32);
            Segment s;
            s.name = fixedName(c + 8);
            // f moves past the four fields whose width depends on the file, so the protections,
            // the section count and the flags after them are read by the same code for both
            // widths.
            const uint8_t* f = c + 24;
            if (is64) {
                s.vmaddr = get<uint64_t>(f);
                s.vmsize = get<uint64_t>(f + 8);
                s.fileoff = get<uint64_t>(f + 16);
                s.filesize = get<uint64_t>(f + 24);
                f += 32;
            } else {
                s.vmaddr = get<uint32_t>(f);
                s.vmsize = get<uint32_t>(f + 4);
                s.fileoff = get<uint32_t>(f + 8);
                s.filesize = get<uint32_t>(f + 12);
                f += 16;
            }
            s.maxprot = get<uint32_t>(f);
            s.initprot = get<uint32_t>(f + 4);
            const uint32_t nsects = get<uint32_t>(f + 8), segflags = get<uint32_t>(f + 12);
            if (segflags)
                refuse("%s: segment %s has flags 0x%x, which this runner does not handle",
                       path_.c_str(), s.name.c_str(), segflags);
            // The initial protection may use only the bits the maximum allows, and only read,
            // write and execute. Initial 5 under maximum 7 passes, while initial 3 under maximum 1
            // is refused because the write bit is left over.
            if ((s.initprot & ~s.maxprot) || (s.initprot & ~7u))
                refuse("%s: segment %s: protection %x beyond its maximum %x", path_.c_str(),
                       s.name.c_str(), s.initprot, s.maxprot);
            // map() copies filesize bytes into room reserved for vmsize. A larger filesize would
            // overwrite the next segment or run past the range.
            if (s.filesize > s.vmsize)
                refuse("%s: segment %s holds more file than memory", path_.c_str(), s.name.c_str());
            // Called for its check alone, so that a segment whose contents lie outside the file is
            // refused while its command is being read.
            fileAt(s.fileoff, s.filesize);
            const uint64_t sectionSize = is64 ? 80 : 68;
            // f + 16 - c is the fixed part again, 72 or 56 bytes. A 64-bit command with two
            // sections must therefore have at least 72 + 2 * 80 = 232 bytes.
            if ((uint64_t)(f + 16 - c) + nsects * sectionSize > cmdsize)
                refuse("%s: segment %s: sections run past the command", path_.c_str(),
                       s.name.c_str());
            for (uint32_t k = 0; k < nsects; ++k) {
                const uint8_t* t = f + 16 + k * sectionSize;
                Section x;
                x.sectname = fixedName(t);
                x.segname = fixedName(t + 16);
                const uint8_t* g = t + 32;
                if (is64) {
                    x.addr = get<uint64_t>(g);
                    x.size = get<uint64_t>(g + 8);
                    g += 16;
                } else {
                    x.addr = get<uint32_t>(g);
                    x.size = get<uint32_t>(g + 4);
                    g += 8;
                }
                // Between this field and the relocation count lie the alignment and the relocation
                // offset, which are not needed here.
                x.offset = get<uint32_t>(g);
                const uint32_t nreloc = get<uint32_t>(g + 12);
                x.flags = get<uint32_t>(g + 16);
                // For symbol pointers and stubs, reserved1 is the index of the section's first
                // entry in the indirect symbol table, and for stubs reserved2 is the size of one
                // stub. describe(), bind() and checkStubs() compute with both.
                x.reserved1 = get<uint32_t>(g + 20);
                x.reserved2 = get<uint32_t>(g + 24);
                if (nreloc)
                    refuse("%s: section %s,%s carries relocations", path_.c_str(),
                           x.segname.c_str(), x.sectname.c_str());
                // The segment name is repeated in the section header and has to agree. Later code
                // finds sections by that name and takes their addresses through at(), which
                // searches segments.
                if (x.segname != s.name || x.addr < s.vmaddr ||
                    x.addr + x.size > s.vmaddr + s.vmsize)
                    refuse("%s: section %s,%s lies outside its segment %s", path_.c_str(),
                           x.segname.c_str(), x.sectname.c_str(), s.name.c_str());
                switch (x.flags & SECTION_TYPE) {
                case 0x0: // regular
                case 0x1: // zero-filled
                case 0x2: // C strings
                case 0x3: // 4-byte literals
                case 0x4: // 8-byte literals
                case 0x5: // literal pointers
                case S_NON_LAZY_SYMBOL_POINTERS:
                case S_LAZY_SYMBOL_POINTERS:
                case S_SYMBOL_STUBS:
                case 0xb: // coalesced
                case 0xe: // 16-byte literals
                    break;
                default:
                    // Initialisers, interposing, thread-local data and the
                    // like: nothing here runs or provides them.
                    refuse("%s: section %s,%s has type 0x%x, which this runner does not handle",
                           path_.c_str(), x.segname.c_str(), x.sectname.c_str(),
                           x.flags & SECTION_TYPE);
                }
                sections_.push_back(x);
            }
            // The order of the load commands is kept, because the rebase and bind opcodes name a
            // segment by its index in this list.
            segments_.push_back(s);
            break;
        }
        case LC_SYMTAB:
            need(24);
            symoff = get<uint32_t>(c + 8);
            nsyms = get<uint32_t>(c + 12);
            stroff = get<uint32_t>(c + 16);
            strsize = get<uint32_t>(c + 20);
            break;
        case LC_DYSYMTAB:
            need(80);
            // The range of external definitions within the symbol table. Only exported() uses it,
            // in the 10.5 mode, and it checks the range against the table there, as the table may
            // not have been read yet.
            iextdefsym_ = get<uint32_t>(c + 16);
            nextdefsym_ = get<uint32_t>(c + 20);
            indirectoff = get<uint32_t>(c + 56);
            nindirect = get<uint32_t>(c + 60);
            extreloff_ = get<uint32_t>(c + 64);
            nextrel_ = get<uint32_t>(c + 68);
            locreloff_ = get<uint32_t>(c + 72);
            nlocrel_ = get<uint32_t>(c + 76);
            break;
        case LC_LOAD_DYLIB: {
            need(24);
            // Counted from the start of the command, and the name need not be terminated inside
            // it, so strnlen below is limited to the bytes the command has left.
            const uint32_t nameOff = get<uint32_t>(c + 8);
            if (nameOff >= cmdsize)
                refuse("%s: LC_LOAD_DYLIB name outside the command", path_.c_str());
            const char* name = reinterpret_cast<const char*>(c + nameOff);
            // The position in dylibs_ defines the library ordinal: the first command is ordinal 1.
            // Sorting the list or dropping an entry would bind symbols from the wrong library.
            dylibs_.push_back({std::string(name, strnlen(name, cmdsize - nameOff)), "", nullptr});
            break;
        }
        case LC_DYLD_INFO:
        case LC_DYLD_INFO_ONLY:
            // A second command would silently replace the offsets of the first, so it is refused.
            if (haveDyldInfo_)
                refuse("%s: two dynamic-linker information commands", path_.c_str());
            need(48);
            haveDyldInfo_ = true;
            dyldInfoOnly_ = cmd == LC_DYLD_INFO_ONLY;
            rebaseOff_ = get<uint32_t>(c + 8);
            rebaseSize_ = get<uint32_t>(c + 12);
            bindOff_ = get<uint32_t>(c + 16);
            bindSize_ = get<uint32_t>(c + 20);
            weakBindOff_ = get<uint32_t>(c + 24);
            weakBindSize_ = get<uint32_t>(c + 28);
            lazyBindOff_ = get<uint32_t>(c + 32);
            lazyBindSize_ = get<uint32_t>(c + 36);
            exportOff_ = get<uint32_t>(c + 40);
            exportSize_ = get<uint32_t>(c + 44);
            break;
        case LC_FUNCTION_STARTS:
            need(16);
            functionStartsOff_ = get<uint32_t>(c + 8);
            functionStartsSize_ = get<uint32_t>(c + 12);
            break;
        // What the loader reads no further, or only on a Mac (the signature,
        // the run-path list): identification and tool information.
        case LC_UUID:
        case LC_VERSION_MIN_MACOSX:
        case LC_BUILD_VERSION:
        case LC_SOURCE_VERSION:
        case LC_DATA_IN_CODE:
        case LC_CODE_SIGNATURE:
        case LC_RPATH:
            break;
        default:
            refuse("%s: load command 0x%x%s, which this runner does not know", path_.c_str(), cmd,
                   (cmd & LC_REQ_DYLD) ? " (marked as required for the loader)" : "");
        }
    }
    if (!haveDyldInfo_ && !macos105_)
        refuse("%s: no LC_DYLD_INFO_ONLY or LC_DYLD_INFO", path_.c_str());
    // Current loaders reject classic relocations beside LC_DYLD_INFO_ONLY,
    // and accept them beside LC_DYLD_INFO.
    if (dyldInfoOnly_ && (nextrel_ || nlocrel_))
        refuse("%s: classic relocation entries (%u external, %u local) beside "
               "LC_DYLD_INFO_ONLY",
               path_.c_str(), nextrel_, nlocrel_);
    if (segments_.empty())
        refuse("%s: no segments", path_.c_str());

    const uint64_t nlistSize = is64 ? 16 : 12;
    // The product is taken in 64 bits, so a large symbol count is caught by fileAt and does not
    // wrap to a small size.
    const uint8_t* syms = fileAt(symoff, (uint64_t)nsyms * nlistSize);
    const uint8_t* strings = fileAt(stroff, strsize);
    for (uint32_t i = 0; i < nsyms; ++i) {
        const uint8_t* n = syms + i * nlistSize;
        const uint32_t strx = get<uint32_t>(n);
        if (strx >= strsize)
            refuse("%s: symbol %u's name lies outside the string table", path_.c_str(), i);
        const char* name = reinterpret_cast<const char*>(strings + strx);
        // An entry holds the name's offset in bytes 0 to 3, the type in byte 4, the section number
        // in byte 5, desc in bytes 6 and 7, and from byte 8 the value, the only field whose width
        // differs. The name is cut at the end of the string table if no terminator comes first.
        symbols_.push_back({std::string(name, strnlen(name, strsize - strx)), n[4], n[5],
                            get<uint16_t>(n + 6),
                            is64 ? get<uint64_t>(n + 8) : get<uint32_t>(n + 8)});
    }
    const uint8_t* ind = fileAt(indirectoff, (uint64_t)nindirect * 4);
    for (uint32_t i = 0; i < nindirect; ++i)
        indirect_.push_back(get<uint32_t>(ind + 4 * i));

    // Two-level namespace: exactly the required libraries, each by the name
    // the deliverable must load it by.
    for (Dylib& d : dylibs_) {
        // This loop refuses a library that was not asked for, and the one after it a required
        // library that is not loaded. Together they make the two sets of install names equal,
        // compared as exact text.
        auto lib =
            std::find_if(options.libraries.begin(), options.libraries.end(),
                         [&](const HostLibrary& l) { return l.installName == d.installName; });
        if (lib == options.libraries.end())
            refuse("%s: loads %s, which is not among the required install names", path_.c_str(),
                   d.installName.c_str());
        d.file = lib->file;
    }
    for (const HostLibrary& l : options.libraries)
        if (std::none_of(dylibs_.begin(), dylibs_.end(),
                         [&](const Dylib& d) { return d.installName == l.installName; }))
            refuse("%s: does not load %s", path_.c_str(), l.installName.c_str());
    for (Dylib& d : dylibs_) {
        // A library given without a file is accepted as a dependency but never opened. Its handle
        // stays null, and resolve refuses to bind from it, apart from the one symbol that the
        // runner provides itself.
        if (d.file.empty())
            continue;
        d.handle = dlopen(d.file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!d.handle)
            refuse("host library %s for %s: %s", d.file.c_str(), d.installName.c_str(), dlerror());
        // Brought to the resolved form only after the library has been opened, since resolve
        // compares it with the resolved path of the file in which a symbol was found.
        d.file = realPath(d.file);
    }
}

void MachoBundle::map()
{
    // Finds the lowest and highest address of the non-empty segments and reserves that whole span
    // at once. The distances between segments stay as linked, which code that addresses data
    // relative to itself depends on.
    const long page = sysconf(_SC_PAGESIZE);
    low_ = UINT64_MAX;
    uint64_t high = 0;
    for (const Segment& s : segments_) {
        // An empty segment takes no memory, so its address must neither widen the span nor be held
        // to the alignment below.
        if (s.vmsize == 0)
            continue;
        low_ = std::min(low_, s.vmaddr);
        high = std::max(high, s.vmaddr + s.vmsize);
    }
    for (const Segment& s : segments_)
        if (s.vmsize && (s.vmaddr - low_) % page)
            refuse("%s: segment %s is not aligned to this machine's %ld-byte pages", path_.c_str(),
                   s.name.c_str(), page);
    // Rounded up to whole pages: a span of 0x3010 bytes with 0x1000-byte pages becomes 0x400f /
    // 0x1000 * 0x1000 = 0x4000.
    span_ = (high - low_ + page - 1) / page * page;
    void* range = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        refuse("%s: cannot reserve %zu bytes", path_.c_str(), span_);
    base_ = static_cast<uint8_t*>(range);
    // The difference between where the image is and where it was linked, the same for all
    // segments. With low_ = 0 it equals base_ itself. Adding it to a linked address gives the
    // running address, and subtracting it leads back.
    slide_ = (intptr_t)((uintptr_t)base_ - (uintptr_t)low_);
    if (slide_ == 0)
        refuse("%s: mapped where it was linked; a slide is needed to test the rebases",
               path_.c_str());
    for (const Segment& s : segments_)
        if (s.filesize)
            std::memcpy(base_ + (s.vmaddr - low_), fileAt(s.fileoff, s.filesize), s.filesize);
}

uint8_t* MachoBundle::at(uint64_t vmaddr, uint64_t size, bool forWrite) const
{
    // Translates a linked address into the mapping. The whole range has to lie in one segment. The
    // memory itself is writable until protect() runs, so a fixup into read-only contents would go
    // unnoticed without the forWrite test.
    for (const Segment& s : segments_) {
        // Written with subtractions that cannot wrap once the earlier conditions have passed. For
        // a segment at 0x3000 of 0x1000 bytes, 8 bytes at 0x3ffc are refused because only 0x4000 -
        // 0x3ffc = 4 remain.
        if (vmaddr < s.vmaddr || vmaddr - s.vmaddr >= s.vmsize ||
            size > s.vmaddr + s.vmsize - vmaddr)
            continue;
        if (forWrite && !(s.initprot & VM_PROT_WRITE))
            refuse("%s: a fixup at 0x%llx writes to segment %s, which is not writable",
                   path_.c_str(), (unsigned long long)vmaddr, s.name.c_str());
        return base_ + (vmaddr - low_);
    }
    refuse("%s: 0x%llx (%llu bytes) lies in no segment", path_.c_str(), (unsigned long long)vmaddr,
           (unsigned long long)size);
}

uintptr_t MachoBundle::loadPointer(uint64_t vmaddr) const
{
    // Reads as many bytes as the image's pointers have. A 32-bit value is extended with zeros and
    // not with its sign, as befits an address.
    const uint8_t* p = at(vmaddr, kMachoArch.pointerSize, false);
    return kMachoArch.pointerSize == 8 ? (uintptr_t)get<uint64_t>(p) : (uintptr_t)get<uint32_t>(p);
}

void MachoBundle::storePointer(uint64_t vmaddr, uintptr_t value)
{
    // Passing true makes this the gate for fixups: one that names a read-only segment is refused
    // here.
    uint8_t* p = at(vmaddr, kMachoArch.pointerSize, true);
    std::memcpy(p, &value, kMachoArch.pointerSize);
}

uint64_t MachoBundle::segmentAddress(uint64_t segment, uint64_t offset) const
{
    // Checks the index only. The sum is not checked, because later opcodes may still move the
    // address before it is used; at() judges it when a pointer is read or written.
    if (segment >= segments_.size())
        refuse("%s: segment index %llu out of range", path_.c_str(), (unsigned long long)segment);
    return segments_[segment].vmaddr + offset;
}

const MachoBundle::Section* MachoBundle::section(const char* segname, const char* sectname) const
{
    // Returns null when there is no such section. Whether that is an error is for the caller to
    // say: renumberUnwindRegisters then has nothing to do, while bind() refuses the first lazy
    // pointer.
    for (const Section& s : sections_)
        if (s.segname == segname && s.sectname == sectname)
            return &s;
    return nullptr;
}

const MachoBundle::Section* MachoBundle::sectionOf(uint64_t vmaddr) const
{
    // An empty section matches no address, as the offset can never be below a size of 0.
    for (const Section& s : sections_)
        if (vmaddr >= s.addr && vmaddr - s.addr < s.size)
            return &s;
    return nullptr;
}

// "0x3058 (__DATA,__la_symbol_ptr, _mxIsComplex)": an address, its section and,
// for a symbol pointer or stub, the symbol the indirect table gives it.
std::string MachoBundle::describe(uint64_t vmaddr) const
{
    // Serves the messages, so it must cope with an address that is wrong: one outside the sections
    // or without an indirect entry is still described, and text that is too long is cut.
    char text[200];
    const Section* s = sectionOf(vmaddr);
    if (!s) {
        std::snprintf(text, sizeof text, "0x%llx (in no section)", (unsigned long long)vmaddr);
        return text;
    }
    std::string symbol;
    const uint32_t type = s->flags & SECTION_TYPE;
    if (type == S_NON_LAZY_SYMBOL_POINTERS || type == S_LAZY_SYMBOL_POINTERS ||
        type == S_SYMBOL_STUBS) {
        const uint64_t size = type == S_SYMBOL_STUBS ? s->reserved2 : kMachoArch.pointerSize;
        // The entry's number within its section, added to the section's first index. With 8-byte
        // pointers and reserved1 = 5, the pointer 0x18 bytes into the section has entry 5 + 3 = 8.
        // A stub size of 0 is replaced by 1 so that a malformed section can still be described.
        const uint64_t k = s->reserved1 + (vmaddr - s->addr) / (size ? size : 1);
        if (k < indirect_.size()) {
            const uint32_t i = indirect_[k];
            symbol = (i & INDIRECT_SYMBOL_LOCAL) ? ", local"
                     : (i & INDIRECT_SYMBOL_ABS) ? ", absolute"
                     : i < symbols_.size()       ? ", " + symbols_[i].name
                                                 : "";
        }
    }
    std::snprintf(text, sizeof text, "0x%llx (%s,%s%s)", (unsigned long long)vmaddr,
                  s->segname.c_str(), s->sectname.c_str(), symbol.c_str());
    return text;
}

void MachoBundle::rebase()
{
    // Runs a small program of opcodes whose state is the current address and the pointer type.
    // Most opcodes only change that state, and the DO_REBASE forms apply it.
    Stream in{nullptr, nullptr, nullptr, "rebase information"};
    in.begin = in.p = fileAt(rebaseOff_, rebaseSize_);
    in.end = in.p + rebaseSize_;
    uint64_t address = 0;
    bool addressSet = false;
    uint8_t type = 0;
    const uint64_t step = kMachoArch.pointerSize;
    auto rebaseOne = [&]() {
        if (!addressSet || type != REBASE_TYPE_POINTER)
            refuse("%s: rebase at %s before its segment or of type %u", path_.c_str(),
                   describe(address).c_str(), type);
        // The pointer holds an address as linked: with a slide of 0x7f1000000000, a stored 0x1f40
        // becomes 0x7f1000001f40. The step is not repeatable, as a second visit would add the
        // slide again. The address is recorded for the check that ends bind().
        storePointer(address, loadPointer(address) + (uintptr_t)slide_);
        rebased_.push_back(address);
    };
    while (!in.done()) {
        // The high four bits are the opcode, the low four a small operand: a segment index, a
        // count or a type, depending on the opcode.
        const uint8_t b = in.byte();
        const uint8_t imm = b & 0x0f;
        switch (b & 0xf0) {
        case 0x00: // REBASE_OPCODE_DONE
            // Jumps to the end, so padding after the program is not read as opcodes.
            in.p = in.end;
            break;
        case 0x10: // REBASE_OPCODE_SET_TYPE_IMM
            type = imm;
            if (type != REBASE_TYPE_POINTER)
                refuse("%s: rebase type %u (only pointers are handled)", path_.c_str(), type);
            break;
        case 0x20: // REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB
            address = segmentAddress(imm, in.uleb());
            addressSet = true;
            break;
        case 0x30: // REBASE_OPCODE_ADD_ADDR_ULEB
            address += in.uleb();
            break;
        case 0x40: // REBASE_OPCODE_ADD_ADDR_IMM_SCALED
            // The operand counts pointers and not bytes: 3 moves the address by 24 bytes on a
            // 64-bit target and by 12 on i386.
            address += imm * step;
            break;
        case 0x50: // REBASE_OPCODE_DO_REBASE_IMM_TIMES
            for (unsigned k = 0; k < imm; ++k, address += step)
                rebaseOne();
            break;
        case 0x60: { // REBASE_OPCODE_DO_REBASE_ULEB_TIMES
            const uint64_t n = in.uleb();
            for (uint64_t k = 0; k < n; ++k, address += step)
                rebaseOne();
            break;
        }
        case 0x70: // REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB
            rebaseOne();
            // The extra distance starts after the pointer just rebased, so the pointer's own size
            // is added as well.
            address += in.uleb() + step;
            break;
        case 0x80: { // REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB
            const uint64_t n = in.uleb(), skip = in.uleb();
            // skip is the gap between pointers and not their distance: with 8-byte pointers and a
            // skip of 8, they are 16 bytes apart.
            for (uint64_t k = 0; k < n; ++k, address += skip + step)
                rebaseOne();
            break;
        }
        default:
            refuse("%s: rebase opcode 0x%02x at offset %llu, which this runner does not know",
                   path_.c_str(), b, (unsigned long long)(in.offset() - 1));
        }
    }
}

// Interprets one bind stream. Lazy records each end in DONE and are read on.
std::vector<MachoBundle::Fixup> MachoBundle::runBindStream(BindKind kind) const
{
    // The three streams share one opcode set. They differ in where they lie in the file, in what
    // DONE means, and in whether a record must name a library.
    const bool lazy = kind == BindKind::Lazy, weak = kind == BindKind::Weak;
    const char* what = lazy   ? "lazy-bind information"
                       : weak ? "weak-bind information"
                              : "bind information";
    const uint64_t offset = lazy ? lazyBindOff_ : weak ? weakBindOff_ : bindOff_;
    const uint64_t size = lazy ? lazyBindSize_ : weak ? weakBindSize_ : bindSize_;
    std::vector<Fixup> fixups;
    Stream in{nullptr, nullptr, nullptr, what};
    in.begin = in.p = fileAt(offset, size);
    in.end = in.p + size;
    const uint64_t step = kMachoArch.pointerSize;
    // The first lazy record starts at offset 0, which the last field already says; later records
    // get theirs when a DONE is read.
    Fixup f{0, "", 0, 0, 0, 0};
    bool addressSet = false, ordinalSet = false, symbolSet = false;
    uint8_t type = BIND_TYPE_POINTER;
    auto bindOne = [&]() {
        // Weak binds name no library: the definition is looked for in all.
        if (!addressSet || !symbolSet || (!ordinalSet && !weak))
            refuse("%s: %s binds before setting its address, symbol and library (record at "
                   "offset %llu)",
                   path_.c_str(), what, (unsigned long long)f.recordStart);
        if (type != BIND_TYPE_POINTER)
            refuse("%s: %s: bind type %u (only pointers are handled)", path_.c_str(), what, type);
        fixups.push_back(f);
        // Moves past the pointer just recorded, so the opcodes that bind and then advance add only
        // their extra distance. The symbol, library and addend stay set for the next bind.
        f.address += step;
    };
    while (!in.done()) {
        const uint8_t b = in.byte();
        const uint8_t imm = b & 0x0f;
        switch (b & 0xf0) {
        case 0x00: // BIND_OPCODE_DONE
            if (!lazy) {
                in.p = in.end;
                break;
            }
            // A lazy record ends here; the next starts afresh, as the lazy
            // binder reads each alone.
            f = Fixup{0, "", 0, 0, 0, in.offset()};
            addressSet = ordinalSet = symbolSet = false;
            type = BIND_TYPE_POINTER;
            break;
        case 0x10: // BIND_OPCODE_SET_DYLIB_ORDINAL_IMM
            f.ordinal = imm;
            ordinalSet = true;
            break;
        case 0x20: // BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB
            f.ordinal = (int64_t)in.uleb();
            ordinalSet = true;
            break;
        case 0x30: // the ordinals 0, -1, -2, ... (self, main program, flat lookup)
            // The four bits are the low part of a negative number: 0x0e becomes 0xfe, which is -2
            // as a signed byte. Zero is kept as 0. It is decoded so that resolve can name the
            // ordinal when it refuses it.
            f.ordinal = imm ? (int64_t)(int8_t)(0xf0 | imm) : 0;
            ordinalSet = true;
            break;
        case 0x40: // BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM
            f.flags = imm;
            f.symbol = in.cstring();
            symbolSet = true;
            break;
        case 0x50: // BIND_OPCODE_SET_TYPE_IMM
            // Not judged here but in bindOne, so a type that no bind makes use of does no harm.
            type = imm;
            break;
        case 0x60: // BIND_OPCODE_SET_ADDEND_SLEB
            f.addend = in.sleb();
            break;
        case 0x70: // BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB
            f.address = segmentAddress(imm, in.uleb());
            addressSet = true;
            break;
        case 0x80: // BIND_OPCODE_ADD_ADDR_ULEB
            f.address += in.uleb();
            break;
        case 0x90: // BIND_OPCODE_DO_BIND
            bindOne();
            break;
        case 0xa0: // BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB
            bindOne();
            f.address += in.uleb();
            break;
        case 0xb0: // BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED
            bindOne();
            f.address += imm * step;
            break;
        case 0xc0: { // BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB
            const uint64_t n = in.uleb(), skip = in.uleb();
            // Reaching the next pointer takes the step added by bindOne and then the skip, so two
            // pointers in a row with a skip of 8 are 16 bytes apart on a 64-bit target.
            for (uint64_t k = 0; k < n; ++k) {
                bindOne();
                f.address += skip;
            }
            break;
        }
        default:
            refuse("%s: %s: opcode 0x%02x at offset %llu, which this runner does not know",
                   path_.c_str(), what, b, (unsigned long long)(in.offset() - 1));
        }
    }
    return fixups;
}

// The address of symbol name in the library of the given ordinal: two-level
// namespace, so only that library's own definition counts.
uintptr_t MachoBundle::resolve(int64_t ordinal, const std::string& name, bool weakImport) const
{
    // Ordinals count from 1, so with two libraries 1 and 2 are accepted. The ordinals for the
    // image itself, the main program and flat lookup are 0 or negative and are refused here.
    if (ordinal <= 0 || (uint64_t)ordinal > dylibs_.size())
        refuse("%s: %s is bound by library ordinal %lld, not to one of its %zu libraries",
               path_.c_str(), name.c_str(), (long long)ordinal, dylibs_.size());
    const Dylib& d = dylibs_[ordinal - 1];
    // The binder comes from the runner and not from a host library, so this test has to precede
    // the one for an opened library.
    if (d.installName == kSystemLibrary && name == "dyld_stub_binder" && !macos105_)
        return (uintptr_t)&lazyBinderReached;
    if (!d.handle)
        refuse("%s: %s does not define %s (nothing is bound from it here%s)", path_.c_str(),
               d.installName.c_str(), name.c_str(),
               d.installName == kSystemLibrary ? "; 10.5's has no dyld_stub_binder" : "");
    if (name.size() < 2 || name[0] != '_')
        refuse("%s: %s from %s is no C function's symbol", path_.c_str(), name.c_str(),
               d.installName.c_str());
    // Mach-O puts an underscore before a C function's name and dlsym expects the name without it:
    // _mxGetPr is looked up as mxGetPr.
    void* address = dlsym(d.handle, name.c_str() + 1);
    Dl_info info;
    // dlsym on a handle also searches the libraries which that library depends on. Asking dladdr
    // where the address really lies, and comparing the files, keeps such a definition from passing
    // as the named library's own.
    if (!address || !dladdr(address, &info) || realPath(info.dli_fname) != d.file) {
        // An absent weak import is legitimate and yields a null address, which the program is
        // expected to test before it calls.
        if (weakImport)
            return 0;
        refuse("%s: %s (%s) does not define %s", path_.c_str(), d.installName.c_str(),
               d.file.c_str(), name.c_str());
    }
    return (uintptr_t)address;
}

void MachoBundle::bind()
{
    // Ordinary binds, then weak ones, then lazy ones, and last a check over all symbol pointers.
    // That check relies on each bind having put its address into bound_.
    for (const Fixup& f : runBindStream(BindKind::Bind)) {
        storePointer(f.address,
                     resolve(f.ordinal, f.symbol, f.flags & BIND_SYMBOL_FLAGS_WEAK_IMPORT) +
                         (uintptr_t)f.addend);
        bound_.push_back(f.address);
    }

    // Weak definitions: a host library's definition wins; else the bundle's
    // own, which its rebase already points to.
    for (const Fixup& f : runBindStream(BindKind::Weak)) {
        if (f.flags & BIND_SYMBOL_FLAGS_NON_WEAK_DEFINITION)
            continue;
        // Searched in load order, and the first library that defines the symbol itself wins. If
        // none does, nothing is stored and nothing refused, and the pointer keeps its rebased
        // value.
        for (const Dylib& d : dylibs_) {
            void* address =
                d.handle && f.symbol.size() > 1 ? dlsym(d.handle, f.symbol.c_str() + 1) : nullptr;
            Dl_info info;
            if (address && dladdr(address, &info) && realPath(info.dli_fname) == d.file) {
                storePointer(f.address, (uintptr_t)address + (uintptr_t)f.addend);
                bound_.push_back(f.address);
                break;
            }
        }
    }

    // Lazy pointers are bound now, as a host that loads with RTLD_NOW has them
    // bound; first each must lead where the lazy binder would have bound it:
    // to the stub-helper entry that passes this record's offset.
    const Section* helper = section("__TEXT", "__stub_helper");
    for (const Fixup& f : runBindStream(BindKind::Lazy)) {
        // Before it is bound, a lazy pointer holds the slid address of its stub-helper entry.
        // Subtracting the slide gives the linked address, which can be compared with the section's
        // bounds; a pointer without a rebase falls outside them.
        const uintptr_t held = loadPointer(f.address);
        const uint64_t entry = (uint64_t)(held - (uintptr_t)slide_);
        uint32_t pushed = 0;
        if (!helper || entry < helper->addr || entry >= helper->addr + helper->size)
            refuse("%s: lazy pointer %s for %s holds 0x%llx, no entry of __stub_helper in the "
                   "slid image: its rebase is missing",
                   path_.c_str(), describe(f.address).c_str(), f.symbol.c_str(),
                   (unsigned long long)held);
        // at() is asked for one byte, and the length handed on runs to the end of the section, so
        // the decoder cannot read past the helper's code. pushed is compared only if the decoder
        // recognised the entry.
        if (!kMachoArch.helperEntryOffset(at(entry, 1, false), helper->addr + helper->size - entry,
                                          &pushed) ||
            pushed != f.recordStart)
            refuse("%s: lazy pointer %s for %s leads to the stub-helper entry at 0x%llx, which "
                   "does not pass its lazy-bind record at offset %llu",
                   path_.c_str(), describe(f.address).c_str(), f.symbol.c_str(),
                   (unsigned long long)entry, (unsigned long long)f.recordStart);
        // Overwrites the helper's address, so a call through the stub goes straight to the host
        // function.
        storePointer(f.address,
                     resolve(f.ordinal, f.symbol, f.flags & BIND_SYMBOL_FLAGS_WEAK_IMPORT) +
                         (uintptr_t)f.addend);
        bound_.push_back(f.address);
    }

    // Every symbol pointer got what its indirect-table entry says it needs: a
    // bind for a symbol, a rebase for a local address; an absolute one none.
    for (const Section& s : sections_) {
        const uint32_t type = s.flags & SECTION_TYPE;
        if (type != S_NON_LAZY_SYMBOL_POINTERS && type != S_LAZY_SYMBOL_POINTERS)
            continue;
        for (uint64_t k = 0; k < s.size / kMachoArch.pointerSize; ++k) {
            const uint64_t address = s.addr + k * kMachoArch.pointerSize;
            if (s.reserved1 + k >= indirect_.size())
                refuse("%s: %s has no indirect-table entry", path_.c_str(),
                       describe(address).c_str());
            const uint32_t i = indirect_[s.reserved1 + k];
            // Chooses the list in which the address must appear: a pointer to something local
            // needs only the slide, one to a symbol needs a bind.
            const std::vector<uint64_t>& done = (i & INDIRECT_SYMBOL_LOCAL) ? rebased_ : bound_;
            if (i == INDIRECT_SYMBOL_ABS)
                continue;
            if (std::find(done.begin(), done.end(), address) == done.end())
                refuse("%s: symbol pointer %s is never %s", path_.c_str(),
                       describe(address).c_str(),
                       (i & INDIRECT_SYMBOL_LOCAL) ? "rebased" : "bound");
        }
    }
}

// 10.5: local relocations only, each a pointer-sized absolute address of the
// image (X86_64_RELOC_UNSIGNED, GENERIC_RELOC_VANILLA: type 0), counted from
// the first segment, or from the first writable one in a 64-bit or
// split-segment image.
void MachoBundle::rebaseFromLocalRelocations()
{
    // Only a non-empty list is refused. External relocations would bind symbols by a second route,
    // and this mode binds through the indirect table alone.
    if (nextrel_)
        refuse("%s: %u external relocations, which this runner does not handle", path_.c_str(),
               nextrel_);
    // Relocation addresses are offsets of 31 bits from a base that depends on the kind of image.
    // The wrong base would slide unrelated words, so the choice has to be made before the loop.
    uint64_t base = segments_[0].vmaddr;
    if (kMachoArch.pointerSize == 8 || (flags_ & MH_SPLIT_SEGS)) {
        auto writable = std::find_if(segments_.begin(), segments_.end(), [](const Segment& s) {
            return (s.initprot & VM_PROT_WRITE) != 0;
        });
        if (writable == segments_.end())
            refuse("%s: no writable segment", path_.c_str());
        base = writable->vmaddr;
    }
    const uint8_t* r = fileAt(locreloff_, (uint64_t)nlocrel_ * 8);
    // The entry gives a size as a power of two: 3 stands for 8 bytes and 2 for 4.
    const uint32_t length = kMachoArch.pointerSize == 8 ? 3 : 2;
    for (uint32_t k = 0; k < nlocrel_; ++k, r += 8) {
        const uint32_t address = get<uint32_t>(r), info = get<uint32_t>(r + 4);
        // In the second word the low 24 bits are a section or symbol number, bit 24 says relative
        // to the program counter, bits 25 and 26 give the length, bit 27 marks an external entry,
        // and the type is on top. 0x06000002 is thus an absolute 8-byte pointer into section 2 and
        // passes on a 64-bit target.
        const bool pcrel = (info >> 24) & 1, external = (info >> 27) & 1;
        // The top bit of the first word marks a scattered relocation, whose fields are laid out
        // differently, so it is ruled out along with the unwanted kinds.
        if ((address & 0x80000000) || pcrel || external || ((info >> 25) & 3) != length ||
            (info >> 28) != 0)
            refuse("%s: local relocation %u (0x%08x 0x%08x) is no absolute pointer", path_.c_str(),
                   k, address, info);
        const uint64_t at = base + address;
        // The local named at hides the member function at() inside this loop. The bounds and the
        // segment's protection are still checked, within loadPointer and storePointer.
        storePointer(at, loadPointer(at) + (uintptr_t)slide_);
        rebased_.push_back(at);
    }
}

// 10.5: each non-lazy symbol pointer bound through its indirect-table entry,
// in the library of its symbol's two-level ordinal; lazy pointers left as
// they are.
void MachoBundle::bindThroughIndirectSymbols()
{
    int bound = 0, lazy = 0;
    for (const Section& s : sections_) {
        const uint32_t type = s.flags & SECTION_TYPE;
        // Only counted, for the line printed at the end. Their contents stay as the relocations
        // left them, so a call through one does not reach a host function.
        if (type == S_LAZY_SYMBOL_POINTERS)
            lazy += (int)(s.size / kMachoArch.pointerSize);
        if (type != S_NON_LAZY_SYMBOL_POINTERS)
            continue;
        for (uint64_t k = 0; k < s.size / kMachoArch.pointerSize; ++k) {
            const uint64_t address = s.addr + k * kMachoArch.pointerSize;
            if (s.reserved1 + k >= indirect_.size())
                refuse("%s: %s has no indirect-table entry", path_.c_str(),
                       describe(address).c_str());
            const uint32_t i = indirect_[s.reserved1 + k];
            if (i & INDIRECT_SYMBOL_LOCAL) {
                // Depends on rebaseFromLocalRelocations having run, since that is what fills
                // rebased_ in this mode.
                if (std::find(rebased_.begin(), rebased_.end(), address) == rebased_.end())
                    refuse("%s: symbol pointer %s holds a local address and has no local "
                           "relocation: the 10.5 loader leaves it unslid",
                           path_.c_str(), describe(address).c_str());
                continue;
            }
            if (i == INDIRECT_SYMBOL_ABS)
                continue;
            if (i >= symbols_.size())
                refuse("%s: %s names symbol %u of %zu", path_.c_str(), describe(address).c_str(), i,
                       symbols_.size());
            const Symbol& sym = symbols_[i];
            // Only an undefined external symbol is looked up in a library. One that the image
            // defines itself has no meaningful library ordinal.
            if (!(sym.type & N_EXT) || (sym.type & N_TYPE) != N_UNDF)
                refuse("%s: %s names %s, which is no undefined external symbol", path_.c_str(),
                       describe(address).c_str(), sym.name.c_str());
            // The high byte of desc: 0x0200 means the second library. The values 0xfe and 0xff are
            // reserved for special lookups and so cannot be library numbers.
            const int ordinal = (sym.desc >> 8) & 0xff;
            if (ordinal == 0 || ordinal >= 0xfe) // this image, the program, flat lookup
                refuse("%s: %s has library ordinal %d, not one of the bundle's libraries",
                       path_.c_str(), sym.name.c_str(), ordinal);
            // No addend exists on this route: what the pointer held before is replaced and not
            // added to.
            storePointer(address, resolve(ordinal, sym.name, sym.desc & N_WEAK_REF));
            bound_.push_back(address);
            ++bound;
        }
    }
    std::printf("10.5: %d symbol pointers bound through the indirect symbol table, %zu local "
                "relocations, %d lazy pointers left unbound\n",
                bound, rebased_.size(), lazy);
}

// Each stub jumps through the symbol pointer of its own symbol, as the slid
// code computes that pointer's address.
void MachoBundle::checkStubs() const
{
    for (const Section& s : sections_) {
        if ((s.flags & SECTION_TYPE) != S_SYMBOL_STUBS)
            continue;
        // Rules out a zero stub size before it is used as a divisor, and a last stub that is cut
        // off.
        if (s.reserved2 == 0 || s.size % s.reserved2)
            refuse("%s: __stubs entries of %u bytes", path_.c_str(), s.reserved2);
        for (uint64_t k = 0; k < s.size / s.reserved2; ++k) {
            const uint64_t stub = s.addr + k * s.reserved2;
            uintptr_t pointer = 0;
            // The decoder gets the stub's bytes and also its running address, because x86-64 and
            // arm64 stubs compute the pointer's address from where they run.
            if (!kMachoArch.stubPointer(at(stub, s.reserved2, false), s.reserved2,
                                        (uintptr_t)stub + (uintptr_t)slide_, &pointer))
                refuse("%s: stub %s is no %s stub this runner knows", path_.c_str(),
                       describe(stub).c_str(), kMachoArch.name);
            const uint64_t target = (uint64_t)(pointer - (uintptr_t)slide_);
            const Section* t = sectionOf(target);
            const uint32_t type = t ? t->flags & SECTION_TYPE : 0;
            if (type != S_NON_LAZY_SYMBOL_POINTERS && type != S_LAZY_SYMBOL_POINTERS)
                refuse("%s: stub %s jumps through 0x%llx in the slid image (unslid 0x%llx), which "
                       "is no symbol pointer: an absolute operand without a rebase?",
                       path_.c_str(), describe(stub).c_str(), (unsigned long long)pointer,
                       (unsigned long long)target);
            // Stub and pointer each have their own run of entries in the indirect table. Comparing
            // the two entries, and not the positions, allows the sections to list their symbols in
            // different orders.
            const uint64_t j = t->reserved1 + (target - t->addr) / kMachoArch.pointerSize;
            if (s.reserved1 + k >= indirect_.size() || j >= indirect_.size() ||
                indirect_[s.reserved1 + k] != indirect_[j])
                refuse("%s: stub %s jumps through %s, another symbol's pointer", path_.c_str(),
                       describe(stub).c_str(), describe(target).c_str());
        }
    }
}

// Where the bundle's unwind tables number registers other than the host's
// unwinder does, every register operand of their call-frame instructions is
// renumbered in place (the operands keep their sizes: one LEB128 byte each).
void MachoBundle::renumberUnwindRegisters()
{
    const Section* eh = section("__TEXT", "__eh_frame");
    if (!kMachoArch.unwindRegister || !eh)
        return;
    // Asked for without the write check on purpose: __TEXT is not meant to be writable and at()
    // would refuse it, yet the mapping still is until protect() runs.
    uint8_t* const table = at(eh->addr, eh->size, false);
    auto renumber = [&](uint8_t* p) {
        // Both the old and the new number have to fit one LEB128 byte, that is, be below 0x80. A
        // longer operand would change the size of the entry and shift all that follows.
        const uint32_t r = kMachoArch.unwindRegister(*p);
        if (*p & 0x80 || r > 0x7f)
            refuse("%s: __eh_frame register %u at offset %zu", path_.c_str(), *p,
                   (size_t)(p - table));
        *p = (uint8_t)r;
    };
    struct Cie {
        // The position of the entry's length field in the section, by which the FDEs find their
        // CIE again. The encoding stays 0, a plain pointer, if the CIE does not state one.
        size_t offset;
        uint8_t pointerEncoding;
        bool augmented;
    };
    std::vector<Cie> cies;
    int renumbered = 0;
    for (uint64_t pos = 0; pos + 4 <= eh->size;) {
        const uint32_t length = get<uint32_t>(table + pos);
        if (length == 0)
            break;
        // 0xffffffff announces a 64-bit length, which is not handled. Fewer than 4 bytes could not
        // even hold the identifier that tells a CIE from an FDE.
        if (length == 0xffffffff || length > eh->size - pos - 4 || length < 4)
            refuse("%s: __eh_frame entry at offset %llu has length 0x%x", path_.c_str(),
                   (unsigned long long)pos, length);
        uint8_t* const entry = table + pos + 4;
        // Begins after the length and ends with the entry, so reading starts behind the identifier
        // and the padding at the end is seen as no-operation instructions.
        Stream in{entry, entry + 4, entry + length, "__eh_frame"};
        const uint32_t id = get<uint32_t>(entry);
        if (id == 0) { // a CIE: version, augmentation, factors, return column
            Cie cie{(size_t)pos, 0, false};
            const uint8_t version = in.byte();
            const std::string augmentation = in.cstring();
            // The code and data alignment factors are read only to step over them.
            in.uleb();
            in.sleb();
            if (version == 1)
                renumber(const_cast<uint8_t*>(in.p++));
            else
                refuse("%s: CIE version %u", path_.c_str(), version);
            // A leading z says that the size of the augmentation data is stored, here and in each
            // FDE that uses this CIE. Only R is understood besides; it gives the encoding of the
            // FDEs' pointers in one byte.
            if (!augmentation.empty() && augmentation[0] == 'z') {
                cie.augmented = true;
                const uint64_t size = in.uleb();
                Stream data{in.p, in.p, in.p + size, "__eh_frame augmentation"};
                for (char c : augmentation.substr(1)) {
                    if (c == 'R')
                        cie.pointerEncoding = data.byte();
                    else
                        refuse("%s: CIE augmentation \"%s\", which this runner does not handle",
                               path_.c_str(), augmentation.c_str());
                }
                in.p += size;
            } else if (!augmentation.empty()) {
                refuse("%s: CIE augmentation \"%s\"", path_.c_str(), augmentation.c_str());
            }
            cies.push_back(cie);
        } else { // an FDE: its CIE, the range, augmentation data
            // In .eh_frame the identifier of an FDE is the distance from itself back to its CIE.
            // An FDE at 0x40 with identifier 0x44 gives 0x40 + 4 - 0x44 = 0, the CIE at the
            // section's start.
            const uint64_t ciePos = pos + 4 - id;
            auto cie = std::find_if(cies.begin(), cies.end(),
                                    [&](const Cie& c) { return c.offset == ciePos; });
            if (cie == cies.end())
                refuse("%s: FDE at offset %llu names no earlier CIE", path_.c_str(),
                       (unsigned long long)pos);
            // Indexed by the low four bits of the encoding, which give the size. Formats of
            // variable length and unknown ones have 0 and are refused. Encoding 0x1b has the low
            // bits 0x0b, so its pointers take 4 bytes; the high bits say what they are relative
            // to, which does not matter for skipping them.
            const unsigned sizes[16] = {kMachoArch.pointerSize, 0, 2, 4, 8, 0, 0, 0, 0, 0, 2, 4, 8};
            const unsigned size = sizes[cie->pointerEncoding & 0x0f];
            if (!size)
                refuse("%s: FDE pointer encoding 0x%02x", path_.c_str(), cie->pointerEncoding);
            in.p += 2 * size;
            // uleb() itself moves in.p past the length before the length is added. This needs
            // C++17, where the right side of an assignment is evaluated before the left.
            if (cie->augmented)
                in.p += in.uleb();
        }
        // The call-frame instructions, to the end of the entry.
        auto registerOperand = [&]() {
            // Renumbered first and then read over: the new number is still a single byte, so
            // uleb() steps by exactly one.
            renumber(const_cast<uint8_t*>(in.p));
            in.uleb();
            ++renumbered;
        };
        while (!in.done()) {
            // Remembered before byte() moves on, because the instructions that keep a register in
            // their low six bits are rewritten in place.
            uint8_t* op = const_cast<uint8_t*>(in.p);
            const uint8_t b = in.byte();
            // The top two bits decide first. If they are zero, no case here applies and the whole
            // byte is an instruction for the second switch. Each continue goes on with the while
            // loop and so skips that switch.
            switch (b & 0xc0) {
            case 0x40: // DW_CFA_advance_loc
                continue;
            case 0x80: // DW_CFA_offset: register in the low six bits
            case 0xc0: // DW_CFA_restore
                *op = (uint8_t)((b & 0xc0) | kMachoArch.unwindRegister(b & 0x3f));
                // On i386, 0x84, which saves Darwin's register 4, becomes 0x85, as the host calls
                // the same register 5. Saving is followed by an offset and restoring is not, hence
                // the test that comes next.
                ++renumbered;
                if ((b & 0xc0) == 0x80)
                    in.uleb();
                continue;
            }
            switch (b) {
            case 0x00: // DW_CFA_nop
            case 0x0a: // DW_CFA_remember_state
            case 0x0b: // DW_CFA_restore_state
                break;
            case 0x02: // DW_CFA_advance_loc1, 2, 4
            case 0x03:
            case 0x04:
                // The operand is a code distance of 1, 2 or 4 bytes, which does not depend on
                // register numbers.
                in.p += b == 0x02 ? 1 : b == 0x03 ? 2 : 4;
                break;
            case 0x0e: // DW_CFA_def_cfa_offset
            case 0x2e: // DW_CFA_GNU_args_size
                in.uleb();
                break;
            case 0x13: // DW_CFA_def_cfa_offset_sf
                in.sleb();
                break;
            case 0x06: // DW_CFA_restore_extended, undefined, same_value, def_cfa_register
            case 0x07:
            case 0x08:
            case 0x0d:
                registerOperand();
                break;
            case 0x05: // DW_CFA_offset_extended, def_cfa, val_offset: register, ULEB128
            case 0x0c:
            case 0x14:
            case 0x2f:
                registerOperand();
                in.uleb();
                break;
            case 0x11: // DW_CFA_offset_extended_sf, def_cfa_sf, val_offset_sf: register, SLEB128
            case 0x12:
            case 0x15:
                registerOperand();
                in.sleb();
                break;
            case 0x09: // DW_CFA_register: two registers
                registerOperand();
                registerOperand();
                break;
            // Instructions that carry DWARF expressions, such as 0x0f and 0x10, end here too. An
            // expression can name registers of its own, which this loop would leave unchanged.
            default:
                refuse("%s: call-frame instruction 0x%02x at __eh_frame offset %zu, which this "
                       "runner does not handle",
                       path_.c_str(), b, (size_t)(op - table));
            }
        }
        // The length does not count its own 4 bytes.
        pos += 4 + length;
    }
    std::printf("unwind: %s __eh_frame renumbered for this machine's unwinder (%d register "
                "operands)\n",
                kMachoArch.name, renumbered);
}

void MachoBundle::protect()
{
    // The last step of loading: the fixups and the renumbering above need memory that can be
    // written. The segments start on page boundaries, which map() has checked and mprotect
    // requires, and each size is rounded up to whole pages.
    const long page = sysconf(_SC_PAGESIZE);
    for (const Segment& s : segments_)
        if (s.vmsize && mprotect(base_ + (s.vmaddr - low_), (s.vmsize + page - 1) / page * page,
                                 ((s.initprot & VM_PROT_READ) ? PROT_READ : 0) |
                                     ((s.initprot & VM_PROT_WRITE) ? PROT_WRITE : 0) |
                                     ((s.initprot & VM_PROT_EXECUTE) ? PROT_EXEC : 0)) != 0)
            refuse("%s: cannot protect segment %s", path_.c_str(), s.name.c_str());
}

void* MachoBundle::exported(const std::string& name) const
{
    // name is the symbol as the file spells it, with its leading underscore. The result is an
    // address in the mapping that can be used as it is; a name that is not found is refused and
    // never answered with null.
    if (macos105_) { // the symbol table's external definitions
        if ((uint64_t)iextdefsym_ + nextdefsym_ > symbols_.size())
            refuse("%s: external definitions outside the symbol table", path_.c_str());
        for (uint32_t i = iextdefsym_; i < iextdefsym_ + nextdefsym_; ++i) {
            const Symbol& s = symbols_[i];
            // Asks for a symbol defined in a section, whose value is an address as linked; at()
            // adds the displacement.
            if (s.name == name && (s.type & N_TYPE) == N_SECT)
                return at(s.value, 1, false);
        }
        refuse("%s: the symbol table defines no %s", path_.c_str(), name.c_str());
    }
    Stream in{nullptr, nullptr, nullptr, "export trie"};
    in.begin = in.p = fileAt(exportOff_, exportSize_);
    in.end = in.p + exportSize_;
    std::string rest = name;
    // A trie spells a name along its edges, and each round goes one node down. The limit stops a
    // damaged trie whose child offsets lead round in a circle.
    for (int depth = 0; depth < 256; ++depth) {
        const uint64_t terminal = in.uleb();
        // A node starts with the size of its export data, 0 if no name ends there. The children
        // follow that data, so their position is fixed before the data is read.
        const uint8_t* children = in.p + terminal;
        if (rest.empty()) {
            // The name is only the beginning of longer ones here and is not itself exported; the
            // refusal at the end of the function reports it.
            if (terminal == 0)
                break;
            const uint64_t flags = in.uleb();
            if (flags != 0) // a regular, non-weak, non-re-exported definition
                refuse("%s: %s is exported with flags 0x%llx, which this runner does not handle",
                       path_.c_str(), name.c_str(), (unsigned long long)flags);
            // Export addresses count from the Mach header, the start of the
            // segment that maps the file from offset 0.
            for (const Segment& s : segments_)
                if (s.fileoff == 0 && s.filesize)
                    return base_ + (s.vmaddr - low_) + in.uleb();
            refuse("%s: no segment maps the Mach header", path_.c_str());
        }
        // The first comparison catches a size so large that the sum wrapped around to a lower
        // address.
        if (children < in.p || children >= in.end)
            refuse("%s: export trie node runs past the trie", path_.c_str());
        in.p = children;
        const uint8_t count = in.byte();
        bool found = false;
        for (uint8_t k = 0; k < count && !found; ++k) {
            const std::string edge = in.cstring();
            const uint64_t child = in.uleb();
            // An edge has to be a prefix of what is left. For _mexFunction, the edge _mex leaves
            // Function for the next node. An empty edge would match without using up a character,
            // so it is not followed.
            if (rest.compare(0, edge.size(), edge) == 0 && !edge.empty()) {
                if (child >= exportSize_)
                    refuse("%s: export trie child outside the trie", path_.c_str());
                rest.erase(0, edge.size());
                // Child offsets count from the start of the trie. Setting found also ends the loop
                // over the edges, which could no longer continue from the new position.
                in.p = in.begin + child;
                found = true;
            }
        }
        if (!found)
            break;
    }
    refuse("%s: the export trie has no %s", path_.c_str(), name.c_str());
}

void MachoBundle::registerUnwindInfo()
{
    // Called once loading has finished. It hands the frame tables to the unwinder and then asks
    // the unwinder about each function, so a gap in the tables shows here and not when an error is
    // thrown.
    const Segment* text = nullptr;
    for (const Segment& s : segments_)
        if (s.name == "__TEXT")
            text = &s;
    if (!text || !functionStartsSize_)
        refuse("%s: no __TEXT segment or no LC_FUNCTION_STARTS", path_.c_str());

    // arm64: lld writes the frames of the functions it can encode compactly
    // to __unwind_info alone, which libgcc's unwinder does not read; they are
    // written out as .eh_frame (compact_unwind.cpp) and registered. Entries
    // that refer to __eh_frame are left to it.
    const Section* eh = section("__TEXT", "__eh_frame");
    const Section* compact = section("__TEXT", "__unwind_info");
    std::string source = "__eh_frame";
    size_t inEhFrame = 0;
    if (compact && kMachoArch.cputype == CPU_TYPE_ARM64) {
        CompactFrames frames =
            arm64FramesFromUnwindInfo(at(compact->addr, compact->size, false), compact->size,
                                      (uintptr_t)at(text->vmaddr, 1, false));
        // Moved into the member because the unwinder keeps the address and reads the table later.
        // The vector must not be changed until the destructor has withdrawn the table.
        compactFrames_ = std::move(frames.ehFrame);
        __register_frame(compactFrames_.data());
        // Remembered for the case that __eh_frame is missing: these functions would then have no
        // description at all.
        inEhFrame = frames.inEhFrame;
        source = "__unwind_info written out as .eh_frame (" + std::to_string(frames.functions) +
                 " functions)";
        if (eh)
            source += " and __eh_frame";
    }
    if (eh) {
        // The 10.5 unwinder walks the section by its size: its entries must
        // fill it exactly.
        if (macos105_) {
            // Adds up the entries from the start. An entry of length 0, an extended length or one
            // that runs over the section's end stops the walk early, and pos then differs from the
            // section's size.
            uint64_t pos = 0;
            while (pos + 4 <= eh->size) {
                const uint32_t length = get<uint32_t>(at(eh->addr + pos, 4, false));
                if (length == 0 || length == 0xffffffff || length > eh->size - pos - 4)
                    break;
                pos += 4 + length;
            }
            if (pos != eh->size)
                refuse("%s: the entries of __eh_frame end at offset %llu of its %llu bytes",
                       path_.c_str(), (unsigned long long)pos, (unsigned long long)eh->size);
        }
        // The unwinder reads the table up to an entry of length 0.
        if (get<uint32_t>(at(eh->addr + eh->size, 4, false)) != 0)
            refuse("%s: no zero word after __eh_frame to end the table", path_.c_str());
        // Set only after the checks above have passed, as the destructor takes a non-null ehFrame_
        // to mean that the table was registered.
        ehFrame_ = at(eh->addr, eh->size, false);
        __register_frame(ehFrame_);
    } else if (compactFrames_.empty()) {
        refuse("%s: no __TEXT,__eh_frame; libgcc's unwinder reads nothing else", path_.c_str());
    } else if (inEhFrame) {
        refuse("%s: %zu functions' frames are in __eh_frame, which is missing", path_.c_str(),
               inEhFrame);
    }

    // Each function's return addresses must find the frame description that
    // begins at the function, or an error thrown through it ends the program.
    Stream in{nullptr, nullptr, nullptr, "function starts"};
    in.begin = in.p = fileAt(functionStartsOff_, functionStartsSize_);
    in.end = in.p + functionStartsSize_;
    // The list holds distances, the first counted from the start of __TEXT and each later one from
    // the function before. The distances 0x1000 and 0x40 stand for functions at 0x1000 and 0x1040
    // from there.
    uint64_t start = text->vmaddr;
    int functions = 0;
    while (!in.done()) {
        const uint64_t delta = in.uleb();
        // A zero distance ends the list; what follows it is padding.
        if (delta == 0)
            break;
        start += delta;
        ++functions;
        uint8_t* code = at(start, 1, false);
        dwarf_eh_bases bases{};
        // One byte into the function, as the unwinder searches with an address inside the calling
        // code. Finding an entry is not enough: it must also begin at this function, or the frame
        // of a neighbour would be applied to it.
        const void* fde = _Unwind_Find_FDE(code + 1, &bases);
        if (!fde || bases.func != code) {
            std::string name = "the function";
            // Only looks for a name to put into the message; a function without a symbol is still
            // reported by its address.
            for (const Symbol& s : symbols_)
                if ((s.type & 0x0e) == 0x0e && s.value == start) // N_SECT
                    name = s.name;
            // Stays empty when no frame was found. Otherwise it names the function whose entry was
            // found, converted back to its address as linked so that it can be compared with the
            // symbol table.
            char covers[64] = "";
            if (fde)
                std::snprintf(covers, sizeof covers, " (that of 0x%llx)",
                              (unsigned long long)((uint8_t*)bases.func - base_ + low_));
            refuse("%s: the unwinder finds %s for %s at 0x%llx%s: an error thrown through it "
                   "would end the program",
                   path_.c_str(), fde ? "another function's frame" : "no frame", name.c_str(),
                   (unsigned long long)start, covers);
        }
    }
    std::printf("unwind: %s registered; each of the %d functions has its own frame\n",
                source.c_str(), functions);
}
