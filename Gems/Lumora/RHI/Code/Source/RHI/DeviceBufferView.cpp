#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/Factory.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <cstdint>
#include <limits>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DeviceBufferView";
    } // namespace

    bool DeviceBufferView::ValidateForInit(const DeviceBuffer& buffer, const BufferViewDescriptor& descriptor) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (IsInitialized())
        {
            VQ_Warning(Window, false, "Buffer view already initialized");
            return false;
        }
        if (!buffer.IsInitialized())
        {
            VQ_Warning(Window, false, "Attempting to create view from uninitialized buffer '%s'.", buffer.GetName().GetCStr());
            return false;
        }
        if ((descriptor.m_overrideBindFlags & ~buffer.GetDescriptor().m_bindFlags) != BufferBindFlags::None)
        {
            VQ_Warning(Window, false, "Buffer view has bind flags that are incompatible with the underlying buffer.");
            return false;
        }
        return true;
    }

    ResultCode DeviceBufferView::Init(const DeviceBuffer& buffer, const BufferViewDescriptor& descriptor)
    {
        if (!ValidateForInit(buffer, descriptor))
        {
            return ResultCode::InvalidOperation;
        }
        if (IsInitialized())
        {
            // Refused by the base, before the live view's descriptor and hash are replaced.
            return DeviceResourceView::Init(buffer);
        }
        // With validation on or off: the back end reads and writes the whole view, and past the buffer's end that is
        // not its memory.
        {
            // The end of the view can pass even 64 bits (an offset and a count near 2^32 elements of
            // nearly 4 GiB); such an end lies past every buffer and must not wrap around to a small one.
            const uint64_t elementEnd = uint64_t(descriptor.m_elementOffset) + descriptor.m_elementCount;
            const uint64_t elementSize = descriptor.m_elementSize;
            const bool endFits = elementSize == 0 || elementEnd <= std::numeric_limits<uint64_t>::max() / elementSize;
            const uint64_t viewEnd = endFits ? elementEnd * elementSize : std::numeric_limits<uint64_t>::max();
            if (!endFits || buffer.GetDescriptor().m_byteCount < viewEnd)
            {
                VQ_Warning(Window, false, "Buffer view out of boundaries of buffer's memory. Buffer size %jd. End of view %s%ju",
                    static_cast<intmax_t>(buffer.GetDescriptor().m_byteCount), endFits ? "" : "beyond ", static_cast<uintmax_t>(viewEnd));
                return ResultCode::OutOfMemory;
            }
        }
        // Also with validation off: stored pass and group data carry the format as read, and the back end would make
        // a typed view of a format that does not exist.
        if (static_cast<uint32_t>(descriptor.m_elementFormat) >= static_cast<uint32_t>(Format::Count))
        {
            VQ_Warning(Window, false, "The buffer view's format %u names no format.", static_cast<uint32_t>(descriptor.m_elementFormat));
            return ResultCode::InvalidArgument;
        }
        m_descriptor = descriptor;
        // The buffer's hash alone is equal for two buffers with equal descriptors;
        // the address keeps their views apart for the groups that compare hashes.
        const DeviceBuffer* address = &buffer;
        const HashValue64 bufferHash = TypeHash64(reinterpret_cast<const u8*>(&address), sizeof(address), buffer.GetHash());
        const HashValue64 descriptorHash = descriptor.GetHash(HashValue64{ 0 });
        m_hash = TypeHash64(reinterpret_cast<const u8*>(&descriptorHash), sizeof(descriptorHash), bufferHash);
        return DeviceResourceView::Init(buffer);
    }

    bool DeviceBufferView::IsFullView() const
    {
        return m_descriptor.m_elementOffset == 0 &&
            uint64_t(m_descriptor.m_elementSize) * m_descriptor.m_elementCount >= GetBuffer().GetDescriptor().m_byteCount;
    }

    Ptr<DeviceResourceView> ResourceViewCacheHelper<BufferViewDescriptor>::CreateView(
        const DeviceResource& buffer, const BufferViewDescriptor& descriptor)
    {
        Ptr<DeviceBufferView> view = Factory::Get().CreateBufferView();
        if (!view || view->Init(static_cast<const DeviceBuffer&>(buffer), descriptor) != ResultCode::Success)
        {
            return nullptr;
        }
        return view.get();
    }
} // namespace VQ::RHI
