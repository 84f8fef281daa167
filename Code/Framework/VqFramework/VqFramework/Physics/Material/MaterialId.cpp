/*
 * Builds material ids from asset ids, names, bytes or random Uuids, and formats them as text; only
 * the asset route passes on a sub id, the others leave it 0.
 */
#include <VqFramework/Physics/Material/MaterialId.h>

#include <cstdio>
#include <cstring>

namespace Physics
{
    MaterialId MaterialId::CreateFromAssetId(const VQ::Data::AssetId& assetId)
    {
        return MaterialId(assetId.m_guid, assetId.m_subId);
    }

    MaterialId MaterialId::CreateName(const char* name)
    {
        return MaterialId(VQ::Uuid::CreateName(name));
    }

    MaterialId MaterialId::CreateData(const void* data, std::size_t size)
    {
        return MaterialId(VQ::Uuid::CreateData(data, size));
    }

    MaterialId MaterialId::CreateRandom()
    {
        return MaterialId(VQ::Uuid::CreateRandom());
    }

    VQStd::string MaterialId::ToString() const
    {
        // The 16 extra characters cover the colon and at most eight hexadecimal digits; sub id 26
        // ends the text in ":1a".
        char text[VQ::Uuid::MaxStringBuffer + 16];
        std::snprintf(text, sizeof(text), "%s:%x", m_id.ToFixedString().c_str(), m_subId);
        return VQStd::string(text);
    }
} // namespace Physics
