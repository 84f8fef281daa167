#pragma once
// One entity's document before and after an edit, as a template edit of the
// instance that owns the entity. Undoing it also tells the editor host, so
// that a host that mirrors entity edits elsewhere can follow.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

#include <VqCore/Component/EntityId.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;

    class PrefabUndoEntityUpdate : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoEntityUpdate, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoEntityUpdate, "{6D60C5A6-9535-45B3-8897-E5F6382FDC93}", PrefabUndoBase);

        explicit PrefabUndoEntityUpdate(const VQStd::string& undoOperationName);

        //! Records nothing, after an error, when no instance owns the entity or
        //! it has no alias there. With updateCache the owning instance's cached
        //! document takes the end state.
        void Capture(const PrefabDomValue& initialState, const PrefabDomValue& endState, VQ::EntityId entityId, bool updateCache = true);

        void Undo() override;
        void Redo() override;
        void Redo(InstanceOptionalConstReference instanceToExclude) override;

    private:
        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        EntityAlias m_entityAlias;
    };
} // namespace VqToolsFramework::Prefab
