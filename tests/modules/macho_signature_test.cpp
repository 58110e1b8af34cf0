// The code-signature check: SHA-256 against the standard's examples, then the
// signed bundle given on the command line, which must pass, and copies of it
// with one thing changed, which must each fail and say where.
#include "macho_signature.h"
#include "sha256.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{

// Set by main before the tests run; readBundle opens it anew for each test.
const char* bundlePath;

std::string hexOf(const std::array<uint8_t, 32>& digest)
{
    std::string text;
    // Two hex digits and the terminating null that snprintf writes.
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

std::string sha256Hex(const std::string& message)
{
    return hexOf(sha256(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
}

// A file that cannot be opened gives an empty vector and no error, hence the check for emptiness
// in the first signature test.
std::vector<uint8_t> readBundle()
{
    std::ifstream in(bundlePath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// FIPS 180-4's examples: one block, a tail that needs a second block, and many
// blocks; plus the empty message and tails of 55 and 64 bytes.
TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The longest message that fits one block: 55 bytes, the 0x80 marker and the 8-byte length
    // make 64.
    EXPECT_EQ(sha256Hex(std::string(55, 'a')),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // The message fills its block exactly, so the padding takes a whole block of its own.
    EXPECT_EQ(sha256Hex(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(CodeSignature, TheBundleIsSignedAdHocByTheLinker)
{
    const std::vector<uint8_t> file = readBundle();
    ASSERT_FALSE(file.empty()) << "cannot read " << bundlePath;
    CodeSignature found;
    ASSERT_EQ(checkCodeSignature(file, &found), "");
    // Masked, so that other flags may be set as well.
    EXPECT_EQ(found.flags & 0x2, 0x2u) << "not ad hoc";
    EXPECT_EQ(found.flags & 0x20000, 0x20000u) << "not signed by the linker";
    EXPECT_EQ(found.identifier, "kespar.mexmaca64");
    EXPECT_GE(found.pages, 3u);
    std::printf("identifier %s, %u pages of %u bytes up to byte %llu: every hash matches\n",
                found.identifier.c_str(), found.pages, found.pageSize,
                static_cast<unsigned long long>(found.codeLimit));
}

// One byte changed anywhere before the signature breaks the hash of its page.
TEST(CodeSignature, OneByteChangedFailsItsPage)
{
    const std::vector<uint8_t> file = readBundle();
    // An empty section name asks for the whole segment, otherwise for the one section in it.
    FileRange text, code, data, linkedit;
    ASSERT_TRUE(findInMachO(file, "__TEXT", "", &text));
    ASSERT_TRUE(findInMachO(file, "__TEXT", "__text", &code));
    ASSERT_TRUE(findInMachO(file, "__DATA", "", &data));
    ASSERT_TRUE(findInMachO(file, "__LINKEDIT", "", &linkedit));
    CodeSignature found;
    ASSERT_EQ(checkCodeSignature(file, &found), "");

    // Apart from the header's, the offsets come from the bundle itself, so they follow its layout
    // when it is rebuilt. The last row is the final byte the hashes cover.
    const struct {
        const char* where;
        uint64_t offset;
    } cases[] = {
        {"the header's flags", 24},
        {"the first instruction", code.offset},
        {"the last instruction", code.offset + code.size - 1},
        {"the last byte of __TEXT", text.offset + text.size - 1},
        {"the first byte of __DATA", data.offset},
        {"the first byte of __LINKEDIT", linkedit.offset},
        {"the last byte before the signature", found.codeLimit - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<uint8_t> copy = file;
        // Flipping a bit changes the byte whatever it held, where storing a fixed value might not.
        copy[c.offset] ^= 0x01;
        // With pages of 4096 bytes, offset 20000 lies in page 4. The trailing space keeps "page 1
        // " from matching "page 12 ", and rfind from position 0 accepts the text only at the start
        // of the message.
        const std::string page = "page " + std::to_string(c.offset / found.pageSize) + " ";
        EXPECT_EQ(checkCodeSignature(copy, &found).rfind(page, 0), 0u)
            << checkCodeSignature(copy, &found);
    }
}

// Damage to the signature itself, or a file that is not what it claims.
TEST(CodeSignature, BrokenSignaturesAreReported)
{
    const std::vector<uint8_t> file = readBundle();
    CodeSignature found;
    ASSERT_EQ(checkCodeSignature(file, &found), "");
    // The signature starts where the covered bytes end.
    const uint64_t signature = found.codeLimit;
    // Signature blobs are big-endian on every machine. The casts come before the shifts so that a
    // high byte does not run into the sign bit of an int.
    const auto be32 = [&](uint64_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
               uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    /* The blob of the SuperBlob's first index entry, and its first code slot. */
    const uint64_t directory = signature + be32(signature + 16);
    ASSERT_EQ(be32(directory), 0xfade0c02u) << "the first blob is not the CodeDirectory";
    // The field at 16 gives the distance from the CodeDirectory's start to the hash of page 0.
    const uint64_t slot = directory + be32(directory + 16);

    // Each row overwrites one byte of a big-endian field: + 3 reaches the lowest byte of a 4-byte
    // field, + 0 the highest. So 0x7f at directory + 4 makes the length at least 0x7f000000, far
    // past the end of the file.
    const struct {
        const char* what;
        uint64_t offset;
        uint8_t value;
        const char* message;
    } cases[] = {
        {"the first page's stored hash", slot, 0x5a, "page 0 (bytes"},
        {"the SuperBlob's magic", signature, 0, "does not start with an embedded-signature"},
        {"the CodeDirectory's magic", directory + 3, 0, "the CodeDirectory slot holds blob"},
        {"the covered length", directory + 32 + 3, 0, "the signature covers"},
        {"the hash type", directory + 37, 1, "expected SHA-256"},
        {"the slot count", directory + 28 + 3, 2, "code slots for"},
        {"the CodeDirectory's length", directory + 4, 0x7f, "lies outside"},
        {"the Mach-O magic", 0, 0, "not a 64-bit little-endian Mach-O file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> copy = file;
        // If the byte already held this value the copy would be undamaged and the row would test
        // nothing.
        ASSERT_NE(copy[c.offset], c.value);
        copy[c.offset] = c.value;
        EXPECT_NE(checkCodeSignature(copy, &found).find(c.message), std::string::npos)
            << checkCodeSignature(copy, &found);
    }

    // The signature ends the file, so with one byte gone its stated size reaches past the end.
    std::vector<uint8_t> truncated(file.begin(), file.end() - 1);
    EXPECT_NE(checkCodeSignature(truncated, &found).find("lies outside"), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the argument count is tested: it removes the gtest flags from argv, leaving
    // only the bundle's path.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUNDLE\n", argv[0]);
        return 2;
    }
    bundlePath = argv[1];
    return RUN_ALL_TESTS();
}
