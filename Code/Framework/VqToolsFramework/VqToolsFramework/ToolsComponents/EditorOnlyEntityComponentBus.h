#pragma once
// Whether an editor entity exists for editing only, in which case it is not
// exported into runtime data. Asked of the entity; the change is announced to
// every listener.

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Component/EntityId.h>

namespace VqToolsFramework
{
    class EditorOnlyEntityComponentRequests : public VQ::ComponentBus
    {
    public:
        virtual bool IsEditorOnlyEntity() = 0;
        virtual void SetIsEditorOnlyEntity(bool isEditorOnly) = 0;
    };
    using EditorOnlyEntityComponentRequestBus = VQ::EBus<EditorOnlyEntityComponentRequests>;

    class EditorOnlyEntityComponentNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorOnlyEntityComponentNotifications() = default;

        virtual void OnEditorOnlyChanged(VQ::EntityId /*entityId*/, bool /*isEditorOnly*/) {}
    };
    using EditorOnlyEntityComponentNotificationBus = VQ::EBus<EditorOnlyEntityComponentNotifications>;
} // namespace VqToolsFramework
