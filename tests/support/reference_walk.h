#ifndef KESPAR_TESTS_REFERENCE_WALK_H
#define KESPAR_TESTS_REFERENCE_WALK_H

#include <cstdint>

// The first, plain reading of the walk, kept to compare the product with, bit
// for bit, and to time it against. Not part of the product.
extern "C" void TV1D_reference(const double* input, double* output, int32_t width, double lambda);

// The same walk over any number type with +, -, / by an int and <: double for
// TV1D_reference, exact rationals for the exact walk of the tests. One pass per
// loop turn, the right-end test at the top of every pass, each step exactly in
// the order of its derivation, and the product's one addition to the written
// steps: bounds crossed under rounding at the right end (highLevel <= lowLevel
// there) make R1 and R2 start the rest afresh, as a jump in the middle does.
// With afreshWhenCrossed false it runs the written steps alone.
//
// The watch sees the bounds where they can cross: watch.end(lowLevel,
// highLevel) at the top of each right-end pass, watch.moved(pos, lowLevel,
// highLevel) after each ordinary step that takes a sample. An empty watch
// costs nothing.
struct NoWatch {
    template <typename Real> void end(const Real&, const Real&) {}
    template <typename Real> void moved(int32_t, const Real&, const Real&) {}
};

// Counts the passes at which the watched walk's bounds were crossed
// (highLevel < lowLevel) or tied (equal): at the top of a right-end pass, and
// after an ordinary step before the last sample.
struct CrossWatch {
    int32_t width;
    int64_t crossedEnd = 0, crossedMiddle = 0, tiedEnd = 0, tiedMiddle = 0;

    explicit CrossWatch(int32_t w) : width(w) {}
    template <typename Real> void end(const Real& low, const Real& high)
    {
        crossedEnd += high < low;
        tiedEnd += high == low;
    }
    template <typename Real> void moved(int32_t pos, const Real& low, const Real& high)
    {
        if (pos < width - 1) {
            crossedMiddle += high < low;
            tiedMiddle += high == low;
        }
    }
};

template <typename Real, typename Watch>
void referenceWalk(const Real* input, Real* output, const int32_t width, const Real& lambda,
                   Watch& watch, const bool afreshWhenCrossed = true)
{
    if (width <= 0 || lambda < 0)
        return;

    const Real negLambda = -lambda;
    const Real twoLambda = 2 * lambda;
    int32_t segStart = 0;
    int32_t pos = 0;
    int32_t lowMark = 0;
    int32_t highMark = 0;
    Real lowSlack = lambda;
    Real highSlack = negLambda;
    Real lowLevel = input[0] - lambda;
    Real highLevel = input[0] + lambda;

    for (;;) {
        if (pos == width - 1) {
            watch.end(lowLevel, highLevel);
            const bool crossed = afreshWhenCrossed && highLevel <= lowLevel;
            if (lowSlack < 0) {
                do
                    output[segStart++] = lowLevel;
                while (segStart <= lowMark);
                if (segStart == width) /* all written */
                    return;
                pos = lowMark = segStart;
                lowLevel = input[segStart];
                lowSlack = lambda;
                if (crossed) { /* the rest afresh, as after a downward jump */
                    highMark = segStart;
                    highLevel = twoLambda + lowLevel;
                    highSlack = negLambda;
                } else {
                    highSlack = (lowLevel + lambda) - highLevel;
                }
                continue;
            }
            if (highSlack > 0) {
                do
                    output[segStart++] = highLevel;
                while (segStart <= highMark);
                if (segStart == width) /* all written */
                    return;
                pos = highMark = segStart;
                highLevel = input[segStart];
                highSlack = negLambda;
                if (crossed) { /* the rest afresh, as after an upward jump */
                    lowMark = segStart;
                    lowLevel = highLevel - twoLambda;
                    lowSlack = lambda;
                } else {
                    lowSlack = (highLevel - lambda) - lowLevel;
                }
                continue;
            }
            lowLevel = lowLevel + lowSlack / (pos - segStart + 1);
            do
                output[segStart++] = lowLevel;
            while (segStart <= pos);
            return;
        }

        const Real& v = input[pos + 1];
        lowSlack = lowSlack + (v - lowLevel);
        if (lowSlack < negLambda) {
            do
                output[segStart++] = lowLevel;
            while (segStart <= lowMark);
            if (segStart == width) /* all written */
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
            if (segStart == width) /* all written */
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
        watch.moved(pos, lowLevel, highLevel);
    }
}

#endif
