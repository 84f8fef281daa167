#pragma once
// A connection's fixed 1 MiB byte buffer for one direction of a stream. It
// never wraps: when a writer needs more room than the free tail holds, the
// unread bytes move down to the start first.

#include <VqCore/base.h>

#include <memory>

namespace VqNetworking
{
    class TcpRingBuffer
    {
    public:
        static constexpr VQ::u32 Capacity = 1048576;

        TcpRingBuffer();

        //! Where n bytes may be written, or null when they do not fit even after moving the unread bytes down.
        VQ::u8* ReserveForWrite(VQ::u32 n);
        //! Advances the write position when n fits in the free tail.
        void CommitWrite(VQ::u32 n);
        const VQ::u8* GetReadData() const { return m_storage.get() + m_read; }
        VQ::u32 GetReadSize() const { return m_write - m_read; }
        //! Advances the read position when n does not exceed the unread bytes.
        void CommitRead(VQ::u32 n);

    private:
        std::unique_ptr<VQ::u8[]> m_storage;
        VQ::u32 m_write = 0;
        VQ::u32 m_read = 0;
    };
} // namespace VqNetworking
