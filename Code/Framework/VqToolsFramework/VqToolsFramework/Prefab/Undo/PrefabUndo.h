#pragma once
// Template edits recorded from whole documents: an instance's document before
// and after an edit, entities added to a template, and entity documents
// removed from it. Undo and redo are those of the base.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

#include <VqCore/std/containers.h>

#include <utility>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class PrefabUndoInstance : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoInstance, VQ::SystemAllocator);
        explicit PrefabUndoInstance(const VQStd::string& undoOperationName);

        void Capture(const PrefabDom& initialState, const PrefabDom& endState, TemplateId templateId);
    };

    class PrefabUndoAddEntityDoms : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoAddEntityDoms, VQ::SystemAllocator);
        explicit PrefabUndoAddEntityDoms(const VQStd::string& undoOperationName);

        //! Null entries are skipped.
        void Capture(const VQStd::vector<const VQ::Entity*>& entityList, TemplateId templateId);
    };

    class PrefabUndoRemoveEntityDoms : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoRemoveEntityDoms, VQ::SystemAllocator);
        explicit PrefabUndoRemoveEntityDoms(const VQStd::string& undoOperationName);

        //! Each entity's document with its alias path; entries without a document are skipped.
        void Capture(const VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>>& entityDomAndPathList, TemplateId templateId);
    };
} // namespace VqToolsFramework::Prefab
