/*
 * Builds ids and gives them equality, text and a hash. The factories set the guid first and then
 * append sub-ids through AddSubId, which holds the limit, so the order of the sub-ids is part of
 * the identity. Comparison, text and hash read just the slots in use.
 */
#include <LumoraCore/Instance/InstanceId.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VQ::Data
{
    void InstanceId::AddSubId(uint32_t subId)
    {
        if (m_subIdCount >= MaxSubIds)
        {
            VQ_Assert(false, "emplace_back cannot be invoked on full storage");
            return;
        }
        m_subIds[m_subIdCount++] = subId;
    }

    void InstanceId::AddSubIds(std::initializer_list<uint32_t> subIds)
    {
        for (uint32_t subId : subIds)
        {
            AddSubId(subId);
        }
    }

    InstanceId InstanceId::CreateFromAsset(const Asset<AssetData>& asset, std::initializer_list<uint32_t> extra)
    {
        InstanceId id(asset.GetId().m_guid);
        id.AddSubId(asset.GetId().m_subId);
        const AssetData* data = asset.GetData();
        // The asset's sub id and this token take two of the four slots, which leaves room for two
        // extras. The cast keeps the low 32 bits of the token.
        id.AddSubId(data ? static_cast<uint32_t>(data->GetCreationToken()) : NoDataSubId);
        id.AddSubIds(extra);
        return id;
    }

    InstanceId InstanceId::CreateFromAssetId(const AssetId& assetId, std::initializer_list<uint32_t> extra)
    {
        InstanceId id(assetId.m_guid);
        id.AddSubId(assetId.m_subId);
        id.AddSubId(NoDataSubId);
        id.AddSubIds(extra);
        return id;
    }

    InstanceId InstanceId::CreateUuid(const Uuid& guid, std::initializer_list<uint32_t> subIds)
    {
        InstanceId id(guid);
        id.AddSubIds(subIds);
        return id;
    }

    InstanceId InstanceId::CreateName(const char* name, std::initializer_list<uint32_t> subIds)
    {
        InstanceId id(name && *name ? Uuid::CreateName(name) : Uuid());
        id.AddSubIds(subIds);
        return id;
    }

    InstanceId InstanceId::CreateRandom()
    {
        return InstanceId(Uuid::CreateRandom());
    }

    bool InstanceId::operator==(const InstanceId& other) const
    {
        // Comparing the counts keeps {1} and {1, 0} apart, although the unused slot of the first
        // also holds 0.
        return m_guid == other.m_guid && m_subIdCount == other.m_subIdCount &&
            std::equal(m_subIds.begin(), m_subIds.begin() + m_subIdCount, other.m_subIds.begin());
    }

    std::string InstanceId::ToString() const
    {
        std::string text = m_guid.ToString<std::string>();
        char part[16];
        for (uint32_t subId : GetSubIds())
        {
            // The longest part is a colon, eight hex digits and the terminator, 10 of the 16
            // bytes.
            std::snprintf(part, sizeof part, ":%x", subId);
            text += part;
        }
        return text;
    }

    uint64_t InstanceId::GetHash() const
    {
        uint64_t hash = 0;
        std::memcpy(&hash, m_guid.m_data, sizeof hash);
        for (uint32_t subId : GetSubIds())
        {
            // The running hash feeds its own shifts, so swapping two sub-ids generally changes the
            // result.
            hash ^= (hash << 6) + 0x9E3779B9ull + (hash >> 2) + subId;
        }
        return hash;
    }
} // namespace VQ::Data
