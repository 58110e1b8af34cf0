#ifndef KESPAR_TV1D_FPENV_H
#define KESPAR_TV1D_FPENV_H

/* Floating point: every result must agree bit for bit on every build, so the
 * kernel computes in binary64 registers: SSE2 on x86 (never x87, whose 80-bit
 * registers round differently), the FP/SIMD registers on aarch64. It is
 * compiled with -ffp-contract=off (a fused multiply-add skips a rounding) and
 * never -ffast-math (it reorders sums and drops NaN semantics), and its
 * operations run in exactly the written order, in the IEEE default
 * environment, which TV1D_denoise sets for itself with what follows
 * (docs/kernel-design.md, "The floating-point environment").
 *
 * Include this first: with Microsoft's compiler the pragma below applies to
 * the rest of the file that includes it. */

#if (defined(__i386__) && !defined(__SSE2_MATH__)) || (defined(_M_IX86_FP) && _M_IX86_FP < 2)
#error "TV1D_denoise needs binary64 arithmetic in SSE2 registers: build with -msse2 -mfpmath=sse"
#endif

#include "TV1D_inline.h"

#include <stdint.h>

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#pragma fenv_access(on)
#endif

/* enterFpDefault() sets the default control state and returns the caller's,
 * leaveFpDefault(caller) puts that back, and fpFence(x) keeps every
 * operation on x and on memory between the two. */
namespace tv1d
{

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
/* MXCSR: exception flags in bits 0 to 5, then DAZ, the six exception masks,
 * the rounding direction and FZ. */
typedef unsigned int FpControl;
const FpControl kFpFlags = 0x3f;
const FpControl kFpDefault = 0x1f80; /* every exception masked, nearest, no DAZ or FZ */

#if defined(_MSC_VER) && !defined(__clang__)
/* fenv_access (above) keeps every operation between the two. */
TV1D_INLINE FpControl readFpControl()
{
    return _mm_getcsr();
}

TV1D_INLINE void writeFpControl(FpControl c)
{
    _mm_setcsr(c);
}

TV1D_INLINE void fpFence(double&) {}
#else
/* stmxcsr and ldmxcsr, as _mm_getcsr and _mm_setcsr are, but without
 * <xmmintrin.h>, which needs the C library's headers. */
TV1D_INLINE FpControl readFpControl()
{
    FpControl c;
    __asm__ __volatile__("stmxcsr %0" : "=m"(c));
    return c;
}

TV1D_INLINE void writeFpControl(FpControl c)
{
    __asm__ __volatile__("ldmxcsr %0" : : "m"(c));
}

/* x stays in its register, now defined by the barrier: nothing computed from
 * it, and no load or store, moves across. */
TV1D_INLINE void fpFence(double& x)
{
    __asm__ __volatile__("" : "+x"(x) : : "memory");
}
#endif

/* Sets the default control state, the flags raised so far kept; returns the
 * caller's state. A write costs some 25 cycles, so only a state that is not
 * the default already is written (and written back). */
TV1D_INLINE FpControl enterFpDefault()
{
    const FpControl caller = readFpControl();
    if ((caller & ~kFpFlags) != kFpDefault)
        writeFpControl((caller & kFpFlags) | kFpDefault);
    return caller;
}

/* Puts back the caller's control state, with the flags raised since. */
TV1D_INLINE void leaveFpDefault(FpControl caller)
{
    if ((caller & ~kFpFlags) != kFpDefault)
        writeFpControl((caller & ~kFpFlags) | (readFpControl() & kFpFlags));
}
#elif defined(__aarch64__)
/* FPCR, control only (the flags are in FPSR). These fields are 0 by default:
 * FIZ, AH and NEP (bits 0 to 2, where implemented), the trap enables (8 to 12
 * and 15), FZ16 (19), the rounding direction (22 and 23), FZ (24), DN (25). */
typedef uint64_t FpControl;
const FpControl kFpcrFields = 0x7 | 0x9f00 | 1u << 19 | 3u << 22 | 1u << 24 | 1u << 25;

/* As on x86, only a state that is not the default already is written. */
TV1D_INLINE FpControl enterFpDefault()
{
    FpControl caller;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(caller));
    if ((caller & kFpcrFields) != 0)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(caller & ~kFpcrFields));
    return caller;
}

TV1D_INLINE void leaveFpDefault(FpControl caller)
{
    if ((caller & kFpcrFields) != 0)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(caller));
}

TV1D_INLINE void fpFence(double& x)
{
    __asm__ __volatile__("" : "+w"(x) : : "memory");
}
#else
/* Elsewhere (no shipped build) the walk runs in the caller's environment, and
 * its bits are those of IEEE default arithmetic only when the caller's is. */
typedef int FpControl;

TV1D_INLINE FpControl enterFpDefault()
{
    return 0;
}

TV1D_INLINE void leaveFpDefault(FpControl) {}

TV1D_INLINE void fpFence(double&) {}
#endif

} // namespace tv1d

#endif
