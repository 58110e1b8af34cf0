/* The stand-in host's array library: a minimal array model with a class, a
 * real/complex and a full/sparse flag, any number of dimensions, and data kept
 * dense in column-major order. */

#define KESPAR_HOST_BUILD
#include "mxtest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct mxArray_tag {
    mxtestClass cls;
    bool complex;
    bool sparse;
    int ndims;
    size_t* dims;
    size_t count;
    double* real; /* every class is held as binary64 values */
    double* imag;
};

static long liveArrays = 0;

static size_t product(int ndims, const size_t* dims)
{
    size_t count = 1;
    for (int i = 0; i < ndims; ++i)
        count *= dims[i];
    return count;
}

static mxArray* newArray(mxtestClass cls, bool complex, bool sparse, int ndims, const size_t* dims)
{
    mxArray* a = static_cast<mxArray*>(std::calloc(1, sizeof(mxArray)));
    a->cls = cls;
    a->complex = complex;
    a->sparse = sparse;
    a->ndims = ndims < 2 ? 2 : ndims;
    a->dims = static_cast<size_t*>(std::calloc(a->ndims, sizeof(size_t)));
    for (int i = 0; i < a->ndims; ++i)
        a->dims[i] = i < ndims ? dims[i] : 1;
    a->count = product(a->ndims, a->dims);
    ++liveArrays;
    return a;
}

/* calloc of one element at least, so that an empty array has a data address. */
static double* zeros(size_t count)
{
    return static_cast<double*>(std::calloc(count ? count : 1, sizeof(double)));
}

extern "C" {

mxArray* mxtestCreateArray(mxtestClass cls, bool complex, bool sparse, int ndims,
                           const size_t* dims, const double* values)
{
    mxArray* a = newArray(cls, complex, sparse, ndims, dims);
    a->real = zeros(a->count);
    if (values)
        std::memcpy(a->real, values, a->count * sizeof(double));
    if (complex)
        a->imag = zeros(a->count);
    return a;
}

mxArray* mxtestCreateShape(mxtestClass cls, int ndims, const size_t* dims)
{
    return newArray(cls, false, false, ndims, dims);
}

void mxtestDestroyArray(mxArray* a)
{
    if (!a)
        return;
    std::free(a->real);
    std::free(a->imag);
    std::free(a->dims);
    std::free(a);
    --liveArrays;
}

long mxtestLiveArrays(void)
{
    return liveArrays;
}

bool mxIsDouble(const mxArray* a)
{
    return a->cls == mxtestDOUBLE;
}

bool mxIsComplex(const mxArray* a)
{
    return a->complex;
}

bool mxIsSparse(const mxArray* a)
{
    return a->sparse;
}

int mxGetNumberOfDimensions_700(const mxArray* a)
{
    return a->ndims;
}

size_t mxGetM(const mxArray* a)
{
    return a->dims[0];
}

/* As the host does for more than two dimensions: all but the first folded. */
size_t mxGetN(const mxArray* a)
{
    return product(a->ndims - 1, a->dims + 1);
}

size_t mxGetNumberOfElements(const mxArray* a)
{
    return a->count;
}

double* mxGetPr(const mxArray* a)
{
    return a->real;
}

double mxGetScalar(const mxArray* a)
{
    return a->count && a->real ? a->real[0] : 0.0;
}

mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity)
{
    const size_t dims[2] = {static_cast<size_t>(m < 0 ? 0 : m), static_cast<size_t>(n < 0 ? 0 : n)};
    return mxtestCreateArray(mxtestDOUBLE, complexity == mxCOMPLEX, false, 2, dims, nullptr);
}
}
