#ifndef KESPAR_MEX_H
#define KESPAR_MEX_H

/* The MEX host's interface as kespar's modules see it: the host operations that
 * the gateway calls, with 32-bit array sizes (the _700 entry points), as a host
 * built for 32-bit array dimensions provides them, and the module's entry
 * point. The project's own writing, so that the modules build where no MATLAB
 * is installed; mex.cmake lists the same operations for the link. */

#include <stddef.h>

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Host operations are imported by a module (and exported by the stand-in's own
 * libraries); mexFunction is exported by the module. */
#if defined(_WIN32)
#if defined(KESPAR_HOST_BUILD)
#define KESPAR_HOST_API __declspec(dllexport)
#else
#define KESPAR_HOST_API __declspec(dllimport)
#endif
#define KESPAR_MODULE_EXPORT __declspec(dllexport)
#else
#define KESPAR_HOST_API
#define KESPAR_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

/* libmx: arrays */
KESPAR_HOST_API bool mxIsDouble(const mxArray* a);
KESPAR_HOST_API bool mxIsComplex(const mxArray* a);
KESPAR_HOST_API bool mxIsSparse(const mxArray* a);
KESPAR_HOST_API int mxGetNumberOfDimensions_700(const mxArray* a);
KESPAR_HOST_API size_t mxGetM(const mxArray* a);
KESPAR_HOST_API size_t mxGetN(const mxArray* a);
KESPAR_HOST_API size_t mxGetNumberOfElements(const mxArray* a);
KESPAR_HOST_API double* mxGetPr(const mxArray* a);
KESPAR_HOST_API double mxGetScalar(const mxArray* a);
KESPAR_HOST_API mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity);

/* libmex: the call's error; ends the call and does not return */
[[noreturn]] KESPAR_HOST_API void mexErrMsgTxt(const char* message);

/* The module's entry point, the only symbol a module exports. */
KESPAR_MODULE_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}

#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700

#endif
