#pragma once
// The order in which the inspector lists an entity's components, kept by the
// entity's inspector component and asked by the entity's id. An empty order
// means the default order (the visible components sorted by priority).

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    using ComponentOrderArray = VQStd::vector<VQ::ComponentId>;

    class EditorInspectorComponentRequests : public VQ::ComponentBus
    {
    public:
        //! Component ids in inspector order; empty when the entity keeps none.
        virtual ComponentOrderArray GetComponentOrderArray() = 0;
        //! An order equal to the default order is not kept.
        virtual void SetComponentOrderArray(const ComponentOrderArray& componentOrderArray) = 0;
    };
    using EditorInspectorComponentRequestBus = VQ::EBus<EditorInspectorComponentRequests>;

    class EditorInspectorComponentNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnComponentOrderChanged() {}
    };
    using EditorInspectorComponentNotificationBus = VQ::EBus<EditorInspectorComponentNotifications>;
} // namespace VqToolsFramework
