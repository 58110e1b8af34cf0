#ifndef KESPAR_TESTS_BITS_H
#define KESPAR_TESTS_BITS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Doubles compared by their bit patterns, so that -0.0 and NaN count.
inline uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The double with the given bit pattern.
inline double fromBits(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// base moved by k units in the last place, through its bit pattern.
inline double ulpsFrom(double base, int64_t k)
{
    return fromBits(bitsOf(base) + static_cast<uint64_t>(k));
}

inline std::vector<uint64_t> bitsOf(const std::vector<double>& v)
{
    std::vector<uint64_t> b;
    for (double d : v)
        b.push_back(bitsOf(d));
    return b;
}

#endif
