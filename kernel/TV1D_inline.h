#ifndef KESPAR_TV1D_INLINE_H
#define KESPAR_TV1D_INLINE_H

/* The kernel's inlining: TV1D_INLINE on every piece of the walk, so that one
 * call runs as one function whatever the compiler's heuristics, and
 * TV1D_NOINLINE where a piece must stay out of line. */
#if defined(_MSC_VER) && !defined(__clang__)
#define TV1D_INLINE __forceinline
#define TV1D_NOINLINE __declspec(noinline)
#else
#define TV1D_INLINE inline __attribute__((always_inline))
#define TV1D_NOINLINE __attribute__((noinline))
#endif

/* TV1D_RARELY(c) around a condition that seldom holds, so that the compiler
 * lays out what it guards away from the walk's loops: the passages' entry,
 * present in the walk, cost a daily cycle's scans 2 to 3% without it. */
#if defined(__GNUC__)
#define TV1D_RARELY(c) __builtin_expect(!!(c), 0)
#else
#define TV1D_RARELY(c) (c)
#endif

/* TV1D_NOTHROW on a function out of line whose body the compiler sees only
 * after its callers (a template's): unoptimised, g++ would otherwise give
 * each caller an unwinding path, and the module a need of the C++ runtime.
 * Clang needs nothing; given noexcept or nothrow it refers to the C++
 * runtime's personality routine even when optimising. */
#if defined(__GNUC__) && !defined(__clang__)
#define TV1D_NOTHROW __attribute__((nothrow))
#else
#define TV1D_NOTHROW
#endif

#endif
