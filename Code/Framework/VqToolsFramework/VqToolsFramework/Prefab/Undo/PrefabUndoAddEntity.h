#pragma once
// A new entity in the focused prefab's template, with the change to its
// parent entity (the parent's child order and the like) in the same pair of
// patches. Undo and redo are those of the base.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoAddEntity : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoAddEntity, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoAddEntity, "{67EC7123-7F42-4BDD-9543-43349E2EA605}", PrefabUndoBase);

        explicit PrefabUndoAddEntity(const VQStd::string& undoOperationName);

        //! When the parent's state before the edit cannot be found, an error is
        //! reported and only the new entity is recorded; the focused instance's
        //! cached document takes both entities either way.
        void Capture(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& focusedInstance);
    };
} // namespace VqToolsFramework::Prefab
