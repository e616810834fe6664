/*
 * Counts the processors in this process's affinity mask, never returning less than one and
 * throwing when the mask cannot be had.
 */
#include "platform/Processors.h"
#include "platform/Translate.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sched.h>

size_t ProcessorsToRunOn()
{
    // The kernel refuses a mask smaller than its own: grow it until it fits.
    for (size_t Count = CPU_SETSIZE;; Count *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> Set(CPU_ALLOC(Count), [](cpu_set_t* S) { CPU_FREE(S); });
        if (!Set)
            throw EOutOfMemory();
        const size_t Size = CPU_ALLOC_SIZE(Count);
        if (::sched_getaffinity(0, Size, Set.get()) == 0)
            return static_cast<size_t>(std::max(CPU_COUNT_S(Size, Set.get()), 1));
        // EINVAL means the mask was too small, so the loop doubles it until 4194304 processors
        // have been tried.
        if (errno != EINVAL || Count >= (size_t{1} << 22))
            throw Exception(Tr("Cannot tell the processors this program may run on"), errno);
    }
}
