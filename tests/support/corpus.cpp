// The corpus: each case drawn from its own seed, so that a case does not
// depend on how many numbers the cases before it drew. Only exact conversions
// and +, -, *, / in a fixed order (signals.h), so the cases have the same bits
// on every build.
#include "corpus.h"

#include "bits.h"
#include "signals.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

// The cases of the families below, then those of the noisy slow trends.
const int32_t kCases = 4000;
const int32_t kTrendCases = 32;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum Family {
    kNoise,
    kSteps,
    kWalk,
    kSine,
    kRampFamily,
    kRepeats,
    kConstant,
    kWorstCase,
    kSkipShapes,
    kOddSamples,
    kOddLambdas,
    kMean,
    kNearSpacing,
    kFamilies
};

CorpusCase drawCase(int32_t index)
{
    Rng rng(0xc0a9u + static_cast<uint64_t>(index) * 0x9e3779b97f4a7c15u);
    const Family family = static_cast<Family>(index % kFamilies);
    /* mostly short signals; one in 40 up to 3000 samples */
    const int32_t n = 1 + static_cast<int32_t>(rng.below(index % 40 == 0 ? 3000 : 200));
    const double scale = twoTo(static_cast<int>(rng.below(61)) - 30);
    const double lambdas[] = {0, 1e-3, 0.1, 1, 3, 10, 1e3, 1e6};
    double lambda = scale * lambdas[rng.below(8)];

    CorpusCase c;
    switch (family) {
    case kNoise:
        c.samples = noiseSignal(rng, n, scale);
        break;
    case kSteps: {
        const int32_t meanRun = 1 + static_cast<int32_t>(rng.below(100));
        const double sigma = scale * rng.uniform();
        c.samples = stepsSignal(rng, n, meanRun, 10 * scale, sigma);
        break;
    }
    case kWalk:
        c.samples = walkSignal(rng, n, scale);
        break;
    case kSine: {
        const int32_t period = 1 + static_cast<int32_t>(rng.below(500));
        const double sigma = scale * rng.uniform();
        c.samples = sineSignal(rng, n, period, 10 * scale, sigma);
        break;
    }
    case kRampFamily: {
        const double offset = scale * rng.gaussian();
        const double slope = scale * rng.gaussian() * 1e-2;
        c.samples = rampSignal(n, offset, slope);
        break;
    }
    case kRepeats: {
        const uint32_t levels = 1 + rng.below(4);
        c.samples = repeatsSignal(rng, n, levels, scale);
        break;
    }
    case kConstant: /* one segment whose value is the constant up to rounding */
        c.samples.assign(n, scale * (rng.uniform() * 2 - 1));
        break;
    case kWorstCase: /* every scan runs to the right end: short, it is quadratic */ {
        const int32_t m = 3 + static_cast<int32_t>(rng.below(60));
        lambda = scale * lambdas[1 + rng.below(7)];
        c.samples = worstCaseSignal(m, lambda);
        break;
    }
    case kSkipShapes: {
        const Shape shape = static_cast<Shape>(rng.below(kShapes));
        const double sign = rng.below(2) ? 1 : -1;
        const double slope = sign * scale * twoTo(static_cast<int>(rng.below(40)) - 36);
        const double offset = scale * (rng.uniform() * 2 - 1);
        c.samples = skipSignal(rng, shape, n, offset, slope);
        break;
    }
    case kOddSamples: /* infinities, NaN, signed zeros, subnormals, extremes */ {
        const double odd[] = {kInf,        -kInf,   kNaN,     -0.0,    0.0,
                              DBL_MIN / 3, DBL_MIN, -DBL_MAX, DBL_MAX, DBL_TRUE_MIN};
        c.samples = noiseSignal(rng, n, scale);
        for (uint32_t k = 1 + rng.below(3); k-- > 0;) {
            const uint32_t at = rng.below(n);
            c.samples[at] = odd[rng.below(10)];
        }
        break;
    }
    case kOddLambdas: {
        const double odd[] = {0.0, -0.0, kNaN, kInf, DBL_MAX, DBL_MAX / 2, DBL_MIN, DBL_TRUE_MIN};
        lambda = odd[rng.below(8)];
        c.samples = stepsSignal(rng, n, 10, scale, scale / 4);
        break;
    }
    case kMean: /* lambda so large that the result is one segment near the mean */ {
        const double large[] = {1e2, 1e4, 1e6, 1e8, 1e10, 1e12, 1e15, 1e16};
        lambda = scale * large[rng.below(8)];
        c.samples = noiseSignal(rng, n, scale);
        break;
    }
    case kNearSpacing: /* samples a few ulps apart, lambda near their spacing */ {
        const double spacing = scale * 0x1p-52;
        c.samples.resize(n);
        for (double& v : c.samples)
            v = scale + spacing * (static_cast<int>(rng.below(7)) - 3);
        lambda = spacing * (0.5 * (1 + rng.below(4)));
        break;
    }
    default:
        break;
    }

    /* most cases take every sample; some fewer, a few none */
    const int32_t length = static_cast<int32_t>(c.samples.size());
    switch (rng.below(20)) {
    case 0:
        c.width = -static_cast<int32_t>(rng.below(3));
        break;
    case 1:
    case 2:
    case 3:
        c.width = static_cast<int32_t>(rng.below(length + 1));
        break;
    default:
        c.width = length;
    }
    c.lambda = lambda;
    return c;
}

// Noisy slow trends, long and with lambda large against their slope, rising
// and falling: the walk's scans there run for hundreds of samples, so that it
// tries passages (kPassageScan), in the middle and at the right end. Each case
// from a seed of its own, mixed, so that no two cases draw the same numbers
// (splitmix64 from seeds its increment apart, as drawCase's are, draws one
// stream shifted by one).
enum Trend { kNoisyRamp, kNoisyWalk, kSlowSine, kNoisyDecay, kTrends };

CorpusCase drawTrend(int32_t index)
{
    Rng rng(Rng(0x7e9du + static_cast<uint64_t>(index)).next());
    const Trend trend = static_cast<Trend>(index % kTrends);
    /* 5000 to 12,000 samples; one case in four of each shape up to 30,000 */
    const uint32_t longer = index / kTrends % 4 == 3 ? 25001 : 7001;
    const int32_t n = 5000 + static_cast<int32_t>(rng.below(longer));
    const double scale = twoTo(static_cast<int>(rng.below(61)) - 30);
    const double sign = rng.below(2) ? 1 : -1;
    double lambda = 0;

    CorpusCase c;
    c.samples.resize(n);
    switch (trend) {
    case kNoisyRamp: /* slope 5e-4 to 2e-3, noise 0.01, lambda 40 or 80 */ {
        lambda = scale * (rng.below(2) ? 40 : 80);
        const double slope = sign * scale * 1e-3 * twoTo(static_cast<int>(rng.below(3)) - 1);
        const double offset = scale * rng.gaussian();
        for (int32_t i = 0; i < n; ++i)
            c.samples[i] = offset + slope * i + scale * 0.01 * rng.gaussian();
        break;
    }
    case kNoisyWalk: /* steps 1e-3 and a drift of 1e-4, noise 0.01, lambda 10 to 1000 */ {
        const double lambdas[] = {10, 100, 1000};
        lambda = scale * lambdas[rng.below(3)];
        const double drift = sign * scale * 1e-4;
        double s = scale * rng.gaussian();
        for (double& v : c.samples) {
            s += drift + scale * 1e-3 * rng.gaussian();
            v = s + scale * 0.01 * rng.gaussian();
        }
        break;
    }
    case kSlowSine: /* a period of n/2 to 4n samples, amplitude 1, noise 0.001, lambda 10 or 30 */ {
        lambda = scale * (rng.below(2) ? 10 : 30);
        const int32_t period = n / 2 + static_cast<int32_t>(rng.below(7 * (n / 2)));
        const double pi = 3.141592653589793;
        for (int32_t i = 0; i < n; ++i) {
            const double t = 2 * pi * (i % period) / period - pi; /* in [-pi, pi) */
            c.samples[i] = sign * scale * seriesSin(t) + scale * 0.001 * rng.gaussian();
        }
        break;
    }
    case kNoisyDecay: /* (1 - 3/n)**i, near exp(-3 i/n), noise 1e-4, lambda 1 or 2.5 */ {
        lambda = scale * (rng.below(2) ? 1 : 2.5);
        const double factor = 1 - 3.0 / n;
        double v = sign * scale;
        for (double& y : c.samples) {
            y = v + scale * 1e-4 * rng.gaussian();
            v *= factor;
        }
        break;
    }
    default:
        break;
    }

    /* one case in eight has an infinity or a NaN, in the second half, so
     * that passages come before it and meet it */
    if (rng.below(8) == 0) {
        const double nonFinite[] = {kInf, -kInf, kNaN};
        const int32_t at = n / 2 + static_cast<int32_t>(rng.below(n / 2));
        c.samples[at] = nonFinite[rng.below(3)];
    }

    /* one case in four takes from a quarter of the samples to all */
    c.width = n;
    if (rng.below(4) == 0)
        c.width = n / 4 + static_cast<int32_t>(rng.below(n - n / 4 + 1));
    c.lambda = lambda;
    return c;
}

} // namespace

std::vector<CorpusCase> corpusCases()
{
    std::vector<CorpusCase> cases;
    cases.reserve(kCases + kTrendCases);
    for (int32_t i = 0; i < kCases; ++i)
        cases.push_back(drawCase(i));
    for (int32_t i = 0; i < kTrendCases; ++i)
        cases.push_back(drawTrend(i));
    return cases;
}

uint64_t digestResult(uint64_t digest, const double* result, size_t n, int32_t width, double fill)
{
    for (size_t k = 0; k < n; ++k) {
        uint64_t word = bitsOf(result[k]);
        if (static_cast<int64_t>(k) >= width)
            word ^= bitsOf(fill);
        else if (std::isnan(result[k]))
            word = 0x7ff8000000000000u;
        for (int byte = 0; byte < 8; ++byte) {
            digest ^= (word >> (8 * byte)) & 0xff;
            digest *= 0x100000001b3u;
        }
    }
    return digest;
}

uint64_t corpusDigest(DenoiseFn denoise)
{
    /* a signalling NaN with a payload: no result entry is this */
    const double sentinel = fromBits(0x7ff400000000c0deu);
    uint64_t digest = kDigestStart;
    for (const CorpusCase& c : corpusCases()) {
        std::vector<double> result(c.samples.size(), sentinel);
        denoise(c.samples.data(), result.data(), c.width, c.lambda);
        digest = digestResult(digest, result.data(), result.size(), c.width, sentinel);
    }
    return digest;
}
