/* Force-included into every C file of libvorbis as both builds compile it (scripts/build-vorbis.sh).
 *
 * Two things the C library decides can change the encoder's bytes:
 * - qsort, which libvorbis uses to order equal values too (the stereo coupling's magnitudes): glibc's
 *   is a merge sort and keeps equal elements in order, the Windows C library's is not. Here one stable
 *   merge sort serves both builds.
 * - The double functions its set-up tables come from (sin, cos, exp, log, pow, atan, acos): the
 *   Windows C library's differ from glibc's in the last bit now and then. Here both builds take each
 *   as the 113-bit result of libquadmath (the same software arithmetic on both) rounded once. The
 *   encoder calls them only as it starts, on a few thousand values.
 * tests/sound/compare_builds.sh checks the Ogg Vorbis files of both builds against each other. */
#ifndef VESSARYN_VORBIS_LIBC_H
#define VESSARYN_VORBIS_LIBC_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

static void vessaryn_merge_sort(char *items, char *spare, size_t count, size_t size,
                                int (*compare)(const void *, const void *))
{
	size_t half, left, right, out;
	if (count < 2)
		return;
	half = count / 2;
	vessaryn_merge_sort(items, spare, half, size, compare);
	vessaryn_merge_sort(items + half * size, spare, count - half, size, compare);
	left = 0;
	right = half;
	out = 0;
	/* An element of the right half goes first only when it is strictly less: equal ones keep their order. */
	while (left < half && right < count) {
		if (compare(items + right * size, items + left * size) < 0)
			memcpy(spare + out++ * size, items + right++ * size, size);
		else
			memcpy(spare + out++ * size, items + left++ * size, size);
	}
	while (left < half)
		memcpy(spare + out++ * size, items + left++ * size, size);
	/* What is left of the right half is in place already. */
	memcpy(items, spare, out * size);
}

static void vessaryn_qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *))
{
	char *spare;
	if (count < 2)
		return;
	spare = (char *)malloc(count * size);
	if (spare == NULL)
		abort();
	vessaryn_merge_sort((char *)base, spare, count, size, compare);
	free(spare);
}

#define qsort vessaryn_qsort

#include <quadmath.h>

static inline double vessaryn_sin(double x) { return (double)sinq(x); }
static inline double vessaryn_cos(double x) { return (double)cosq(x); }
static inline double vessaryn_exp(double x) { return x != x ? x : (double)expq(x); }
static inline double vessaryn_log(double x) { return x > 0.0 ? (double)logq(x) : (log)(x); }
static inline double vessaryn_pow(double x, double y) { return x > 0.0 ? (double)powq(x, y) : (pow)(x, y); }
static inline double vessaryn_atan(double x) { return (double)atanq(x); }
static inline double vessaryn_acos(double x) { return x >= -1.0 && x <= 1.0 ? (double)acosq(x) : (acos)(x); }

#define sin(x) vessaryn_sin(x)
#define cos(x) vessaryn_cos(x)
#define exp(x) vessaryn_exp(x)
#define log(x) vessaryn_log(x)
#define pow(x, y) vessaryn_pow(x, y)
#define atan(x) vessaryn_atan(x)
#define acos(x) vessaryn_acos(x)

#endif
