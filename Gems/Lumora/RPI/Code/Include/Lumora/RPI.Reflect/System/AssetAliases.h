#pragma once
// A table from alias names (compared byte for byte) to asset ids, stored as
// the payload of an any asset; the pass library reads its pass templates
// through it.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI
{
    class AssetAliasesSourceData;

    class AssetAliases
    {
        friend class AssetAliasesSourceData;

    public:
        VQ_RTTI(AssetAliases, "{0C4796E1-5229-4A09-B093-59A09A122A2F}");
        VQ_CLASS_ALLOCATOR(AssetAliases, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        AssetAliases() = default;
        virtual ~AssetAliases() = default;

        //! The mapped id, or the default (invalid) id when the alias is missing.
        VQ::Data::AssetId FindAssetId(const VQ::Name& alias) const;
        const VQStd::unordered_map<VQStd::string, VQ::Data::AssetId>& GetAssetMapping() const { return m_assetMapping; }

    private:
        VQStd::unordered_map<VQStd::string, VQ::Data::AssetId> m_assetMapping;
    };
} // namespace VQ::RPI
