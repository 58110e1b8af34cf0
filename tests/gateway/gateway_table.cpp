// The gateway's cases: one table, run against every build of the module.
#include "gateway_table.h"

#include "TV1D_denoise.h"
#include "bits.h"
#include "mxtest.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Each table row pairs an argument list with the outcome it must have, either an error text or a
// result. runGatewayTable hands the rows to runRow one at a time, which builds the arrays with
// make, calls the module and judges the outcome by message, shape, bits and number of live arrays.
// Results are held against kernelResult too, so module, kernel and any listed numbers must agree
// to the bit. The live count ties the rows together, as it must be back at 0 when a row ends.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// runRow compares these texts whole with what the module raises, so spacing and full stops count,
// including the two spaces in kLambdaMsg.
const char* const kCountMsg = "There should be 3 input arguments.";
const char* const kOutputsMsg = "Too many output arguments.";
const char* const kXMsg = "x must be a vector (double, non-sparse).";
const char* const kXSizeMsg = "x must have at most 2147483647 elements.";
const char* const kWidthMsg = "width must be an integer scalar.";
const char* const kLengthMsg = "width must be equal or smaller than signal length.";
const char* const kLambdaMsg = "lambda must be a double  scalar.";
const char* const kNegativeMsg = "lambda must be nonnegative.";

// Plain data for one argument, which the table can hold and copy freely; make turns it into a new
// mxArray for each row that uses it.
struct Arg {
    mxtestClass cls = mxtestDOUBLE;
    bool complex = false;
    bool sparse = false;
    std::vector<size_t> dims;
    std::vector<double> values; // all elements, column-major; empty: zeros
    bool shapeOnly = false;     // dimensions without data
};

Arg array(std::vector<size_t> dims, std::vector<double> values = {})
{
    Arg a;
    a.dims = std::move(dims);
    a.values = std::move(values);
    return a;
}
Arg row(std::vector<double> values)
{
    // values is copied, not moved, because the evaluation order of arguments is unspecified and a
    // move could empty it before its size is read.
    return array({1, values.size()}, values);
}
Arg column(std::vector<double> values)
{
    return array({values.size(), 1}, values);
}
Arg scalar(double v)
{
    return array({1, 1}, {v});
}
Arg ofClass(mxtestClass cls, Arg a)
{
    // Only the class changes and the values stay doubles, so x_int32 differs from a good x in its
    // class alone.
    a.cls = cls;
    return a;
}
Arg complexOf(Arg a)
{
    a.complex = true;
    return a;
}
Arg sparseOf(Arg a)
{
    a.sparse = true;
    return a;
}
Arg shape(std::vector<size_t> dims)
{
    // A row can claim 2147483648 elements without the table holding 16 GiB of doubles. Such a row
    // must expect an error, since kernelResult takes the length from values.
    Arg a = array(std::move(dims));
    a.shapeOnly = true;
    return a;
}

// args runs x, width, lambda. A row with a null message needs all three, with values listed for
// width and lambda, because kernelResult reads their first entries.
struct Row {
    const char* name;
    int nlhs;
    std::vector<Arg> args;
    const char* message; // the expected error, or nullptr for a result
    // A result's entries, when listed; every result is also compared with a
    // direct call of the kernel on x's values.
    std::optional<std::vector<double>> expected = std::nullopt;
};

// These constants and kRows are initialised at start-up in the order written, so they must stay
// above the rows that copy them.
const std::vector<double> kDigits = {3, 1, 4, 1, 5, 9, 2, 6};
const Arg kX = row(kDigits);
const Arg kOne = scalar(1);

// The listed results can be worked by hand. In "row", with lambda 1, the first four samples have
// mean 2.25 and rise by 1/4 to 2.5 towards the higher 5; 5 stays, the peak 9 drops by 2 to 7, the
// dip 2 rises by 2 to 4, and the last 6 drops by 1 to 5. In "x_2e32_plus_5" the length cut to 32
// bits would be 5, equal to the width, so only a check on the full length raises the error.
const Row kRows[] = {
    // Argument counts come first, then the output count.
    {"two_inputs", 1, {kX, scalar(8)}, kCountMsg},
    {"four_inputs", 1, {kX, scalar(8), kOne, kOne}, kCountMsg},
    {"two_inputs_two_outputs", 2, {kX, scalar(8)}, kCountMsg},
    {"four_inputs_two_outputs", 2, {kX, scalar(8), kOne, kOne}, kCountMsg},
    {"zero_outputs", 0, {kX, scalar(8), kOne}, nullptr, {{2.5, 2.5, 2.5, 2.5, 5, 7, 4, 5}}},
    {"two_outputs", 2, {kX, scalar(8), kOne}, kOutputsMsg},

    // x
    {"row", 1, {kX, scalar(8), kOne}, nullptr, {{2.5, 2.5, 2.5, 2.5, 5, 7, 4, 5}}},
    {"column", 1, {column({1, 2, 3, 4, 5}), scalar(5), kOne}, nullptr, {{2, 2, 3, 4, 4}}},
    {"x_0x0", 1, {array({0, 0}), scalar(0), kOne}, kXMsg},
    {"x_1x0", 1, {array({1, 0}), scalar(0), kOne}, nullptr, {{}}},
    {"x_0x1", 1, {array({0, 1}), scalar(0), kOne}, nullptr, {{}}},
    {"x_2x3", 1, {array({2, 3}, {1, 2, 3, 4, 5, 6}), scalar(1), kOne}, kXMsg},
    {"x_three_dims", 1, {array({1, 1, 3}, {1, 2, 3}), scalar(1), kOne}, kXMsg},
    {"x_single", 1, {ofClass(mxtestSINGLE, kX), scalar(8), kOne}, kXMsg},
    {"x_int32", 1, {ofClass(mxtestINT32, kX), scalar(8), kOne}, kXMsg},
    {"x_logical", 1, {ofClass(mxtestLOGICAL, row({1, 0, 1})), scalar(3), kOne}, kXMsg},
    {"x_complex", 1, {complexOf(kX), scalar(8), kOne}, kXMsg},
    {"x_sparse", 1, {sparseOf(kX), scalar(8), kOne}, kXMsg},
    {"x_2e31_row", 1, {shape({1, 2147483648u}), scalar(1), kOne}, kXSizeMsg},
    {"x_2e31_column", 1, {shape({2147483648u, 1}), scalar(1), kOne}, kXSizeMsg},
#if SIZE_MAX > 0xffffffffu // a 32-bit host's arrays hold fewer than 2^32 elements
    {"x_2e32_plus_5", 1, {shape({1, 4294967301u}), scalar(5), kOne}, kXSizeMsg},
#endif

    // width
    {"width_fraction", 1, {kX, scalar(2.5), kOne}, kWidthMsg},
    {"width_nan", 1, {kX, scalar(kNaN), kOne}, kWidthMsg},
    {"width_inf", 1, {kX, scalar(kInf), kOne}, kWidthMsg},
    {"width_minus_inf", 1, {kX, scalar(-kInf), kOne}, kWidthMsg},
    {"width_1e10", 1, {kX, scalar(1e10), kOne}, kWidthMsg},
    {"width_2e31", 1, {kX, scalar(2147483648.0), kOne}, kWidthMsg},
    {"width_minus_2e31_minus_1", 1, {kX, scalar(-2147483649.0), kOne}, kWidthMsg},
    {"width_two_elements", 1, {kX, row({1, 2}), kOne}, kWidthMsg},
    {"width_empty", 1, {kX, array({0, 0}), kOne}, kWidthMsg},
    {"width_int32", 1, {kX, ofClass(mxtestINT32, scalar(5)), kOne}, kWidthMsg},
    {"width_logical", 1, {kX, ofClass(mxtestLOGICAL, scalar(1)), kOne}, kWidthMsg},
    {"width_n", 1, {kX, scalar(8), kOne}, nullptr},
    {"width_n_plus_1", 1, {kX, scalar(9), kOne}, kLengthMsg},
    {"width_max_int32", 1, {kX, scalar(2147483647.0), kOne}, kLengthMsg},
    {"width_zero", 1, {kX, scalar(0), kOne}, nullptr, {std::vector<double>(8, 0.0)}},
    {"width_minus_zero", 1, {kX, scalar(-0.0), kOne}, nullptr, {std::vector<double>(8, 0.0)}},
    {"width_negative", 1, {kX, scalar(-3), kOne}, nullptr, {std::vector<double>(8, 0.0)}},
    {"width_min_int32",
     1,
     {kX, scalar(-2147483648.0), kOne},
     nullptr,
     {std::vector<double>(8, 0.0)}},
    {"width_below_n", 1, {kX, scalar(5), kOne}, nullptr, {{2.5, 2.5, 2.5, 2.5, 4, 0, 0, 0}}},
    {"width_complex", 1, {kX, complexOf(scalar(3)), kOne}, nullptr},
    {"width_sparse", 1, {kX, sparseOf(scalar(3)), kOne}, nullptr},
    {"width_three_dims", 1, {kX, array({1, 1, 1}, {4}), kOne}, nullptr},

    // lambda
    {"lambda_empty", 1, {kX, scalar(8), array({0, 0})}, kLambdaMsg},
    {"lambda_two_elements", 1, {kX, scalar(8), row({1, 2})}, kLambdaMsg},
    {"lambda_single", 1, {kX, scalar(8), ofClass(mxtestSINGLE, kOne)}, kLambdaMsg},
    {"lambda_int32", 1, {kX, scalar(8), ofClass(mxtestINT32, kOne)}, kLambdaMsg},
    {"lambda_nan", 1, {kX, scalar(5), scalar(kNaN)}, nullptr},
    {"lambda_inf", 1, {kX, scalar(8), scalar(kInf)}, nullptr},
    {"lambda_negative", 1, {kX, scalar(8), scalar(-1)}, kNegativeMsg},
    {"lambda_minus_inf", 1, {kX, scalar(8), scalar(-kInf)}, kNegativeMsg},
    {"lambda_minus_zero", 1, {kX, scalar(8), scalar(-0.0)}, nullptr, {kDigits}},
    {"lambda_zero_returns_x",
     1,
     {column({0.1, -2.5, 1e300, 5e-324, -7}), scalar(5), scalar(0)},
     nullptr,
     {{0.1, -2.5, 1e300, 5e-324, -7}}},
    {"lambda_complex", 1, {kX, scalar(8), complexOf(kOne)}, nullptr},

    // The first failing check decides.
    {"bad_x_and_width", 1, {ofClass(mxtestSINGLE, kX), scalar(2.5), kOne}, kXMsg},
    {"bad_width_and_lambda", 1, {kX, scalar(kNaN), array({0, 0})}, kWidthMsg},
    {"long_width_and_bad_lambda", 1, {kX, scalar(9), array({0, 0})}, kLengthMsg},
    {"two_outputs_and_bad_x", 2, {array({2, 3}), scalar(1), kOne}, kOutputsMsg},
    {"huge_x_and_bad_width", 1, {shape({1, 2147483648u}), scalar(kNaN), kOne}, kXSizeMsg},

    // A whole call: a 1-by-8 x, width 5, lambda 0.5.
    {"one_call", 1, {row({0.3, 2, 1.7, -0.4, 5, 5.2, 4.9, 0}), scalar(5), scalar(0.5)}, nullptr},
};

mxArray* make(const Arg& a)
{
    // The complex and sparse flags are not passed on for a shape, so setting them there has no
    // effect.
    if (a.shapeOnly)
        return mxtestCreateShape(a.cls, (int)a.dims.size(), a.dims.data());
    return mxtestCreateArray(a.cls, a.complex, a.sparse, (int)a.dims.size(), a.dims.data(),
                             a.values.empty() ? nullptr : a.values.data());
}

// What the result must hold: the kernel run directly on x's values, after the
// same conversions as the gateway's, over a zero tail.
std::vector<double> kernelResult(const Row& r)
{
    // Dimensions, class and flags play no part here: a column x is handled like a row, and a
    // complex or sparse width counts by its first value.
    const std::vector<double>& x = r.args[0].values;
    std::vector<double> y(x.size(), 0.0);
    // The cast is exact because result rows hold whole widths within int32_t, down to -2147483648;
    // a value outside that range would be undefined behaviour.
    const int32_t width = (int32_t)r.args[1].values[0];
    TV1D_denoise(x.data(), y.data(), width, r.args[2].values[0]);
    return y;
}

std::string describe(const std::vector<double>& v)
{
    std::string s;
    char buf[40];
    for (double d : v) {
        // 17 significant digits tell any two different finite doubles apart, so a mismatch in the
        // last bit is visible in the message.
        std::snprintf(buf, sizeof buf, " %.17g", d);
        s += buf;
    }
    return s;
}

// Runs one row; returns an empty string when it passes, else what went wrong.
std::string runRow(MexFunctionPtr mexFunction, const Row& r)
{
    std::vector<mxArray*> inputs;
    for (const Arg& a : r.args)
        inputs.push_back(make(a));
    // Read after the inputs are made, so that any difference later comes from the call: with three
    // inputs and nothing else alive, 3 must remain after an error and 4 after a result.
    const long liveBefore = mxtestLiveArrays();
    // Both slots exist whatever nlhs says, so a result is expected in slot 0 even for nlhs 0, and
    // a stray write to slot 1 is noticed.
    mxArray* outputs[2] = {nullptr, nullptr};

    std::string failure;
    std::optional<std::string> message;
    try {
        mexFunction(r.nlhs, outputs, (int)inputs.size(),
                    const_cast<const mxArray**>(inputs.data()));
    } catch (const mxtestError& e) {
        // Copied into a string because the exception object is gone once the handler ends. An
        // unset message means that the call returned.
        message = e.message;
    }

    // The tests form one chain, so a row reports only the first thing wrong with it.
    if (r.message) {
        if (!message)
            failure = std::string("returned, expected \"") + r.message + "\"";
        else if (*message != r.message)
            failure = "raised \"" + *message + "\", expected \"" + r.message + "\"";
        else if (outputs[0] || outputs[1])
            failure = "stored an output before raising its error";
        else if (mxtestLiveArrays() != liveBefore)
            failure = "left an array alive after its error";
    } else if (message) {
        failure = "raised \"" + *message + "\"";
    } else if (!outputs[0]) {
        failure = "stored no result in slot 0";
    } else if (outputs[1]) {
        failure = "stored something in slot 1";
    } else {
        const mxArray* y = outputs[0];
        // The result's length follows x, not width: width 5 on 8 samples still gives 8 entries.
        const size_t n = mxGetNumberOfElements(inputs[0]);
        const std::vector<double> want = r.expected ? *r.expected : kernelResult(r);
        const std::vector<double> got(mxGetPr(y), mxGetPr(y) + mxGetNumberOfElements(y));
        // The result is a row even when x is a column, so a 5-by-1 x must give 1-by-5. Comparing
        // bits lets equal NaNs match and tells -0 from 0.
        if (!mxIsDouble(y) || mxIsComplex(y) || mxIsSparse(y) ||
            mxGetNumberOfDimensions_700(y) != 2 || mxGetM(y) != 1 || mxGetN(y) != n)
            failure = "result is not a real 1-by-n double array";
        else if (bitsOf(got) != bitsOf(want))
            failure = "result" + describe(got) + ", expected" + describe(want);
        else if (r.expected && bitsOf(kernelResult(r)) != bitsOf(want))
            failure = "the direct kernel call gives" + describe(kernelResult(r));
        else if (mxtestLiveArrays() != liveBefore + 1)
            failure = "made more arrays than its result";
    }

    // Cleanup runs for failed rows as well, so that their arrays do not upset the counts of the
    // next row.
    mxtestDestroyArray(outputs[0]);
    mxtestDestroyArray(outputs[1]);
    for (mxArray* a : inputs)
        mxtestDestroyArray(a);
    // An earlier failure is kept as the more telling one. The count is compared with 0, not
    // liveBefore, as the inputs are gone too.
    if (failure.empty() && mxtestLiveArrays() != 0)
        failure = "arrays left alive after the call";
    return failure;
}

} // namespace

int runGatewayTable(MexFunctionPtr mexFunction)
{
    int passed = 0;
    int failed = 0;
    for (const Row& r : kRows) {
        // A failed row does not stop the run, but an exception other than mxtestError passes
        // through runRow and ends it before the totals are printed.
        const std::string failure = runRow(mexFunction, r);
        if (failure.empty()) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAILED %s: %s\n", r.name, failure.c_str());
        }
    }
    std::printf("gateway: %d passed, %d failed\n", passed, failed);
    // stdout may be buffered in blocks when it is not a terminal, so the lines are pushed out
    // before the caller goes on.
    std::fflush(stdout);
    return failed;
}
