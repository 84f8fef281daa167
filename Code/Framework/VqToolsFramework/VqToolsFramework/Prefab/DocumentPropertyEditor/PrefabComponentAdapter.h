#pragma once
// The component adapter of the entity inspector for entities in prefabs. It
// labels every property row with an override label that tells whether the
// prefab instance below the focused prefab overrides that property, routes a
// label's revert request to the override service, and, while a property of a
// nested instance is edited, marks the row overridden at once and holds
// prefab propagation back until the edit is finished. Main thread only.

#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class PrefabOverridePublicInterface;
    class PrefabPublicInterface;

    class PrefabComponentAdapter : public VQ::DocumentPropertyEditor::ComponentAdapter
    {
    public:
        PrefabComponentAdapter();
        ~PrefabComponentAdapter() override;

        void CreateLabel(VQ::DocumentPropertyEditor::AdapterBuilder* adapterBuilder, VQStd::string_view labelText,
            VQStd::string_view serializedPath) override;
        void UpdateDomContents(const PropertyChangeInfo& propertyChangeInfo) override;
        //! Also learns the entity's alias in its owning instance and the component's alias.
        void SetComponent(VQ::Component* componentInstance) override;

        static bool IsComponentDisabled(const VQ::Component* component);
        static bool IsComponentPending(const VQ::Component* component);

        //! Writes the value into the template of the entity's owning instance; false when nothing changed or it failed.
        bool CreateAndApplyComponentEditPatch(VQStd::string_view relativePathFromOwningPrefab, const PropertyChangeInfo& propertyChangeInfo);
        //! Stores the value as an override of the entity's owning instance; false when nothing changed or it failed.
        bool CreateAndApplyComponentOverridePatch(VQ::Dom::Path relativePathFromOwningPrefab, const PropertyChangeInfo& propertyChangeInfo);

    protected:
        VQ::Dom::Value HandleMessage(const VQ::DocumentPropertyEditor::AdapterMessage& message) override;
        void OnEntityDestruction(const VQ::EntityId& entityId) override;

    private:
        //! Ends the batch this adapter had to begin itself, if it is still the current one.
        void EndOwnUndoBatch();
        void ResumePropagation();

        VQStd::string m_entityAlias;
        VQStd::string m_componentAlias;
        PrefabOverridePublicInterface* m_prefabOverridePublicInterface = nullptr;
        PrefabPublicInterface* m_prefabPublicInterface = nullptr;
        //! The batch begun here because the tools application had none; null otherwise.
        VqToolsFramework::UndoSystem::URSequencePoint* m_ownUndoBatch = nullptr;
        //! This adapter's in-progress edit paused instance propagation and has not resumed it yet.
        bool m_pausedPropagation = false;
    };
} // namespace VqToolsFramework::Prefab
