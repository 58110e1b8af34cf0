#ifndef KESPAR_HOST_MXTEST_H
#define KESPAR_HOST_MXTEST_H

/* What tests need of the stand-in host beyond the module's interface: making
 * and destroying arrays, counting the arrays alive, and the error that
 * mexErrMsgTxt throws to the caller of mexFunction. */

#include "mex.h"

#include <stddef.h>

typedef enum { mxtestDOUBLE, mxtestSINGLE, mxtestINT32, mxtestLOGICAL } mxtestClass;

extern "C" {

/* An array of the given class and dimensions. values, when not NULL, gives
 * every element's real part in column-major order (NULL: zero); a complex
 * array's imaginary parts are zero. A sparse array is only marked as sparse:
 * its values are kept dense. */
KESPAR_HOST_API mxArray* mxtestCreateArray(mxtestClass cls, bool complex, bool sparse, int ndims,
                                           const size_t* dims, const double* values);

/* An array that reports the given dimensions but holds no data (its data
 * address is NULL): for element counts too large to allocate. */
KESPAR_HOST_API mxArray* mxtestCreateShape(mxtestClass cls, int ndims, const size_t* dims);

KESPAR_HOST_API void mxtestDestroyArray(mxArray* a);

/* Arrays made and not yet destroyed, by the tests and by modules alike. */
KESPAR_HOST_API long mxtestLiveArrays(void);
}

/* Thrown by mexErrMsgTxt; the caller of mexFunction catches it. */
struct mxtestError {
    char message[256];
};

#endif
