/*
 * Passes the dynamic-flag calls of SliceRequestBus on to SliceUtilities and publishes that bus to
 * automation scripts.
 */
#include <VqToolsFramework/Slice/SliceRequestComponent.h>

#include <VqToolsFramework/Slice/SliceDynamicFlag.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    void SliceRequestComponent::Reflect(VQ::ReflectContext* context)
    {
        // One call serves one kind of context, so at most one branch runs, and a context of
        // another kind is left untouched.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SliceRequestComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Scripts find the bus and its events by these strings, so renaming one breaks scripts
            // although the C++ still compiles.
            behavior->EBus<SliceRequestBus>("SliceRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Slice"))
                ->Attribute(Attributes::Module, static_cast<const char*>("slice"))
                ->Event("IsSliceDynamic", &SliceRequests::IsSliceDynamic)
                ->Event("SetSliceDynamic", &SliceRequests::SetSliceDynamic);
        }
    }

    void SliceRequestComponent::Activate()
    {
        // The bus takes a single handler, so only one such component should be active at a time.
        SliceRequestBus::Handler::BusConnect();
    }

    void SliceRequestComponent::Deactivate()
    {
        SliceRequestBus::Handler::BusDisconnect();
    }

    bool SliceRequestComponent::IsSliceDynamic(const VQ::Data::AssetId& assetId)
    {
        return SliceUtilities::IsDynamic(assetId);
    }

    void SliceRequestComponent::SetSliceDynamic(const VQ::Data::AssetId& assetId, bool isDynamic)
    {
        SliceUtilities::SetIsDynamic(assetId, isDynamic);
    }
} // namespace VqToolsFramework
