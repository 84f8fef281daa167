#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>

#include <cstring>

namespace VqToolsFramework
{
    namespace
    {
        constexpr char Magic[4] = { 'V', 'Q', 'E', 'I' };
        constexpr std::size_t HeaderSize = sizeof(Magic) + 4;

        template<class T>
        void Append(VQStd::vector<char>& buffer, T value)
        {
            for (std::size_t i = 0; i < sizeof(T); ++i)
            {
                buffer.push_back(static_cast<char>(static_cast<unsigned char>(value >> (8 * i))));
            }
        }

        template<class T>
        T Read(const char* data)
        {
            T value = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
            {
                value |= static_cast<T>(static_cast<unsigned char>(data[i])) << (8 * i);
            }
            return value;
        }
    } // namespace

    void EditorEntityIdContainer::ToBuffer(VQStd::vector<char>& buffer) const
    {
        buffer.assign(Magic, Magic + sizeof(Magic));
        Append(buffer, static_cast<VQ::u32>(m_entityIds.size()));
        for (const VQ::EntityId& id : m_entityIds)
        {
            Append(buffer, static_cast<VQ::u64>(id));
        }
    }

    bool EditorEntityIdContainer::FromBuffer(const char* data, std::size_t size)
    {
        m_entityIds.clear();
        if (!data || size < HeaderSize || std::memcmp(data, Magic, sizeof(Magic)) != 0)
        {
            return false;
        }
        const VQ::u64 count = Read<VQ::u32>(data + sizeof(Magic));
        if ((size - HeaderSize) % 8 != 0 || (size - HeaderSize) / 8 != count)
        {
            return false;
        }
        m_entityIds.reserve(static_cast<std::size_t>(count));
        for (std::size_t offset = HeaderSize; offset < size; offset += 8)
        {
            m_entityIds.emplace_back(Read<VQ::u64>(data + offset));
        }
        return true;
    }
} // namespace VqToolsFramework
