#pragma once

// Bytes the process holds on the heap now: the sanitizer's count of live
// allocations in the sanitized build, glibc's bytes in use otherwise. For
// checks that something repeated many times leaves nothing behind.

#include <QtGlobal>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORALUX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HORALUX_TEST_ASAN 1
#endif
#ifdef HORALUX_TEST_ASAN
// The sanitizer runtime's own functions (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_number_of_contexts);
#endif

namespace horalux::test {

inline qint64 liveHeapBytes()
{
#ifdef HORALUX_TEST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

} // namespace horalux::test
