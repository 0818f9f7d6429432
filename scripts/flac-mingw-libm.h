/* Force-included into every C file of the Windows cross-build of libFLAC (scripts/build-flac-mingw.sh).
 *
 * libFLAC's encoder takes cosf (its apodization windows), log (its bit estimates) and exp (the gauss
 * window) from the C library. The Linux program links Debian's libFLAC, whose answers come from glibc;
 * the Windows C library's differ from them in the last bit now and then, and one such bit in a window
 * can change the coefficients of a frame. Here each is correctly rounded: computed in the x87's
 * extended precision (64-bit significand), in 113 bits (libquadmath) where that lies near a rounding
 * boundary, and rounded once. glibc's log is correctly rounded on all but about 5 in 10^5 inputs; its
 * cosf on about one in 80 of the arguments the windows take, so for those (the table the build
 * generates with this machine's glibc: vessaryn-glibc-cosf.h) glibc's own result is given.
 * tests/sound/compare_builds.sh checks the FLAC files of both builds against each other. */
#ifndef VESSARYN_FLAC_MINGW_LIBM_H
#define VESSARYN_FLAC_MINGW_LIBM_H

#include <math.h>
#include <quadmath.h>
#include <stdint.h>
#include <string.h>

#include "vessaryn-glibc-cosf.h"

/* The x87 computes fcos and fyl2x to its full 64-bit significand whatever its precision control
 * says; neither result is off by more than a few units of its last place. */
static inline long double vessaryn_x87_cos(long double x)
{
	long double r;
	__asm__("fldt %1\n\tfcos\n\tfstpt %0" : "=m"(r) : "m"(x) : "st");
	return r;
}

static inline long double vessaryn_x87_log(long double x)
{
	long double r;
	__asm__("fldln2\n\tfldt %1\n\tfyl2x\n\tfstpt %0" : "=m"(r) : "m"(x) : "st", "st(1)");
	return r;
}

/* Whether an extended result lies so near a point halfway between two numbers of a type that keeps
 * KEPT of its 64 significand bits that rounding it could go the wrong way: the low bits are within
 * MARGIN of the half. */
static inline int vessaryn_near_half(long double r, int kept, uint64_t margin)
{
	uint64_t significand, low, half;
	memcpy(&significand, &r, sizeof significand);
	low = significand & ((UINT64_C(1) << (64 - kept)) - 1);
	half = UINT64_C(1) << (63 - kept);
	return (low > half ? low - half : half - low) <= margin;
}

static inline float vessaryn_cosf(float x)
{
	long double r;
	/* fcos takes |x| < 2^63, and reduces by pi exactly enough far below that. Beyond, NaN and
	 * infinity: the C library's answer. */
	if (!(fabsf(x) < 65536.0f))
		return (cosf)(x);
	if (fabsf(x) < 8.0f) {
		uint32_t bits;
		size_t low = 0, high = VESSARYN_GLIBC_COSF_COUNT;
		memcpy(&bits, &x, sizeof bits);
		while (low < high) {
			size_t middle = low + (high - low) / 2;
			if (vessaryn_glibc_cosf[middle][0] < bits)
				low = middle + 1;
			else
				high = middle;
		}
		if (low < VESSARYN_GLIBC_COSF_COUNT && vessaryn_glibc_cosf[low][0] == bits) {
			float glibc;
			memcpy(&glibc, &vessaryn_glibc_cosf[low][1], sizeof glibc);
			return glibc;
		}
	}
	r = vessaryn_x87_cos(x);
	/* Near a rounding boundary: the 113-bit result decides. */
	if (vessaryn_near_half(r, 24, UINT64_C(1) << 20))
		return (float)cosq(x);
	return (float)r;
}

static inline double vessaryn_log(double x)
{
	long double r;
	/* Zero, negatives, NaN and infinity: the C library's answer (and errno). */
	if (!(x > 0.0 && x <= 1.7976931348623157e308))
		return (log)(x);
	r = vessaryn_x87_log(x);
	if (vessaryn_near_half(r, 53, 8))
		return (double)logq(x);
	return (double)r;
}

/* Only the gauss window, which no compression level takes: the 113-bit result, rounded once. */
static inline double vessaryn_exp(double x)
{
	if (x != x)
		return (exp)(x);
	return (double)expq(x);
}

#define cosf(x) vessaryn_cosf(x)
#define log(x) vessaryn_log(x)
#define exp(x) vessaryn_exp(x)

#endif
