#pragma once
// A growable in-memory stream over a byte vector owned elsewhere: reads and
// writes at a position, a write past the end grows the vector, seeks are
// relative to the start, the current position or the end. Vectors of u8 and
// of char are supported (script bytes are kept as char), and so is a string,
// for text written through a stream. A stream given a maximum growth step
// reserves room ahead when it grows, so that many small writes of a large
// product do not each reallocate.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    template<class ContainerType>
    class BasicByteContainerStream : public GenericStream
    {
    public:
        using Container = ContainerType;

        //! A maximum growth step of 0 leaves growth to the container.
        explicit BasicByteContainerStream(Container* buffer, SizeType maxGrowthStep = 0);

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
        SizeType m_maxGrowthStep = 0;
    };

    using ByteContainerStream = BasicByteContainerStream<VQStd::vector<u8>>;
    extern template class BasicByteContainerStream<VQStd::vector<u8>>;
    extern template class BasicByteContainerStream<VQStd::vector<char>>;
    extern template class BasicByteContainerStream<VQStd::string>;
} // namespace VQ::IO
