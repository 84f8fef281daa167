#pragma once
// A buffer range read as the vertices of one input stream of a draw: offset,
// size and the distance between consecutive vertices. A plain value with its
// hash computed at construction; it does not count the buffer.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBuffer.h>

#include <Lumora/RHI.Reflect/InputStreamLayout.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class GeometryView;
    class StreamBufferIndices;

    namespace Internal
    {
        //! The seed-combined hash of a view's buffer pointer, offset, count and stride.
        uint64_t StreamBufferViewHash(const void* buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride);
    } // namespace Internal

    class DeviceStreamBufferView
    {
    public:
        DeviceStreamBufferView() = default;
        DeviceStreamBufferView(const DeviceBuffer& buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride);

        uint64_t GetHash() const { return m_hash; }
        const DeviceBuffer* GetBuffer() const { return m_buffer; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        uint32_t GetByteStride() const { return m_byteStride; }

        bool operator==(const DeviceStreamBufferView& other) const;

    private:
        uint64_t m_hash = 0;
        const DeviceBuffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        uint32_t m_byteStride = 0;
    };

    class StreamBufferView
    {
    public:
        StreamBufferView() = default;
        StreamBufferView(const Buffer& buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride);

        uint64_t GetHash() const { return m_hash; }
        const Buffer* GetBuffer() const { return m_buffer; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        uint32_t GetByteStride() const { return m_byteStride; }

        //! The same range of the device buffer of the index; a view without a buffer is reported.
        DeviceStreamBufferView GetDeviceStreamBufferView(int deviceIndex) const;

    private:
        uint64_t m_hash = 0;
        const Buffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        uint32_t m_byteStride = 0;
    };

    //! With validation on: whether the views match the layout's stream buffers in count and,
    //! for views that have a buffer, in stride. Every mismatch is reported.
    bool ValidateStreamBufferViews(const InputStreamLayout& inputStreamLayout, std::span<const StreamBufferView> streamBufferViews);

    //! The same test on the views of the geometry view that the indices select, in their
    //! order; reported through assertions. Selecting fewer or more views than the layout
    //! has stream buffers fails.
    bool ValidateStreamBufferViews(
        const InputStreamLayout& inputStreamLayout, const GeometryView& geometryView, const StreamBufferIndices& streamIndices);
} // namespace VQ::RHI
