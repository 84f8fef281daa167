#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/ResourceEventBus.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <memory>
#include <mutex>

namespace VQ::RHI
{
    DeviceResource::DeviceResource() = default;

    //! Holds the resource while its invalidation is queued. Its mark is cleared just
    //! before the handlers run, so that a change they cause queues an invalidation of
    //! its own, and when the queue drops the work unrun (the factory was unregistered,
    //! or queuing is off), so that later invalidations queue again.
    //! A resource that no reference counts is its owner's: a reference taken here would be
    //! its only one, and letting it go would free the resource under its owner. Such a one
    //! is not held; it tells the invalidation when its owner lets it go first.
    class DeviceResource::QueuedInvalidation
    {
    public:
        explicit QueuedInvalidation(DeviceResource& resource)
            : m_resource(&resource)
        {
            if (resource.try_add_ref())
            {
                m_held = Ptr<DeviceResource>(&resource, false);
            }
        }
        ~QueuedInvalidation() { Finish(); }
        QueuedInvalidation(const QueuedInvalidation&) = delete;
        QueuedInvalidation& operator=(const QueuedInvalidation&) = delete;

        void ClearMark()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_resource && !m_markCleared)
            {
                m_resource->m_isInvalidationQueued = false;
                m_markCleared = true;
            }
        }

        void Finish()
        {
            ClearMark();
            Ptr<DeviceResource> held;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_resource = nullptr;
                held = std::move(m_held);
            }
            // Outside the lock: the last reference frees the resource, whose destructor asks for this one.
        }

        //! The resource is being destroyed by its owner.
        void Forget()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resource = nullptr;
        }

    private:
        std::mutex m_mutex;
        DeviceResource* m_resource = nullptr;
        Ptr<DeviceResource> m_held;
        bool m_markCleared = false;
    };

    DeviceResource::~DeviceResource()
    {
        VQ_Assert(m_pool == nullptr, "DeviceResource '%s' is still registered on pool. %s", GetName().GetCStr(),
            m_pool != nullptr ? m_pool->GetName().GetCStr() : "");
        if (m_pool != nullptr)
        {
            // Freed by its owner while registered (no reference counts it, so no last release shut it down through
            // its pool): the pool's registry would keep this address for its walks and its shut-down.
            m_pool->Unregister(*this);
        }
        if (const std::shared_ptr<QueuedInvalidation> queued = m_queuedInvalidation.lock())
        {
            queued->Forget();
        }
        // Views hold a counted resource, so only one its owner frees can still list views here: they outlive it
        // and must not reach it again.
        for (const Ptr<DeviceResourceView>& view : m_resourceViewCache.TakeAll())
        {
            view->ForgetResource();
        }
    }

    void DeviceResource::InvalidateViews()
    {
        // Tested and set in one step: the queued work may clear the mark on the queue's thread between the two.
        if (!m_isInvalidationQueued.exchange(true))
        {
            auto queued = std::make_shared<QueuedInvalidation>(*this);
            m_queuedInvalidation = queued;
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
