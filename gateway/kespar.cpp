/* y = kespar(x, width, lambda): the host's entry point.
 *
 * Checks the argument counts and the three arguments in order, stopping at the
 * first failure with its message; then creates the 1-by-numel(x) zero result,
 * hands it to the host in slot 0, and denoises its first width entries.
 * mexErrMsgTxt does not return, and nothing is allocated before the last check,
 * so an error leaves nothing behind. */

#include "mex.h"

/* The kernel is linked into the module, never imported: declared hidden, its
 * call is direct also where calls of other modules' functions go through the
 * global offset table (-fno-plt, as the macOS bundles are compiled). */
#pragma GCC visibility push(hidden)
#include "TV1D_denoise.h"
#pragma GCC visibility pop

#if defined(KESPAR_IMPORT_POINTERS)
#if !defined(__APPLE__) || !defined(__i386__)
#error "KESPAR_IMPORT_POINTERS is for the i386 Mach-O bundle"
#endif
/* The i386 bundle calls the host through these pointers, one for each host
 * operation, in a non-lazy symbol pointer section of the module's own: they
 * are its import table written out, bound once by the loader when it loads
 * the module and never written after that. A direct call would need a stub,
 * and the old Mach-O linker's i386 stubs hold absolute addresses that nothing
 * slides. Each call reads its pointer as volatile, so that the compiler
 * cannot turn it back into a direct call. The pointer's type drops
 * [[noreturn]], so mexErrMsgTxt's call says itself that it does not return. */
#define KESPAR_IMPORT(f)                                                                           \
    __attribute__((section("__DATA,__got,non_lazy_symbol_pointers"), used)) static decltype(&f)    \
        const volatile f##_import = &f
KESPAR_IMPORT(mxIsDouble);
KESPAR_IMPORT(mxIsComplex);
KESPAR_IMPORT(mxIsSparse);
KESPAR_IMPORT(mxGetNumberOfDimensions);
KESPAR_IMPORT(mxGetM);
KESPAR_IMPORT(mxGetN);
KESPAR_IMPORT(mxGetNumberOfElements);
KESPAR_IMPORT(mxGetPr);
KESPAR_IMPORT(mxGetScalar);
KESPAR_IMPORT(mxCreateDoubleMatrix);
KESPAR_IMPORT(mexErrMsgTxt);
#undef KESPAR_IMPORT
#undef mxGetNumberOfDimensions
#undef mxCreateDoubleMatrix
#define mxIsDouble (*mxIsDouble_import)
#define mxIsComplex (*mxIsComplex_import)
#define mxIsSparse (*mxIsSparse_import)
#define mxGetNumberOfDimensions (*mxGetNumberOfDimensions_import)
#define mxGetM (*mxGetM_import)
#define mxGetN (*mxGetN_import)
#define mxGetNumberOfElements (*mxGetNumberOfElements_import)
#define mxGetPr (*mxGetPr_import)
#define mxGetScalar (*mxGetScalar_import)
#define mxCreateDoubleMatrix (*mxCreateDoubleMatrix_import)
#define mexErrMsgTxt(message) ((*mexErrMsgTxt_import)(message), __builtin_unreachable())
#endif

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 3)
        mexErrMsgTxt("There should be 3 input arguments.");
    if (nlhs > 1)
        mexErrMsgTxt("Too many output arguments.");

    const mxArray* x = prhs[0];
    if (!mxIsDouble(x) || mxIsComplex(x) || mxIsSparse(x) || mxGetNumberOfDimensions(x) > 2 ||
        (mxGetM(x) != 1 && mxGetN(x) != 1))
        mexErrMsgTxt("x must be a vector (double, non-sparse).");
    /* Counts and indices are 32-bit from here on. */
    if (mxGetNumberOfElements(x) > 2147483647) /* 2**31 - 1 */
        mexErrMsgTxt("x must have at most 2147483647 elements.");
    const int32_t n = (int32_t)mxGetNumberOfElements(x);
    const double* samples = mxGetPr(x);

    /* The value is read only once the class and count are known: a host may
     * raise its own error for the scalar of an empty or non-numeric array. */
    const mxArray* widthArg = prhs[1];
    if (!mxIsDouble(widthArg) || mxGetNumberOfElements(widthArg) != 1)
        mexErrMsgTxt("width must be an integer scalar.");
    const double w = mxGetScalar(widthArg);
    /* Truncation toward zero; NaN and values outside the 32-bit range give
     * -2**31, which then differs from w. */
    const int32_t width = (w >= -2147483648.0 && w < 2147483648.0) ? (int32_t)w : INT32_MIN;
    if ((double)width != w)
        mexErrMsgTxt("width must be an integer scalar.");
    if (width > n)
        mexErrMsgTxt("width must be equal or smaller than signal length.");

    const mxArray* lambdaArg = prhs[2];
    if (!mxIsDouble(lambdaArg) || mxGetNumberOfElements(lambdaArg) != 1)
        mexErrMsgTxt("lambda must be a double  scalar.");
    const double lambda = mxGetScalar(lambdaArg);
    if (lambda < 0) /* NaN and -0.0 pass */
        mexErrMsgTxt("lambda must be nonnegative.");

    plhs[0] = mxCreateDoubleMatrix(1, n, mxREAL);
    TV1D_denoise(samples, mxGetPr(plhs[0]), width, lambda);
}
