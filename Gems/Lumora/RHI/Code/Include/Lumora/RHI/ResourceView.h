#pragma once
// The multi-device base of image and buffer views: it holds the multi-device
// resource and hands out, per device index, the device view of the matching
// device resource, created lazily and refreshed when the resource's device
// mask or device resources change. Lock order: this view's device-view lock,
// then the device resource's cache lock, never the other way.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourceView.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::RHI
{
    class Resource;

    class ResourceView : public Object
    {
    public:
        VQ_RTTI(ResourceView, "{C1E8F4A2-6D3B-4E79-8A05-3B7C9D1E2F64}", Object);

        ~ResourceView() override;

        const Resource& GetResource() const { return *m_resource; }

        //! The device view of the index, held by this view.
        virtual const DeviceResourceView* GetDeviceView(int deviceIndex) const = 0;

        //! Unlists the view from its resource's cache and drops the resource;
        //! device views stay held until the view is destroyed.
        void Shutdown() override;

    protected:
        explicit ResourceView(const Resource& resource);

        //! The device view of the index for the descriptor: held, refreshed when the
        //! device resource was replaced, or asked from the device resource's cache.
        //! Null, with the resource's error, for a device it has no resource on.
        template<class DeviceViewT, class DescriptorT>
        Ptr<DeviceViewT> GetDeviceResourceView(int deviceIndex, const DescriptorT& descriptor) const;

    private:
        //! The device resource of the index, or null with an error.
        Ptr<DeviceResource> GetDeviceResource(int deviceIndex) const;
        //! On a changed mask, forgets every held device view: of the devices left and of the devices of the new mask.
        void RefreshDeviceMask() const;
        //! The error for a device view asked of a view that was shut down.
        void ReportShutDown(int deviceIndex) const;
        //! The lifetime log's line for a view of an acceleration-structure buffer that shuts down.
        void LogAccelerationStructureShutdown() const;

        friend class Resource;
        //! Called by the resource as its owner destroys it (one that no reference counts; a counted one outlives
        //! its views): the view is then as one shut down.
        void ForgetResource();

        //! The viewed resource, and the reference that holds it when one counts it. A resource that no reference
        //! counts is its owner's: a reference taken here would be its only one, and letting it go would free the
        //! resource under its owner.
        const Resource* m_resource = nullptr;
        ConstPtr<Resource> m_heldResource;
        mutable MultiDevice::DeviceMask m_deviceMask = 0;
        mutable std::mutex m_deviceViewsMutex;
        mutable VQStd::unordered_map<int, Ptr<DeviceResourceView>> m_deviceViews;
    };

    template<class DeviceViewT, class DescriptorT>
    Ptr<DeviceViewT> ResourceView::GetDeviceResourceView(int deviceIndex, const DescriptorT& descriptor) const
    {
        std::lock_guard lock(m_deviceViewsMutex);
        if (!m_resource)
        {
            // Shut down by one of its holders, the shared view has let its resource go; the others still hold it.
            ReportShutDown(deviceIndex);
            return nullptr;
        }
        RefreshDeviceMask();

        Ptr<DeviceResource> deviceResource = GetDeviceResource(deviceIndex);
        if (const auto held = m_deviceViews.find(deviceIndex); held != m_deviceViews.end())
        {
            // A held view its user shut down has no resource left: it is replaced as one of a replaced resource.
            if (deviceResource && (!held->second->IsInitialized() || &held->second->GetResource() != deviceResource.get()))
            {
                held->second = deviceResource->GetResourceView(descriptor);
            }
            // No device resource for the index any more, or no view of the new one: nothing is held for it.
            if (!deviceResource || !held->second)
            {
                m_deviceViews.erase(held);
                return nullptr;
            }
            return Ptr<DeviceViewT>(static_cast<DeviceViewT*>(held->second.get()));
        }
        if (!deviceResource)
        {
            return nullptr;
        }
        Ptr<DeviceResourceView> created = deviceResource->GetResourceView(descriptor);
        if (created)
        {
            m_deviceViews[deviceIndex] = created;
        }
        return Ptr<DeviceViewT>(static_cast<DeviceViewT*>(created.get()));
    }
} // namespace VQ::RHI
