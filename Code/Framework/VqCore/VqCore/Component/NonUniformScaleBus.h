#pragma once
// The per-axis scale of an entity, on top of its transform's uniform scale,
// answered by one handler per entity id. The component that answers it lives
// with the framework's components.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class ReflectContext;

    class NonUniformScaleRequests : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = EntityId;

        virtual ~NonUniformScaleRequests() = default;

        virtual Vector3 GetScale() const = 0;
        virtual void SetScale(const Vector3& scale) = 0;
        virtual void RegisterScaleChangedEvent(EventHandler<const Vector3&>& handler) = 0;

        //! Reflects "NonUniformScaleRequestBus" with "GetScale" and "SetScale" into a behavior context; other contexts are left alone.
        static void Reflect(ReflectContext* context);
    };

    using NonUniformScaleRequestBus = EBus<NonUniformScaleRequests>;
} // namespace VQ
