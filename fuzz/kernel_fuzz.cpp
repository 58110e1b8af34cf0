// libFuzzer harness for TV1D_denoise: bytes become samples, a width and a
// lambda. Buffers are heap arrays of exactly the samples' length, so
// AddressSanitizer sees any access past them; the checks see writes past
// width, writes to the input, a walk longer than width*(width-1)/2 steps, and,
// on finite moderate data, a result that is not the optimum, also where the
// bounds crossed under rounding. How often they crossed is printed at exit, or
// appended to the file named by KESPAR_FUZZ_COUNTS (one line per process, as
// -fork's workers print to logs of their own).
//
// Layout of the bytes: mode, width selector, lambda selector, 8 bytes base,
// 1 byte scale exponent, 8 bytes lambda bits, then the samples. In the odd
// modes every following byte is a sample base + k ulps (runs of values a few
// ulps apart); in the even modes each sample starts with a tag byte (raw bits,
// base + k ulps, small integer times the scale, or a special value).

#include "TV1D_denoise.h"
#include "counted_kernel.h"
#include "fuzz_input.h"
#include "optimality.h"
#include "reference_walk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

const int32_t kMaxSamples = 4096;

double special(uint8_t i)
{
    const double table[] = {std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN(),
                            fromBits(0x7ff0000000000001), // signalling NaN
                            fromBits(0xfff80000deadbeef), // NaN with a payload
                            HUGE_VAL,
                            -HUGE_VAL,
                            0.0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            DBL_MIN,
                            DBL_MAX,
                            -DBL_MAX,
                            DBL_MAX / 2,
                            1e300,
                            -1e300,
                            1.0,
                            -1.0};
    return table[i % (sizeof table / sizeof table[0])];
}

// Walks run (width > 0, lambda not negative), walks whose bounds crossed
// (highLevel < lowLevel) or tied at a right-end pass and never crossed there,
// walks whose bounds crossed before the right end, walks in which a segment
// write reached the last entry; and of the crossed or tied ones, how many
// had their optimality checked (finite moderate data).
struct Counts {
    uint64_t walks = 0, crossedEnd = 0, tiedEnd = 0, crossedMiddle = 0, endWritten = 0;
    uint64_t checkedCrossed = 0;
    ~Counts()
    {
        const char* path = std::getenv("KESPAR_FUZZ_COUNTS");
        FILE* out = path ? std::fopen(path, "a") : stderr;
        if (!out)
            return;
        std::fprintf(out,
                     "walks %llu crossed-at-end %llu tied-at-end %llu crossed-in-middle %llu "
                     "end-written %llu crossed-checked %llu\n",
                     (unsigned long long)walks, (unsigned long long)crossedEnd,
                     (unsigned long long)tiedEnd, (unsigned long long)crossedMiddle,
                     (unsigned long long)endWritten, (unsigned long long)checkedCrossed);
        if (out != stderr)
            std::fclose(out);
    }
} counts;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const uint8_t mode = in.byte();
    const uint8_t widthSel = in.byte();
    const uint8_t lambdaSel = in.byte();
    double base = fromBits(in.u64());
    if (!std::isfinite(base) || base == 0)
        base = 1.0;
    const double scale = std::ldexp(1.0, (int8_t)in.byte());
    const uint64_t lambdaBits = in.u64();

    std::vector<double> samples;
    while (in.left && (int32_t)samples.size() < kMaxSamples) {
        if (mode & 1) {
            samples.push_back(ulpsFrom(base, (int8_t)in.byte() / 8));
            continue;
        }
        const uint8_t tag = in.byte();
        switch (tag % 4) {
        case 0:
            samples.push_back(fromBits(in.u64()));
            break;
        case 1:
            samples.push_back(ulpsFrom(base, (int8_t)in.byte()));
            break;
        case 2:
            samples.push_back((int8_t)in.byte() * scale);
            break;
        default:
            samples.push_back(special(in.byte()));
        }
    }
    const int32_t n = (int32_t)samples.size();

    int32_t width;
    switch (widthSel % 6) {
    case 0:
    case 1:
        width = n;
        break;
    case 2:
        width = n - 1;
        break;
    case 3:
        width = n ? (widthSel / 6) % (n + 1) : 0;
        break;
    case 4:
        width = widthSel & 0x80 ? INT32_MIN : -(int32_t)(widthSel / 6);
        break;
    default:
        width = 0;
    }

    const double spacing = std::fabs(ulpsFrom(std::fabs(base), 1) - std::fabs(base));
    double lambda;
    switch (lambdaSel % 6) {
    case 0:
        lambda = std::fabs(fromBits(lambdaBits)); // any non-negative value, NaN too
        break;
    case 1:
        lambda = -std::fabs(fromBits(lambdaBits)); // negative, -inf and -0.0 among them
        break;
    case 2:
    case 3:
        lambda = spacing * ((lambdaSel / 6) % 16) / 2; // near the samples' spacing
        break;
    case 4:
        lambda = scale * (lambdaSel / 6) / 4;
        break;
    default:
        lambda = std::fabs(special(lambdaSel / 6));
    }

    // Exactly sized buffers: the input (with a copy to compare) and the outputs
    // of the kernel, its counted build and the plain walk, the first two filled
    // with different sentinels, so an entry written in one run and not in the
    // other, or an entry written past width, shows.
    double* input = new double[n];
    double* output1 = new double[n];
    double* output2 = new double[n];
    double* output3 = new double[n];
    std::copy(samples.begin(), samples.end(), input);
    const uint64_t sentinel1 = 0x7ff4000000000a11, sentinel2 = 0xfff4000000000b22;
    for (int32_t k = 0; k < n; ++k) {
        std::memcpy(&output1[k], &sentinel1, sizeof(double));
        std::memcpy(&output2[k], &sentinel2, sizeof(double));
        std::memcpy(&output3[k], &sentinel2, sizeof(double));
    }

    TV1D_denoise(input, output1, width, lambda);
    tv1dSteps = 0;
    tv1dEndWritten = 0;
    TV1D_denoise_counted(input, output2, width, lambda);
    TV1D_reference(input, output3, width, lambda); /* the plain walk, skipping nothing */
    /* Once more, watched, to count where the bounds cross; inlined here, its
     * NaNs may come out with another sign, so its bits are not compared. */
    CrossWatch watch(width);
    std::vector<double> watched(width > 0 ? width : 0);
    referenceWalk(input, watched.data(), width, lambda, watch);

    for (int32_t k = 0; k < n; ++k)
        check(bitsOf(input[k]) == bitsOf(samples[k]));
    const bool runs = width > 0 && !(lambda < 0);
    const int32_t written = runs ? width : 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint64_t b1 = bitsOf(output1[k]), b2 = bitsOf(output2[k]);
        /* The product, its counted build and the plain walk give the same
         * bits, but which NaN comes out where two NaNs meet is not fixed
         * (a compiler may swap the operands of an addition, and does so
         * differently in different instantiations of one source), so every
         * NaN is one NaN. */
        const bool nans =
            output1[k] != output1[k] && output2[k] != output2[k] && output3[k] != output3[k];
        if (k < written)
            check(nans || (b1 == b2 && b1 == bitsOf(output3[k])));
        else
            check(b1 == sentinel1 && b2 == sentinel2);
    }
    const long long w = written;
    check(tv1dSteps <= (uint64_t)(w > 1 ? w * (w - 1) / 2 : 0));

    const bool crossed = watch.crossedEnd || watch.tiedEnd || watch.crossedMiddle;
    if (runs) {
        ++counts.walks;
        counts.crossedEnd += watch.crossedEnd > 0;
        counts.tiedEnd += watch.tiedEnd > 0 && watch.crossedEnd == 0;
        counts.crossedMiddle += watch.crossedMiddle > 0;
        counts.endWritten += tv1dEndWritten > 0;
    }

    bool moderate = runs && lambda <= 1e100;
    for (int32_t k = 0; moderate && k < width; ++k)
        moderate = std::fabs(input[k]) <= 1e100;
    if (moderate) {
        check(firstOptimalityFault(input, output1, width, lambda) < 0);
        counts.checkedCrossed += crossed;
    }

    delete[] input;
    delete[] output1;
    delete[] output2;
    delete[] output3;
    return 0;
}
