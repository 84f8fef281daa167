#include <VqCore/IO/ByteContainerStream.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VQ::IO
{
    namespace
    {
        //! Appends up to this size go in by insert (a copy per byte through the allocator), longer ones by one memcpy.
        constexpr std::size_t SmallAppend = 64;
    } // namespace

    template<class ContainerType>
    BasicByteContainerStream<ContainerType>::BasicByteContainerStream(Container* buffer, SizeType maxGrowthStep)
        : m_buffer(buffer)
        , m_maxGrowthStep(maxGrowthStep)
    {
    }

    template<class ContainerType>
    void BasicByteContainerStream<ContainerType>::Seek(OffsetType bytes, SeekMode mode)
    {
        if (!m_buffer)
        {
            VQ_Error("ByteContainerStream", false, "The stream is closed, cannot seek");
            return;
        }
        m_position = this->ComputeSeekPosition(bytes, mode);
    }

    template<class ContainerType>
    SizeType BasicByteContainerStream<ContainerType>::Read(SizeType bytes, void* buffer)
    {
        if (!m_buffer || m_position >= m_buffer->size())
        {
            return 0;
        }
        const SizeType count = std::min<SizeType>(bytes, m_buffer->size() - m_position);
        std::memcpy(buffer, m_buffer->data() + m_position, static_cast<std::size_t>(count));
        m_position += count;
        return count;
    }

    template<class ContainerType>
    SizeType BasicByteContainerStream<ContainerType>::Write(SizeType bytes, const void* buffer)
    {
        // An end past the largest position would wrap round to a small size, and the bytes would
        // be copied far outside the container grown to it.
        if (!m_buffer || bytes == 0 || bytes > std::numeric_limits<SizeType>::max() - m_position)
        {
            return 0;
        }
        const SizeType needed = m_position + bytes;
        if (needed > m_buffer->capacity())
        {
            // Without a step the room grows as the container's own growth would: at least doubling.
            const SizeType size = m_buffer->size();
            SizeType room = std::max<SizeType>(needed, 2 * size);
            if (m_maxGrowthStep > 0)
            {
                const SizeType ahead = needed < 8 ? 4 : std::min<SizeType>(needed / 2, m_maxGrowthStep);
                room = needed + ahead;
            }
            // Moved in one copy: the container's own reallocation copies a byte at a time
            // through its allocator, which streams of many megabytes pay on every growth.
            ContainerType grown;
            grown.reserve(static_cast<std::size_t>(room));
            grown.resize(static_cast<std::size_t>(size));
            if (size > 0)
            {
                std::memcpy(grown.data(), m_buffer->data(), static_cast<std::size_t>(size));
            }
            m_buffer->swap(grown);
        }
        const std::size_t count = static_cast<std::size_t>(bytes);
        if (m_position == m_buffer->size() && count <= SmallAppend)
        {
            // The many small writes of a serializer: one insert into the room already there
            // costs less than a resize that zero-fills followed by a copy.
            const auto* first = static_cast<const typename ContainerType::value_type*>(buffer);
            if constexpr (requires { m_buffer->append(first, count); })
            {
                m_buffer->append(first, count);
            }
            else
            {
                m_buffer->insert(m_buffer->end(), first, first + count);
            }
        }
        else
        {
            if (needed > m_buffer->size())
            {
                m_buffer->resize(static_cast<std::size_t>(needed));
            }
            std::memcpy(m_buffer->data() + m_position, buffer, count);
        }
        m_position += bytes;
        return bytes;
    }

    template<class ContainerType>
    SizeType BasicByteContainerStream<ContainerType>::GetCurPos() const
    {
        if (!m_buffer)
        {
            VQ_Error("ByteContainerStream", false, "Stream is closed, cannot query current position");
            return 0;
        }
        return m_position;
    }

    template<class ContainerType>
    SizeType BasicByteContainerStream<ContainerType>::GetLength() const
    {
        return m_buffer ? m_buffer->size() : 0;
    }

    template<class ContainerType>
    void BasicByteContainerStream<ContainerType>::Truncate()
    {
        if (m_buffer && m_position < m_buffer->size())
        {
            m_buffer->resize(static_cast<std::size_t>(m_position));
        }
    }

    template class BasicByteContainerStream<VQStd::vector<u8>>;
    template class BasicByteContainerStream<VQStd::vector<char>>;
    template class BasicByteContainerStream<VQStd::string>;
} // namespace VQ::IO
