#include <VqCore/IO/ByteContainerStream.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    ByteContainerStream::ByteContainerStream(Container* buffer)
        : m_buffer(buffer)
    {
    }

    void ByteContainerStream::Seek(OffsetType bytes, SeekMode mode)
    {
        if (!m_buffer)
        {
            VQ_Error("ByteContainerStream", false, "The stream is closed, cannot seek");
            return;
        }
        m_position = ComputeSeekPosition(bytes, mode);
    }

    SizeType ByteContainerStream::Read(SizeType bytes, void* buffer)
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

    SizeType ByteContainerStream::Write(SizeType bytes, const void* buffer)
    {
        if (!m_buffer || bytes == 0)
        {
            return 0;
        }
        if (m_position + bytes > m_buffer->size())
        {
            m_buffer->resize(static_cast<std::size_t>(m_position + bytes));
        }
        std::memcpy(m_buffer->data() + m_position, buffer, static_cast<std::size_t>(bytes));
        m_position += bytes;
        return bytes;
    }

    SizeType ByteContainerStream::GetCurPos() const
    {
        if (!m_buffer)
        {
            VQ_Error("ByteContainerStream", false, "Stream is closed, cannot query current position");
            return 0;
        }
        return m_position;
    }

    SizeType ByteContainerStream::GetLength() const
    {
        return m_buffer ? m_buffer->size() : 0;
    }

    void ByteContainerStream::Truncate()
    {
        if (m_buffer && m_position < m_buffer->size())
        {
            m_buffer->resize(static_cast<std::size_t>(m_position));
        }
    }
} // namespace VQ::IO
