#pragma once
// The multi-device base of buffers, images, queries and shader resource
// groups: one DeviceResource per set bit of its device mask. It knows its
// multi-device pool, the frame attachment that uses it, a version raised by
// every change of pool, and a cache of the multi-device views created on it.
// Its name reaches every device resource as the name followed by the index.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI/ResourceViewCache.h>

#include <cstdint>

namespace VQ::RHI
{
    class FrameAttachment;
    class ResourcePool;

    class Resource : public MultiDeviceObject
    {
    public:
        VQ_RTTI(Resource, "{7F0B3D6E-2A94-4C1F-B8E7-5D9A1C3E6F02}", MultiDeviceObject);

        //! Asserts when the resource is still registered on a pool.
        ~Resource() override;

        ResourcePool* GetPool() { return m_pool; }
        const ResourcePool* GetPool() const { return m_pool; }

        bool IsAttachment() const { return m_frameAttachment != nullptr; }
        FrameAttachment* GetFrameAttachment() const { return m_frameAttachment; }

        uint32_t GetVersion() const { return m_version; }
        bool IsFirstVersion() const { return m_version == 0; }

        //! Invalidates the views of every device resource; the multi-device version stays.
        void InvalidateViews();

        //! Called by pools; the same version rule as the device form.
        void SetPool(ResourcePool* pool);

        //! Stores the attachment and passes it to the device resource of the index,
        //! or to every device resource for a negative index.
        void SetFrameAttachment(FrameAttachment* frameAttachment, int deviceIndex = -1);

        //! The device resource of the index, as the class the pool stored.
        Ptr<DeviceResource> GetDeviceResource(int deviceIndex) const { return GetDeviceObject<DeviceResource>(deviceIndex); }

        template<class DescriptorT>
        Ptr<ResourceView> GetResourceView(const DescriptorT& descriptor) const
        {
            return m_resourceViewCache.GetResourceView(*this, descriptor);
        }

        void EraseResourceView(const ResourceView* view) const { m_resourceViewCache.EraseResourceView(view); }

        template<class DescriptorT>
        bool IsInResourceCache(const DescriptorT& descriptor) const
        {
            return m_resourceViewCache.IsInResourceCache(descriptor);
        }

        //! Forgets every cached view; the views live on in their holders.
        void ClearResourceViewCache() { m_resourceViewCache.Clear(); }

        //! Every resource kind shuts down through this body: the pool unregisters
        //! the resource (an error is reported while it is attached), then the
        //! device resources are dropped.
        void Shutdown() override = 0;

    protected:
        Resource();

    private:
        ResourcePool* m_pool = nullptr;
        FrameAttachment* m_frameAttachment = nullptr;
        uint32_t m_version = 0;
        mutable ResourceViewCache<ResourceView> m_resourceViewCache;
    };
} // namespace VQ::RHI
