/*
 * Lets scripts listen for finished performance collection jobs: it exposes the notification bus to
 * the behavior context and supplies the handler that passes the bus event on to the script
 * function bound to it.
 */
#include <Lumora/RPI.Public/GpuQuery/PerformaceCollectionNotification.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VQ::RPI
{
    void PerformaceCollectionNotification::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        // The cast gives null for a reflect context that is not a behavior context, and nothing is
        // registered there.
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        behavior->EBus<PerformaceCollectionNotificationBus>("RPIPerformaceCollectionNotificationBus")
            ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
            ->Attribute(Attributes::Category, static_cast<const char*>("RPI"))
            ->Attribute(Attributes::Module, static_cast<const char*>("rpi"))
            ->Handler<PerformaceCollectionBehaviorHandler>(
                &PerformaceCollectionBehaviorHandler::Create, &PerformaceCollectionBehaviorHandler::Destroy);
    }

    PerformaceCollectionBehaviorHandler::PerformaceCollectionBehaviorHandler()
    {
        // The slots have to exist before SetEvent binds one by its FN_ index, the same index Call
        // uses later.
        m_events.resize(FN_MAX);
        SetEvent<void, const VQStd::string&>(FN_OnPerformanceCollectionJobFinished, "OnPerformanceCollectionJobFinished");
    }

    PerformaceCollectionBehaviorHandler::~PerformaceCollectionBehaviorHandler() { Disconnect(); }

    void PerformaceCollectionBehaviorHandler::OnPerformanceCollectionJobFinished(const VQStd::string& output)
    {
        Call(FN_OnPerformanceCollectionJobFinished, output);
    }

    bool PerformaceCollectionBehaviorHandler::Connect(VQ::BehaviorArgument*)
    {
        // A second connect leaves the existing connection alone and still reports success. The
        // address argument is ignored, as the bus is joined without an id.
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void PerformaceCollectionBehaviorHandler::Disconnect(VQ::BehaviorArgument*)
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool PerformaceCollectionBehaviorHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }
} // namespace VQ::RPI
