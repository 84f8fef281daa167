#pragma once
// The operating-system platform a build runs on.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>

namespace VQ
{
    enum class PlatformID : u32
    {
        PLATFORM_WINDOWS_64 = 0,
        PLATFORM_LINUX_64 = 1,
        PLATFORM_APPLE_IOS = 2,
        PLATFORM_APPLE_MAC = 3,
        PLATFORM_ANDROID_64 = 4,
    };

    //! "Win64", "Linux", "iOS", "Mac" or "Android64"; an empty text, with an assertion, for anything else.
    const char* GetPlatformName(PlatformID platform);

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<PlatformID>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<PlatformID>);
} // namespace VQ
