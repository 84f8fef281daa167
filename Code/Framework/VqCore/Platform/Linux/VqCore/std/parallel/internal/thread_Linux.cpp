#include <VqCore/std/parallel/internal/thread_UnixLike.h>

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace VQStd::Internal::Platform
{
    namespace
    {
        constexpr int CpuSetBits = 1024;
        static_assert(sizeof(cpu_set_t) * 8 == CpuSetBits);
        constexpr size_t MaxThreadNameLength = 15; // what Linux keeps, the terminator aside
        constexpr size_t KeptPartLength = 7;
    } // namespace

    void ApplyAffinity(pthread_attr_t* attr, int cpuId)
    {
        // A thread with an empty CPU set cannot be created at all, so a CPU the
        // set cannot name is refused like any other affinity the system refuses.
        if (cpuId >= CpuSetBits)
        {
            VQ_Warning("System", false, "pthread_setaffinity_np failed with code %d: %s\n", EINVAL, strerror(EINVAL));
            return;
        }
        cpu_set_t cpuSet;
        CPU_ZERO(&cpuSet);
        CPU_SET(cpuId, &cpuSet);
        const int result = pthread_attr_setaffinity_np(attr, sizeof(cpuSet), &cpuSet);
        VQ_Warning("System", result == 0, "pthread_setaffinity_np failed with code %d: %s\n", result, strerror(result));
    }

    void ClearAffinity(pthread_attr_t* attr)
    {
        // A set of size zero makes the attributes forget any affinity.
        cpu_set_t none;
        CPU_ZERO(&none);
        pthread_attr_setaffinity_np(attr, 0, &none);
    }

    void SetThreadName(pthread_t thread, const char* name)
    {
        if (pthread_setname_np(thread, name) != ERANGE)
        {
            return;
        }
        // Keep both ends, which tell similar names apart best.
        const size_t length = strlen(name);
        char shortName[MaxThreadNameLength + 1];
        memcpy(shortName, name, KeptPartLength);
        shortName[KeptPartLength] = '.';
        memcpy(shortName + KeptPartLength + 1, name + length - KeptPartLength, KeptPartLength);
        shortName[MaxThreadNameLength] = '\0';
        pthread_setname_np(thread, shortName);
    }
} // namespace VQStd::Internal::Platform
