// One call of mexFunction made from bytes, through the stand-in host: the
// gateway fuzz harness's body (fuzz/gateway_fuzz.cpp, the gateway linked in),
// and its seeds replayed through a module that a runner has loaded. Bytes
// become a call (argument count, requested outputs, and for every argument its
// class, complexity, sparsity, dimensions and values; arrays too large to hold
// are shape-only). The expected outcome comes from the harness's own reading of
// the argument rules, below, and the call must match it: exactly the expected
// message with no output stored, or a 1-by-n real double row whose first width
// entries are the kernel's result and whose tail is zero. No array may be left
// alive after the harness destroys its own.

#include "TV1D_denoise.h"
#include "fuzz_input.h"
#include "gateway_table.h"
#include "mxtest.h"
#include "replay.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Elements above this count are not held: the array is shape-only.
const size_t kMaxHeld = 256;

struct Arg {
    mxtestClass cls;
    bool complex;
    bool sparse;
    std::vector<size_t> dims; // as the host reports them: two at least
    std::vector<double> values;
    bool shapeOnly;
    size_t count() const
    {
        size_t c = 1;
        for (size_t d : dims)
            c *= d;
        return c;
    }
};

size_t dimension(Reader& in)
{
    const uint8_t b = in.byte();
    if (b < 0xf0)
        return b % 9; // 0 .. 8
    // 2^32 is 0 in a 32-bit host's size_t, as that host would see it.
    const uint64_t huge[] = {65536, 2147483647, 2147483648u, 2147483649u, 4294967296u, 3000000000u};
    return static_cast<size_t>(huge[b % 6]);
}

double value(Reader& in)
{
    const uint8_t tag = in.byte();
    switch (tag % 8) {
    case 0:
        return fromBits(in.u64());
    case 1:
        return (int8_t)in.byte() % 12; // small integers: counts and widths
    case 2:
        return (int8_t)in.byte() / 4.0;
    default: {
        const double table[] = {0.0,
                                -0.0,
                                2.5,
                                std::numeric_limits<double>::quiet_NaN(),
                                HUGE_VAL,
                                -HUGE_VAL,
                                1e10,
                                2147483648.0,
                                2147483647.0,
                                -2147483648.0,
                                -2147483649.0,
                                -3.0,
                                0.5,
                                1e300,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min()};
        return table[in.byte() % (sizeof table / sizeof table[0])];
    }
    }
}

Arg argument(Reader& in)
{
    Arg a;
    const uint8_t kind = in.byte();
    // Mostly double, real and full, so that calls get past the checks.
    const uint8_t cls = (kind >> 5) & 7;
    a.cls = cls < 5 ? mxtestDOUBLE : (mxtestClass)(cls - 4); // single, int32, logical
    a.complex = (kind & 0x1f) == 1;
    a.sparse = (kind & 0x1f) == 2;
    const int ndims = (kind & 0x1f) == 3 ? 3 + in.byte() % 2 : 2;
    const uint8_t shape = in.byte();
    for (int i = 0; i < ndims; ++i) {
        // Shape 0: a row, 1: a column, 2: a scalar, else free dimensions.
        size_t d = 1;
        if (shape % 4 == 3 || (shape % 4 < 2 && i == 1 - shape % 4))
            d = dimension(in);
        size_t c; // a host's element count cannot overflow
        a.dims.push_back(__builtin_mul_overflow(a.count(), d, &c) ? 1 : d);
    }
    a.shapeOnly = a.count() > kMaxHeld;
    if (a.shapeOnly)
        a.complex = a.sparse = false; // a shape has a class and dimensions only
    else
        for (size_t k = 0; k < a.count(); ++k)
            a.values.push_back(value(in));
    return a;
}

mxArray* make(const Arg& a)
{
    if (a.shapeOnly)
        return mxtestCreateShape(a.cls, (int)a.dims.size(), a.dims.data());
    return mxtestCreateArray(a.cls, a.complex, a.sparse, (int)a.dims.size(), a.dims.data(),
                             a.values.data());
}

// The argument rules, in the order they apply. Returns the message the call
// must raise, or "" when it must succeed.
std::string expectedMessage(int nlhs, int nrhs, const std::vector<Arg>& args)
{
    if (nrhs != 3)
        return "There should be 3 input arguments.";
    if (nlhs >= 2)
        return "Too many output arguments.";
    const Arg& x = args[0];
    size_t columns = 1;
    for (size_t i = 1; i < x.dims.size(); ++i)
        columns *= x.dims[i];
    const bool vector = x.dims[0] == 1 || columns == 1;
    if (x.cls != mxtestDOUBLE || x.complex || x.sparse || x.dims.size() != 2 || !vector)
        return "x must be a vector (double, non-sparse).";
    if (x.count() >= ((size_t)1 << 31))
        return "x must have at most 2147483647 elements.";
    const double n = (double)x.count();

    const Arg& w = args[1];
    if (w.cls != mxtestDOUBLE || w.count() != 1)
        return "width must be an integer scalar.";
    const double width = w.values[0];
    if (!(std::trunc(width) == width && width >= -2147483648.0 && width <= 2147483647.0))
        return "width must be an integer scalar.";
    if (width > n)
        return "width must be equal or smaller than signal length.";

    const Arg& l = args[2];
    if (l.cls != mxtestDOUBLE || l.count() != 1)
        return "lambda must be a double  scalar.";
    if (l.values[0] < 0)
        return "lambda must be nonnegative.";
    return "";
}

} // namespace

void runGatewayInput(MexFunctionPtr mexFunction, const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const uint8_t counts = in.byte();
    const int nrhsTable[] = {3, 3, 3, 3, 3, 0, 1, 2, 4, 5, -1, 3};
    const int nlhsTable[] = {1, 1, 0, 1, 2, 3, -1, 1};
    const int nrhs = nrhsTable[(counts & 0x0f) % 12];
    const int nlhs = nlhsTable[counts >> 5];

    std::vector<Arg> args;
    for (int i = 0; i < nrhs; ++i)
        args.push_back(argument(in));
    const std::string expected = expectedMessage(nlhs, nrhs, args);
    // The harness asks the host for no result it cannot hold: a shape-only x
    // is passed only where a check before the result refuses the call.
    if (expected.empty() && args[0].shapeOnly)
        return;

    const long liveBefore = mxtestLiveArrays();
    std::vector<mxArray*> prhs;
    for (const Arg& a : args)
        prhs.push_back(make(a));
    std::vector<mxArray*> plhs(nlhs > 1 ? nlhs : 1, nullptr);

    std::string raised;
    bool failed = false;
    try {
        mexFunction(nlhs, plhs.data(), nrhs, const_cast<const mxArray**>(prhs.data()));
    } catch (const mxtestError& e) {
        failed = true;
        raised = e.message;
    }

    if (!expected.empty()) {
        check(failed && raised == expected);
        for (mxArray* p : plhs)
            check(p == nullptr);
    } else {
        check(!failed);
        for (size_t i = 1; i < plhs.size(); ++i)
            check(plhs[i] == nullptr);
        const mxArray* y = plhs[0];
        const size_t n = args[0].count();
        check(y != nullptr && mxIsDouble(y) && !mxIsComplex(y) && !mxIsSparse(y));
        check(mxGetNumberOfDimensions(y) == 2 && mxGetM(y) == 1 && mxGetN(y) == n);
        check(mxGetNumberOfElements(y) == n);
        const int32_t width = (int32_t)args[1].values[0];
        const int32_t head = width > 0 ? width : 0;
        // The head is the kernel's result on the samples, the tail is zero.
        std::vector<double> want(n, 0.0);
        TV1D_denoise(args[0].values.data(), want.data(), width, args[2].values[0]);
        const double* got = mxGetPr(y);
        for (size_t k = 0; k < n; ++k)
            check(bitsOf(got[k]) == ((int32_t)k < head ? bitsOf(want[k]) : 0));
        mxtestDestroyArray(plhs[0]);
    }
    for (mxArray* a : prhs)
        mxtestDestroyArray(a);
    check(mxtestLiveArrays() == liveBefore);
}

int replayGatewaySeeds(MexFunctionPtr mexFunction, int count, char* const* files)
{
    return replaySeeds(count, files, [mexFunction](const uint8_t* data, size_t size) {
        runGatewayInput(mexFunction, data, size);
    });
}
