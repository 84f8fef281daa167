#pragma once
// The identity of an asset: the guid of its source and a sub id that tells
// apart the products made from one source. An id is valid when its guid is
// not null. A product names the products it depends on with their ids and
// flags whose two lowest bits give the load behaviour.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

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

    //! The type id of an asset class.
    using AssetType = Uuid;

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
} // namespace VQ::Data
