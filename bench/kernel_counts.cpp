// One call of the product and one of the first plain walk on one benchmark
// row, for counting instructions and mispredicted branches under Valgrind,
// which, unlike timings on a shared machine, repeat exactly:
//   kernel_counts FAMILY LAMBDA N
// scripts/counts.sh runs it for the rows and prints the ratios.
#include "TV1D_denoise.h"
#include "families.h"
#include "reference_walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int family = -1;
    for (int f = 0; argc == 4 && f <= kCleanSine; ++f)
        if (std::strcmp(argv[1], kFamilyNames[f]) == 0)
            family = f;
    if (family < 0) {
        std::fprintf(stderr, "usage: %s FAMILY LAMBDA N\n", argv[0]);
        return 2;
    }
    const int32_t n = std::atoi(argv[3]);
    const std::vector<double> y = makeSignal(static_cast<Family>(family), n, 1000 * family);
    std::vector<double> plain(n), product(n);
    TV1D_reference(y.data(), plain.data(), n, std::atof(argv[2]));
    TV1D_denoise(y.data(), product.data(), n, std::atof(argv[2]));
    return std::memcmp(plain.data(), product.data(), n * sizeof(double)) != 0;
}
