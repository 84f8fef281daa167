#pragma once
// The editor's prefab integration point. The editor host makes one after the
// prefab system, the focus and override handlers, the editor entity UI system,
// the container entity system, the read-only entity system and the action
// manager exist. It owns the prefab save handler and the outliner handlers of
// the level root, prefab and procedural prefab containers; gives each prefab
// container its handler (and makes it a container entity) while its prefab
// component is active; answers PrefabIntegrationInterface; registers the
// prefab actions, their updaters, hot keys and context-menu entries when the
// action manager asks for them, and re-evaluates the actions when prefab,
// focus, selection and level events arrive; and moves the focus to the root
// prefab around play-in-editor.
//
// A missing prefab service at construction is asserted and leaves the
// manager unconnected and unregistered. User-interface thread only.

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/UI/Outliner/LevelRootUiHandler.h>
#include <VqToolsFramework/Prefab/PrefabInstanceContainerNotificationBus.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationInterface.h>
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>
#include <VqToolsFramework/UI/Prefab/PrefabUiHandler.h>
#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabReadOnlyHandler.h>
#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabUiHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorRequestsBus.h>

#include <VqCore/Math/Uuid.h>

#include <QObject>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
    namespace Edit
    {
        struct ClassData;
        struct ElementData;
    } // namespace Edit
}

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class ContainerEntityInterface;
    class EditorEntityUiInterface;
    class HotKeyManagerInterface;
    class MenuManagerInterface;
    class ReadOnlyEntityPublicInterface;
    class ToolBarManagerInterface;
} // namespace VqToolsFramework

namespace VqToolsFramework::Prefab
{
    class PrefabOverridePublicInterface;
    class PrefabPublicInterface;

    class PrefabIntegrationManager final
        : public PrefabInstanceContainerNotificationBus::Handler
        , public PrefabIntegrationInterface
        , public PrefabFocusNotificationBus::Handler
        , public PrefabPublicNotificationBus::Handler
        , public EditorEntityContextNotificationBus::Handler
        , public ActionManagerRegistrationNotificationBus::Handler
        , public EntityPropertyEditorNotificationBus::Handler
    {
    public:
        PrefabIntegrationManager();
        ~PrefabIntegrationManager() override;
        PrefabIntegrationManager(const PrefabIntegrationManager&) = delete;
        PrefabIntegrationManager& operator=(const PrefabIntegrationManager&) = delete;

        //! The per-user prefab settings; nothing of the manager itself is reflected.
        static void Reflect(VQ::ReflectContext* context);

        // PrefabInstanceContainerNotifications
        void OnPrefabComponentActivate(VQ::EntityId entityId) override;
        void OnPrefabComponentDeactivate(VQ::EntityId entityId) override;

        // EditorEntityContextNotification
        void OnStartPlayInEditorBegin() override;
        void OnStopPlayInEditor() override;

        // EntityPropertyEditorNotifications
        void OnComponentSelectionChanged(
            EntityPropertyEditor* entityPropertyEditor, const VQStd::unordered_set<VQ::EntityComponentIdPair>& selectedEntityComponentIds) override;

        // PrefabFocusNotifications
        void OnPrefabFocusChanged(VQ::EntityId previousContainerEntityId, VQ::EntityId newContainerEntityId) override;
        void OnPrefabFocusRefreshed() override;

        // PrefabIntegrationInterface
        VQ::EntityId CreateNewEntityAtPosition(const VQ::Vector3& position, VQ::EntityId parentId) override;
        VQ::EntityId CreateNewEntityAtPositionWithComponent(
            const VQ::Vector3& position, VQ::EntityId parentId, const VQStd::function<void(VQ::Entity*)>& initializer) override;
        int HandleRootPrefabClosure(TemplateId templateId) override;
        void SaveCurrentPrefab() override;

        // PrefabPublicNotifications
        void OnRootPrefabInstanceLoaded() override;
        void OnPrefabTemplateDirtyFlagUpdated(TemplateId templateId, bool status) override;
        void OnPrefabInstancePropagationEnd() override;

        // ActionManagerRegistrationNotifications: the prefab actions, updaters, menus and bindings.
        void OnActionUpdaterRegistrationHook() override;
        void OnMenuRegistrationHook() override;
        void OnActionRegistrationHook() override;
        void OnWidgetActionRegistrationHook() override;
        void OnMenuBindingHook() override;
        void OnToolBarBindingHook() override;
        void OnPostActionManagerRegistrationHook() override;

        PrefabSaveHandler& GetPrefabSaveHandler() { return m_prefabSaveHandler; }

        using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;
        //! The entities and all they reach through entity references; whether that reaches outside them.
        static void GatherAllReferencedEntitiesAndCompare(
            const EntityIdSet& entities, EntityIdSet& entitiesAndReferencedEntities, bool& hasExternalReferences);
        //! Grows the set by every entity its members reach through entity references, skipping what the
        //! slice flags mark as not to be gathered.
        static void GatherAllReferencedEntities(EntityIdSet& entitiesWithReferences, VQ::SerializeContext& serializeContext);
        //! The slice flags of an element and its class (either may be null): the element's, or-ed with the class editor data's.
        static VQ::u32 GetSliceFlags(const VQ::Edit::ElementData* elementEditData, const VQ::Edit::ClassData* classEditData);
        //! Asks whether referenced entities outside the selection move into the prefab (unless moving
        //! is the default); drops ids of entities that no longer exist. False when the user cancelled.
        static bool QueryAndPruneMissingExternalReferences(
            EntityIdSet& entities, EntityIdSet& referencedEntities, bool& useReferencedEntities, bool moveByDefault = false);

        // Selection tests of the prefab actions.
        bool CanCreatePrefabWithCurrentSelection(const EntityIdList& selection);
        bool CanDetachPrefabWithCurrentSelection(const EntityIdList& selection);
        bool CanInstantiatePrefabWithCurrentSelection(const EntityIdList& selection);
        bool CanSaveUnsavedPrefabChangedInCurrentSelection(const EntityIdList& selection);

        // Context-menu operations; failures are shown in the prefab warning box.
        //! Asks where to save a prefab of the selection (and, when asked, the entities it references) and creates it.
        void ContextMenu_CreatePrefab(EntityIdList selection);
        //! Under the one selected, writable and open entity (else at the top) at the host's new-instance position.
        void ContextMenu_InstantiatePrefab();
        //! Many instances of one prefab file, laid out and named as the user asks in the batch dialog.
        void ContextMenu_BatchInstantiatePrefab();
        //! Under the one selected entity at its position, else at the host's fallback position.
        void ContextMenu_InstantiateProceduralPrefab();
        void ContextMenu_EditPrefab(VQ::EntityId containerEntity);
        void ContextMenu_ClosePrefab();
        void ContextMenu_OpenPrefabInstance(VQ::EntityId containerEntity);
        void ContextMenu_ClosePrefabInstance(VQ::EntityId containerEntity);
        void ContextMenu_SavePrefab(VQ::EntityId containerEntity);
        void ContextMenu_Duplicate();
        void ContextMenu_DeleteSelected();
        void ContextMenu_DetachPrefab(VQ::EntityId containerEntity);
        void ContextMenu_RevertOverrides(VQ::EntityId entity);

    private:
        void TriggerUpdater(const char* updaterIdentifier) const;
        bool IsReadOnly(VQ::EntityId entityId) const;
        static bool IsFocused(VQ::EntityId entityId);
        //! Whether edits of the entity land in the focused prefab: a container counts by the entity it sits under.
        static bool IsInFocusedPrefab(VQ::EntityId entityId);
        static VQ::EntityId ParentOf(VQ::EntityId entityId);
        static EntityIdList GetSelection();
        //! Where new instances of a prefab file go and which file, as single and batch instantiation ask:
        //! the parent (the invalid id for nothing selected), the host's new-instance position and the file
        //! the user picked. False, asking nothing of the user, when the selection is no place for instances
        //! (several entities, or one that is read-only or in a closed container); false when nothing was picked.
        bool QueryInstantiationTarget(VQ::EntityId& parent, VQ::Vector3& position, VQStd::string& prefabFilePath) const;
        //! Runs the override operation on every selected single-entity component editor of every inspector.
        void VisitSelectedComponentEditors(bool (PrefabOverridePublicInterface::*operation)(const VQ::EntityComponentIdPair&));

        PrefabSaveHandler m_prefabSaveHandler;
        LevelRootUiHandler m_levelRootUiHandler;
        PrefabUiHandler m_prefabUiHandler;
        ProceduralPrefabUiHandler m_proceduralPrefabUiHandler;
        ProceduralPrefabReadOnlyHandler m_proceduralPrefabReadOnlyHandler;

        bool m_registered = false;
        //! Context of the work deferred to the next turn of the event loop: it goes with the manager, so a step
        //! queued just before the manager is destroyed never runs after it.
        QObject m_deferredWork;

        static VQ::Uuid s_editorEntityContextId;
        // The services are asked of the registry at each use, never kept: a service's system component may be
        // deactivated and activated again, and its service made anew, while the manager lives.
        static ActionManagerInterface* Actions();
        static MenuManagerInterface* Menus();
        static HotKeyManagerInterface* HotKeys();
        static ToolBarManagerInterface* ToolBars();
        static PrefabOverridePublicInterface* Overrides();
        static ReadOnlyEntityPublicInterface* ReadOnlyEntities();
        static ContainerEntityInterface* ContainerEntities();
        static EditorEntityUiInterface* EntityUi();
        static PrefabFocusInterface* FocusService();
        static PrefabFocusPublicInterface* FocusPublic();
        static PrefabPublicInterface* PrefabPublic();
        //! The prefab service for a request the user made in a dialog, which ran an event loop in which the service
        //! may have gone: the one there is now, or null with the request reported as dropped.
        static PrefabPublicInterface* PrefabPublicAfterDialog(const char* request);
    };
} // namespace VqToolsFramework::Prefab
