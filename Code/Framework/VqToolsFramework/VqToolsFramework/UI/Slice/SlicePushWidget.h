#pragma once
// The body of the slice push dialog: the field tree (entities and fields that
// differ from their slices, each with a check box and a target slice) beside
// the target tree (the slices the selected row may go to), with status
// messages below. A host creates it on a list of entities and a configuration.
//
// Built so far: the two trees, the icons of their rows, the rows of entities
// added under slice instances and deleted from them, and the analysis of each
// row's valid targets and conflicts, and the message areas: the conflict
// banner, the missing-reference warning with its fold-out, and status rows.

#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>
#include <VqToolsFramework/UI/Slice/SlicePushWidgetConfig.h>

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
    class SlicePushWidget : public QWidget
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

    public slots:
        void OnToggleWarningClicked();
        //! Assigns the chosen target to the selected row and every pushable row it stands for.
        void OnSliceRadioButtonChanged(QRadioButton* selectButton, VQ::Data::AssetId assetId, bool checked);
        //! Carries a changed check state through the tree and refreshes icons, filter check boxes and the banner.
        void OnFieldDataChanged(QTreeWidgetItem* item, int column);

    protected:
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

    private:
        using RowMap = std::unordered_map<VQ::EntityId, FieldTreeItem*>;
        //! Appends each row under its parent's row, or inserts it at the top when its parent has none; returns the top-level ids.
        EntityIdSet NestRows(const RowMap& rows, const std::function<VQ::EntityId(const VQ::EntityId&)>& parentOf);
    };
} // namespace VqToolsFramework
