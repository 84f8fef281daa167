#pragma once
// Components an editor entity holds outside its component list: those
// waiting for a missing requirement (pending) and those the user switched off
// (disabled). Both buses are addressed by the entity; without a handler the
// lists an asker passes in stay as they were.

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Component;
}

namespace VqToolsFramework
{
    class EditorPendingCompositionRequests : public VQ::ComponentBus
    {
    public:
        //! Appends; the list is not cleared first.
        virtual void GetPendingComponents(VQStd::vector<VQ::Component*>& components) = 0;
        virtual void AddPendingComponent(VQ::Component* component) = 0;
        virtual void RemovePendingComponent(VQ::Component* component) = 0;
        virtual bool IsComponentPending(const VQ::Component* component) = 0;
    };
    using EditorPendingCompositionRequestBus = VQ::EBus<EditorPendingCompositionRequests>;

    class EditorDisabledCompositionRequests : public VQ::ComponentBus
    {
    public:
        //! Appends; the list is not cleared first.
        virtual void GetDisabledComponents(VQStd::vector<VQ::Component*>& components) = 0;
        virtual void AddDisabledComponent(VQ::Component* component) = 0;
        virtual void RemoveDisabledComponent(VQ::Component* component) = 0;
        virtual bool IsComponentDisabled(const VQ::Component* component) = 0;
    };
    using EditorDisabledCompositionRequestBus = VQ::EBus<EditorDisabledCompositionRequests>;
} // namespace VqToolsFramework
