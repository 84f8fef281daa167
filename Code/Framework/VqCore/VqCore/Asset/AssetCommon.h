#pragma once
// The identity of an asset: the guid of its source and a sub id that tells
// apart the products made from one source. An id is valid when its guid is
// not null. A product names the products it depends on with their ids and
// flags whose two lowest bits give the load behaviour.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::Data
{
    struct AssetId
    {
        VQ_TYPE_INFO(AssetId, "{652ED536-3402-439B-AEBE-4A5DBC554085}");

        static void Reflect(ReflectContext* context);

        AssetId() = default;
        AssetId(const Uuid& guid, u32 subId = 0)
            : m_guid(guid)
            , m_subId(subId)
        {
        }

        bool IsValid() const { return !m_guid.IsNull(); }
        bool operator==(const AssetId& rhs) const { return m_guid == rhs.m_guid && m_subId == rhs.m_subId; }
        bool operator!=(const AssetId& rhs) const { return !(*this == rhs); }

        Uuid m_guid;
        u32 m_subId = 0;
    };
} // namespace VQ::Data

template<>
struct std::hash<VQ::Data::AssetId>
{
    std::size_t operator()(const VQ::Data::AssetId& id) const { return static_cast<std::size_t>(id.m_guid.GetHash() ^ id.m_subId); }
};

namespace VQ::Data
{
    //! The type id of an asset class.
    using AssetType = Uuid;

    //! What the catalog records of one product.
    struct AssetInfo
    {
        VQ_TYPE_INFO(AssetInfo, "{E6D8372B-8419-4287-B478-1353709A972F}");

        static void Reflect(ReflectContext* context);

        AssetId m_assetId;
        AssetType m_assetType; //!< null: the asset has no type
        u64 m_sizeBytes = 0;
        VQStd::string m_relativePath; //!< relative to the cache root, as given
    };

    struct ProductDependency
    {
        VQ_TYPE_INFO(ProductDependency, "{5B9A8F1C-407A-4D2B-88F4-A79584684CC4}");

        static void Reflect(ReflectContext* context);

        ProductDependency() = default;
        ProductDependency(const AssetId& assetId, const VQStd::bitset<64>& flags)
            : m_assetId(assetId)
            , m_flags(flags)
        {
        }

        AssetId m_assetId;
        VQStd::bitset<64> m_flags;
    };

    //! Per asset id, the ids of the assets to load before it.
    using PreloadAssetListType = VQStd::unordered_map<AssetId, VQStd::unordered_set<AssetId>>;
} // namespace VQ::Data
