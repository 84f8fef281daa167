#pragma once
// A buffer range read as the indices of a draw. A plain value with its hash
// computed at construction; it does not count the buffer. The pointer is part
// of the hash, so hashes are stable only within one run.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBuffer.h>

#include <Lumora/RHI.Reflect/Format.h>

#include <cstdint>

namespace VQ::RHI
{
    using Internal::IndexFormat;

    class DeviceIndexBufferView
    {
    public:
        DeviceIndexBufferView() = default;
        DeviceIndexBufferView(const DeviceBuffer& buffer, uint32_t byteOffset, uint32_t byteCount, IndexFormat format);

        uint64_t GetHash() const { return m_hash; }
        const DeviceBuffer* GetBuffer() const { return m_buffer; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        IndexFormat GetIndexFormat() const { return m_format; }

    private:
        uint64_t m_hash = 0;
        const DeviceBuffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        IndexFormat m_format = IndexFormat::Uint32;
    };

    class IndexBufferView
    {
    public:
        IndexBufferView() = default;
        IndexBufferView(const Buffer& buffer, uint32_t byteOffset, uint32_t byteCount, IndexFormat format);

        uint64_t GetHash() const { return m_hash; }
        const Buffer* GetBuffer() const { return m_buffer; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        IndexFormat GetIndexFormat() const { return m_format; }

        //! The same range of the device buffer of the index; a view without a buffer is reported.
        DeviceIndexBufferView GetDeviceIndexBufferView(int deviceIndex) const;

    private:
        uint64_t m_hash = 0;
        const Buffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        IndexFormat m_format = IndexFormat::Uint32;
    };
} // namespace VQ::RHI
