#pragma once
// The identity of a run-time physics material: a Uuid and a sub id. An id
// made from an asset id keeps the asset's sub id; ids made from names or bytes
// are name-based (version 5) Uuids with sub id 0, so the same text always
// names the same material. Only the Uuid decides validity.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <functional>

namespace Physics
{
    class MaterialId
    {
    public:
        MaterialId() = default;
        explicit MaterialId(const VQ::Uuid& id, VQ::u32 subId = 0)
            : m_id(id)
            , m_subId(subId)
        {
        }

        static MaterialId CreateFromAssetId(const VQ::Data::AssetId& assetId);
        //! The bytes of the text up to its terminator; a null pointer counts as the empty text (an invalid id).
        static MaterialId CreateName(const char* name);
        //! An empty block gives an invalid id.
        static MaterialId CreateData(const void* data, std::size_t size);
        static MaterialId CreateRandom();

        bool IsValid() const { return !m_id.IsNull(); }

        const VQ::Uuid& GetUuid() const { return m_id; }
        VQ::u32 GetSubId() const { return m_subId; }

        //! Uuid bytes 0-7 as a little-endian number, exclusive-or the sub id.
        std::size_t GetHash() const { return static_cast<std::size_t>(m_id.GetHash() ^ m_subId); }
        //! The braced Uuid, a colon and the sub id in lower-case hexadecimal, for messages.
        VQStd::string ToString() const;

        bool operator==(const MaterialId& other) const { return m_id == other.m_id && m_subId == other.m_subId; }
        bool operator!=(const MaterialId& other) const { return !(*this == other); }

    private:
        VQ::Uuid m_id;
        VQ::u32 m_subId = 0;
    };
} // namespace Physics

template<>
struct std::hash<Physics::MaterialId>
{
    std::size_t operator()(const Physics::MaterialId& id) const { return id.GetHash(); }
};
