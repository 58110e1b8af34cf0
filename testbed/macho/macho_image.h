#ifndef KESPAR_TESTBED_MACHO_IMAGE_H
#define KESPAR_TESTBED_MACHO_IMAGE_H

// A Mach-O bundle loaded into this process as the system's loader loads it:
// every segment mapped at one slide with its own protections, the rebase,
// bind, lazy-bind and weak-bind information of LC_DYLD_INFO_ONLY applied, and
// every import bound by two-level namespace to a host library given by its
// install name. What the loader does not know, it refuses (MachoRefusal).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct MachoRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A library that the bundle must load. file is the stand-in host's library
// that its imports bind to; empty when nothing may be bound from it.
struct HostLibrary {
    std::string installName;
    std::string file;
};

struct MachoLoadOptions {
    std::vector<HostLibrary> libraries; // exactly the bundle's LC_LOAD_DYLIB commands
    // Load as the 10.5 loader does (see macho_image.cpp).
    bool macos105 = false;
};

class MachoBundle
{
  public:
    MachoBundle(const std::string& path, const MachoLoadOptions& options);
    ~MachoBundle();
    MachoBundle(const MachoBundle&) = delete;
    MachoBundle& operator=(const MachoBundle&) = delete;

    // The address of an exported symbol, looked up in the export trie.
    void* exported(const std::string& name) const;

    // Registers __TEXT,__eh_frame with the C++ unwinder (on arm64, also
    // __TEXT,__unwind_info written out in that form) and checks that the
    // unwinder finds, for each function of LC_FUNCTION_STARTS, the frame
    // description that begins there.
    void registerUnwindInfo();

    intptr_t slide() const
    {
        return slide_;
    }

    struct Segment {
        std::string name;
        uint64_t vmaddr, vmsize, fileoff, filesize;
        uint32_t maxprot, initprot;
    };
    struct Section {
        std::string segname, sectname;
        uint64_t addr, size;
        uint32_t offset, flags, reserved1, reserved2;
    };
    struct Symbol {
        std::string name;
        uint8_t type;
        uint8_t sect;
        uint16_t desc;
        uint64_t value;
    };

  private:
    struct Fixup; // what a bind stream says for one address

    void parse(const MachoLoadOptions& options);
    void map();
    void rebase();
    void bind();
    void rebaseFromLocalRelocations();
    void bindThroughIndirectSymbols();
    void checkStubs() const;
    void renumberUnwindRegisters();
    void protect();

    const uint8_t* fileAt(uint64_t offset, uint64_t size) const;
    uint8_t* at(uint64_t vmaddr, uint64_t size, bool forWrite) const;
    uintptr_t loadPointer(uint64_t vmaddr) const;
    void storePointer(uint64_t vmaddr, uintptr_t value);
    uint64_t segmentAddress(uint64_t segment, uint64_t offset) const;
    const Section* section(const char* segname, const char* sectname) const;
    const Section* sectionOf(uint64_t vmaddr) const;
    std::string describe(uint64_t vmaddr) const;
    uintptr_t resolve(int64_t ordinal, const std::string& name, bool weakImport) const;
    enum class BindKind { Bind, Weak, Lazy };
    std::vector<Fixup> runBindStream(BindKind kind) const;

    std::string path_;
    std::vector<uint8_t> file_;
    uint32_t flags_ = 0;
    std::vector<Segment> segments_;
    std::vector<Section> sections_;
    std::vector<Symbol> symbols_;
    std::vector<uint32_t> indirect_;
    struct Dylib {
        std::string installName;
        std::string file;
        void* handle;
    };
    std::vector<Dylib> dylibs_; // by ordinal - 1
    uint32_t rebaseOff_ = 0, rebaseSize_ = 0, bindOff_ = 0, bindSize_ = 0;
    uint32_t weakBindOff_ = 0, weakBindSize_ = 0, lazyBindOff_ = 0, lazyBindSize_ = 0;
    uint32_t exportOff_ = 0, exportSize_ = 0;
    uint32_t functionStartsOff_ = 0, functionStartsSize_ = 0;
    bool haveDyldInfo_ = false, dyldInfoOnly_ = false, macos105_ = false;
    uint32_t iextdefsym_ = 0, nextdefsym_ = 0;
    uint32_t extreloff_ = 0, nextrel_ = 0, locreloff_ = 0, nlocrel_ = 0;

    uint8_t* base_ = nullptr; // the mapping; the lowest segment starts here
    size_t span_ = 0;
    uint64_t low_ = 0; // the lowest segment's vmaddr
    intptr_t slide_ = 0;
    std::vector<uint64_t> rebased_, bound_; // pointer addresses, unslid
    void* ehFrame_ = nullptr;
    std::vector<uint8_t> compactFrames_; // arm64 __unwind_info as .eh_frame
};

#endif
