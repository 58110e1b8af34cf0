/* The code signature of a 64-bit little-endian Mach-O file, checked from its
 * bytes. The load commands are little-endian; the signature's blobs are
 * big-endian. Every length and offset is checked against what contains it
 * before it is used, so a damaged file gives a message, not a wild read. */
#include "macho_signature.h"

#include "sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{

// Verifies the page hashes of a file's embedded code signature and looks up the file range of a
// segment or section. Both public functions wrap the file in a Bytes view and walk its load
// commands with forEachCommand. check then narrows that view step by step, from signature to
// SuperBlob to CodeDirectory to hash slots, so each read is held to the innermost container. A
// broken rule throws Failure, which the public functions turn into a message or into false.
const uint32_t kMachMagic64 = 0xfeedfacf;
const uint32_t kSegment64 = 0x19;
const uint32_t kCodeSignature = 0x1d;
const uint32_t kEmbeddedSignature = 0xfade0cc0; // SuperBlob
const uint32_t kCodeDirectory = 0xfade0c02;
const uint32_t kCodeDirectorySlot = 0;
const uint8_t kHashSha256 = 2;
const uint32_t kExecSegVersion = 0x20400; // first version with execSegBase

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes [offset, offset + size) of a buffer, every read bounds-checked.
class Bytes
{
  public:
    // A view owns nothing: the buffer must outlive it and every view cut from it.
    Bytes(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    Bytes sub(uint64_t offset, uint64_t size, const char* what) const
    {
        // Testing offset first keeps size_ - offset from wrapping, and offset + size, which could
        // overflow, is never formed. With size_ 100, offset 96 and size 8, 8 > 4 throws. An empty
        // range at the very end passes.
        if (offset > size_ || size > size_ - offset)
            throw Failure(std::string(what) + " lies outside its container");
        return Bytes(data_ + offset, size);
    }
    uint32_t le32(uint64_t at) const
    {
        const uint8_t* p = sub(at, 4, "a field").data_;
        // The casts come before the shifts because a byte promotes to int, where a high byte
        // shifted by 24 could overflow.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint64_t le64(uint64_t at) const
    {
        return le32(at) | uint64_t(le32(at + 4)) << 32;
    }
    uint32_t be32(uint64_t at) const
    {
        const uint8_t* p = sub(at, 4, "a field").data_;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    uint64_t be64(uint64_t at) const
    {
        return uint64_t(be32(at)) << 32 | be32(at + 4);
    }
    uint8_t byte(uint64_t at) const
    {
        return *sub(at, 1, "a field").data_;
    }
    std::string name16(uint64_t at) const
    {
        const char* p = reinterpret_cast<const char*>(sub(at, 16, "a name").data_);
        // A name that fills all 16 bytes has no terminator, so the length is capped at 16.
        return std::string(p, strnlen(p, 16));
    }
    const uint8_t* data() const
    {
        return data_;
    }
    uint64_t size() const
    {
        return size_;
    }

  private:
    const uint8_t* data_;
    uint64_t size_;
};

// Calls visit(cmd, command) for each load command of the file.
template <class Visit> void forEachCommand(const Bytes& file, Visit visit)
{
    if (file.le32(0) != kMachMagic64)
        throw Failure("not a 64-bit little-endian Mach-O file");
    const uint32_t ncmds = file.le32(16);
    // The commands follow the 32-byte header, and their view ends at the size the header declares,
    // so a wrong ncmds throws instead of running into the file's contents.
    const Bytes commands = file.sub(32, file.le32(20), "the load commands");
    uint64_t at = 0;
    for (uint32_t i = 0; i < ncmds; ++i) {
        const uint32_t cmdsize = commands.le32(at + 4);
        // A size below 8 could not hold cmd and cmdsize, and 0 would leave the walk on the same
        // command.
        if (cmdsize < 8 || cmdsize % 8)
            throw Failure("load command " + std::to_string(i) + " has size " +
                          std::to_string(cmdsize));
        visit(commands.le32(at), commands.sub(at, cmdsize, "a load command"));
        at += cmdsize;
    }
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

CodeSignature check(const Bytes& file)
{
    Bytes signature(nullptr, 0);
    uint64_t signatureOffset = 0;
    int signatures = 0;
    FileRange text;
    forEachCommand(file, [&](uint32_t cmd, const Bytes& command) {
        if (cmd == kCodeSignature) {
            signatureOffset = command.le32(8);
            // The offset is relative to the file, while the offsets inside the signature are
            // relative to their own blob. A second signature command would overwrite this view,
            // but the count below rejects that file.
            signature = file.sub(signatureOffset, command.le32(12), "the signature");
            ++signatures;
        } else if (cmd == kSegment64 && command.name16(8) == "__TEXT") {
            text.offset = command.le64(40);
            text.size = command.le64(48);
        }
    });
    if (signatures != 1)
        throw Failure(std::to_string(signatures) + " LC_CODE_SIGNATURE commands; expected one");

    if (signature.be32(0) != kEmbeddedSignature)
        throw Failure("the signature does not start with an embedded-signature SuperBlob");
    const Bytes superBlob = signature.sub(0, signature.be32(4), "the SuperBlob");
    const uint32_t count = superBlob.be32(8);
    Bytes directory(nullptr, 0);
    int directories = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The index follows a 12-byte header in entries of 8 bytes, slot type then blob offset:
        // entry 2 is at 28 and its offset field at 32.
        const uint64_t entry = 12 + 8 * uint64_t(i);
        if (superBlob.be32(entry) != kCodeDirectorySlot)
            continue;
        const uint32_t offset = superBlob.be32(entry + 4);
        // The blob's length is in its own header, so 8 bytes are viewed first and the full blob is
        // cut with that length afterwards.
        const Bytes blob = superBlob.sub(offset, 8, "the CodeDirectory's header");
        if (blob.be32(0) != kCodeDirectory)
            throw Failure("the CodeDirectory slot holds blob " + hex(blob.be32(0)));
        directory = superBlob.sub(offset, blob.be32(4), "the CodeDirectory");
        ++directories;
    }
    if (directories != 1)
        throw Failure(std::to_string(directories) + " CodeDirectories; expected one");

    const uint32_t version = directory.be32(8);
    CodeSignature found;
    found.flags = directory.be32(12);
    const uint32_t hashOffset = directory.be32(16);
    const uint32_t identOffset = directory.be32(20);
    found.pages = directory.be32(28);
    found.codeLimit = directory.be32(32);
    const uint8_t hashSize = directory.byte(36);
    const uint8_t hashType = directory.byte(37);
    const uint8_t pageShift = directory.byte(39);
    // The slot arithmetic and the comparison below rely on 32-byte hashes.
    if (hashType != kHashSha256 || hashSize != 32)
        throw Failure("hash type " + std::to_string(hashType) + " of " + std::to_string(hashSize) +
                      " bytes; expected SHA-256");
    // Admits pages of 512 to 65536 bytes and keeps the shift below well defined; a shift of 12
    // gives 4096.
    if (pageShift < 9 || pageShift > 16)
        throw Failure("page size 2^" + std::to_string(pageShift));
    found.pageSize = 1u << pageShift;
    /* The loader maps __TEXT as the signed executable segment. */
    if (version >= kExecSegVersion) {
        // These two fields exist only from kExecSegVersion on; in an older directory the same
        // offsets may hold other data.
        const uint64_t base = directory.be64(64);
        const uint64_t limit = directory.be64(72);
        if (base != text.offset || limit != text.size)
            throw Failure("the executable segment is " + hex(base) + "+" + hex(limit) +
                          "; __TEXT is " + hex(text.offset) + "+" + hex(text.size));
    }

    const Bytes ident =
        directory.sub(identOffset, directory.size() - identOffset, "the identifier");
    const void* end = std::memchr(ident.data(), 0, ident.size());
    if (!end)
        throw Failure("the identifier is not terminated");
    found.identifier.assign(reinterpret_cast<const char*>(ident.data()),
                            static_cast<const uint8_t*>(end) - ident.data());

    /* Everything before the signature is covered, page by page. */
    if (found.codeLimit != signatureOffset)
        throw Failure("the signature covers " + hex(found.codeLimit) + " bytes; it starts at " +
                      hex(signatureOffset));
    // Rounds up so that a partial last page has a slot: 10000 bytes in 4096-byte pages need 3.
    const uint64_t slots = (found.codeLimit + found.pageSize - 1) / found.pageSize;
    if (found.pages != slots)
        throw Failure(std::to_string(found.pages) + " code slots for " + std::to_string(slots) +
                      " pages");
    const Bytes hashes = directory.sub(hashOffset, uint64_t(found.pages) * 32, "the code slots");
    for (uint32_t page = 0; page < found.pages; ++page) {
        const uint64_t offset = uint64_t(page) * found.pageSize;
        // The last page is hashed at its real length, without padding: page 2 of 10000 bytes
        // starts at 8192 and has 1808. The slot count matched above keeps offset below codeLimit,
        // so the subtraction cannot wrap.
        const uint64_t size = std::min<uint64_t>(found.pageSize, found.codeLimit - offset);
        const std::array<uint8_t, 32> hash = sha256(file.sub(offset, size, "a page").data(), size);
        if (std::memcmp(hash.data(), hashes.data() + 32 * uint64_t(page), 32) != 0)
            throw Failure("page " + std::to_string(page) + " (bytes " + hex(offset) + " to " +
                          hex(offset + size) + ") does not match its hash");
    }
    return found;
}

} // namespace

// Returns an empty string on success, otherwise the reason. *found is assigned only when every
// check has passed.
std::string checkCodeSignature(const std::vector<uint8_t>& file, CodeSignature* found)
{
    try {
        *found = check(Bytes(file.data(), file.size()));
        return "";
    } catch (const Failure& failure) {
        return failure.what();
    }
}

// An empty sectname asks for the whole segment. *range is meaningful only when the result is true,
// since a malformed command after a match still gives false.
bool findInMachO(const std::vector<uint8_t>& file, const std::string& segname,
                 const std::string& sectname, FileRange* range)
{
    bool found = false;
    try {
        forEachCommand(Bytes(file.data(), file.size()), [&](uint32_t cmd, const Bytes& command) {
            if (cmd != kSegment64 || command.name16(8) != segname)
                return;
            if (sectname.empty()) {
                *range = {command.le64(40), command.le64(48)};
                found = true;
                // This leaves only the visitor; the walk goes on, so the last match wins.
                return;
            }
            const uint32_t nsects = command.le32(64);
            for (uint32_t i = 0; i < nsects; ++i) {
                // Section headers of 80 bytes follow the 72-byte segment command, so section 1
                // starts at 152. Within one, the size is 64 bits at 40 and the file offset 32 bits
                // at 48.
                const uint64_t header = 72 + 80 * uint64_t(i);
                if (command.name16(header) == sectname) {
                    *range = {command.le32(header + 48), command.le64(header + 40)};
                    found = true;
                }
            }
        });
    } catch (const Failure&) {
        return false;
    }
    return found;
}
