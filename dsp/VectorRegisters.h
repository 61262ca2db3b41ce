#pragma once

// Code built for AVX that returns without `vzeroupper` (some of the toolkit's
// painting does) leaves the upper halves of the vector registers in use.
// Until they are cleared, every SSE instruction of code built for the x86-64
// baseline, ours and parts of libm, waits on them: the response loops of the
// plot ran four times slower right after a replot than before it. Clearing
// them costs one instruction; built for AVX, or on a processor without it,
// there is nothing to clear.
inline void clearUpperVectorHalves()
{
#if defined(__x86_64__) && !defined(__AVX__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}
