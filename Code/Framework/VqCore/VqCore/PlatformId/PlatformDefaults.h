#pragma once
// The vocabulary of asset platforms: every platform assets are built for has a
// short lower-case name, an index and a flag bit; two group flags stand for
// all platforms and for all client platforms. Lookups never fail hard: an
// unknown name or index gives -1, 0, "invalid" or an empty text, with a report.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

namespace VQ::PlatformDefaults
{
    namespace PlatformIdNamespace
    {
        enum PlatformId : s32
        {
            Invalid = -1,
            PC = 0,
            LINUX_ID,
            ANDROID_ID,
            IOS_ID,
            MAC_ID,
            PROVO,
            SALEM,
            JASPER,
            SERVER,
            ALL,
            ALL_CLIENT,
            NumPlatformIds, //!< the number of indices; has no name
        };
    } // namespace PlatformIdNamespace
    using PlatformId = PlatformIdNamespace::PlatformId;

    inline constexpr std::size_t NumPlatforms = PlatformId::NumPlatformIds;
    inline constexpr std::size_t MaxPlatformCodeNames = 16;

    enum class PlatformFlags : u32
    {
        Platform_NONE = 0x00,
        Platform_PC = 1u << PlatformId::PC,
        Platform_LINUX = 1u << PlatformId::LINUX_ID,
        Platform_ANDROID = 1u << PlatformId::ANDROID_ID,
        Platform_IOS = 1u << PlatformId::IOS_ID,
        Platform_MAC = 1u << PlatformId::MAC_ID,
        Platform_PROVO = 1u << PlatformId::PROVO,
        Platform_SALEM = 1u << PlatformId::SALEM,
        Platform_JASPER = 1u << PlatformId::JASPER,
        Platform_SERVER = 1u << PlatformId::SERVER,
        Platform_ALL = 0x40000000, //!< every real platform (0x1FF once interpreted)
        Platform_ALL_CLIENT = 0x80000000, //!< every real platform but the server (0xFF once interpreted)
    };

    constexpr PlatformFlags operator|(PlatformFlags a, PlatformFlags b)
    {
        return static_cast<PlatformFlags>(static_cast<u32>(a) | static_cast<u32>(b));
    }
    constexpr PlatformFlags operator&(PlatformFlags a, PlatformFlags b)
    {
        return static_cast<PlatformFlags>(static_cast<u32>(a) & static_cast<u32>(b));
    }

    //! At most one name or index per platform index; at most MaxPlatformCodeNames code names.
    using PlatformNames = VQStd::vector<VQStd::string_view>;
    using PlatformIndices = VQStd::vector<PlatformId>;
    using PlatformCodeNames = VQStd::vector<VQStd::string_view>;
    //! Room for every name joined by ", ".
    using CommaSeparatedPlatformList = VQStd::fixed_string<363>;

    //! The platform-abstraction-layer folder of a real platform; empty for any other index.
    const char* PlatformIdToPalFolder(PlatformId platform);
    //! The asset platform an operating system builds by default ("Linux" gives "linux"); empty, with an error, when none.
    VQStd::string_view OSPlatformToDefaultAssetPlatform(VQStd::string_view operatingSystem);

    class PlatformHelper
    {
    public:
        static PlatformFlags GetPlatformFlagFromPlatformIndex(PlatformId platformIndex);
        //! Exact, case-sensitive names; an unknown name is an error and gives no flag.
        static PlatformFlags GetPlatformFlag(VQStd::string_view platform);
        static PlatformId GetPlatformIndexFromName(VQStd::string_view platform);
        static PlatformId GetPlatformIdFromName(VQStd::string_view platform);
        //! "invalid" for an index without a name.
        static const char* GetPlatformName(PlatformId platform);

        //! Names or indices of the set flags, group flags as themselves.
        static PlatformNames GetPlatforms(PlatformFlags platformFlags);
        static PlatformIndices GetPlatformIndices(PlatformFlags platformFlags);
        //! The same with the group flags expanded into the platforms they stand for.
        static PlatformNames GetPlatformsInterpreted(PlatformFlags platformFlags);
        static PlatformIndices GetPlatformIndicesInterpreted(PlatformFlags platformFlags);
        static PlatformFlags GetPlatformFlagsInterpreted(PlatformFlags platformFlags);

        //! Appends the operating-system code names of a platform; an unsupported one is asserted.
        static void AppendPlatformCodeNames(PlatformCodeNames& platformCodes, PlatformId platformIndex);
        static void AppendPlatformCodeNames(PlatformCodeNames& platformCodes, VQStd::string_view platformName);

        static CommaSeparatedPlatformList GetCommaSeparatedPlatformList(PlatformFlags platformFlags);
        //! Whether the flags are a group value.
        static bool IsSpecialPlatform(PlatformFlags platformFlags);
        //! Whether the flags include the platform, group flags counted for what they stand for.
        static bool HasPlatformFlag(PlatformFlags flags, PlatformId checkPlatform);
    };
} // namespace VQ::PlatformDefaults
