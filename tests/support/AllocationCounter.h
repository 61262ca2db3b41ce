#pragma once

// Counts heap allocations made by this thread while t_counting is on, through
// glibc's allocator entry points, which Qt's containers and operator new both
// end in. Not with AddressSanitizer, which owns malloc itself: then
// TAMSU_COUNT_ALLOCATIONS stays undefined.
//
// Replaces malloc, calloc and realloc: include it in one file of an
// executable only.
#if !defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)
#define TAMSU_COUNT_ALLOCATIONS 1

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
} // namespace

extern "C" void *malloc(size_t n)
{
    if (t_counting)
        ++t_allocations;
    return __libc_malloc(n);
}

extern "C" void *calloc(size_t n, size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t n)
{
    if (t_counting)
        ++t_allocations;
    return __libc_realloc(p, n);
}
#endif
