#pragma once
// The base of the undo records that edit one template through a pair of JSON
// patches: the redo patch turns the template's document from its state
// before the edit into its state after it, the undo patch turns it back.
// Undo and redo patch the template and let it propagate to its live
// instances; redo may leave out the instance that already shows the edit.
// A record named with "USD_" belongs to the scene-description editor and is
// inert here also when run directly.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <utility>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class Instance;
    class InstanceToTemplateInterface;
    class InstanceDomGeneratorInterface;
    class PrefabSystemComponentInterface;

    class PrefabUndoBase : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoBase, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoBase, "{C86BFA2B-E042-40FC-B5C6-1838030B34BF}", UndoSystem::URSequencePoint);

        explicit PrefabUndoBase(const VQStd::string& undoOperationName);

        //! Errors in the "Prefab" window when the template refuses the patch.
        void Undo() override;
        void Redo() override;
        virtual void Redo(InstanceOptionalConstReference instanceToExclude);
        bool Changed() const override { return m_changed; }

    protected:
        //! Whether the record is the scene-description editor's and must not run here.
        bool IsForwardedOperation() const;

        //! The alias paths of a parent and of its new child entity, each asserted not to be empty.
        std::pair<VQStd::string, VQStd::string> GetAliasPathsOfParentAndNewEntity(const VQ::Entity& parentEntity, const VQ::Entity& newEntity) const;

        enum class ParentStateLookup
        {
            Found,
            //! The instance DOM generator had no document of the container entity.
            ContainerNotGenerated,
            //! The focused template holds nothing at the parent's alias path.
            NotInTemplate,
        };
        //! A parent entity's document as the focused template holds it, before
        //! the live parent changed: for the focused container entity it comes
        //! from the instance DOM generator (into generatedDom), for any other
        //! parent from the template at its alias path.
        ParentStateLookup FindParentStateBeforeEdit(const VQ::Entity& parentEntity, const VQStd::string& parentAliasPath,
            const Instance& focusedInstance, PrefabDom& generatedDom, const PrefabDomValue*& parentState) const;

        PrefabDom m_redoPatch;
        PrefabDom m_undoPatch;
        TemplateId m_templateId = InvalidTemplateId;

        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        InstanceDomGeneratorInterface* m_instanceDomGeneratorInterface = nullptr;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;

        bool m_changed = true;
    };
} // namespace VqToolsFramework::Prefab
