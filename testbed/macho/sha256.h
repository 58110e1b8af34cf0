#ifndef KESPAR_TESTBED_SHA256_H
#define KESPAR_TESTBED_SHA256_H

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 of size bytes at data (FIPS 180-4), for checking code signatures.
std::array<uint8_t, 32> sha256(const uint8_t* data, size_t size);

#endif
