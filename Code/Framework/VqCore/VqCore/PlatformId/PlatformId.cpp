#include <VqCore/PlatformId/PlatformId.h>

#include <VqCore/Debug/Report.h>

namespace VQ
{
    const char* GetPlatformName(PlatformID platform)
    {
        static constexpr const char* Names[] = {"Win64", "Linux", "iOS", "Mac", "Android64"};
        const u32 index = static_cast<u32>(platform);
        if (index < sizeof(Names) / sizeof(Names[0]))
        {
            return Names[index];
        }
        VQ_Assert(false, "Platform %u is unknown.", index);
        return "";
    }
} // namespace VQ
