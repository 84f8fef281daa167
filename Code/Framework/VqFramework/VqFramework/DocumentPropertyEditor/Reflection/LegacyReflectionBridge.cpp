#include <VqFramework/DocumentPropertyEditor/Reflection/LegacyReflectionBridge.h>

#include <VqFramework/DocumentPropertyEditor/Reflection/InstanceVisitor.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>

namespace VQ::Reflection
{
    void VisitLegacyInMemoryInstance(IReadWrite* visitor, void* instance, const Uuid& typeId, SerializeContext* serializeContext)
    {
        if (!serializeContext)
        {
            ComponentApplicationBus::BroadcastResult(serializeContext, &ComponentApplicationRequests::GetSerializeContext);
        }
        if (!serializeContext)
        {
            VQ_Assert(false, "Unable to retrieve a SerializeContext");
            return;
        }
        LegacyReflectionInternal::InstanceVisitor walker(visitor, instance, typeId, serializeContext, true);
        walker.Visit();
    }

    void VisitLegacyInMemoryInstance(IRead* visitor, void* instance, const Uuid& typeId, SerializeContext* serializeContext)
    {
        IReadWriteToRead adapter(visitor);
        VisitLegacyInMemoryInstance(&adapter, instance, typeId, serializeContext);
    }
} // namespace VQ::Reflection
