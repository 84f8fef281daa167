#pragma once
// Entity ids of prefab instances follow from the entities' alias paths, so an
// entity gets the same id in every session and in every copy of the editor
// that loads the same prefab.

#include <VqCore/Component/EntityId.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Utils/TypeHash.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityIdMapper
    {
    public:
        //! The seed with which live instances' entity ids are made.
        static constexpr VQ::u64 SeedKey = 5915587277ull;

        static VQ::EntityId GenerateEntityIdForAliasPath(VQ::IO::PathView aliasPath, VQ::u64 seedKey = SeedKey)
        {
            const VQStd::string_view text = aliasPath.Native();
            return VQ::EntityId(static_cast<VQ::u64>(
                VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(text.data()), text.size(), VQ::HashValue64(seedKey))));
        }
    };
} // namespace VqToolsFramework::Prefab
