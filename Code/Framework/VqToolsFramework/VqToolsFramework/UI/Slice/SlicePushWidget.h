#pragma once
// The body of the slice push dialog: the field tree (entities and fields that
// differ from their slices, each with a check box and a target slice) beside
// the target tree (the slices the selected row may go to), with a conflict
// banner and a missing-reference warning above them and status messages, the
// filter check boxes and the buttons below. A host creates it on a list of
// entities and a configuration, shows it, and closes it on OnFinished (the
// push committed at least one slice) or OnCanceled (the user gave up, or a
// watched slice changed on disk). The widget never closes itself.
//
// Contract: the configuration must not be null and must carry an
// m_isRootEntityCallback. Everything runs on the UI thread; asset-bus events
// arrive there too. From construction until a push starts writing, the widget
// watches the slice assets of its entities, and a reload of one cancels.

#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>
#include <VqToolsFramework/UI/Slice/SlicePushWidgetConfig.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Slice/SliceComponent.h>

#include <QIcon>
#include <QString>
#include <QWidget>

#include <unordered_map>
#include <unordered_set>
#include <utility>

class QCheckBox;
class QLabel;
class QRadioButton;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace VQ
{
    class SerializeContext;
}

namespace VqToolsFramework
{
    class SlicePushWidget
        : public QWidget
        , public VQ::Data::AssetBus::MultiHandler
    {
        Q_OBJECT
    public:
        using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;
        using EntityIdList = VQStd::vector<VQ::EntityId>;

        enum class StatusMessageType
        {
            Warning = 0,
        };

        //! Asserts "SlicePushWidget created without configuration!" for a null configuration.
        SlicePushWidget(const EntityIdList& entities, const SlicePushWidgetConfigPtr& config, VQ::SerializeContext* serializeContext,
            QWidget* parent = nullptr);
        ~SlicePushWidget() override;

        const std::vector<std::pair<StatusMessageType, QString>>& GetStatusMessages() const { return m_statusMessages; }

        //! The slices the row may be pushed to, nearest first; without ancestry, every slice of the top-level rows.
        VQStd::vector<VQ::Data::Asset<VQ::SliceAsset>> GetValidTargetAssetsForField(const FieldTreeItem& item) const;
        //! Shows whether the row can be saved as chosen: its normal icon, or a can't-save icon while in conflict.
        void SetFieldIcon(FieldTreeItem* item);
        //! Rebuilds every row's conflicts for the target: changed rows that write the same place of the same slice entity.
        void SetupConflictData(const VQ::Data::AssetId& targetAssetId);
        //! Whether any checked changed row conflicts with a checked row.
        bool GetConflictCount() const;
        //! The pairs of checked rows that conflict, each pair once; what the conflict banner counts.
        std::size_t CountConflictingPairs() const;
        //! Instances of the asset held by every loaded slice component that references it; warns when the root slice is null.
        static std::size_t CalculateReferenceCount(const VQ::Data::AssetId& assetId, const VQ::SliceComponent* rootSlice);
        //! False when the asset lists the entity as a new child it may not hold.
        bool CanPushEntityToAsset(const VQ::EntityId& entityId, const VQ::Data::AssetId& assetId) const;
        //! Whether the entity stays in a child order pushed to the asset: entities already in slices stay; added
        //! entities stay only when their checked row targets that asset.
        bool WillPushEntityToAsset(const VQ::EntityId& entityId, const VQ::Data::AssetId& assetId) const;

        //! Decides the warning area once the field tree is filled: hidden without warning rows.
        void FinalizeWarningLayout();
        //! Shows the red banner and disables saving while checked rows conflict.
        void ShowConflictMessage();
        //! Adds one row per status message above the check boxes and buttons, in list order.
        void DisplayStatusMessages();

        //! Sets the check state of every checkable top-level row of the kind.
        static void SetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind, Qt::CheckState state);
        //! Unchecked when no top-level row of the kind is checked (or there is none), checked when all are, partly otherwise.
        static Qt::CheckState GetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind);

        //! A copy of the slice asset in a new in-memory asset with the same id, not registered with the asset manager.
        SliceUtilities::SliceTransaction::SliceAssetPtr CloneAsset(const SliceUtilities::SliceTransaction::SliceAssetPtr& asset) const;

    signals:
        void OnFinished();
        void OnCanceled();

    public slots:
        //! Rebuilds the target tree for the selected row.
        void OnFieldSelectionChanged();
        //! Assigns the chosen target to the selected row and every pushable row it stands for.
        void OnSliceRadioButtonChanged(QRadioButton* selectButton, VQ::Data::AssetId assetId, bool checked);
        //! Carries a changed check state through the tree and refreshes icons, filter check boxes and the banner.
        void OnFieldDataChanged(QTreeWidgetItem* item, int column);
        //! Pushes the checked rows, one transaction per target slice; emits OnFinished when one was committed. A press
        //! while a push still waits (for a checkout or a warning) is refused.
        void OnPushClicked();
        void OnCancelClicked();
        void OnToggleWarningClicked();

    protected:
        //! Space toggles the check of the selected field row.
        bool eventFilter(QObject* object, QEvent* event) override;
        //! A watched slice changed on disk: tells the user and cancels.
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        //! Fills the trees once: rows, default targets, icons, first selection, the empty-tree overlay and status messages.
        void Setup(const EntityIdList& entities, VQ::SerializeContext* serializeContext);
        void SetupAssetMonitoring();
        void StopAssetMonitoring();

        //! Rows of the listed entities that differ from their nearest slice, one row per visible changed field,
        //! then the rows of added and removed entities; warns about invalid references of the ancestry.
        void PopulateFieldTree(const EntityIdList& entities);
        //! Whether any slice of the row's ancestry holds invalid slice references (each one becomes a warning row).
        bool ProcessInvalidReferences(FieldTreeItem* item);
        //! Puts a warning row for the field row at the top of the warning list.
        void AddWarning(FieldTreeItem* item, const QString& assetPath, const QString& message);

        //! Checks the target files out and gathers one asset per distinct target of the checked rows; false stops the push.
        bool CheckoutAndGatherAffectedAssets(VQStd::unordered_map<VQ::Data::AssetId, SliceUtilities::SliceTransaction::SliceAssetPtr>& assets);
        //! The work of one press of the push button.
        void Push();
        //! True when at least one transaction was committed.
        bool PushSelectedFields();
        //! Pushes the row's field (and once per entity its implicit nodes) into the transaction; the error text, empty on success.
        QString PushFieldItem(const SliceUtilities::SliceTransaction::TransactionPtr& transaction, FieldTreeItem* item);

        void CreateWarningLayout();
        void CreateConflictLayout();
        void AddStatusMessage(StatusMessageType type, const QString& text);

        //! A parentless widget whose top-aligned vertical layout has no margins.
        QWidget* CreateMessageWidget();
        void CreateWarningLayoutHeader(QVBoxLayout* layout);
        void CreateWarningFoldout(QVBoxLayout* layout);
        void CreateConflictMessage(QVBoxLayout* layout);
        //! A line, the icon and message (with the details link and arrow for the warning), and a line.
        void SetupTopAreaMessage(QVBoxLayout* layout, QLabel* message, bool isWarning);
        void OnWarningMessageSelectionChanged();

        //! Rows of the entities added under slice instances, nested as their slice-entity parents; disabled when unsaveable.
        void PopulateFieldTreeAddedEntities(const EntityIdSet& entityIds, EntityIdSet& unpushableNewChildEntityIds,
            EntityIdSet& pushableNewChildEntityIds);
        //! Rows of the entities deleted from the slice instances, each offered only to slices that hold its whole subtree.
        void PopulateFieldTreeRemovedEntities();

        SlicePushWidgetConfigPtr m_config;
        QTreeWidget* m_fieldTree = nullptr;
        QTreeWidget* m_sliceTargetTree = nullptr;
        QLabel* m_sliceTargetTitle = nullptr;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQStd::vector<VQ::SliceComponent::SliceInstanceAddress> m_sliceInstances;
        QVBoxLayout* m_bottomLayout = nullptr;
        QWidget* m_warningWidget = nullptr;
        QWidget* m_conflictWidget = nullptr;
        QWidget* m_warningFoldout = nullptr;
        class ClickableLabel* m_toggleWarningButton = nullptr;
        QTreeWidget* m_warningTree = nullptr;
        QLabel* m_warningTitle = nullptr;
        QLabel* m_conflictMessage = nullptr;
        std::vector<std::pair<StatusMessageType, QString>> m_statusMessages;

        QIcon m_iconBrowse;
        QIcon m_iconChangedDataItem;
        QIcon m_iconCantSave;
        QIcon m_iconCantSaveDisabled;
        QIcon m_iconNewDataItem;
        QIcon m_iconRemovedDataItem;
        QIcon m_iconSliceItem;
        QIcon m_iconWarning;
        QIcon m_iconOpenArrow;
        QIcon m_iconCloseArrow;

        QCheckBox* m_changedCheckBox = nullptr;
        QCheckBox* m_addedCheckBox = nullptr;
        QCheckBox* m_removedCheckBox = nullptr;
        QPushButton* m_pushButton = nullptr;
        std::unordered_map<QTreeWidgetItem*, FieldTreeItem*> m_warningItemToFieldItem;
        std::unordered_map<VQ::EntityId, VQ::SliceComponent*> m_entityToInvalidReferenceSlice;
        VQStd::unordered_map<VQ::Data::AssetId, EntityIdSet> m_unpushableNewChildEntityIdsPerAsset;
        EntityIdSet m_newChildEntityIds;
        //! A watched slice changed on disk and the user was told the push is canceled: nothing is written after that.
        bool m_canceledByReload = false;
        //! A push is under way: its warnings and checkout wait run the event loop, in which the button may be pressed again.
        bool m_pushing = false;
        //! Cancel was pressed while the push under way waited: it writes nothing after that.
        bool m_canceledDuringPush = false;

    private:
        using RowMap = std::unordered_map<VQ::EntityId, FieldTreeItem*>;
        //! Appends each row under its parent's row, or inserts it at the top when its parent has none; returns the top-level ids.
        EntityIdSet NestRows(const RowMap& rows, const std::function<VQ::EntityId(const VQ::EntityId&)>& parentOf);
    };
} // namespace VqToolsFramework
