#include "QSTShared/AllocatorSettings.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qst {

void settleAllocatorForLongLife()
{
#if defined(__GLIBC__)
    // The library's own default bound; setting it explicitly keeps it from moving.
    constexpr int kOwnMappingFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace qst
