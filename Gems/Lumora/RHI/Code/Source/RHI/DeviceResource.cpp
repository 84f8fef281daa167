#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/ResourceEventBus.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <memory>

namespace VQ::RHI
{
    DeviceResource::DeviceResource() = default;

    DeviceResource::~DeviceResource()
    {
        VQ_Assert(m_pool == nullptr, "DeviceResource '%s' is still registered on pool. %s", GetName().GetCStr(),
            m_pool != nullptr ? m_pool->GetName().GetCStr() : "");
    }

    //! Holds the resource while its invalidation is queued. Its mark is cleared just
    //! before the handlers run, so that a change they cause queues an invalidation of
    //! its own, and when the queue drops the work unrun (the factory was unregistered,
    //! or queuing is off), so that later invalidations queue again.
    class DeviceResource::QueuedInvalidation
    {
    public:
        explicit QueuedInvalidation(DeviceResource& resource)
            : m_resource(&resource)
        {
        }
        ~QueuedInvalidation() { Finish(); }
        QueuedInvalidation(const QueuedInvalidation&) = delete;
        QueuedInvalidation& operator=(const QueuedInvalidation&) = delete;

        void ClearMark()
        {
            if (m_resource && !m_markCleared)
            {
                m_resource->m_isInvalidationQueued = false;
                m_markCleared = true;
            }
        }

        void Finish()
        {
            ClearMark();
            m_resource = nullptr;
        }

    private:
        Ptr<DeviceResource> m_resource;
        bool m_markCleared = false;
    };

    void DeviceResource::InvalidateViews()
    {
        if (!m_isInvalidationQueued)
        {
            m_isInvalidationQueued = true;
            auto queued = std::make_shared<QueuedInvalidation>(*this);
            ResourceEventBus::QueueFunction([queued]() { queued->ClearMark(); });
            ResourceEventBus::QueueEvent(this, &ResourceEventInterface::OnResourceInvalidate);
            ResourceEventBus::QueueFunction([queued]() { queued->Finish(); });
        }
        ++m_version;
    }

    void DeviceResource::SetPool(DeviceResourcePool* pool)
    {
        m_pool = pool;
        if (pool != nullptr && m_version != 0)
        {
            InvalidateViews();
        }
        ++m_version;
    }

    void DeviceResource::SetFrameAttachment(FrameAttachment* frameAttachment)
    {
        if (Validation::s_isEnabled)
        {
            VQ_Assert((frameAttachment == nullptr) != (m_frameAttachment == nullptr),
                "The frame attachment for resource '%s' was not assigned properly.", GetName().GetCStr());
        }
        m_frameAttachment = frameAttachment;
    }

    void DeviceResource::Shutdown()
    {
        if (m_pool != nullptr)
        {
            VQ_Error("DeviceResource", !IsAttachment(),
                "The resource is currently attached on a frame graph. It is not valid to shutdown a resource while it is being used as "
                "an Attachment. The behavior is undefined.");
            m_pool->ShutdownResource(this);
        }
        DeviceObject::Shutdown();
    }
} // namespace VQ::RHI
