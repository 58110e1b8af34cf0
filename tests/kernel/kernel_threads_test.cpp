// The kernel on many threads at once: one shared input, one output per thread,
// every output equal to a single-threaded run bit for bit. Built under
// ThreadSanitizer (the tsan preset), which reports any shared write.
#include "TV1D_denoise.h"
#include "bits.h"
#include "signals.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

TEST(KernelThreads, SharedInputDistinctOutputs)
{
    const int32_t n = 20000;
    Rng rng(7);
    const std::vector<double> input = stepsSignal(rng, n, 64, 10, 0.3); /* both kinds of jump */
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
