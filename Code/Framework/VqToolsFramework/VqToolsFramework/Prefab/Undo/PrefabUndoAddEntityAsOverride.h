#pragma once
// A new entity in an instance nested below the focused prefab, recorded as an
// override on the link of the top instance (the one right below the focused
// instance) instead of an edit of the nested prefab's own template.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoAddEntityAsOverride : public PrefabUndoUpdateLink
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoAddEntityAsOverride, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoAddEntityAsOverride, "{45CD5DB2-7A78-45A0-AC85-D2F48F90CA1E}", PrefabUndoUpdateLink);

        explicit PrefabUndoAddEntityAsOverride(const VQStd::string& undoOperationName);

        //! The owning instance must lie below the focused one. The parent's
        //! state before the edit is read from the focused template.
        void Capture(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& owningInstance, Instance& focusedInstance);
    };
} // namespace VqToolsFramework::Prefab
