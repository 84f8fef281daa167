/*
 * A writer reserves room, fills it and commits what it wrote; a reader takes the unread bytes and
 * commits what it used.
 */
#include <VqNetworking/TcpTransport/TcpRingBuffer.h>

#include <cstring>

namespace VqNetworking
{
    TcpRingBuffer::TcpRingBuffer()
        : m_storage(std::make_unique<VQ::u8[]>(Capacity))
    {
    }

    VQ::u8* TcpRingBuffer::ReserveForWrite(VQ::u32 n)
    {
        if (Capacity - m_write < n)
        {
            // With m_read 1000000 and m_write 1048000, 576 bytes are free: for 1000, the 48000
            // unread bytes move down, so earlier pointers into the storage go stale.
            const VQ::u32 unread = GetReadSize();
            std::memmove(m_storage.get(), m_storage.get() + m_read, unread);
            m_read = 0;
            m_write = unread;
        }
        return Capacity - m_write >= n ? m_storage.get() + m_write : nullptr;
    }

    void TcpRingBuffer::CommitWrite(VQ::u32 n)
    {
        if (Capacity - m_write >= n)
        {
            m_write += n;
        }
    }

    void TcpRingBuffer::CommitRead(VQ::u32 n)
    {
        if (n <= GetReadSize())
        {
            m_read += n;
        }
    }
} // namespace VqNetworking
