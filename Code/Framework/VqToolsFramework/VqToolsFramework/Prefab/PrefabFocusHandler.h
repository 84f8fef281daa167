#pragma once
// Keeps which prefab instance the editor is editing, as the path of instance
// aliases from the root instance down to it, and everything that follows from
// it: the container entities open along the focus path (and below it when
// nested containers are open), the focus-mode root, read-only states, which
// instance caches its document, the breadcrumb of prefab file names, and where
// the patches of an edit below the focus belong. Every focus change goes
// through FocusOnPrefabInstance. Owned by the public prefab handler; main
// thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/IO/Path/Path.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class ContainerEntityInterface;
    class FocusModeInterface;
    class ReadOnlyEntityPublicInterface;
    class ReadOnlyEntityQueryInterface;
} // namespace VqToolsFramework

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class InstanceToTemplateInterface;
    class InstanceUpdateExecutorInterface;

    class PrefabFocusHandler final
        : public PrefabFocusPublicRequestBus::Handler
        , public PrefabFocusInterface
        , private PrefabPublicNotificationBus::Handler
        , private EditorEntityContextNotificationBus::Handler
        , private EditorEntityInfoNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabFocusHandler, VQ::SystemAllocator);

        PrefabFocusHandler() = default;
        ~PrefabFocusHandler() override;
        PrefabFocusHandler(const PrefabFocusHandler&) = delete;
        PrefabFocusHandler& operator=(const PrefabFocusHandler&) = delete;

        void RegisterPrefabFocusInterface();
        void UnregisterPrefabFocusInterface();
        //! Reflects the public bus for scripts.
        static void Reflect(VQ::ReflectContext* context);

        // PrefabFocusInterface
        void InitializeEditorInterfaces() override;
        PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId entityId) override;
        TemplateId GetFocusedPrefabTemplateId(VQ::Uuid entityContextId) const override;
        InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid entityContextId) const override;
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid entityContextId) const override;
        LinkId PrependPathFromFocusedInstanceToPatchPaths(PrefabDom& patches, VQ::EntityId entityId) const override;

        // PrefabFocusPublicInterface
        PrefabFocusOperationResult FocusOnOwningPrefab(VQ::EntityId entityId) override;
        PrefabFocusOperationResult FocusOnParentOfFocusedPrefab(VQ::Uuid entityContextId) override;
        PrefabFocusOperationResult FocusOnPathIndex(VQ::Uuid entityContextId, int index) override;
        PrefabFocusOperationResult SetOwningPrefabInstanceOpenState(VQ::EntityId entityId, bool openState) override;
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid entityContextId) const override;
        bool IsOwningPrefabBeingFocused(VQ::EntityId entityId) const override;
        bool IsOwningPrefabInFocusHierarchy(VQ::EntityId entityId) const override;
        const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid entityContextId) const override;
        int GetPrefabFocusPathLength(VQ::Uuid entityContextId) const override;
        void SetPrefabEditScope(VQ::Uuid entityContextId, PrefabEditScope editScope) override;

        //! The climb from the entity's owning instance up to the focused
        //! instance, or to the root when the focus is not above it.
        InstanceClimbUpResult ClimbUpToFocusedOrRootInstanceFromEntity(VQ::EntityId entityId) const;
        //! Rebuilds the breadcrumb.
        void RefreshInstanceFocusPath();

    private:
        PrefabFocusOperationResult FocusOnPrefabInstance(InstanceOptionalReference focusedInstance);
        PrefabFocusOperationResult MoveFocus(InstanceOptionalReference focusedInstance);
        //! Tells listeners of every move of the focus since what they were last told, one after the other.
        void AnnounceFocusMoves();
        //! The user-level change, in an "Edit Prefab" batch that clears the selection.
        void FocusOnOwningPrefabRecorded(VQ::EntityId entityId);
        InstanceOptionalReference FindInstanceAtPath(const VQ::IO::Path& rootAliasPath) const;
        bool IsOnFocusPath(const std::function<bool(const Instance&)>& predicate) const;
        void SwitchToEditScope() const;
        void SetInstanceContainersOpenState(const VQ::IO::Path& rootAliasPath, bool openState) const;
        void SetInstanceContainersOpenStateOfAllDescendantContainers(InstanceOptionalReference instance, bool openState) const;

        // EditorEntityContextNotification
        void OnPrepareForContextReset() override;
        // EditorEntityInfoNotifications
        void OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string& name) override;
        // PrefabPublicNotifications
        void OnPrefabInstancePropagationEnd() override;
        void OnPrefabTemplateDirtyFlagUpdated(TemplateId templateId, bool status) override;

        VQ::IO::Path m_rootAliasFocusPath{ '/' };
        VQ::IO::Path m_instanceFocusPath{ '/' };
        int m_rootAliasFocusPathLength = 0;
        //! Moves of the focus begun and not yet ended: the innermost ones are announced by the outermost.
        int m_focusMovesUnderWay = 0;
        //! The focused container entity that listeners were last told of.
        VQ::EntityId m_announcedFocus;
        PrefabEditScope m_prefabEditScope = PrefabEditScope::NestedContainersClosed;

        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        InstanceUpdateExecutorInterface* m_instanceUpdateExecutorInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        ContainerEntityInterface* m_containerEntityInterface = nullptr;
        FocusModeInterface* m_focusModeInterface = nullptr;
        ReadOnlyEntityPublicInterface* m_readOnlyEntityPublicInterface = nullptr;
        ReadOnlyEntityQueryInterface* m_readOnlyEntityQueryInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
