#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/ResourceView.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Resource::Resource() = default;

    Resource::~Resource()
    {
        VQ_Assert(m_pool == nullptr, "Resource '%s' is still registered on pool. %s", GetName().GetCStr(),
            m_pool != nullptr ? m_pool->GetName().GetCStr() : "");
        if (m_pool != nullptr)
        {
            // Freed by its owner while registered: the pool's registry would keep this address for its shut-down.
            m_pool->Unregister(*this);
        }
        // Views hold a counted resource, so only one its owner frees can still list views here: they outlive it
        // and must not reach it again.
        for (const Ptr<ResourceView>& view : m_resourceViewCache.TakeAll())
        {
            view->ForgetResource();
        }
    }

    void Resource::InvalidateViews()
    {
        for (auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            static_cast<DeviceResource*>(deviceObject.get())->InvalidateViews();
        }
    }

    void Resource::SetPool(ResourcePool* pool)
    {
        m_pool = pool;
        if (pool != nullptr && m_version != 0)
        {
            InvalidateViews();
        }
        ++m_version;
    }

    void Resource::SetFrameAttachment(FrameAttachment* frameAttachment, int deviceIndex)
    {
        m_frameAttachment = frameAttachment;
        if (deviceIndex < 0)
        {
            for (auto& [index, deviceObject] : m_deviceObjects)
            {
                static_cast<DeviceResource*>(deviceObject.get())->SetFrameAttachment(frameAttachment);
            }
        }
        else if (Ptr<DeviceResource> deviceResource = GetDeviceResource(deviceIndex))
        {
            deviceResource->SetFrameAttachment(frameAttachment);
        }
    }

    void Resource::Shutdown()
    {
        if (m_pool != nullptr)
        {
            VQ_Error("Resource", !IsAttachment(),
                "The resource is currently attached on a frame graph. It is not valid to shutdown a resource while it is being used as "
                "an Attachment. The behavior is undefined.");
            m_pool->ShutdownResource(this);
        }
        MultiDeviceObject::Shutdown();
    }
} // namespace VQ::RHI
