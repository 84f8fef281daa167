#pragma once
// Entities and nested instances deleted from an instance nested below the
// focused prefab, with the changes to their parents, recorded as overrides on
// the link of the top instance (the one right below the focused instance).

#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoDeleteAsOverride : public PrefabUndoUpdateLink
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoDeleteAsOverride, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoDeleteAsOverride, "{399C7D62-D748-4697-AB44-6BB478E3E128}", PrefabUndoUpdateLink);

        explicit PrefabUndoDeleteAsOverride(const VQStd::string& undoOperationName);

        //! Paths are inside the owning instance's document. Empty entity paths
        //! and null parents are reported and skipped.
        void Capture(const VQStd::vector<VQStd::string>& entityAliasPathList, const VQStd::vector<VQStd::string>& instanceAliasPathList,
            VQStd::vector<const VQ::Entity*> parentEntityList, Instance& owningInstance, const Instance& focusedInstance);
    };
} // namespace VqToolsFramework::Prefab
