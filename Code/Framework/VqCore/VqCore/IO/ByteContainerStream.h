#pragma once
// A growable in-memory stream over a byte vector owned elsewhere: reads and
// writes at a position, a write past the end grows the vector, seeks are
// relative to the start, the current position or the end.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    class ByteContainerStream : public GenericStream
    {
    public:
        using Container = VQStd::vector<u8>;

        explicit ByteContainerStream(Container* buffer);

        //! Points the stream at another vector, keeping the position.
        void SetBuffer(Container* buffer) { m_buffer = buffer; }
        Container* GetData() const { return m_buffer; }

        bool IsOpen() const override { return m_buffer != nullptr; }
        bool CanSeek() const override { return true; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return true; }
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        SizeType GetCurPos() const override;
        SizeType GetLength() const override;

        //! Cuts the vector to the current position.
        void Truncate();

    private:
        Container* m_buffer;
        SizeType m_position = 0;
    };
} // namespace VQ::IO
