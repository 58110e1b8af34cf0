// The corpus digest of the kernel linked in, and the corpus as files for a
// host that runs it itself (Octave: tests/octave/corpus/corpus_results.m).
//   bits_digest                      prints "digest 0x..." of the linked kernel
//   bits_digest --build NAME         the same of another walk: reference (the
//                                    plain reading of reference_walk.h) or a
//                                    switched build (switched_kernels.h: plain,
//                                    skip-sides, monotone-stretches,
//                                    right-end-passes), which fails where its
//                                    replay disagreed (the plain walk's where
//                                    it replayed at all)
//   bits_digest --write-corpus FILE  writes the corpus: int32 count, then per
//                                    case int32 length, int32 width, double
//                                    lambda and the samples
//   bits_digest --results FILE       digests the results read from FILE: per
//                                    case as many doubles as samples
// Files are in the machine's own byte order.
#include "TV1D_denoise.h"
#include "corpus.h"
#include "reference_walk.h"
#include "switched_kernels.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

int writeCorpus(const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return 2;
    const std::vector<CorpusCase> cases = corpusCases();
    const int32_t count = static_cast<int32_t>(cases.size());
    std::fwrite(&count, sizeof count, 1, f);
    for (const CorpusCase& c : cases) {
        const int32_t length = static_cast<int32_t>(c.samples.size());
        std::fwrite(&length, sizeof length, 1, f);
        std::fwrite(&c.width, sizeof c.width, 1, f);
        std::fwrite(&c.lambda, sizeof c.lambda, 1, f);
        std::fwrite(c.samples.data(), sizeof(double), c.samples.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 2;
}

// The results as a host returns them: zero past width.
bool digestResults(const char* path, uint64_t& digest)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    digest = kDigestStart;
    bool complete = true;
    for (const CorpusCase& c : corpusCases()) {
        std::vector<double> result(c.samples.size());
        complete = complete &&
                   std::fread(result.data(), sizeof(double), result.size(), f) == result.size();
        digest = digestResult(digest, result.data(), result.size(), c.width, 0.0);
    }
    complete = complete && std::fgetc(f) == EOF;
    std::fclose(f);
    return complete;
}

// The digest of the walk named, false for an unknown name, a failed replay or
// a replay in the plain walk.
bool digestBuild(const char* name, uint64_t& digest)
{
    if (std::strcmp(name, "reference") == 0) {
        digest = corpusDigest(TV1D_reference);
        return true;
    }
    for (int b = 0; b < kSwitchedBuilds; ++b) {
        if (std::strcmp(name, tv1dSwitched[b].key) != 0)
            continue;
        digest = corpusDigest(tv1dSwitched[b].run);
        std::printf("%s: %" PRIu64 " replays held, %" PRIu64 " failed\n", tv1dSwitched[b].name,
                    tv1dSwitchedPremises[b], tv1dSwitchedFailures[b]);
        return tv1dSwitchedFailures[b] == 0 && (b != kPlainWalk || tv1dSwitchedPremises[b] == 0);
    }
    std::fprintf(stderr, "no build %s\n", name);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t digest;
    if (argc == 1) {
        digest = corpusDigest(TV1D_denoise);
    } else if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
        return writeCorpus(argv[2]);
    } else if (argc == 3 && std::strcmp(argv[1], "--build") == 0) {
        if (!digestBuild(argv[2], digest))
            return 1;
    } else if (argc == 3 && std::strcmp(argv[1], "--results") == 0) {
        if (!digestResults(argv[2], digest)) {
            std::fprintf(stderr, "%s does not hold one result per case\n", argv[2]);
            return 1;
        }
    } else {
        std::fprintf(stderr, "usage: %s [--build NAME | --write-corpus FILE | --results FILE]\n",
                     argv[0]);
        return 2;
    }
    std::printf("digest 0x%016" PRIx64 "\n", digest);
    return 0;
}
