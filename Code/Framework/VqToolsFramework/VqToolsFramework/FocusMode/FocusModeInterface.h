#pragma once
// The editor's focus mode: one entity and its descendants are in focus;
// entities outside the focus root's hierarchy are shown dimmed and cannot be
// picked. Found in the interface registry. Operations take an entity context
// id where the caller names its context; the editor keeps one focus root.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class FocusModeInterface
    {
    public:
        VQ_RTTI(FocusModeInterface, "{437243B0-F86B-422F-B7B8-4A21CC000702}");
        virtual ~FocusModeInterface() = default;

        //! The invalid id clears the focus root.
        virtual void SetFocusRoot(VQ::EntityId entityId) = 0;
        virtual void ClearFocusRoot(VqFramework::EntityContextId entityContextId) = 0;
        //! The invalid id while nothing is in focus.
        virtual VQ::EntityId GetFocusRoot(VqFramework::EntityContextId entityContextId) = 0;
        //! The focus root and its descendants, or every editor entity without a
        //! focus root; valid until the focus or the hierarchy changes.
        virtual const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId entityContextId) = 0;
        //! True for every entity while nothing is in focus; otherwise whether the
        //! entity is the focus root or lies below it in the transform hierarchy.
        virtual bool IsInFocusSubTree(VQ::EntityId entityId) const = 0;
        //! Without a focus root, every top-level entity counts as one.
        virtual bool IsFocusRoot(VQ::EntityId entityId) const = 0;
    };
} // namespace VqToolsFramework
