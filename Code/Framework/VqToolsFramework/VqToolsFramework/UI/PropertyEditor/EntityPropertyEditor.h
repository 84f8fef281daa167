#pragma once
// The entity inspector panel: it shows the entities the inspector looks at
// (the editor's selection, or a pinned set) with their name, id, prefab asset
// and start status, and below them one component editor per component type
// that all of them share, with a search box that narrows the editors' rows.
//
// The editor host constructs panels; nothing here does. A panel connects to
// the editor's buses in its constructor and leaves them in its destructor.
// Every change to what it shows goes through one deferred rebuild
// (QueuePropertyRefresh merges requests until UpdateContents runs on the next
// turn of the event loop); component editors are pooled and reused across
// rebuilds. The services named in the constructor must be registered before a
// panel is built; a missing one is asserted and leaves the panel unusable.
// Everything runs on the Qt user-interface thread; nothing takes a lock.

#include <VqToolsFramework/API/EditorWindowRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorRequestsBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <span>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QResizeEvent;
class QContextMenuEvent;
class QMenu;
class QSpacerItem;
class QStandardItem;

namespace VQ
{
    class Entity;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework
{
    class ComponentEditor;
    class ComponentPaletteWidget;
    class EntityPropertyEditorOverlay;
    class PropertyRowWidget;
    class ContainerEntityInterface;
    class MenuManagerInterface;
    class InstanceDataNode;
    class EntityPropertyEditorUI;
    class FocusModeInterface;
    class ReadOnlyEntityPublicInterface;
    namespace AssetBrowser
    {
        class ProductAssetBrowserEntry;
    }
    namespace Prefab
    {
        class InstanceUpdateExecutorInterface;
        class PrefabPublicInterface;
    } // namespace Prefab

    class EntityPropertyEditor
        : public QWidget
        , private ToolsApplicationEventBus::Handler
        , public IPropertyEditorNotify
        , private EditorEntityContextNotificationBus::Handler
        , private EntityPropertyEditorNotificationBus::Handler
        , private EntityPropertyEditorRequestBus::Handler
        , private PropertyEditorEntityChangeNotificationBus::MultiHandler
        , private ViewportEditorModeNotificationsBus::Handler
        , private EditorInspectorComponentNotificationBus::MultiHandler
        , private ComponentModeFramework::EditorComponentModeNotificationBus::Handler
        , private VQ::EntitySystemBus::Handler
        , private EditorWindowUIRequestBus::Handler
        , private ReadOnlyEntityPublicNotificationBus::Handler
        , private FocusModeNotificationBus::Handler
        , private VQ::TickBus::Handler
    {
        Q_OBJECT
    public:
        //! One component type that every shown entity has: one component per entity, in the order of the shown entities.
        struct SharedComponentInfo
        {
            explicit SharedComponentInfo(VQ::Component* component) { m_instances.push_back(component); }
            VQStd::vector<VQ::Component*> m_instances;
        };
        using SharedComponentArray = VQStd::vector<SharedComponentInfo>;

        enum class SelectionEntityTypeInfo
        {
            Nothing = 0,
            StandardEntities = 1,
            LayerEntities = 2,
            PrefabContainers = 3,
            Mixed = 4,
            LevelEntity = 5,
            FocusedPrefabContainer = 6,
        };

        //! Start statuses of entities; starting inactive is not offered with prefabs.
        enum StatusType
        {
            StatusStartActive = 0,
            StatusStartInactive = 1,
            StatusEditorOnly = 2,
            StatusTypeCount = 3,
        };

        //! Where reordering of property rows stands.
        enum class ReorderState
        {
            Inactive = 0,
            DraggingRowWidget = 2,
            HighlightingDropTarget = 3,
            FadingMoveIndicator = 4,
            MoveRowPending = 5,
            HighlightingMovedRow = 6,
        };

        enum class InspectorLayout
        {
            Entities = 0,
            LevelContainer = 1,
            FocusedPrefabContainer = 2,
            PrefabContainers = 3,
            Mixed = 4,
        };

        EntityPropertyEditor(QWidget* parent = nullptr, Qt::WindowFlags windowFlags = Qt::WindowFlags(), bool isLevelEntityEditor = false);
        ~EntityPropertyEditor() override;

        //! Merges every request until the rebuild runs on the next turn of the event loop.
        void QueuePropertyRefresh();
        //! Hides every pooled component editor and forgets what was shown.
        void ClearInstances(bool invalidateImmediately = true);
        void EnableEditor(bool enabled);
        //! Pins the panel to these entities from now on.
        void SetOverrideEntityIds(const VQStd::unordered_set<VQ::EntityId>& entities);
        //! Whether the keyboard focus is in the panel.
        bool DoesOwnFocus() const;
        void ConnectToEntityBuses(const VQ::EntityId& entityId);
        void DisconnectFromEntityBuses(const VQ::EntityId& entityId);
        void HideComponentPalette();
        void ClearComponentEditorSelection();
        void ClearComponentEditorDragging();
        void ClearComponentEditorState();
        //! Hides the pin button, the id and the status rows.
        void SetSystemEntityEditor(bool isSystemEntityEditor);
        //! From now on the refresh keeps this filter instead of choosing one by the kind of entity shown.
        //! An empty filter gives the choice back to the panel, which picks one by the kind of selection.
        void SetAddComponentMenuFilter(ComponentFilter componentFilter);

        //! Entities in the shown order; the first one's components decide the order of the groups.
        void BuildSharedComponentArray(SharedComponentArray& sharedComponentArray, bool shouldApplyComponentFilter);
        //! Removes and returns the first available component that pairs with the reference one; null when none does.
        static VQ::Component* ExtractMatchingComponent(VQ::Component* referenceComponent, VQ::Entity::ComponentArrayType& availableComponents);
        //! Clears the list and fills it with the entity's components in inspector order.
        static void GetAllComponentsForEntityInOrder(const VQ::Entity* entity, VQ::Entity::ComponentArrayType& componentsOnEntity);
        bool ComponentMatchesCurrentFilter(const SharedComponentInfo& sharedComponentInfo) const;
        static bool DoesComponentPassFilter(const VQ::Component* component, const ComponentFilter& filter);
        bool AreComponentsRemovable(std::span<VQ::Component* const> components) const;
        bool AreComponentsDraggable(std::span<VQ::Component* const> components) const;
        bool AreComponentsCopyable(std::span<VQ::Component* const> components) const;
        static bool AreComponentsCopyable(std::span<VQ::Component* const> components, const ComponentFilter& filter);
        bool AllowAnyComponentModification() const;
        InspectorLayout GetCurrentInspectorLayout() const;
        SelectionEntityTypeInfo GetSelectionEntityTypeInfo(const EntityIdList& selection) const;
        bool CanAddComponentsToSelection(SelectionEntityTypeInfo selectionEntityTypeInfo) const;
        void SaveComponentEditorState();
        void LoadComponentEditorState();
        bool IsEntitySelected(const VQ::EntityId& id) const;
        virtual QString GetEntityDetailsLabelText() const;
        virtual void CloseInspectorWindow();

        EntityPropertyEditorUI* GetForm() const { return m_gui; }
        //! True while a rebuild of the editors or the scroll that follows it is still waiting in the event loop.
        bool IsRefreshPending() const { return m_isAlreadyQueuedRefresh || m_shouldScrollToNewComponentsQueued; }
        ComponentPaletteWidget* GetComponentPalette() const { return m_componentPalette; }
        const VQStd::vector<ComponentEditor*>& GetComponentEditors() const { return m_componentEditors; }
        int GetComponentEditorsUsed() const { return m_componentEditorsUsed; }
        const ComponentFilter& GetComponentFilter() const { return m_componentFilter; }

        // Answers to the panels' request bus; public so that the host may ask one panel directly.
        void GetSelectedAndPinnedEntities(EntityIdList& selectedEntityIds) override;
        void GetSelectedEntities(EntityIdList& selectedEntityIds) override;
        void GetSelectedComponents(VQStd::unordered_set<VQ::EntityComponentIdPair>& selectedComponents) override;
        void SetNewComponentId(VQ::ComponentId componentId) override;
        void VisitComponentEditors(const VQStd::function<bool(const ComponentEditor*)>& visitor) const override;

        // What the property editors of the component editors report (undo batches, dirty entities, announcements).
        void BeforePropertyModified(InstanceDataNode* node) override;
        void AfterPropertyModified(InstanceDataNode* node) override;
        void SetPropertyEditingActive(InstanceDataNode* node) override;
        void SetPropertyEditingComplete(InstanceDataNode* node) override;
        void SealUndoStack() override;
        //! The component actions, the row's move entries and the component's own entries, in a menu at the position.
        void RequestPropertyContextMenu(InstanceDataNode* node, const QPoint& globalPosition) override;
        //! Adds "Move %1 Up" and "Move %1 Down" for a row that can be reordered.
        void AddMenuOptionsForFields(InstanceDataNode* fieldNode, InstanceDataNode* componentNode,
            const VQ::Serialize::ClassData* componentClassData, QMenu& menu);
        void ContextMenuActionMoveItemUp(ComponentEditor* componentEditor, PropertyRowWidget* rowWidget);
        void ContextMenuActionMoveItemDown(ComponentEditor* componentEditor, PropertyRowWidget* rowWidget);
        void GenerateRowWidgetIndexMapToChildIndex(PropertyRowWidget* rowWidget, int childIndex);
        void SetRowWidgetHighlighted(PropertyRowWidget* rowWidget);
        void BeginMoveRowWidgetFade();
        void HighlightMovedRowWidget();
        //! Brackets of an edit made outside the property editors; a refresh follows the last end.
        void MarkPropertyEditorBusyStart();
        void MarkPropertyEditorBusyEnd();
        void SetAllowRename(bool allowRename);

        //! How far CalculateAndAdjustNodeAddress extends a property's address beyond its component.
        enum class AddressRootType
        {
            RootAtComponentsContainer = 0,
            RootAtEntity = 1,
            RootAtComponent = 2,
        };
        //! The node's address with the component's id in place of the root; unchanged when the root is no component.
        void CalculateAndAdjustNodeAddress(const InstanceDataNode& node, AddressRootType rootType, InstanceDataNode::Address& outAddress) const;
        //! The address of the property within its entity, outermost first; false when the node is no component's property.
        bool GetEntityDataPatchAddress(const InstanceDataNode* node, VQ::DataPatch::AddressType& outAddress, VQ::EntityId* outEntityId = nullptr) const;
        // Legacy slice data flags of a property: in effect at its address, or set there.
        bool QueryInstanceDataNodeReadOnlyStatus(const InstanceDataNode* node);
        bool QueryInstanceDataNodeReadOnlySetStatus(const InstanceDataNode* node);
        bool QueryInstanceDataNodeHiddenStatus(const InstanceDataNode* node);
        bool QueryInstanceDataNodeHiddenSetStatus(const InstanceDataNode* node);
        bool QueryInstanceDataNodeEffectStatus(const InstanceDataNode* node, VQ::DataPatch::Flag flag);
        bool QueryInstanceDataNodeSetStatus(const InstanceDataNode* node, VQ::DataPatch::Flag flag);
        //! The icon of a hidden or locked property; empty otherwise.
        const char* GetAppropriateIndicator(const InstanceDataNode* node);
        //! Whether the node or any descendant is shown.
        static bool HasAnyVisibleElements(const InstanceDataNode& node);

        int StatusTypeToIndex(StatusType statusType) const;
        StatusType IndexToStatusType(int index) const;
        //! Shows the start status shared by the shown entities, or the mixed state.
        void UpdateStatusComboBox();
        //! Whether exactly this one entity is shown.
        bool IsSingleEntitySelected(const VQ::EntityId& id) const;
        //! The icon all shown entities share, else the host's default one.
        void UpdateEntityIcon();
        void SetEntityIconToDefault();
        void PopupAssetBrowserForEntityIcon();

        // Component actions on the selected component editors.
        void CutComponents();
        void CopyComponents();
        void PasteComponents();
        void DeleteComponents(std::span<VQ::Component* const> components);
        void DeleteComponents();
        void EnableComponents(std::span<VQ::Component* const> components);
        void EnableComponents();
        void DisableComponents(std::span<VQ::Component* const> components);
        void DisableComponents();
        void MoveComponentsUp();
        void MoveComponentsDown();
        void MoveComponentsTop();
        void MoveComponentsBottom();
        //! Moves the selected components of every shown entity before (or after) all the others, as one undo step.
        void MoveSelectedComponentsToEdge(const char* undoName, bool toTop);
        bool IsMoveComponentsUpAllowed() const;
        bool IsMoveComponentsDownAllowed() const;
        //! Whether the editor at the source index may change places with the neighbour at the target index.
        bool IsMoveAllowed(const VQStd::vector<ComponentEditor*>& componentEditors, std::size_t sourceIndex, std::size_t targetIndex) const;
        bool IsMoveAllowed(const VQStd::vector<ComponentEditor*>& componentEditors) const;
        bool CanPasteComponentsOnSelectedEntities() const;
        bool CanPasteComponentsOnEntity(const VQStd::vector<const VQ::Serialize::ClassData*>& classDatas, const VQ::Entity* entity) const;
        //! The selected components of the first shown entity.
        VQStd::vector<VQ::Component*> GetCopyableComponents() const;
        const VQStd::unordered_map<VQ::EntityId, VQStd::vector<VQ::Component*>>& GetSelectedComponentsByEntityId() const
        {
            return m_selectedComponentsByEntityId;
        }
        //! Stores the order of the entity's components in the list.
        void WriteComponentOrder(const VQ::EntityId& entityId, std::span<VQ::Component* const> components);
        //! The panel's action on each component of the selected editors: enabled and visible as the selection allows.
        QAction* GetAddComponentAction() const { return m_addComponentAction; }
        const VQStd::vector<QAction*>& GetComponentActions() const { return m_entityComponentActions; }
        void UpdateActions();
        void OnDisplayComponentEditorMenu(const QPoint& position);

        // Selecting component editors by mouse, and dragging and dropping components onto the panel.
        const VQStd::vector<ComponentEditor*>& GetSelectedComponentEditors() const { return m_selectedComponentEditors; }
        int GetComponentEditorIndex(const ComponentEditor* componentEditor) const;
        int GetComponentEditorIndexFromType(const VQ::Uuid& componentType) const;
        ComponentEditor* GetComponentEditorsFromIndex(int index) const;
        VQStd::vector<ComponentEditor*> GetComponentEditorsFromIndices(const VQStd::vector<int>& indices) const;
        VQStd::vector<ComponentEditor*> GetIntersectingComponentEditors(const QRect& globalRect) const;
        bool DoesIntersectWidget(const QRect& globalRect, const QWidget* widget) const;
        bool DoesIntersectSelectedComponentEditor(const QRect& globalRect) const;
        bool DoesIntersectNonSelectedComponentEditor(const QRect& globalRect) const;
        static QRect GetInflatedRectFromPoint(const QPoint& point, int distance);
        void SelectRangeOfComponentEditors(int firstIndex, int secondIndex, bool selected = true);
        void SelectIntersectingComponentEditors(const QRect& globalRect, bool selected);
        bool SelectIntersectingComponentEditorsSafe(const QRect& globalRect);
        void ToggleIntersectingComponentEditors(const QRect& globalRect);
        //! The editor before which components dropped around the rectangle land; null for the end.
        ComponentEditor* GetReorderDropTarget(const QRect& globalRect) const;
        bool IsDragAllowed(const VQStd::vector<ComponentEditor*>& componentEditors) const;
        bool IsDropAllowed(const QMimeData* mimeData, const QPoint& globalPosition) const;
        bool IsDropAllowedForComponentReorder(const QMimeData* mimeData, const QPoint& globalPosition) const;
        //! Whether the data is a component editor drag that another widget started: its indices name that widget's
        //! editors, not this panel's. A drag with no source known (made up, or from another process) is not.
        bool IsComponentReorderFromElsewhere(const QMimeData* mimeData, const QObject* dragSource) const;
        bool CanDropForComponentTypes(const QMimeData* mimeData) const;
        bool CanDropForComponentAssets(const QMimeData* mimeData) const;
        bool CanDropForAssetBrowserEntries(const QMimeData* mimeData) const;
        //! Each product entry of the data, or below an entry of it, whose asset type can make a component from it.
        void GetCreatableAssetEntriesFromMimeData(
            const QMimeData* mimeData, const VQStd::function<void(const AssetBrowser::ProductAssetBrowserEntry*)>& callback) const;
        static VQStd::vector<int> ExtractComponentEditorIndicesFromMimeData(const QMimeData* mimeData);
        //! Adds the type to every shown entity and gives each new component the asset; false when nothing was added.
        bool CreateComponentWithAsset(const VQ::Uuid& componentType, const VQ::Data::AssetId& assetId, VQStd::vector<VQ::Component*>& createdComponents);

        // Reordering property rows of ordered containers, and the overlay that paints its feedback.
        void UpdateOverlay();
        ReorderState GetReorderState() const { return m_reorderState; }
        ComponentEditor* GetEditorForCurrentReorderRowWidget() const;
        PropertyRowWidget* GetReorderRowWidget() const;
        PropertyRowWidget* GetReorderDropTarget() const;
        int GetReorderDropArea() const { return m_reorderDropArea; }
        QPixmap GetReorderRowWidgetImage() const { return m_reorderRowWidgetImage; }
        float GetMoveIndicatorAlpha() const;
        //! The moved row at its new place; null when the path no longer fits.
        PropertyRowWidget* GetRowToHighlight();
        //! The reorderable row under the point in the editors a drag from there concerns.
        PropertyRowWidget* FindPropertyRowWidgetAt(const QPoint& globalPosition);
        bool FindAllowedRowWidgetReorderDropTarget(const QPoint& globalPosition);
        bool UpdateRowWidgetDrag(const QPoint& localPosition, Qt::MouseButtons buttons, const QMimeData* mimeData);
        void EndRowWidgetReorder();
        int GetHeightOfRowAndVisibleChildren(const PropertyRowWidget* row) const;
        QRect GetWidgetAndVisibleChildrenGlobalRect(const PropertyRowWidget* row) const;
        PropertyRowWidget* GetRowWidgetAtSameLevelAfter(PropertyRowWidget* row) const;
        PropertyRowWidget* GetRowWidgetAtSameLevelBefore(PropertyRowWidget* row) const;
        QRect GetWidgetGlobalRect(const QWidget* widget) const;

        //! Whether component editors use the document property editor ("ed_enableDPEInspector"); true when unreadable.
        static bool IsDocumentPropertyEditorEnabled();

    signals:
        void SelectedEntityNameChanged(const VQ::EntityId& entityId, const VQStd::string& name);

    public slots:
        void DragStopped();
        void OnPropertyRefreshRequired();
        void OnComponentOverrideContextMenu(const QPoint& position);
        void UpdateContents();
        void OnAddComponent();
        void OnEntityNameChanged();
        void OnStatusChanged(int index);
        void BuildEntityIconMenu();
        void ScrollToNewComponent();
        void QueueScrollToNewComponent();
        void OnSearchContextMenu(const QPoint& position);
        void OnSearchTextChanged();
        void ClearSearchFilter();
        void OpenPinnedInspector();

    public:
        Q_INVOKABLE VQ::Entity* GetSelectedEntityById(const VQ::EntityId& entityId) const;

    private:
        // Tools application events.
        void BeforeEntitySelectionChanged() override;
        void AfterEntitySelectionChanged(const EntityIdList& newlySelected, const EntityIdList& newlyDeselected) override;
        void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level) override;
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair entityComponentIdPair, PropertyModificationRefreshLevel level) override;
        void BeforeUndoRedo() override;
        void AfterUndoRedo() override;
        void GotSceneSourceControlStatus(const SourceControlFileInfo& fileInfo) override;
        void PerformActionsBasedOnSceneStatus(bool isNewScene, bool isReadOnly) override;
        void SetSceneEditable(bool editable);
        //! Ends one edit bracket; the last one queues a refresh.
        void EndPropertyEditBracket();

        // Editor entity context.
        void OnPrepareForContextReset() override;
        void OnStartPlayInEditor() override;
        void OnStopPlayInEditor() override;

        // Component selection of another panel.
        void OnComponentSelectionChanged(
            EntityPropertyEditor* entityPropertyEditor, const VQStd::unordered_set<VQ::EntityComponentIdPair>& selectedEntityComponentIds) override;

        // Edits made elsewhere.
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override;

        // Entity life cycle.
        void OnEntityInitialized(const VQ::EntityId& entityId) override;
        void OnEntityDestroyed(const VQ::EntityId& entityId) override;
        void OnEntityActivated(const VQ::EntityId& entityId) override;
        void OnEntityDeactivated(const VQ::EntityId& entityId) override;
        void OnEntityNameChanged(const VQ::EntityId& entityId, const VQStd::string& name) override;
        void OnEntityStartStatusChanged(const VQ::EntityId& entityId) override;

        // Editor modes, focus and read-only state.
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void ActiveComponentModeChanged(const VQ::Uuid& componentType) override;
        void SetEditorUiEnabled(bool enabled) override;
        void OnReadOnlyEntityStatusChanged(const VQ::EntityId& entityId, bool readOnly) override;
        void OnEditorFocusChanged(VQ::EntityId previousFocusEntityId, VQ::EntityId newFocusEntityId) override;
        //! Locks a pinned panel whose entities are out of the focus or under a closed container, unlocks it otherwise.
        void ApplyFocusCheck();
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;
        //! The moved row's index path: its new index, then each ancestor's index in its own parent.
        void SetMovedRowIndexPath(PropertyRowWidget* rowWidget, int firstIndex);

        void contextMenuEvent(QContextMenuEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        bool HandleSelectionEvents(QObject* watched, QEvent* event);
        //! Shows where a row would go while its context menu's move entries are hovered; never eats the event.
        bool HandleMenuEvent(QObject* watched, QEvent* event);
        void resizeEvent(QResizeEvent* event) override;
        //! Finishes a row drag dropped on the panel.
        void DropRowWidget(const QPoint& globalPosition);
        void NotifySelectionChanges();
        void FinishSelectionChange();
        bool ResetDrag(QMouseEvent* event);
        bool StartDrag(QMouseEvent* event);
        bool UpdateDrag(const QPoint& localPosition, Qt::MouseButtons buttons, const QMimeData* mimeData);
        bool HandleDrop(QDropEvent* event);
        bool HandleDropForComponentTypes(QDropEvent* event);
        bool HandleDropForComponentAssets(QDropEvent* event);
        bool HandleDropForAssetBrowserEntries(QDropEvent* event);
        bool HandleDropForComponentReorder(QDropEvent* event);
        bool GetComponentsAtDropEventPosition(QDropEvent* event, VQStd::vector<VQ::Component*>& targetComponents);
        //! Puts each component before the target of the same index, or at the end when the counts differ.
        void PlaceComponents(const VQStd::vector<VQ::Component*>& components, const VQStd::vector<VQ::Component*>& targets);
        void QueueAutoScroll();
        void UpdateAutoScroll();
        void ResetAutoScroll();
        void OnComponentOrderChanged() override;
        void CreateActions();
        //! Adds the panel's actions to a context menu after bringing their states up to date.
        void AddMenuOptionsForComponents(QMenu& menu, const QPoint& position);
        void MoveComponentBefore(const VQ::Component* sourceComponent, const VQ::Component* targetComponent);
        void MoveComponentAfter(const VQ::Component* sourceComponent, const VQ::Component* targetComponent);
        void BuildSharedComponentUI(SharedComponentArray& sharedComponentArray);
        ComponentEditor* CreateComponentEditor();
        void UpdateEntityDisplay();
        void UpdateInternalState();
        void UpdateSelectionCache();
        void UpdateOverrideVisualization(ComponentEditor& editor);
        void ShowComponentPalette(ComponentPaletteWidget* componentPalette, const QPoint& position, const QSize& size,
            std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter);
        //! The header widgets, in the order they are locked and unlocked.
        VQStd::vector<QWidget*> GetHeaderWidgets() const;
        void SetHeaderWidgetsInteractEnabled(bool enabled);
        //! Locks again what a rebuild showed anew while the editor's lock or component mode holds.
        void ReapplyEditorUiLock();
        //! Locks or unlocks the panel as the host's lock and the focus check's together decide.
        void ApplyEditorUiLocks();

        bool m_disabled = false;
        //! Either lock below holds, and outlasts a component mode begun under it.
        bool m_editorUiLocked = false;
        //! The host's lock (SetEditorUiEnabled) and the focus check's are kept apart: neither lifts the other.
        bool m_hostUiLocked = false;
        bool m_focusUiLocked = false;
        //! Component mode holds the panel locked; a focus check that comes meanwhile waits for the mode to end.
        bool m_inComponentMode = false;
        bool m_focusCheckPending = false;
        VQStd::vector<QAction*> m_entityComponentActions;
        QAction* m_addComponentAction = nullptr;
        QAction* m_deleteComponentsAction = nullptr;
        QAction* m_cutComponentsAction = nullptr;
        QAction* m_copyComponentsAction = nullptr;
        QAction* m_pasteComponentsAction = nullptr;
        QAction* m_enableComponentsAction = nullptr;
        QAction* m_disableComponentsAction = nullptr;
        QAction* m_moveComponentsUpAction = nullptr;
        QAction* m_moveComponentsDownAction = nullptr;
        QAction* m_moveComponentsTopAction = nullptr;
        QAction* m_moveComponentsBottomAction = nullptr;
        VQStd::vector<ComponentEditor*> m_selectedComponentEditors;
        VQStd::vector<VQ::Component*> m_selectedComponents;
        VQStd::unordered_set<VQ::EntityComponentIdPair> m_selectedComponentIds;
        VQStd::unordered_map<VQ::EntityId, VQStd::vector<VQ::Component*>> m_selectedComponentsByEntityId;
        VQStd::unordered_map<VQ::ComponentId, bool> m_componentEditorSaveStateTable;
        bool m_selectionEventAccepted = false;
        QPoint m_dragStartPosition;
        bool m_dragStarted = false;
        int m_autoScrollCount = 0;
        int m_autoScrollMargin = 16;
        bool m_autoScrollQueued = false;
        QStringList m_itemNames;
        bool m_isBuildingProperties = false;
        EntityPropertyEditorUI* m_gui = nullptr;
        VQ::SerializeContext* m_serializeContext = nullptr;
        int m_componentEditorLastSelectedIndex = -1;
        int m_componentEditorsUsed = 0;
        VQStd::vector<ComponentEditor*> m_componentEditors;
        VQStd::unordered_map<VQ::Component*, ComponentEditor*> m_componentToEditorMap;
        ComponentPaletteWidget* m_componentPalette = nullptr;
        UndoSystem::URSequencePoint* m_currentUndoBatch = nullptr;
        InstanceDataNode* m_currentUndoNode = nullptr;
        //! The writes under way that opened or resumed a batch, innermost last; only their ends close one. A write
        //! can start inside another: the property's change notification runs between the two halves of its write.
        VQStd::vector<InstanceDataNode*> m_openPropertyWrites;
        int m_propertyEditBusy = 0;
        bool m_isSystemEntityEditor = false;
        bool m_isLevelEntityEditor = false;
        QSpacerItem* m_spacer = nullptr;
        bool m_isAlreadyQueuedRefresh = false;
        bool m_shouldScrollToNewComponents = false;
        bool m_shouldScrollToNewComponentsQueued = false;
        int m_lastVerticalScrollValue = -1;
        int m_lastHorizontalScrollValue = -1;
        VQStd::string m_filterString;
        EntityIdList m_selectedEntityIds;
        ComponentFilter m_componentFilter;
        bool m_isComponentFilterOverridden = false;
        VQ::DataPatch::AddressType m_dataPatchAddressBuffer;
        QIcon m_dragIcon;
        QCursor m_dragCursor;
        VQStd::vector<QStandardItem*> m_comboItems;
        VQStd::unordered_set<VQ::EntityId> m_overrideSelectedEntityIds;
        //! The editor's services are asked for on each use: their system components may be deactivated or
        //! replaced while the inspector stays open.
        static Prefab::PrefabPublicInterface* PrefabPublic();
        static Prefab::InstanceUpdateExecutorInterface* InstanceUpdateExecutor();
        static ReadOnlyEntityPublicInterface* ReadOnlyEntities();
        static FocusModeInterface* FocusMode();
        static ContainerEntityInterface* ContainerEntities();
        bool m_selectionContainsReadOnlyEntity = false;
        bool m_isSendingPropertyChange = false;
        EntityPropertyEditorOverlay* m_overlay = nullptr;
        ReorderState m_reorderState = ReorderState::Inactive;
        // Guarded: a menu's event loop or a move's fade may outlive them (the inspector switch deletes every
        // editor with its rows), while the overlay goes on drawing the row.
        QPointer<ComponentEditor> m_reorderRowWidgetEditor;
        QPointer<PropertyRowWidget> m_reorderRowWidget;
        //! The row a drop or a hovered move entry would land next to, drawn by the overlay: the same switch deletes it.
        QPointer<PropertyRowWidget> m_reorderDropTarget;
        int m_reorderDropArea = 0;
        QPixmap m_reorderRowWidgetImage;
        float m_moveFadeSecondsRemaining = 0.0f;
        InstanceDataNode* m_nodeToHighlight = nullptr;
        //! Drops the fading move when the rows it is about are rebuilt before the fade ends.
        QMetaObject::Connection m_moveFadeRowsReleased;
        //! Takes the dragged row out of a row drag when its rows are rebuilt before the drop.
        QMetaObject::Connection m_rowDragRowsReleased;
        VQStd::vector<int> m_movedRowIndexPath;
        std::optional<VQ::ComponentId> m_newComponentId;
        VQ::ConsoleCommandInvokedEvent::Handler m_consoleCommandExecutedHandler;
    };
} // namespace VqToolsFramework
