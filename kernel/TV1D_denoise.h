#ifndef KESPAR_TV1D_DENOISE_H
#define KESPAR_TV1D_DENOISE_H

#include <stdint.h>

/* TV1D_denoise(input, output, width, lambda): total-variation denoising.
 *
 * Computes: output[0 .. width-1] = the signal x that minimises
 *     1/2 * sum_k (input[k] - x[k])^2 + lambda * sum_k |x[k+1] - x[k]|
 * over the first width samples: a piecewise-constant signal, found in one
 * forward walk with back-tracking to the open segment's start.
 *
 * Touches: reads input[0 .. width-1] and writes output[0 .. width-1], each
 * entry once, in ascending order; nothing at width or beyond is read or
 * written, and input is never written. The buffers must not overlap.
 * width <= 0, or lambda < 0 (-inf included), reads and writes nothing;
 * lambda -0.0 acts as 0.
 *
 * Special values: lambda NaN or +inf makes every entry NaN. From the first
 * NaN sample read on, no segment closes: the entries from the open segment's
 * start to width-1 are NaN, those written before keep their values. Infinite
 * samples go through the same arithmetic (inf - inf gives a NaN, which then
 * spreads so). Which NaN comes out where two meet is not fixed. Above
 * DBL_MAX/2, 2*lambda overflows and the entries are not the minimiser.
 *
 * Accuracy: each entry lies within 4 * (ulp(lambda) + width * ulp(M)) of the
 * exact minimiser, M the largest |input[k]|, ulp(v) the spacing of doubles at
 * |v| (MATLAB's eps(v)): the error grows with lambda. Every build gives the
 * same bits for the same arguments.
 *
 * Cost: constant memory, no allocation, no calls but the stack probe that
 * Windows needs for a frame over 4 KiB (___chkstk_ms, linked into the
 * module). The stack holds, besides a few hundred bytes, a fixed summary of
 * 12,096 bytes of the samples read, the same in every call. Between width-1
 * and width*(width-1)/2 steps of one sample read each, so at most width/2 a
 * sample. Linear in width on noisy signals without a trend (1 to about 20
 * steps a sample whatever lambda is), on clean slow signals (rising or
 * falling stretches, the turns of a smooth curve) and on noisy slow trends
 * whose segments re-read 256 samples or more (about sqrt(4*lambda/slope)),
 * which are settled from the summary, up to the right end. Trends whose
 * segments re-read fewer samples take up to that many steps a sample. On
 * the worst case the cost a sample grows with log(width). docs/kernel.md
 * has the figures and the command that measures them.
 *
 * Threads: no state between calls; calls may run at once on distinct outputs.
 *
 * Floating point: runs in the IEEE default environment (round to nearest,
 * subnormals kept, exceptions masked) whatever the caller's, which it puts
 * back on return; exception flags raised by the walk stay raised. */
extern "C" void TV1D_denoise(const double* input, double* output, int32_t width, double lambda);

#endif
