#include <Lumora/RHI/ThreadLocalContext.h>

namespace VQ::RHI::Internal
{
    uint64_t NextThreadLocalContextId()
    {
        // Shared by every module of the process, so ids stay unique across them.
        static VQ::EnvironmentVariable<std::atomic<uint64_t>> s_nextId =
            VQ::Environment::CreateVariable<std::atomic<uint64_t>>(0xB3E370ECu, uint64_t(1));
        return s_nextId->fetch_add(1, std::memory_order_relaxed);
    }
} // namespace VQ::RHI::Internal
