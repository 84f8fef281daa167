#pragma once
// N bytes of storage and the count of those in use. On the wire: the count
// (2 bytes), then the bytes as a byte string bounded by N. Copying copies only
// the bytes in use. A count above N, read or written, fails the buffer; a
// failed read leaves what was read so far, and the caller drops the packet.

#include <VqNetworking/Serialization/ISerializer.h>

#include <VqCore/base.h>

#include <cstring>

namespace VqNetworking
{
    template<VQ::u16 Capacity>
    class BoundedByteBuffer
    {
    public:
        static constexpr VQ::u16 MaxSize = Capacity;

        BoundedByteBuffer() = default;
        //! Copies min(size, Capacity) bytes.
        BoundedByteBuffer(const VQ::u8* data, VQ::u32 size) { CopyValues(data, size); }
        BoundedByteBuffer(const BoundedByteBuffer& other) { CopyValues(other.m_buffer, other.m_size); }
        BoundedByteBuffer& operator=(const BoundedByteBuffer& other)
        {
            if (this != &other)
            {
                CopyValues(other.m_buffer, other.m_size);
            }
            return *this;
        }

        //! Replaces the contents with min(size, Capacity) bytes; returns whether all of them fitted.
        bool CopyValues(const VQ::u8* data, VQ::u32 size)
        {
            const VQ::u32 kept = size < Capacity ? size : Capacity;
            if (kept > 0)
            {
                std::memmove(m_buffer, data, kept);
            }
            m_size = static_cast<VQ::u16>(kept);
            return kept == size;
        }

        const VQ::u8* GetBuffer() const { return m_buffer; }
        VQ::u16 GetSize() const { return m_size; }

        bool operator==(const BoundedByteBuffer& other) const
        {
            return m_size == other.m_size && std::memcmp(m_buffer, other.m_buffer, m_size) == 0;
        }

        bool Serialize(ISerializer& serializer)
        {
            VQ::u16 count = m_size;
            if (!serializer.Serialize(count, "Size", 0, 0xFFFF) || count > Capacity)
            {
                return false;
            }
            if (serializer.GetDirection() == SerializerDirection::BytesToObject)
            {
                m_size = count;
            }
            VQ::u32 size = count;
            return serializer.SerializeByteString(m_buffer, Capacity, false, size, "Buffer") && size == count;
        }

    private:
        VQ::u8 m_buffer[Capacity];
        VQ::u16 m_size = 0;
    };
} // namespace VqNetworking
