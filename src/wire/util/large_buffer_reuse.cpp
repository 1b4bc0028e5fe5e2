#include "wire/util/large_buffer_reuse.h"

#include <cstdlib> // its C library headers say whether it is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepLargeBuffersForReuse()
{
#ifdef __GLIBC__
    constexpr int kLargestHeapAllocation = 32 * 1024 * 1024;
    constexpr int kFreeHeapKept = 128 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapAllocation);
    mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
#endif
}
