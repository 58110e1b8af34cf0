// The walk as first written: one pass per loop turn, the right-end test at the
// top of every pass, each step exactly in the order of its derivation. The
// product must agree with it bit for bit; the benchmark times both.
// Compiled like the product: -ffp-contract=off, SSE2, no -ffast-math.
#include "reference_walk.h"

extern "C" void TV1D_reference(const double* input, double* output, const int32_t width,
                               const double lambda)
{
    if (width <= 0 || lambda < 0)
        return;

    const double negLambda = -lambda;
    const double twoLambda = 2 * lambda;
    int32_t segStart = 0;
    int32_t pos = 0;
    int32_t lowMark = 0;
    int32_t highMark = 0;
    double lowSlack = lambda;
    double highSlack = negLambda;
    double lowLevel = input[0] - lambda;
    double highLevel = input[0] + lambda;

    for (;;) {
        if (pos == width - 1) {
            if (lowSlack < 0) {
                do
                    output[segStart++] = lowLevel;
                while (segStart <= lowMark);
                if (segStart == width) /* bounds crossed: all written */
                    return;
                pos = lowMark = segStart;
                lowLevel = input[segStart];
                lowSlack = lambda;
                highSlack = (lowLevel + lambda) - highLevel;
                continue;
            }
            if (highSlack > 0) {
                do
                    output[segStart++] = highLevel;
                while (segStart <= highMark);
                if (segStart == width) /* bounds crossed: all written */
                    return;
                pos = highMark = segStart;
                highLevel = input[segStart];
                highSlack = negLambda;
                lowSlack = (highLevel - lambda) - lowLevel;
                continue;
            }
            lowLevel = lowLevel + lowSlack / (pos - segStart + 1);
            do
                output[segStart++] = lowLevel;
            while (segStart <= pos);
            return;
        }

        const double v = input[pos + 1];
        lowSlack = lowSlack + (v - lowLevel);
        if (lowSlack < negLambda) {
            do
                output[segStart++] = lowLevel;
            while (segStart <= lowMark);
            if (segStart == width) /* bounds crossed: all written */
                return;
            pos = lowMark = highMark = segStart;
            lowLevel = input[segStart];
            highLevel = twoLambda + lowLevel;
            lowSlack = lambda;
            highSlack = negLambda;
            continue;
        }
        highSlack = highSlack + (v - highLevel);
        if (highSlack > lambda) {
            do
                output[segStart++] = highLevel;
            while (segStart <= highMark);
            if (segStart == width) /* bounds crossed: all written */
                return;
            pos = lowMark = highMark = segStart;
            highLevel = input[segStart];
            lowLevel = highLevel - twoLambda;
            lowSlack = lambda;
            highSlack = negLambda;
            continue;
        }
        ++pos;
        if (lowSlack >= lambda) {
            lowMark = pos;
            lowLevel = lowLevel + (lowSlack - lambda) / (pos - segStart + 1);
            lowSlack = lambda;
        }
        if (highSlack <= negLambda) {
            highMark = pos;
            highLevel = highLevel + (highSlack + lambda) / (pos - segStart + 1);
            highSlack = negLambda;
        }
    }
}
