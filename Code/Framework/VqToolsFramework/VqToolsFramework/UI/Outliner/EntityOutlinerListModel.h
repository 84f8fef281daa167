#pragma once
// The item model behind the entity outliner: one row per editor entity under
// its parent, five columns (name, visibility toggle, lock toggle, a spacer and
// a hidden sort index). It keeps no entity data: every index carries its
// entity id, and names, children, selection, visibility and lock state are
// asked of the editor entity model's buses each time a view needs them.
//
// What it does keep is view state that must outlive row rebuilds: which rows
// are expanded, which the search filters out, the selection a search hid, and
// queues of changed entities. Every notification only records what changed;
// one deferred pass per event-loop turn (a zero-time single-shot timer)
// turns the records into Qt signals. Rows change through the notifications
// the edits cause, so setData always answers false.
//
// Needs FocusModeInterface when constructed, EditorEntityUiInterface and
// ReadOnlyEntityPublicInterface when initialised (each missing one is an
// assertion, and the model goes on without it). Qt user-interface thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityModelBus.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptions.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QAbstractItemModel>
#include <QIcon>

namespace VqToolsFramework
{
    class EditorEntityUiInterface;
    class FocusModeInterface;
    class ReadOnlyEntityPublicInterface;

    class EntityOutlinerListModel
        : public QAbstractItemModel
        , private EditorEntityContextNotificationBus::Handler
        , private EditorEntityInfoNotificationBus::Handler
        , private FocusModeNotificationBus::Handler
        , private ToolsApplicationEventBus::Handler
        , private EntityCompositionNotificationBus::Handler
        , private EditorEntityRuntimeActivationChangeNotificationBus::Handler
        , private VQ::EntitySystemBus::Handler
        , private ContainerEntityNotificationBus::Handler
    {
        Q_OBJECT

    public:
        enum Column
        {
            ColumnName = 0,
            ColumnVisibilityToggle = 1,
            ColumnLockToggle = 2,
            ColumnSpacing = 3, //!< no data; never painted
            ColumnSortIndex = 4, //!< hidden; the proxy sorts on it
            ColumnCount = 5,
        };

        enum Roles
        {
            PassesFilterRole = Qt::UserRole + 1, //!< false while the search filters the entity out
            EntityIdRole, //!< the entity id as an unsigned 64-bit integer
            SelectedRole,
            ChildSelectedRole, //!< some descendant is selected
            PartiallyVisibleRole, //!< not every descendant has the entity's visibility
            PartiallyLockedRole, //!< not every descendant has the entity's own lock state
            VisibilityOverriddenRole, //!< always false from this model
            LockOverriddenRole, //!< always false from this model
            ChildCountRole,
            ExpandedRole, //!< the stored expanded state
            LastRole = ExpandedRole,
        };

        //! One search filter: a state filter (0 unlocked, 1 locked, 2 visible,
        //! 3 hidden; other non-negative values test nothing) or, with a negative
        //! value, a filter on the component type m_uuid.
        struct ComponentTypeValue
        {
            VQ::Uuid m_uuid;
            int m_globalVal = -1;
        };

        //! What a reparent does when the before-entity is not among the new parent's children.
        enum ReparentForInvalid
        {
            None = 0, //!< refuse
            AppendEnd = 1,
            InsertStart = 2,
        };

        //! The entity icon types GetEntityIconType answers; NoIcon when no component type matches.
        static constexpr int NoIconType = 10;

        //! Set by the item delegate while it paints a name: the name then carries the search highlighting.
        static bool s_paintingName;

        explicit EntityOutlinerListModel(QObject* parent = nullptr);
        ~EntityOutlinerListModel() override;

        //! Connects the buses and looks up the UI handler registry and the read-only interface. Called once.
        void Initialize();

        // Item model.
        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& index) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        //! Renames (edit role, name column) in an undo batch; toggles visibility or lock (check-state role). Always false.
        bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
        QMap<int, QVariant> itemData(const QModelIndex& index) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;

        // Drag and drop (rows carry "editor/entityidlist").
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;
        Qt::DropActions supportedDropActions() const override;
        Qt::DropActions supportedDragActions() const override;

        bool canDropMimeDataForEntityIds(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const;
        //! Whether a registered drop handler of the outliner takes the data.
        bool CanDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const;
        bool dropMimeDataComponentPalette(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent);
        bool dropMimeDataEntities(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent);
        //! Hands the data to the registered drop handlers; whether one took it.
        bool DropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent);

        //! The invalid index for the invalid id (the root).
        QModelIndex GetIndexFromEntity(const VQ::EntityId& entityId, int column = 0) const;
        //! The entity of an index of this model; the invalid id for an invalid index.
        VQ::EntityId GetEntityFromIndex(const QModelIndex& index) const;

        void QueueEntityUpdate(VQ::EntityId entityId);
        //! Queues every ancestor of the entity, not the entity itself.
        void QueueAncestorUpdate(VQ::EntityId entityId);
        void QueueEntityToExpand(VQ::EntityId entityId, bool expand);
        void ProcessEntityUpdates();

        void ExpandAncestors(const VQ::EntityId& entityId);
        void RestoreDescendantSelection(const VQ::EntityId& entityId);
        void RestoreDescendantExpansion(const VQ::EntityId& entityId);

        bool IsExpanded(const VQ::EntityId& entityId) const;
        bool IsFiltered(const VQ::EntityId& entityId) const;
        bool HasSelectedDescendant(const VQ::EntityId& entityId) const;
        bool AreAllDescendantsSameVisibleState(const VQ::EntityId& entityId) const;
        bool AreAllDescendantsSameLockState(const VQ::EntityId& entityId) const;

        //! Marks the entity and its subtree as passing or filtered out; true when the entity or a descendant passes.
        bool FilterEntity(const VQ::EntityId& entityId);
        //! Whether the editor's selection should replace the one remembered from before the search.
        bool ShouldOverrideUnfilteredSelection();
        void CacheSelectionIfAppropriate();
        void RestoreSelectionIfAppropriate();

        void EnableAutoExpand(bool enable) { m_autoExpandEnabled = enable; }
        void SetDropOperationInProgress(bool inProgress) { m_dropOperationInProgress = inProgress; }
        void SetSortMode(EntityOutliner::DisplaySortMode sortMode) { m_sortMode = sortMode; }

        //! 0 to 9 pick an entity icon by the entity's first component of a known type; NoIconType otherwise.
        int GetEntityIconType(const VQ::EntityId& entityId) const;
        //! The resource path of the entity's icon when no UI handler supplies one.
        QString GetEntityIconPath(const VQ::EntityId& entityId) const;
        QVariant GetEntityIcon(const VQ::EntityId& entityId) const;
        QVariant GetEntityTooltip(const VQ::EntityId& entityId) const;

    Q_SIGNALS:
        void SelectEntity(VQ::EntityId entityId, bool select);
        void EnableSelectionUpdates(bool enable);
        void ResetFilter();
        void ReapplyFilter();

    public Q_SLOTS:
        void SearchStringChanged(const VQStd::string& filter);
        void SearchFilterChanged(const VQStd::vector<ComponentTypeValue>& componentFilters);
        void OnEntityExpanded(const VQ::EntityId& entityId);
        void OnEntityCollapsed(const VQ::EntityId& entityId);
        bool CanReparentEntities(const VQ::EntityId& newParentId, const EntityIdList& selectedEntityIds) const;
        bool ReparentEntities(const VQ::EntityId& newParentId, const EntityIdList& selectedEntityIds,
            const VQ::EntityId& beforeEntityId = VQ::EntityId(), ReparentForInvalid forInvalid = None);
        void InvalidateFilter();

    private:
        //! Calls `visit` with every entity below the entity, each once, until `visit` answers true; whether it did.
        //! Children follow parent links, which come from stored data and may loop.
        //! The entity's own search tests, its children aside.
        bool PassesOwnFilter(const VQ::EntityId& entityId);
        static bool AnyDescendant(const VQ::EntityId& entityId, const VQStd::function<bool(const VQ::EntityId&)>& visit);

        QVariant dataForName(const QModelIndex& index, int role) const;
        QVariant dataForToggle(const QModelIndex& index, int role) const;
        QVariant dataForAll(const QModelIndex& index, int role) const;
        bool CanToggle(const VQ::EntityId& entityId) const;
        bool IsReadOnly(const VQ::EntityId& entityId) const;
        bool HasActiveFilter() const { return !m_filterString.empty() || !m_componentFilters.empty(); }
        void ProcessEntityInfoResetEnd();
        void QueueReapplyFilter();

        // EditorEntityContextNotification
        void OnEditorEntityDuplicated(const VQ::EntityId& oldEntity, const VQ::EntityId& newEntity) override;
        void OnPrepareForContextReset() override;
        void OnStartPlayInEditorBegin() override;
        void OnStartPlayInEditor() override;
        // FocusModeNotifications
        void OnEditorFocusChanged(VQ::EntityId previousFocusEntityId, VQ::EntityId newFocusEntityId) override;
        // EntityCompositionNotifications
        void OnEntityCompositionChanged(const EntityIdList& entityIds) override;
        // EntitySystemEvents
        void OnEntityInitialized(const VQ::EntityId& entityId) override;
        // ToolsApplicationEvents
        void AfterEntitySelectionChanged(const EntityIdList& newlySelected, const EntityIdList& newlyDeselected) override;
        // EditorEntityInfoNotifications
        void OnEntityInfoResetBegin() override;
        void OnEntityInfoResetEnd() override;
        void OnEntityInfoUpdatedAddChildBegin(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedRemoveChildBegin(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedOrderBegin(VQ::EntityId parentId, VQ::EntityId childId, VQ::u64 index) override;
        void OnEntityInfoUpdatedOrderEnd(VQ::EntityId parentId, VQ::EntityId childId, VQ::u64 index) override;
        void OnEntityInfoUpdatedSelection(VQ::EntityId entityId, bool selected) override;
        void OnEntityInfoUpdatedLocked(VQ::EntityId entityId, bool locked) override;
        void OnEntityInfoUpdatedVisibility(VQ::EntityId entityId, bool visible) override;
        void OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string& name) override;
        void OnEntityInfoUpdatedUnsavedChanges(VQ::EntityId entityId) override;
        // EditorEntityRuntimeActivationChangeNotifications
        void OnEntityRuntimeActivationChanged(VQ::EntityId entityId, bool activeOnStart) override;
        // ContainerEntityNotifications
        void OnContainerEntityStatusChanged(VQ::EntityId entityId, bool open) override;

        bool m_beginStartPlayInEditor = false;
        VQStd::unordered_set<VQ::EntityId> m_entitySelectQueue;
        VQStd::unordered_set<VQ::EntityId> m_entityChangeQueue;
        bool m_entityChangeQueued = false;
        bool m_entityLayoutQueued = false;
        bool m_dropOperationInProgress = false;
        bool m_autoExpandEnabled = true;
        bool m_entityInfoResetPending = false;
        bool m_suppressNextSelectEntity = false;
        bool m_containerStatusRefreshQueued = false;
        VQStd::string m_filterString;
        VQStd::vector<ComponentTypeValue> m_componentFilters;
        bool m_isFilterDirty = true;
        VQStd::unordered_map<VQ::EntityId, bool> m_entityExpansionState;
        VQStd::unordered_map<VQ::EntityId, bool> m_entityExpansionStateBeforeFilter;
        VQStd::unordered_map<VQ::EntityId, bool> m_entityFilteredState;
        EntityIdList m_unfilteredSelectionEntityIds;
        EntityOutliner::DisplaySortMode m_sortMode = EntityOutliner::DisplaySortMode::Manually;

    };
} // namespace VqToolsFramework

Q_DECLARE_METATYPE(VQ::EntityId)
Q_DECLARE_METATYPE(VqToolsFramework::EntityOutlinerListModel::ComponentTypeValue)
