#ifndef KESPAR_TESTS_FUZZ_INPUT_H
#define KESPAR_TESTS_FUZZ_INPUT_H

// What both harnesses share: reading the fuzzer's bytes, doubles by their bit
// patterns (the tests' helpers), and a check that names its line and aborts,
// which libFuzzer reports.

#include "bits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The fuzzer's bytes, read from the front; past the end every byte is 0.
struct Reader {
    const uint8_t* p;
    size_t left;
    uint8_t byte()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= (uint64_t)byte() << (8 * i);
        return v;
    }
};

#define check(ok) ((ok) ? (void)0 : fail(__FILE__, __LINE__, #ok))
[[noreturn]] inline void fail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#endif
