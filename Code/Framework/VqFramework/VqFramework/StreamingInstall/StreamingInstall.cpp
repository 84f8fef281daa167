/*
 * Carries streaming-install requests from a bus to a platform implementation, and that
 * implementation's reports back to listeners. While the component is active, each request reaches
 * it through StreamingInstallRequestBus and is passed to m_implementation if one exists; the
 * factory here returns null, so requests end at that test. Reports travel the other way through
 * static functions, which queue the notification on the tick bus instead of raising it in the
 * caller's context. Chunk reports are addressed by chunk id, package progress goes to every
 * listener. Reflect exposes all three buses to scripts.
 */
#include <VqFramework/StreamingInstall/StreamingInstall.h>
#include <VqFramework/StreamingInstall/StreamingInstallBehaviorHandlers.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::StreamingInstall
{
    namespace
    {
        // Both service lists below read this one constant, so the provided and the incompatible
        // service cannot drift apart.
        constexpr VQ::u32 s_streamingInstallService = 0xb3cf7bef;
    } // namespace

    // The result goes straight into the component's unique_ptr, so an implementation returned from
    // here has to be allocated with new and must not be deleted elsewhere.
    StreamingInstallSystemComponent::Implementation* StreamingInstallSystemComponent::Implementation::Create(StreamingInstallSystemComponent&)
    {
        // No streaming installation exists on this platform.
        return nullptr;
    }

    void StreamingInstallSystemComponent::Implementation::OnChunkDownloadComplete(const VQStd::string& chunkId)
    {
        // The id is captured by value because the function runs later, when the caller's string
        // may already be gone. It serves twice: as the bus address, which selects the handlers
        // connected at that chunk, and as the event's argument.
        VQ::TickBus::QueueFunction([chunkId]()
            { StreamingInstallChunkNotificationBus::Event(chunkId, &StreamingInstallChunkNotifications::OnChunkDownloadComplete, chunkId); });
    }

    void StreamingInstallSystemComponent::Implementation::OnChunkProgressChanged(const VQStd::string& chunkId, float progress)
    {
        // Reports are not merged: 0.25 and then 0.5 for one chunk before the queue runs queue two
        // functions, and each raises its own event.
        VQ::TickBus::QueueFunction([chunkId, progress]()
            { StreamingInstallChunkNotificationBus::Event(chunkId, &StreamingInstallChunkNotifications::OnChunkProgressChanged, chunkId, progress); });
    }

    void StreamingInstallSystemComponent::Implementation::OnPackageProgressChanged(float progress)
    {
        // Package progress belongs to no chunk, so it is broadcast without an address.
        VQ::TickBus::QueueFunction(
            [progress]() { StreamingInstallPackageNotificationBus::Broadcast(&StreamingInstallPackageNotifications::OnPackageProgressChanged, progress); });
    }

    void StreamingInstallSystemComponent::Implementation::OnQueryChunkInstalled(const VQStd::string& chunkId, bool installed)
    {
        VQ::TickBus::QueueFunction([chunkId, installed]()
            { StreamingInstallChunkNotificationBus::Event(chunkId, &StreamingInstallChunkNotifications::OnQueryChunkInstalled, chunkId, installed); });
    }

    StreamingInstallSystemComponent::~StreamingInstallSystemComponent()
    {
        // Repeats the teardown of Deactivate for a component destroyed while still active. The
        // disconnection comes first, so the bus no longer leads to this object when its
        // implementation goes.
        StreamingInstallRequestBus::Handler::BusDisconnect();
        m_implementation.reset();
    }

    void StreamingInstallSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // One call serves one kind of context: serialization or scripting. A context that is
        // neither passes through unchanged.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<StreamingInstallSystemComponent, VQ::Component>()->Version(0);
            // The edit context is optional; without one the class is still registered for
            // serialization.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<StreamingInstallSystemComponent>("StreamingInstall", "Support for streaming install")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("AutoExpand"), true);
            }
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            constexpr auto hidden = Attributes::ExcludeFlags::ListAndDocumentation;
            behavior->EBus<StreamingInstallChunkNotificationBus>("StreamingInstallChunkNotificationBus")
                ->Attribute(Attributes::ExcludeFrom, hidden)
                ->Handler<StreamingInstallChunkNotificationBusBehaviorHandler>(
                    &StreamingInstallChunkNotificationBusBehaviorHandler::Create, &StreamingInstallChunkNotificationBusBehaviorHandler::Destroy);
            behavior->EBus<StreamingInstallPackageNotificationBus>("StreamingInstallPackageNotificationBus")
                ->Attribute(Attributes::ExcludeFrom, hidden)
                ->Handler<StreamingInstallPackageNotificationBusBehaviorHandler>(
                    &StreamingInstallPackageNotificationBusBehaviorHandler::Create, &StreamingInstallPackageNotificationBusBehaviorHandler::Destroy);
            // The four requests return nothing, so a script calling IsChunkInstalled gets no
            // answer from the call itself; a result can only come as a notification, through
            // OnQueryChunkInstalled.
            behavior->EBus<StreamingInstallRequestBus>("StreamingInstallRequestBus")
                ->Attribute(Attributes::ExcludeFrom, hidden)
                ->Attribute(Attributes::Category, static_cast<const char*>("Streaming Install"))
                ->Event("BroadcastOverallProgress", &StreamingInstallRequests::BroadcastOverallProgress)
                ->Event("BroadcastChunkProgress", &StreamingInstallRequests::BroadcastChunkProgress)
                ->Event("ChangeChunkPriority", &StreamingInstallRequests::ChangeChunkPriority)
                ->Event("IsChunkInstalled", &StreamingInstallRequests::IsChunkInstalled);
        }
    }

    void StreamingInstallSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(s_streamingInstallService));
    }

    void StreamingInstallSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Naming its own service as incompatible keeps a second provider of it from sitting beside
        // this one.
        incompatible.push_back(VQ::Crc32(s_streamingInstallService));
    }

    void StreamingInstallSystemComponent::Activate()
    {
        // Created before the bus connection, so the first request already finds the
        // implementation. A null result is a valid state, and the component connects all the same.
        m_implementation.reset(Implementation::Create(*this));
        StreamingInstallRequestBus::Handler::BusConnect();
    }

    void StreamingInstallSystemComponent::Deactivate()
    {
        // The reverse of Activate: requests are cut off before the implementation they would be
        // passed to is destroyed.
        StreamingInstallRequestBus::Handler::BusDisconnect();
        m_implementation.reset();
    }

    void StreamingInstallSystemComponent::BroadcastOverallProgress()
    {
        // With no implementation the request returns silently, and no notification is queued in
        // reply.
        if (m_implementation)
        {
            m_implementation->BroadcastOverallProgress();
        }
    }

    void StreamingInstallSystemComponent::BroadcastChunkProgress(const char* chunkId)
    {
        if (m_implementation)
        {
            // The pointer is passed on unchecked and uncopied; an implementation that needs the id
            // after this call has to copy the string.
            m_implementation->BroadcastChunkProgress(chunkId);
        }
    }

    void StreamingInstallSystemComponent::IsChunkInstalled(const char* chunkId)
    {
        if (m_implementation)
        {
            m_implementation->IsChunkInstalled(chunkId);
        }
    }

    void StreamingInstallSystemComponent::ChangeChunkPriority(const VQStd::vector<const char*>& chunkIds)
    {
        if (m_implementation)
        {
            // The vector holds bare pointers, so copying it alone does not keep the id strings
            // alive beyond the call.
            m_implementation->ChangeChunkPriority(chunkIds);
        }
    }
} // namespace VqFramework::StreamingInstall
