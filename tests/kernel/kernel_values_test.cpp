// The kernel's listed results, compared bit for bit.
#include "TV1D_denoise.h"
#include "bits.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

const double u = std::ldexp(1.0, -52);
const double kUntouched = -12345.678;

struct ValueCase {
    const char* name;
    std::vector<double> input;
    int32_t width;
    double lambda;
    std::vector<double> expected; // the first `width` entries; the rest stay untouched
};

const ValueCase kCases[] = {
    {"single_tiny", {1e-20}, 1, 1, {0.0}},
    {"single_huge_lambda", {0.1}, 1, 1e6, {0.09999999997671694}},
    {"plateau", {0, 0, 10, 10, 0, 0}, 6, 1, {0.5, 0.5, 9, 9, 0.5, 0.5}},
    {"ramp", {1, 2, 3, 4, 5}, 5, 1, {2, 2, 3, 4, 4}},
    {"digits", {3, 1, 4, 1, 5, 9, 2, 6}, 8, 1, {2.5, 2.5, 2.5, 2.5, 5, 7, 4, 5}},
    {"digits_width5", {3, 1, 4, 1, 5, 9, 2, 6}, 5, 1, {2.5, 2.5, 2.5, 2.5, 4}},
    {"constant", std::vector<double>(20, 0.1), 20, 2, std::vector<double>(20, 0.09999999999999995)},
    {"mean_1e6",
     {0.3, 2, 1.7, -0.4, 5, 5.2, 4.9, 0},
     8,
     1e6,
     std::vector<double>(8, 2.3375000000232831)},
    {"mean_1e16", {0.3, 2, 1.7, -0.4, 5, 5.2, 4.9, 0}, 8, 1e16, std::vector<double>(8, 1.5)},
    {"lambda0", {-1.5, 3.25, 1e300, -1e-310, 7}, 5, 0, {-1.5, 3.25, 1e300, -1e-310, 7}},
    // Bounds that cross under rounding, at the right end and before it: the
    // right end takes the rest afresh, and both give the exact minimiser
    // rounded to nearest.
    {"crossed_right_end",
     {1 + 3 * u, 1 + u, 1, 1 + 2 * u},
     4,
     1.5 * u,
     std::vector<double>(4, 1 + 2 * u)},
    {"crossed_middle",
     {1 + u, 1 - u, 1 - u, 1, 1 - 3 * u},
     5,
     1.5 * u,
     {0.99999999999999989, 0.99999999999999989, 0.99999999999999989, 0.99999999999999989,
      0.99999999999999967}},
};

class KernelValues : public testing::TestWithParam<ValueCase>
{
};

TEST_P(KernelValues, BitForBit)
{
    const ValueCase& c = GetParam();
    const std::vector<double> input = c.input;
    std::vector<double> output(input.size(), kUntouched);
    TV1D_denoise(input.data(), output.data(), c.width, c.lambda);

    std::vector<double> expected = c.expected;
    expected.resize(input.size(), kUntouched);
    EXPECT_EQ(bitsOf(output), bitsOf(expected));
    EXPECT_EQ(bitsOf(input), bitsOf(c.input));
}

INSTANTIATE_TEST_SUITE_P(Listed, KernelValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ValueCase>& p) { return p.param.name; });

} // namespace
