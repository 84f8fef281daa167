#pragma once
// The byte ring that a shared-memory ring buffer lays out in its block: a
// 52-byte header of little-endian offsets shared by every process that maps
// the block, then the data area. Not locked: callers hold the block's lock.
// The header is written by other processes and is not trusted: before every
// read or write its offsets and count are checked against the data area, and a
// header that does not describe a ring of this size is reset to an empty ring
// (its unread bytes are dropped) instead of being followed out of bounds.

#include <VqCore/base.h>

namespace VQ::Internal
{
    struct SharedMemoryRingHeader
    {
        u32 m_readOffset;
        u32 m_writeOffset;
        u32 m_startOffset;
        //! The capacity; 0 until the header is initialised.
        u32 m_endOffset;
        u32 m_dataToRead;
        u8 m_reserved[32];
    };
    static_assert(sizeof(SharedMemoryRingHeader) == 52, "The header layout is shared between processes");

    //! A ring over a header and its data area of dataSize bytes.
    class SharedMemoryRing
    {
    public:
        SharedMemoryRing(SharedMemoryRingHeader* header, u8* data, u32 dataSize);

        //! Initialises a header that no process has initialised yet; keeps an existing one.
        void InitializeIfNew();
        //! Stores all bytes or nothing.
        bool Write(const void* data, u32 size);
        //! Returns the bytes read, at most maxSize.
        u32 Read(void* buffer, u32 maxSize);
        //! 0 for an inconsistent header.
        u32 DataToRead() const { return IsConsistent() ? m_header->m_dataToRead : 0; }
        //! 0 for an inconsistent header.
        u32 MaxToWrite() const { return IsConsistent() ? m_dataSize - m_header->m_dataToRead : 0; }
        void Clear();
        //! Whether the header describes a ring over exactly this data area.
        bool IsConsistent() const;

    private:
        //! An empty ring over the whole data area.
        void Reset();

        SharedMemoryRingHeader* m_header;
        u8* m_data;
        u32 m_dataSize;
    };
} // namespace VQ::Internal
