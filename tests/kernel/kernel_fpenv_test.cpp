// The kernel runs in its caller's floating-point environment, which a host may
// have changed (a library built with -ffast-math sets flush-to-zero and
// denormals-are-zero for the whole process; a host may change the rounding or
// unmask exceptions). The results must not change: each environment below is
// set around one call, and the bits must equal those of the default
// environment, with the caller's control state as it was afterwards.
#include "TV1D_denoise.h"
#include "bits.h"
#include "reference_walk.h"
#include "signals.h"

#include <gtest/gtest.h>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace
{

#if defined(__x86_64__) || defined(__i386__)
// MXCSR without its exception flags (bits 0 to 5), which the kernel may raise.
using Control = uint32_t;
Control control()
{
    return _mm_getcsr() & ~0x3fu;
}
void setControl(Control c)
{
    _mm_setcsr(c);
}
const Control kFlush = 0x8040; /* flush to zero, denormals are zero */
const Control kRounding = 0x6000;
const Control kDown = 0x2000, kUp = 0x4000, kTowardZero = 0x6000;
const Control kTraps = 0, kMasks = 0x1f80; /* every exception unmasked */
#elif defined(__aarch64__)
// FPCR; the exception flags are in FPSR.
using Control = uint64_t;
Control control()
{
    uint64_t c;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(c));
    return c;
}
void setControl(Control c)
{
    __asm__ __volatile__("msr fpcr, %0" : : "r"(c));
}
const Control kFlush = 1u << 24; /* FZ */
const Control kRounding = 3u << 22;
const Control kUp = 1u << 22, kDown = 2u << 22, kTowardZero = 3u << 22;
const Control kTraps = 0x9f00, kMasks = 0; /* every trap enabled, where there are traps */
#endif

struct Environment {
    const char* name;
    Control set;   /* bits set */
    Control clear; /* bits cleared */
    bool traps;
};

const Environment kEnvironments[] = {
    {"flush_to_zero", kFlush, 0, false},
    {"round_down", kDown, kRounding, false},
    {"round_up", kUp, kRounding, false},
    {"round_toward_zero", kTowardZero, kRounding, false},
    {"flush_round_down", kFlush | kDown, kRounding, false},
    {"flush_round_up", kFlush | kUp, kRounding, false},
    {"flush_round_toward_zero", kFlush | kTowardZero, kRounding, false},
    {"exceptions_unmasked", kTraps, kMasks, true},
};

struct Signal {
    const char* name;
    std::vector<double> y;
    double lambda;
};

std::vector<double> scaled(std::vector<double> y, double by, double plus = 0)
{
    for (double& v : y)
        v = plus + by * v;
    return y;
}

std::vector<double> withAt(std::vector<double> y, size_t at, double v)
{
    y[at] = v;
    return y;
}

std::vector<double> noisyRamp(Rng& rng, int32_t n, double slope, double sigma)
{
    std::vector<double> y = rampSignal(n, 0.1, slope);
    for (double& v : y)
        v += sigma * rng.gaussian();
    return y;
}

// Signals whose slacks and levels go subnormal, whose sums round or overflow,
// one with a smooth stretch that the kernel skips, NaN and infinity, and a
// lambda that only its sign keeps from being used.
std::vector<Signal> signals()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Rng rng(15);
    return {
        {"subnormal_noise", scaled(noiseSignal(rng, 500, 1), 0x1p-1060), 0x1p-1062},
        {"noise_near_least_normal", scaled(noiseSignal(rng, 500, 1), 0x1p-1024, 0x1p-1020),
         0x1p-1026},
        {"steps_into_subnormal", scaled(stepsSignal(rng, 2000, 100, 10, 1), 0x1p-1030), 0x1p-1031},
        {"noise", noiseSignal(rng, 500, 1), 1},
        {"sine", sineSignal(rng, 2000, 512, 10, 1), 10},
        {"noisy_ramp", noisyRamp(rng, 3000, 1e-3, 1e-4), 10},
        {"overflowing_sums", scaled(noiseSignal(rng, 500, 1), 0x1p1021), 0x1p1021},
        {"nan_sample", withAt(noiseSignal(rng, 300, 1), 150, nan), 1},
        {"inf_sample", withAt(noiseSignal(rng, 100, 1), 40, inf), 1},
        {"nan_lambda", noiseSignal(rng, 100, 1), nan},
        {"inf_lambda", noiseSignal(rng, 100, 1), inf},
        /* negative, so nothing is written; read as 0 where denormals are zero */
        {"tiny_negative_lambda", noiseSignal(rng, 100, 1), -0x1p-1070},
    };
}

using Kernel = void (*)(const double*, double*, int32_t, double);

struct Result {
    std::vector<double> x;
    Control set;   /* the control state set for the call, as the hardware keeps it */
    Control after; /* and as the call left it */
};

Result runIn(Kernel kernel, const Environment& e, const Signal& s)
{
    Result r{std::vector<double>(s.y.size()), 0, 0};
    const Control caller = control();
    setControl((caller & ~e.clear) | e.set);
    r.set = control();
    kernel(s.y.data(), r.x.data(), static_cast<int32_t>(r.x.size()), s.lambda);
    r.after = control();
    setControl(caller);
    return r;
}

std::vector<double> inDefault(Kernel kernel, const Signal& s)
{
    std::vector<double> x(s.y.size());
    kernel(s.y.data(), x.data(), static_cast<int32_t>(x.size()), s.lambda);
    return x;
}

TEST(KernelFpEnv, SameBitsAndControlStateInEveryEnvironment)
{
    const std::vector<Signal> all = signals();
    for (const Environment& e : kEnvironments)
        for (const Signal& s : all) {
            const Result r = runIn(TV1D_denoise, e, s);
            EXPECT_EQ(bitsOf(r.x), bitsOf(inDefault(TV1D_denoise, s))) << e.name << ", " << s.name;
            EXPECT_EQ(r.after, r.set) << e.name << ", " << s.name;
        }
}

// The signals do show each environment: the plain walk, which keeps no guard,
// gives other bits under each one that does not trap.
TEST(KernelFpEnv, EachEnvironmentChangesThePlainWalk)
{
    const std::vector<Signal> all = signals();
    for (const Environment& e : kEnvironments) {
        if (e.traps)
            continue;
        bool changed = false;
        for (const Signal& s : all)
            changed = changed ||
                      bitsOf(runIn(TV1D_reference, e, s).x) != bitsOf(inDefault(TV1D_reference, s));
        EXPECT_TRUE(changed) << e.name;
    }
}

} // namespace
