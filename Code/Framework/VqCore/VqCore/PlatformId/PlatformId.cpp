/*
 * Looks up platform names by enumerator value and supplies the fixed type id and type name of the
 * enum.
 */
#include <VqCore/PlatformId/PlatformId.h>

#include <VqCore/Debug/Report.h>

namespace VQ
{
    const char* GetPlatformName(PlatformID platform)
    {
        // Indexed by enumerator value, so the order must match PlatformID: 3 gives "Mac", while 5
        // fails the bound below.
        static constexpr const char* Names[] = {"Win64", "Linux", "iOS", "Mac", "Android64"};
        const u32 index = static_cast<u32>(platform);
        if (index < sizeof(Names) / sizeof(Names[0]))
        {
            return Names[index];
        }
        VQ_Assert(false, "Platform %u is unknown.", index);
        return "";
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<PlatformID>)
    {
        // Built from the text once, on the first call; later calls return copies.
        static const Uuid s_id = Uuid::CreateString("{0635D08E-DDD2-48DE-A7AE-73CC563C57C3}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<PlatformID>)
    {
        return TypeNameString("PlatformID");
    }
} // namespace VQ
