#pragma once
// The identity of a shared runtime instance: a guid (usually the asset's)
// and up to four 32-bit sub-ids that tell apart instances of one asset (its
// sub id, the generation of its loaded data, a supervariant, parameters).
// An id is valid when its guid is not null. More than four sub-ids is a
// caller error: it asserts and the extra sub-ids are dropped.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace VQ::Data
{
    class InstanceId
    {
    public:
        static constexpr uint32_t MaxSubIds = 4;
        //! The sub-id standing for asset data that is not loaded, or not asked for.
        static constexpr uint32_t NoDataSubId = 0xFFFFFFFFu;

        //! The asset id's guid; its sub id, the creation number of its loaded data (or NoDataSubId), then `extra`.
        static InstanceId CreateFromAsset(const Asset<AssetData>& asset, std::initializer_list<uint32_t> extra = {});
        //! The asset id's guid; its sub id, NoDataSubId, then `extra`.
        static InstanceId CreateFromAssetId(const AssetId& assetId, std::initializer_list<uint32_t> extra = {});
        static InstanceId CreateUuid(const Uuid& guid, std::initializer_list<uint32_t> subIds = {});
        //! The name-based guid of the text; an empty or null text gives an invalid id.
        static InstanceId CreateName(const char* name, std::initializer_list<uint32_t> subIds = {});
        static InstanceId CreateRandom();

        InstanceId() = default;

        bool IsValid() const { return !m_guid.IsNull(); }
        bool operator==(const InstanceId& other) const;
        bool operator!=(const InstanceId& other) const { return !(*this == other); }

        const Uuid& GetGuid() const { return m_guid; }
        std::span<const uint32_t> GetSubIds() const { return { m_subIds.data(), m_subIdCount }; }
        //! The guid's braced text, then ":%x" per sub-id.
        std::string ToString() const;
        //! The guid's first 8 bytes, mixed with each sub-id in turn.
        uint64_t GetHash() const;

    private:
        InstanceId(const Uuid& guid)
            : m_guid(guid)
        {
        }
        void AddSubId(uint32_t subId);
        void AddSubIds(std::initializer_list<uint32_t> subIds);

        Uuid m_guid;
        std::array<uint32_t, MaxSubIds> m_subIds{};
        uint8_t m_subIdCount = 0;
    };
} // namespace VQ::Data

template<>
struct std::hash<VQ::Data::InstanceId>
{
    std::size_t operator()(const VQ::Data::InstanceId& id) const { return static_cast<std::size_t>(id.GetHash()); }
};
