#ifndef KESPAR_TESTS_SWITCHED_BITS_H
#define KESPAR_TESTS_SWITCHED_BITS_H

// The stress sets' run of the walk with its shortcuts switched
// (switched_kernels.h): each build against the plain walk's bits.
#include "bits.h"
#include "switched_kernels.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using SwitchedCounts = std::array<uint64_t, kSwitchedBuilds>;

// Every switched build on y against want, bit for bit, into a result filled
// with a NaN that no entry is, with no replay failing and none at all in the
// plain walk; returns the premises that each build's replay checked in this
// call.
inline SwitchedCounts expectSwitchedBits(const std::vector<double>& y, double lambda,
                                         const std::vector<double>& want)
{
    const int32_t n = static_cast<int32_t>(y.size());
    SwitchedCounts replayed{};
    std::vector<double> got;
    for (int b = 0; b < kSwitchedBuilds; ++b) {
        got.assign(n, fromBits(0x7ff400000000c0deu));
        const uint64_t premises = tv1dSwitchedPremises[b], failures = tv1dSwitchedFailures[b];
        tv1dSwitched[b].run(y.data(), got.data(), n, lambda);
        /* the bits' vectors, for the message, only where they differ */
        if (std::memcmp(got.data(), want.data(), n * sizeof(double)) != 0) {
            EXPECT_EQ(bitsOf(got), bitsOf(want)) << tv1dSwitched[b].name;
        }
        EXPECT_EQ(tv1dSwitchedFailures[b], failures)
            << tv1dSwitched[b].name << ": the replay disagreed";
        replayed[b] = tv1dSwitchedPremises[b] - premises;
    }
    EXPECT_EQ(replayed[kPlainWalk], 0u) << "the plain walk took a shortcut";
    return replayed;
}

#endif
