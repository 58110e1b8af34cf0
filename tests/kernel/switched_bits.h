#ifndef KESPAR_TESTS_SWITCHED_BITS_H
#define KESPAR_TESTS_SWITCHED_BITS_H

// The stress sets' run of the walk with its shortcuts switched
// (switched_kernels.h): each build against the plain walk's bits.
#include "TV1D_denoise.h"
#include "bits.h"
#include "checked_kernel.h"
#include "counted_kernel.h"
#include "reference_walk.h"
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

// The plain walk's bits of y, and against them the product's, the checked
// build's (with no replay failing) and the counted build's, then every
// switched build's as above; returns what each switched build replayed.
inline SwitchedCounts expectProductBits(const std::vector<double>& y, double lambda)
{
    const int32_t n = static_cast<int32_t>(y.size());
    std::vector<double> want(n), got(n), checked(n), counted(n);
    TV1D_reference(y.data(), want.data(), n, lambda);
    TV1D_denoise(y.data(), got.data(), n, lambda);
    const uint64_t failures = tv1dPremiseFailures;
    TV1D_denoise_checked(y.data(), checked.data(), n, lambda);
    EXPECT_EQ(tv1dPremiseFailures, failures) << "the checked build's replay disagreed";
    TV1D_denoise_counted(y.data(), counted.data(), n, lambda);
    EXPECT_EQ(bitsOf(got), bitsOf(want));
    EXPECT_EQ(bitsOf(checked), bitsOf(want));
    EXPECT_EQ(bitsOf(counted), bitsOf(want));
    return expectSwitchedBits(y, lambda, want);
}

#endif
