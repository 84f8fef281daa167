#pragma once
// A view of a device buffer, described by a BufferViewDescriptor and shared
// through the buffer's view cache. Its hash stands for the buffer and the
// descriptor together.

#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceResourceView.h>
#include <Lumora/RHI/ResourceViewCache.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

namespace VQ::RHI
{
    class Resource;
    class ResourceView;

    class DeviceBufferView : public DeviceResourceView
    {
    public:
        VQ_RTTI(DeviceBufferView, "{E2A4C6E8-3F5B-4B7A-9C2D-8F0A4B6D3E19}", DeviceResourceView);

        //! InvalidOperation when the view cannot be made of the buffer, OutOfMemory (with validation
        //! on or off) when it reaches past the buffer's bytes; otherwise keeps the descriptor and binds the view.
        ResultCode Init(const DeviceBuffer& buffer, const BufferViewDescriptor& descriptor);
        //! With validation on: the view is new, the buffer initialised and the view's bind flags the buffer's.
        bool ValidateForInit(const DeviceBuffer& buffer, const BufferViewDescriptor& descriptor) const;

        const BufferViewDescriptor& GetDescriptor() const { return m_descriptor; }
        const DeviceBuffer& GetBuffer() const { return static_cast<const DeviceBuffer&>(GetResource()); }
        HashValue64 GetHash() const { return m_hash; }

        //! The back end's index of the view in the bindless heap; 0xFFFFFFFF when it has none.
        virtual uint32_t GetBindlessReadIndex() const { return 0xFFFFFFFFu; }
        virtual uint32_t GetBindlessReadWriteIndex() const { return 0xFFFFFFFFu; }
        //! The view's GPU address; all bits set when the back end gives none.
        virtual uint64_t GetDeviceAddress() const { return DeviceBuffer::NoDeviceAddress; }

        //! Starts at element 0 and covers at least the buffer's bytes.
        bool IsFullView() const override;

    protected:
        DeviceBufferView() = default;

    private:
        BufferViewDescriptor m_descriptor;
        HashValue64 m_hash = 0;
    };

    template<>
    struct ResourceViewCacheHelper<BufferViewDescriptor>
    {
        //! A view made by the back end's factory; null when its initialisation fails.
        static Ptr<DeviceResourceView> CreateView(const DeviceResource& buffer, const BufferViewDescriptor& descriptor);
        //! A multi-device BufferView (no back end is involved); defined with BufferView.
        static Ptr<ResourceView> CreateView(const Resource& buffer, const BufferViewDescriptor& descriptor);
        //! Whether the listed view was made for the descriptor (hashes only find the candidates).
        static bool Matches(const DeviceResourceView& view, const BufferViewDescriptor& descriptor)
        {
            return static_cast<const DeviceBufferView&>(view).GetDescriptor() == descriptor;
        }
        //! The same for a multi-device BufferView; defined with BufferView.
        static bool Matches(const ResourceView& view, const BufferViewDescriptor& descriptor);
    };
} // namespace VQ::RHI
