/*
 * Builds index and stream buffer views over a byte range of a buffer, and checks stream views
 * against an input layout. A multi-device view holds the shared range and turns it into a device
 * view on request, by looking up that device's buffer and repeating the offset, count and stride
 * or format. A view built over a buffer computes its hash once, from the buffer's address and the
 * range. The two layout checks pass everything unless validation is enabled; otherwise they go on
 * past a mismatch, so that one call can report several.
 */
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/HashCombine.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/TypeHash.h>

#include <cstring>

namespace VQ::RHI
{
    namespace
    {
        // The address is hashed, not the buffer's contents, so the result stands for this buffer
        // object in this run only. Bytes 0 to 7 and 28 to 31 stay zero: the whole 32-byte record
        // is hashed, and an unset byte could make equal views hash differently.
        uint64_t IndexBufferViewHash(const void* buffer, uint32_t byteOffset, uint32_t byteCount, IndexFormat format)
        {
            // Little-endian: zero word, pointer, offset, count, format, zero word.
            uint8_t record[32] = {};
            const uint64_t pointer = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buffer));
            const uint32_t formatValue = static_cast<uint32_t>(format);
            std::memcpy(record + 8, &pointer, 8);
            std::memcpy(record + 16, &byteOffset, 4);
            std::memcpy(record + 20, &byteCount, 4);
            std::memcpy(record + 24, &formatValue, 4);
            return static_cast<uint64_t>(VQ::TypeHash64(record, sizeof(record)));
        }
    } // namespace

    uint64_t Internal::StreamBufferViewHash(const void* buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride)
    {
        const uint64_t pointer = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buffer));
        uint64_t seed = 0;
        // Adding the address shifted right by three fills the low bits that alignment leaves at
        // zero: 0x1008 becomes 0x1008 + 0x201 = 0x1209.
        HashCombine64(seed, pointer + (pointer >> 3));
        HashCombine64(seed, byteOffset);
        HashCombine64(seed, byteCount);
        HashCombine64(seed, byteStride);
        return seed;
    }

    DeviceIndexBufferView::DeviceIndexBufferView(const DeviceBuffer& buffer, uint32_t byteOffset, uint32_t byteCount, IndexFormat format)
        : m_hash(IndexBufferViewHash(&buffer, byteOffset, byteCount, format))
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_format(format)
    {
    }

    IndexBufferView::IndexBufferView(const Buffer& buffer, uint32_t byteOffset, uint32_t byteCount, IndexFormat format)
        : m_hash(IndexBufferViewHash(&buffer, byteOffset, byteCount, format))
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_format(format)
    {
    }

    // Makes a new device view by value on every call and caches nothing, so a change of the device
    // buffer is picked up by the next call. With no buffer, or none on this device, the caller
    // gets a default view after the assertion.
    DeviceIndexBufferView IndexBufferView::GetDeviceIndexBufferView(int deviceIndex) const
    {
        if (!m_buffer)
        {
            VQ_Assert(false, "No Buffer available\n");
            return {};
        }
        const Ptr<DeviceBuffer> deviceBuffer = m_buffer->GetDeviceBuffer(deviceIndex);
        if (!deviceBuffer)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return {};
        }
        // The new view hashes the device buffer's address, so its hash cannot be compared with
        // this view's, which covers the address of the multi-device buffer.
        return DeviceIndexBufferView(*deviceBuffer, m_byteOffset, m_byteCount, m_format);
    }

    DeviceStreamBufferView::DeviceStreamBufferView(const DeviceBuffer& buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride)
        : m_hash(Internal::StreamBufferViewHash(&buffer, byteOffset, byteCount, byteStride))
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_byteStride(byteStride)
    {
    }

    bool DeviceStreamBufferView::operator==(const DeviceStreamBufferView& other) const
    {
        // The hash comes first as a cheap way out for views that differ; the fields are still
        // compared, since different views can share a hash.
        return m_hash == other.m_hash && m_buffer == other.m_buffer && m_byteOffset == other.m_byteOffset &&
            m_byteCount == other.m_byteCount && m_byteStride == other.m_byteStride;
    }

    StreamBufferView::StreamBufferView(const Buffer& buffer, uint32_t byteOffset, uint32_t byteCount, uint32_t byteStride)
        : m_hash(Internal::StreamBufferViewHash(&buffer, byteOffset, byteCount, byteStride))
        , m_buffer(&buffer)
        , m_byteOffset(byteOffset)
        , m_byteCount(byteCount)
        , m_byteStride(byteStride)
    {
    }

    // Follows the same path as the index view, with the stride carried over in place of the
    // format.
    DeviceStreamBufferView StreamBufferView::GetDeviceStreamBufferView(int deviceIndex) const
    {
        if (!m_buffer)
        {
            VQ_Assert(false, "No Buffer available\n");
            return {};
        }
        const Ptr<DeviceBuffer> deviceBuffer = m_buffer->GetDeviceBuffer(deviceIndex);
        if (!deviceBuffer)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return {};
        }
        return DeviceStreamBufferView(*deviceBuffer, m_byteOffset, m_byteCount, m_byteStride);
    }

    bool ValidateStreamBufferViews(const InputStreamLayout& inputStreamLayout, std::span<const StreamBufferView> streamBufferViews)
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        // The checks below run even after one has failed, so a single call reports them all; the
        // flag only ever goes from true to false.
        bool valid = true;
        if (!inputStreamLayout.IsFinalized())
        {
            VQ_Error("InputStreamLayout", false, "InputStreamLayout is not finalized.");
            valid = false;
        }
        const std::span<const StreamBufferDescriptor> streamBuffers = inputStreamLayout.GetStreamBuffers();
        if (streamBuffers.size() != streamBufferViews.size())
        {
            VQ_Error("InputStreamLayout", false, "InputStreamLayout references %d stream buffers but %d StreamBufferViews were provided.",
                static_cast<int>(streamBuffers.size()), static_cast<int>(streamBufferViews.size()));
            valid = false;
        }
        // Bounded by the shorter list, since the counts may differ: with three layout buffers and
        // two views, the count error is reported, then slots 0 and 1 are compared and the result
        // is false.
        for (size_t i = 0; i < streamBuffers.size() && i < streamBufferViews.size(); ++i)
        {
            const StreamBufferView& view = streamBufferViews[i];
            // A view without a buffer is a stream left unbound, with no stride worth comparing.
            if (view.GetBuffer() && streamBuffers[i].m_byteStride != view.GetByteStride())
            {
                VQ_Error("InputStreamLayout", false, "InputStreamLayout's buffer[%d] has stride=%d but StreamBufferView[%d] has stride=%d.",
                    static_cast<int>(i), static_cast<int>(streamBuffers[i].m_byteStride), static_cast<int>(i),
                    static_cast<int>(view.GetByteStride()));
                valid = false;
            }
        }
        return valid;
    }

    bool ValidateStreamBufferViews(
        const InputStreamLayout& inputStreamLayout, const GeometryView& geometryView, const StreamBufferIndices& streamIndices)
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        bool valid = true;
        if (!inputStreamLayout.IsFinalized())
        {
            VQ_Assert(false, "InputStreamLayout is not finalized.");
            valid = false;
        }
        const std::span<const StreamBufferDescriptor> streamBuffers = inputStreamLayout.GetStreamBuffers();
        // The position is the layout slot being fed, while the index list says which of the
        // geometry's views feeds it: indices 2 and 0 put view 2 in slot 0 and view 0 in slot 1.
        // Each pass adds exactly one, whichever branch it takes, or later views would be compared
        // with the wrong slot.
        size_t position = 0;
        for (uint8_t j = 0; j < streamIndices.Size(); ++j)
        {
            if (position >= streamBuffers.size())
            {
                // Counted on, so that the count check below names how many were selected.
                ++position;
                continue;
            }
            const size_t selected = streamIndices.GetIndex(j);
            if (selected >= geometryView.GetStreamBufferViews().size())
            {
                // Read as the empty view, it would pass as a stream the draw leaves unbound on purpose.
                VQ_Assert(false, "InputStreamLayout's buffer[%d] is fed by StreamBufferView %d, but the geometry has %d.",
                    static_cast<int>(position), static_cast<int>(selected), static_cast<int>(geometryView.GetStreamBufferViews().size()));
                valid = false;
                ++position;
                continue;
            }
            const StreamBufferView& view = geometryView.GetStreamBufferView(selected);
            if (view.GetBuffer() && streamBuffers[position].m_byteStride != view.GetByteStride())
            {
                VQ_Assert(false, "InputStreamLayout's buffer[%d] has stride=%d but StreamBufferView[%d] has stride=%d.",
                    static_cast<int>(position), static_cast<int>(streamBuffers[position].m_byteStride), static_cast<int>(position),
                    static_cast<int>(view.GetByteStride()));
                valid = false;
            }
            ++position;
        }
        // Catches a mismatch in both directions: for two layout buffers, three selected views
        // leave the position at 3 and one leaves it at 1, and either fails here whatever the
        // strides gave.
        if (position != streamBuffers.size())
        {
            VQ_Assert(false, "InputStreamLayout references %d stream buffers but %d StreamBufferViews passed the mask check.",
                static_cast<int>(streamBuffers.size()), static_cast<int>(position));
            return false;
        }
        return valid;
    }
} // namespace VQ::RHI
