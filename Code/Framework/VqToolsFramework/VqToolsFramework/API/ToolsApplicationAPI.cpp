/*
 * Hands out increasing serial numbers from one atomic counter, beginning with 1.
 */
#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <atomic>

namespace VqToolsFramework
{
    VQ::u64 NextToolsApplicationHostSerial()
    {
        static std::atomic<VQ::u64> last{ 0 };
        return ++last;
    }
} // namespace VqToolsFramework
