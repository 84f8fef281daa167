/*
 * Moves bytes through a circular data area whose whole state lives in the shared header, so each
 * call continues from the offsets the last one left, whichever process made it. Write advances the
 * write offset and Read the read offset, copying in two pieces where the data crosses the end.
 * Equal offsets alone cannot tell a full ring from an empty one, so the unread count decides.
 */
#include <VqCore/IPC/SharedMemoryRing.h>

#include <algorithm>
#include <cstring>

namespace VQ::Internal
{
    SharedMemoryRing::SharedMemoryRing(SharedMemoryRingHeader* header, u8* data, u32 dataSize)
        : m_header(header)
        , m_data(data)
        , m_dataSize(dataSize)
    {
    }

    void SharedMemoryRing::InitializeIfNew()
    {
        if (m_header->m_endOffset == 0)
        {
            m_header->m_startOffset = 0;
            m_header->m_readOffset = 0;
            m_header->m_writeOffset = 0;
            m_header->m_endOffset = m_dataSize;
            m_header->m_dataToRead = 0;
        }
    }

    bool SharedMemoryRing::IsConsistent() const
    {
        const SharedMemoryRingHeader& h = *m_header;
        if (h.m_startOffset != 0 || h.m_endOffset != m_dataSize || h.m_readOffset > m_dataSize || h.m_writeOffset > m_dataSize
            || h.m_dataToRead > m_dataSize)
        {
            return false;
        }
        // Unread bytes may wrap: with 16 bytes, read offset 12 and write offset 4, 16 - (12 - 4) =
        // 8 are pending.
        const u32 pending = h.m_writeOffset >= h.m_readOffset ? h.m_writeOffset - h.m_readOffset
                                                             : m_dataSize - (h.m_readOffset - h.m_writeOffset);
        // Equal offsets are either an empty or a full ring.
        return h.m_dataToRead == pending || (h.m_readOffset == h.m_writeOffset && h.m_dataToRead == m_dataSize);
    }

    void SharedMemoryRing::Reset()
    {
        m_header->m_startOffset = 0;
        m_header->m_endOffset = m_dataSize;
        m_header->m_readOffset = 0;
        m_header->m_writeOffset = 0;
        m_header->m_dataToRead = 0;
    }

    bool SharedMemoryRing::Write(const void* data, u32 size)
    {
        if (!IsConsistent())
        {
            Reset();
        }
        SharedMemoryRingHeader& h = *m_header;
        const u8* bytes = static_cast<const u8*>(data);
        // The unread bytes wrap, so the free space is one gap between the offsets and a single
        // copy fills it.
        if (h.m_readOffset > h.m_writeOffset)
        {
            if (h.m_readOffset - h.m_writeOffset < size)
            {
                return false;
            }
            std::memcpy(m_data + h.m_writeOffset, bytes, size);
            h.m_writeOffset += size;
        }
        else
        {
            // A full ring has equal offsets too; the subtraction below would count the whole area
            // as free and unread bytes would be overwritten.
            if (h.m_dataToRead == m_dataSize)
            {
                return false;
            }
            if (m_dataSize - (h.m_writeOffset - h.m_readOffset) < size)
            {
                return false;
            }
            // With 16 bytes, read offset 4, write offset 12 and size 6, tail is 4, the other 2
            // bytes go to the start and the write offset becomes 2. A write offset resting at the
            // end gives a tail of 0.
            const u32 tail = std::min(size, h.m_endOffset - h.m_writeOffset);
            std::memcpy(m_data + h.m_writeOffset, bytes, tail);
            if (tail < size)
            {
                std::memcpy(m_data + h.m_startOffset, bytes + tail, size - tail);
                h.m_writeOffset = h.m_startOffset + (size - tail);
            }
            else
            {
                h.m_writeOffset += size;
            }
        }
        h.m_dataToRead += size;
        return true;
    }

    u32 SharedMemoryRing::Read(void* buffer, u32 maxSize)
    {
        if (!IsConsistent())
        {
            Reset();
            return 0;
        }
        SharedMemoryRingHeader& h = *m_header;
        u8* out = static_cast<u8*>(buffer);
        // Tested before the offsets are compared, since an empty ring would otherwise take the
        // wrapped branch and return stale bytes.
        if (h.m_dataToRead == 0)
        {
            return 0;
        }
        u32 count = 0;
        if (h.m_readOffset < h.m_writeOffset)
        {
            count = std::min(h.m_writeOffset - h.m_readOffset, maxSize);
            std::memcpy(out, m_data + h.m_readOffset, count);
            h.m_readOffset += count;
        }
        else
        {
            const u32 tail = std::min(h.m_endOffset - h.m_readOffset, maxSize);
            std::memcpy(out, m_data + h.m_readOffset, tail);
            const u32 head = std::min(h.m_writeOffset - h.m_startOffset, maxSize - tail);
            std::memcpy(out + tail, m_data + h.m_startOffset, head);
            // A nonzero head means the tail was read up to the end, so the offset restarts from
            // the beginning.
            h.m_readOffset = head > 0 ? h.m_startOffset + head : h.m_readOffset + tail;
            count = tail + head;
        }
        h.m_dataToRead -= count;
        return count;
    }

    void SharedMemoryRing::Clear()
    {
        Reset();
    }
} // namespace VQ::Internal
