#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourceView.h>

#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Report.h>

#include <utility>

namespace VQ::RHI
{
    DeviceResourceView::DeviceResourceView() = default;

    DeviceResourceView::~DeviceResourceView() = default;

    ResultCode DeviceResourceView::Init(const DeviceResource& resource)
    {
        // A second Init would make a second native view without releasing the first and move the view's
        // invalidation handler to the new resource, while the first resource still lists the view.
        if (IsInitialized())
        {
            VQ_Error("DeviceResourceView", false, "DeviceResourceView '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        // With validation on or off: a resource never set up on a pool, or shut down by it, has no device to make
        // the native view on.
        if (!resource.IsInitialized())
        {
            VQ_Error("DeviceResourceView", false, "DeviceResourceView '%s' cannot be made on the uninitialized resource '%s'.",
                GetName().GetCStr(), resource.GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        Device& device = resource.GetDevice();
        m_resource = &resource;
        if (resource.try_add_ref())
        {
            m_heldResource = ConstPtr<DeviceResource>(&resource, false);
        }
        m_version = resource.GetVersion();
        const ResultCode result = InitInternal(device, resource);
        if (result != ResultCode::Success)
        {
            m_resource = nullptr;
            m_heldResource = nullptr;
            return result;
        }
        DeviceObject::Init(device);
        ResourceEventBus::Handler::BusConnect(&resource);
        return ResultCode::Success;
    }

    const DeviceResource& DeviceResourceView::GetResource() const
    {
        return *m_resource;
    }

    bool DeviceResourceView::IsStale() const
    {
        return m_resource && m_resource->GetVersion() != m_version;
    }

    ResultCode DeviceResourceView::OnResourceInvalidate()
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceResourceView: OnResourceInvalidate");
        // The rebuild is the back end's, and the view may be let go inside it (shut down, or released by its last
        // holder): it is kept alive until the event ends, and one that left its resource records no version.
        const Ptr<DeviceResourceView> keepAlive(this);
        const ResultCode result = InvalidateInternal();
        if (result == ResultCode::Success && m_resource)
        {
            m_version = m_resource->GetVersion();
        }
        return result;
    }

    void DeviceResourceView::Shutdown()
    {
        if (!IsInitialized())
        {
            return;
        }
        ResourceEventBus::Handler::BusDisconnect();
        ShutdownInternal();
        if (m_resource != nullptr)
        {
            m_resource->EraseResourceView(this);
        }
        m_resource = nullptr;
        // Let go last: the last reference frees the resource.
        const ConstPtr<DeviceResource> held = std::move(m_heldResource);
        DeviceObject::Shutdown();
    }

    void DeviceResourceView::ForgetResource()
    {
        ResourceEventBus::Handler::BusDisconnect();
        m_resource = nullptr;
    }
} // namespace VQ::RHI
