// The kernel on many threads at once: one shared input, one output per thread,
// every output equal to a single-threaded run bit for bit. Built under
// ThreadSanitizer (the tsan preset), which reports any shared write.
#include "TV1D_denoise.h"
#include "bits.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

uint64_t splitmix64(uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// Steps with noise: many segments of both kinds, re-scans after jumps.
std::vector<double> stepsWithNoise(int32_t n, uint64_t seed)
{
    std::vector<double> y(n);
    double level = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (splitmix64(seed) % 64 == 0)
            level += (double)(int64_t)(splitmix64(seed) % 21) - 10;
        y[k] = level + (double)(splitmix64(seed) >> 11) * 0x1p-53 - 0.5;
    }
    return y;
}

TEST(KernelThreads, SharedInputDistinctOutputs)
{
    const int32_t n = 20000;
    const std::vector<double> input = stepsWithNoise(n, 7);
    const double lambdas[] = {0.05, 1, 30};
    const int kThreads = 12;
    for (double lambda : lambdas) {
        std::vector<double> reference(n);
        TV1D_denoise(input.data(), reference.data(), n, lambda);

        std::vector<std::vector<double>> outputs(kThreads, std::vector<double>(n));
        // All threads start together, so the runs overlap.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (int repeat = 0; repeat < 4; ++repeat)
                    TV1D_denoise(input.data(), outputs[t].data(), n, lambda);
            });
        for (std::thread& th : threads)
            th.join();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(bitsOf(outputs[t]), bitsOf(reference))
                << "thread " << t << ", lambda " << lambda;
    }
}

} // namespace
