#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI/ResourceView.h>

#include <VqCore/Debug/ITrace.h>

#include <iterator>
#include <utility>

namespace VQ::RHI
{
    ResourceView::ResourceView(const Resource& resource)
        : m_resource(&resource)
        , m_deviceMask(resource.GetDeviceMask())
    {
        if (resource.try_add_ref())
        {
            m_heldResource = ConstPtr<Resource>(&resource, false);
        }
    }

    ResourceView::~ResourceView() = default;

    Ptr<DeviceResource> ResourceView::GetDeviceResource(int deviceIndex) const
    {
        return m_resource->GetDeviceResource(deviceIndex);
    }

    void ResourceView::RefreshDeviceMask() const
    {
        const MultiDevice::DeviceMask currentMask = m_resource->GetDeviceMask();
        if (currentMask == m_deviceMask)
        {
            return;
        }
        m_deviceMask = currentMask;
        // The device views of devices the resource left would keep its device resources there, and their memory,
        // alive; those of the devices it has may belong to device resources since replaced.
        for (auto held = m_deviceViews.begin(); held != m_deviceViews.end();)
        {
            const bool kept = held->first >= 0 && held->first < 32 && (currentMask & (MultiDevice::DeviceMask(1) << held->first)) != 0;
            held = kept ? std::next(held) : m_deviceViews.erase(held);
        }
        MultiDeviceObject::IterateDevices(currentMask, [this](int deviceIndex) {
            m_deviceViews.erase(deviceIndex);
            return true;
        });
    }

    void ResourceView::ReportShutDown(int deviceIndex) const
    {
        VQ_Error("ResourceView", false, "ResourceView '%s' was shut down: it has no device view for device index %d.",
            GetName().GetCStr(), deviceIndex);
    }

    void ResourceView::LogAccelerationStructureShutdown() const
    {
        if (!IsRayTracingBlasLifetimeLoggingEnabled() || VQ::Debug::ITrace::Instance().GetTraceLogLevel() < 3)
        {
            return;
        }
        const auto* buffer = VQ::RttiCast<const Buffer>(m_resource);
        if (!buffer || !CheckBitsAny(buffer->GetDescriptor().m_bindFlags, BufferBindFlags::RayTracingAccelerationStructure))
        {
            return;
        }
        std::size_t deviceViewCount = 0;
        {
            std::lock_guard lock(m_deviceViewsMutex);
            deviceViewCount = m_deviceViews.size();
        }
        // The device views this view still holds keep the buffer's device buffers alive past its last user.
        VQ_Printf("RayTracingBlasLifetime", "[%llu][RHI_RTAS_MULTI_VIEW_SHUTDOWN] view=%p wrapper=%p wrapperRefs=%u deviceViewCount=%zu name=%s\n",
            static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), static_cast<const void*>(this),
            static_cast<const void*>(buffer), static_cast<unsigned>(buffer->GetUseCount()), deviceViewCount, buffer->GetName().GetCStr());
    }

    void ResourceView::Shutdown()
    {
        if (m_resource)
        {
            LogAccelerationStructureShutdown();
            // Unlisted whether or not the resource is still initialised: its cache keeps plain pointers and
            // outlives a shutdown, so a view left listed would be handed out freed once the resource is set up again.
            m_resource->EraseResourceView(this);
            m_resource = nullptr;
        }
        // Let go last: the last reference frees the resource.
        const ConstPtr<Resource> held = std::move(m_heldResource);
    }

    void ResourceView::ForgetResource()
    {
        std::lock_guard lock(m_deviceViewsMutex);
        m_resource = nullptr;
    }
} // namespace VQ::RHI
