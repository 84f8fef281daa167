/*
 * Describes a range of indirect commands in a buffer together with the signature that goes with
 * them, and hands out a device form for each device. The device views are made on first request
 * and cached under a mutex; later requests compare the cached buffer and signature with the
 * current ones and refresh the entry in place. Copying takes the description and leaves the cache
 * behind.
 */
#include <Lumora/RHI/IndirectBufferView.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace Internal
    {
        uint64_t IndirectBufferViewHash(const void* buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride, const void* signature)
        {
            constexpr uint64_t Golden = 0x9E3779B9ull;
            const auto pointerHash = [](const void* pointer)
            {
                const uint64_t value = reinterpret_cast<uintptr_t>(pointer);
                return value + (value >> 3);
            };
            // The first value is mixed as the loop would mix it from a hash of zero, where both
            // shifts give nothing and the xor leaves value + Golden.
            uint64_t hash = pointerHash(buffer) + Golden;
            for (const uint64_t value : { uint64_t(byteOffset), uint64_t(byteCount), uint64_t(byteStride), pointerHash(signature) })
            {
                // The running hash enters each step, so the order counts: swapping offset and
                // count gives another hash in general.
                hash ^= value + Golden + (hash << 6) + (hash >> 2);
            }
            return hash;
        }
    } // namespace Internal

    DeviceIndirectBufferView::DeviceIndirectBufferView(const DeviceBuffer& buffer, const DeviceIndirectBufferSignature& signature,
        uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride)
        : m_hash(Internal::IndirectBufferViewHash(&buffer, byteOffset, byteCount, byteStride, &signature))
        , m_signature(&signature)
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_byteStride(byteStride)
    {
    }

    IndirectBufferView::IndirectBufferView(
        const Buffer& buffer, const IndirectBufferSignature& signature, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride)
        : m_hash(Internal::IndirectBufferViewHash(&buffer, byteOffset, byteCount, byteStride, &signature))
        , m_signature(&signature)
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_byteStride(byteStride)
    {
    }

    // Leaves out the mutex and the cached device views: the copy starts with an empty cache and
    // fills it on its own requests.
    IndirectBufferView::IndirectBufferView(const IndirectBufferView& other)
        : m_hash(other.m_hash)
        , m_signature(other.m_signature)
        , m_buffer(other.m_buffer)
        , m_byteOffset(other.m_byteOffset)
        , m_byteCount(other.m_byteCount)
        , m_byteStride(other.m_byteStride)
    {
    }

    IndirectBufferView& IndirectBufferView::operator=(const IndirectBufferView& other)
    {
        // Self-assignment must not reach the clear below, which would end views that callers hold
        // references to although nothing has changed.
        if (this != &other)
        {
            std::lock_guard lock(m_deviceViewsMutex);
            m_hash = other.m_hash;
            m_signature = other.m_signature;
            m_buffer = other.m_buffer;
            m_byteOffset = other.m_byteOffset;
            m_byteCount = other.m_byteCount;
            m_byteStride = other.m_byteStride;
            // A lookup compares only buffer and signature, so a view cached at offset 0 would go
            // on being returned after a change to offset 256 in the same buffer. References to
            // cached views returned before this call end here.
            m_deviceViews.clear();
        }
        return *this;
    }

    const DeviceIndirectBufferView& IndirectBufferView::GetDeviceIndirectBufferView(int deviceIndex) const
    {
        // These two only report; a null member then gives a null device object below and ends in
        // the empty view.
        VQ_Error("IndirectBufferView", m_signature != nullptr, "No IndirectBufferSignature available\n");
        VQ_Error("IndirectBufferView", m_buffer != nullptr, "No Buffer available\n");
        std::lock_guard lock(m_deviceViewsMutex);
        const auto found = m_deviceViews.find(deviceIndex);
        const Ptr<DeviceBuffer> buffer = m_buffer != nullptr ? m_buffer->GetDeviceBuffer(deviceIndex) : nullptr;
        const Ptr<DeviceIndirectBufferSignature> signature =
            m_signature != nullptr ? m_signature->GetDeviceIndirectBufferSignature(deviceIndex) : nullptr;
        if (!buffer || !signature)
        {
            // Nothing to view on this device: an empty view, not kept, so a later request can still succeed. A view
            // kept from before names device objects that are gone: it is emptied in place, where callers point.
            if (found != m_deviceViews.end())
            {
                found->second = DeviceIndirectBufferView();
            }
            // One empty view shared by all callers and devices; static, because a reference to it
            // is returned.
            static const DeviceIndirectBufferView s_empty;
            return s_empty;
        }
        // The buffer set up again, or the signature initialised again, has new device objects: the view kept from
        // before would name the old ones, which may be gone. It is made anew in place, where callers point.
        if (found != m_deviceViews.end())
        {
            if (found->second.GetBuffer() != buffer.get() || found->second.GetSignature() != signature.get())
            {
                found->second = DeviceIndirectBufferView(*buffer, *signature, m_byteOffset, m_byteCount, m_byteStride);
            }
            return found->second;
        }
        return m_deviceViews.emplace(deviceIndex, DeviceIndirectBufferView(*buffer, *signature, m_byteOffset, m_byteCount, m_byteStride))
            .first->second;
    }
} // namespace VQ::RHI
