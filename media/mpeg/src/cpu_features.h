#pragma once
// What the processor offers beyond the build's baseline, for the kernels that
// pick a faster form at run time. Each user keeps the answer in a constant of
// its own, set when the library loads.

// GCC can compile single functions for AVX2 (#pragma GCC target), and the
// answer is asked of the processor, not assumed.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MPEG_RUNTIME_AVX2 1

inline bool MpegProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif
