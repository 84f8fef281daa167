#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/Factory.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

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
        if (Validation::s_isEnabled)
        {
            const uint64_t viewEnd = (uint64_t(descriptor.m_elementOffset) + descriptor.m_elementCount) * descriptor.m_elementSize;
            if (buffer.GetDescriptor().m_byteCount < viewEnd)
            {
                VQ_Warning(Window, false, "Buffer view out of boundaries of buffer's memory. Buffer size %jd. End of view %d",
                    static_cast<intmax_t>(buffer.GetDescriptor().m_byteCount), static_cast<int>(viewEnd));
                return ResultCode::OutOfMemory;
            }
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
