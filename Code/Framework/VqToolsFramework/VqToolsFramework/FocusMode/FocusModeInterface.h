#pragma once
// The editor's focus mode: entities outside the focus root's hierarchy are
// shown dimmed and cannot be picked. Found in the interface registry.

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class FocusModeInterface
    {
    public:
        VQ_RTTI(FocusModeInterface, "{437243B0-F86B-422F-B7B8-4A21CC000702}");
        virtual ~FocusModeInterface() = default;

        //! The invalid id clears the focus root.
        virtual void SetFocusRoot(VQ::EntityId entityId) = 0;
        //! True for every entity while nothing is in focus; otherwise whether the
        //! entity is the focus root or lies below it in the transform hierarchy.
        virtual bool IsInFocusSubTree(VQ::EntityId entityId) const = 0;
    };
} // namespace VqToolsFramework
