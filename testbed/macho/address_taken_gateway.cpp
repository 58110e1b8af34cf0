// The gateway calling each host operation through its address taken in code,
// which an empty asm statement hides from the compiler: never shipped, a
// fixture for the i386 bundle's checks. For i386 Mach-O, clang keeps such
// addresses in __IMPORT,__pointers, and LLVM 13's old linker copies that
// section as plain data with no indirect-symbol entries: no loader binds it,
// and every host call jumps to address 0. The 10.5-rules check must refuse
// the bundle made from this.
#include "mex.h"

namespace
{

template <class F> F* opaque(F* f)
{
    __asm__("" : "+r"(f));
    return f;
}

} // namespace

#define mxIsDouble(a) opaque (&mxIsDouble)(a)
#define mxIsComplex(a) opaque (&mxIsComplex)(a)
#define mxIsSparse(a) opaque (&mxIsSparse)(a)
#define mxGetNumberOfDimensions_700(a) opaque (&mxGetNumberOfDimensions_700)(a)
#define mxGetM(a) opaque (&mxGetM)(a)
#define mxGetN(a) opaque (&mxGetN)(a)
#define mxGetNumberOfElements(a) opaque (&mxGetNumberOfElements)(a)
#define mxGetPr(a) opaque (&mxGetPr)(a)
#define mxGetScalar(a) opaque (&mxGetScalar)(a)
#define mxCreateDoubleMatrix_700(m, n, c) opaque (&mxCreateDoubleMatrix_700)(m, n, c)
#define mexErrMsgTxt(message) (opaque(&mexErrMsgTxt)(message), __builtin_unreachable())

#include "../../gateway/kespar.cpp"
