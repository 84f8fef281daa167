/*
 * Exposes the scale bus to scripts by registering two of its requests with a behavior context.
 */
#include <VqCore/Component/NonUniformScaleBus.h>

#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VQ
{
    void NonUniformScaleRequests::Reflect(ReflectContext* context)
    {
        // A null context and one of another kind both end up as null here, so either is skipped.
        auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr;
        if (!behavior)
        {
            return;
        }
        namespace Attributes = Script::Attributes;
        // RegisterScaleChangedEvent is not bound, so this script bus offers no change event.
        behavior->EBus<NonUniformScaleRequestBus>("NonUniformScaleRequestBus")
            ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
            ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
            ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
            ->Event("GetScale", &NonUniformScaleRequests::GetScale)
            ->Event("SetScale", &NonUniformScaleRequests::SetScale);
    }
} // namespace VQ
