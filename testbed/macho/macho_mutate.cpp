// Writes a broken copy of a Mach-O bundle, for the runner to catch:
//
//   macho_mutate IN OUT names bind|lazy-bind A B
//                                            two names of the bind or lazy-bind
//                                            information exchanged (same length)
//   macho_mutate IN OUT indirect A B         the indirect symbol table's entries
//                                            of symbols A and B exchanged, so
//                                            that each one's pointers name the
//                                            other (what the 10.5 loader binds)
//   macho_mutate IN OUT drop-rebase          the last rebase of the first run
//                                            of rebases dropped (a run of one
//                                            becomes a run of none)
//   macho_mutate IN OUT install-name OLD NEW a library's install name changed
//                                            (NEW no longer than OLD)
//   macho_mutate IN OUT unwind-none          every common encoding of
//                                            __unwind_info set to 0 (none)
//   macho_mutate IN OUT x18                  the first instruction of an arm64
//                                            bundle's __text made mov x18, x0
//                                            (for the file check; it is not run)
//   macho_mutate IN OUT copy                 nothing changed
//
// Each edit keeps every size and offset of the file, so that nothing else
// changes. Fails when the file has nothing to edit.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> file;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "macho_mutate: %s\n", why.c_str());
    std::exit(1);
}

uint32_t u32(size_t at)
{
    if (at + 4 > file.size())
        fail("file too short");
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
}

// The file offset of each load command of type cmd.
std::vector<size_t> commands(uint32_t cmd)
{
    const bool is64 = u32(0) == 0xfeedfacf;
    if (!is64 && u32(0) != 0xfeedface)
        fail("not a Mach-O file");
    std::vector<size_t> found;
    size_t at = is64 ? 32 : 28;
    for (uint32_t i = 0, n = u32(16); i < n; ++i, at += u32(at + 4))
        if (u32(at) == cmd)
            found.push_back(at);
    return found;
}

// The dynamic-linker information command (LC_DYLD_INFO_ONLY or LC_DYLD_INFO).
size_t dyldInfo()
{
    std::vector<size_t> c = commands(0x80000022);
    if (c.empty())
        c = commands(0x22);
    if (c.size() != 1)
        fail("no dynamic-linker information");
    return c[0];
}

size_t find(size_t begin, size_t end, const std::string& text)
{
    const auto it = std::search(file.begin() + begin, file.begin() + end, text.begin(), text.end());
    if (it == file.begin() + end)
        fail("no " + text.substr(0, text.size() - 1) + " in the range");
    return it - file.begin();
}

void names(const std::string& stream, const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        fail("names of different lengths");
    if (stream != "bind" && stream != "lazy-bind")
        fail("no stream " + stream);
    const size_t field = stream == "bind" ? 16 : 32; // bind_off, lazy_bind_off
    const size_t info = dyldInfo(), begin = u32(info + field), end = begin + u32(info + field + 4);
    const size_t at = find(begin, end, a + '\0'), bt = find(begin, end, b + '\0');
    std::memcpy(file.data() + at, b.data(), b.size());
    std::memcpy(file.data() + bt, a.data(), a.size());
}

// The index in the symbol table of the symbol called name.
uint32_t symbolIndex(const std::string& name)
{
    const std::vector<size_t> symtab = commands(0x2); // LC_SYMTAB
    if (symtab.size() != 1)
        fail("no symbol table");
    const size_t entry = u32(0) == 0xfeedfacf ? 16 : 12; // nlist_64, nlist
    const size_t symoff = u32(symtab[0] + 8), nsyms = u32(symtab[0] + 12);
    const size_t stroff = u32(symtab[0] + 16), strsize = u32(symtab[0] + 20);
    for (uint32_t i = 0; i < nsyms; ++i) {
        const size_t strx = u32(symoff + entry * i);
        if (strx < strsize && file.size() >= stroff + strsize &&
            std::strncmp(reinterpret_cast<const char*>(file.data() + stroff + strx), name.c_str(),
                         strsize - strx) == 0)
            return i;
    }
    fail("no symbol " + name);
}

void indirect(const std::string& a, const std::string& b)
{
    const std::vector<size_t> dysymtab = commands(0xb); // LC_DYSYMTAB
    if (dysymtab.size() != 1)
        fail("no dynamic symbol table");
    const uint32_t ia = symbolIndex(a), ib = symbolIndex(b);
    const size_t at = u32(dysymtab[0] + 56), n = u32(dysymtab[0] + 60);
    int na = 0, nb = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = u32(at + 4 * k);
        const uint32_t swapped = i == ia ? ib : i == ib ? ia : i;
        na += i == ia;
        nb += i == ib;
        std::memcpy(file.data() + at + 4 * k, &swapped, 4);
    }
    if (na == 0 || nb == 0)
        fail("no indirect-table entry for " + (na == 0 ? a : b));
}

void dropRebase()
{
    const size_t info = dyldInfo();
    size_t at = u32(info + 8);
    const size_t end = at + u32(info + 12);
    auto skipUleb = [&]() {
        while (at < end && (file[at++] & 0x80))
            ;
    };
    while (at < end) {
        const uint8_t op = file[at] & 0xf0, imm = file[at] & 0x0f;
        if (op == 0x50 && imm >= 1) { // REBASE_OPCODE_DO_REBASE_IMM_TIMES
            --file[at];
            return;
        }
        ++at;
        if (op == 0x20 || op == 0x30 || op == 0x60 || op == 0x70) // one ULEB128 operand
            skipUleb();
        else if (op == 0x80) { // two
            skipUleb();
            skipUleb();
        } else if (op == 0x00)
            break;
    }
    fail("no run of rebases to shorten");
}

void installName(const std::string& from, const std::string& to)
{
    if (to.size() > from.size())
        fail("the new install name is longer");
    for (uint32_t cmd : {0xcu, 0x80000018u}) // LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB
        for (size_t c : commands(cmd)) {
            const size_t name = c + u32(c + 8);
            if (std::strncmp(reinterpret_cast<const char*>(file.data() + name), from.c_str(),
                             from.size() + 1) == 0) {
                std::memset(file.data() + name, 0, from.size());
                std::memcpy(file.data() + name, to.data(), to.size());
                return;
            }
        }
    fail("no library " + from);
}

// The file offset of section sectname of segment segname (64-bit files).
size_t sectionOffset(const char* segname, const char* sectname)
{
    for (size_t c : commands(0x19)) // LC_SEGMENT_64
        for (uint32_t i = 0, n = u32(c + 64); i < n; ++i) {
            const char* header = reinterpret_cast<const char*>(file.data() + c + 72 + 80 * i);
            if (std::strncmp(header, sectname, 16) == 0 &&
                std::strncmp(header + 16, segname, 16) == 0)
                return u32(c + 72 + 80 * i + 48);
        }
    fail(std::string("no ") + segname + "," + sectname);
}

void unwindNone()
{
    const size_t info = sectionOffset("__TEXT", "__unwind_info");
    const size_t common = info + u32(info + 4), count = u32(info + 8);
    if (count == 0 || common + 4 * count > file.size())
        fail("no common encodings");
    std::memset(file.data() + common, 0, 4 * count);
}

void writeX18()
{
    const uint32_t movX18 = 0xaa0003f2; // orr x18, xzr, x0
    std::memcpy(file.data() + sectionOffset("__TEXT", "__text"), &movX18, 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        fail("usage: macho_mutate IN OUT names bind|lazy-bind A B | indirect A B | drop-rebase | "
             "install-name OLD NEW | unwind-none | x18 | copy");
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string what = argv[3];
    if (what == "names" && argc == 7)
        names(argv[4], argv[5], argv[6]);
    else if (what == "copy" && argc == 4)
        ;
    else if (what == "indirect" && argc == 6)
        indirect(argv[4], argv[5]);
    else if (what == "drop-rebase" && argc == 4)
        dropRebase();
    else if (what == "install-name" && argc == 6)
        installName(argv[4], argv[5]);
    else if (what == "unwind-none" && argc == 4)
        unwindNone();
    else if (what == "x18" && argc == 4)
        writeX18();
    else
        fail("unknown mutation " + what);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), file.size());
    return out ? 0 : 1;
}
