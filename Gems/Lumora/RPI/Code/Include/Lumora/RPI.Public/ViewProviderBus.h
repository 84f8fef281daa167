#pragma once
// How a pipeline asks an entity for the view it provides (its camera). One
// handler answers at an entity's id; the components that own views are the
// handlers, and none of them lives in the pipeline system.

#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Public/ViewGroup.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VQ::RPI
{
    class ViewProvider : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::EntityId;

        virtual ~ViewProvider() = default;

        virtual ViewPtr GetProvidedView() = 0;
        virtual ViewPtr GetProvidedStereoscopicView(ViewType viewType) = 0;
    };
    using ViewProviderBus = VQ::EBus<ViewProvider>;
} // namespace VQ::RPI
