#pragma once
// A buffer range read as indirect commands with a signature, as draw and
// dispatch items take it: offset, size and distance between command
// sequences. Neither the buffer nor the signature is counted. Two views are
// the same view exactly when the six fields are equal; the hash stands for
// all of them. The multi-device view hands out one device view per device
// index, made on first request under its mutex and kept for its lifetime.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/IndirectBufferSignature.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <mutex>

namespace VQ::RHI
{
    namespace Internal
    {
        //! The combined hash of a view's buffer, range and signature.
        uint64_t IndirectBufferViewHash(const void* buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride, const void* signature);
    } // namespace Internal

    class DeviceIndirectBufferView
    {
    public:
        DeviceIndirectBufferView() = default;
        DeviceIndirectBufferView(const DeviceBuffer& buffer, const DeviceIndirectBufferSignature& signature, uint32_t byteOffset,
            uint32_t byteCount, uint32_t byteStride);

        uint64_t GetHash() const { return m_hash; }
        const DeviceBuffer* GetBuffer() const { return m_buffer; }
        const DeviceIndirectBufferSignature* GetSignature() const { return m_signature; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        uint32_t GetByteStride() const { return m_byteStride; }

    private:
        uint64_t m_hash = 0;
        const DeviceIndirectBufferSignature* m_signature = nullptr;
        const DeviceBuffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        uint32_t m_byteStride = 0;
    };

    class IndirectBufferView
    {
    public:
        IndirectBufferView() = default;
        IndirectBufferView(const Buffer& buffer, const IndirectBufferSignature& signature, uint32_t byteOffset, uint32_t byteCount,
            uint32_t byteStride);
        //! Copies the six fields; the device views are made again on request.
        IndirectBufferView(const IndirectBufferView& other);
        IndirectBufferView& operator=(const IndirectBufferView& other);

        uint64_t GetHash() const { return m_hash; }
        const Buffer* GetBuffer() const { return m_buffer; }
        const IndirectBufferSignature* GetSignature() const { return m_signature; }
        uint32_t GetByteOffset() const { return m_byteOffset; }
        uint32_t GetByteCount() const { return m_byteCount; }
        uint32_t GetByteStride() const { return m_byteStride; }

        //! The device view of the index, made from the device buffer and device signature
        //! of the index on first request (the missing signature or buffer is reported).
        const DeviceIndirectBufferView& GetDeviceIndirectBufferView(int deviceIndex) const;

    private:
        uint64_t m_hash = 0;
        const IndirectBufferSignature* m_signature = nullptr;
        const Buffer* m_buffer = nullptr;
        uint32_t m_byteOffset = 0;
        uint32_t m_byteCount = 0;
        uint32_t m_byteStride = 0;
        mutable std::mutex m_deviceViewsMutex;
        mutable VQStd::unordered_map<int, DeviceIndirectBufferView> m_deviceViews;
    };
} // namespace VQ::RHI
