#pragma once
// Edits of entities in an instance nested below the focused prefab, kept as
// override subtrees of the link of the top instance (the one right below the
// focused instance). For each edited entity the link's overrides at and below
// its path are replaced by one patch from the nested prefab's state of the
// entity to its edited state; undo and redo swap the replaced subtree back.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/std/containers.h>

#include <utility>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class Instance;
    class InstanceToTemplateInterface;
    class PrefabOverridePublicInterface;
    class PrefabSystemComponentInterface;

    class PrefabUndoEntityOverrides : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoEntityOverrides, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoEntityOverrides, "{97F210B2-86BE-4A16-9B3E-6ADAFD9BCDA3}", UndoSystem::URSequencePoint);

        explicit PrefabUndoEntityOverrides(const VQStd::string& undoOperationName);

        //! Records and performs the edit. The focused instance, whose cached
        //! document takes the change, is left out of the propagation. Null
        //! entities and entities neither in the nested prefab nor added by an
        //! override are skipped with a warning.
        void CaptureAndRedo(const VQStd::vector<const VQ::Entity*>& entityList, Instance& owningInstance, Instance& focusedInstance);

        void Undo() override { UpdateLink(); }
        void Redo() override { UpdateLink(); }
        bool Changed() const override { return true; }

        //! Swaps every stored subtree with the link's at its path.
        void UpdateLink();

    private:
        //! Per edited entity path, the subtree the next undo or redo puts back.
        VQStd::vector<std::pair<VQ::Dom::Path, Link::OverrideTree>> m_overriddenSubtrees;
        LinkId m_linkId = InvalidLinkId;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        PrefabOverridePublicInterface* m_prefabOverridePublicInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
