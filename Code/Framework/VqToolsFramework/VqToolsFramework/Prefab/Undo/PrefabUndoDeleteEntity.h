#pragma once
// Entities deleted from the focused prefab's template, with the changes to
// their parent entities. The redo patch holds the removals first and the
// parents' changes after them; the undo patch re-adds the entities first and
// then turns the parents back. Undo and redo are those of the base.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoDeleteEntity : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoDeleteEntity, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoDeleteEntity, "{63C3579D-9F8B-4B0F-AEE9-F8CF2E3E941A}", PrefabUndoBase);

        explicit PrefabUndoDeleteEntity(const VQStd::string& undoOperationName);

        //! Empty paths and null parents are reported and skipped; so is a path
        //! that names no entity of the focused template, whose removal could
        //! not be undone.
        void Capture(const VQStd::vector<VQStd::string>& entityAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList,
            Instance& focusedInstance);
    };
} // namespace VqToolsFramework::Prefab
