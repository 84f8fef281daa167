#pragma once
// The panel that shows one slice's relationships as two trees side by side:
// the slices it depends on (left) and the slices that depend on it (right),
// unfolded transitively from the dependency browser's graph. A slice reached
// again along the path from the root is cut and marked as a cycle, so the trees
// stay finite. The trees hold only texts and icons, never graph nodes. UI
// thread only.

#include <VqToolsFramework/Slice/SliceDependencyBrowserBus.h>
#include <VqToolsFramework/Slice/SliceRelationshipBus.h>

#include <VqCore/Component/EntityId.h>

#include <QSet>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace VqToolsFramework
{
    class SliceRelationshipWidget
        : public QWidget
        , public SliceDependencyBrowserNotificationBus::Handler
        , public SliceRelationshipRequestBus::Handler
    {
        Q_OBJECT
    public:
        explicit SliceRelationshipWidget(QWidget* parent = nullptr);
        ~SliceRelationshipWidget() override;

        void ResetTrees(const VQ::Data::AssetId& sliceAssetId);
        void ResetTrees(const VQStd::string& sliceRelativePath);
        //! Shows the outermost slice the entity is instantiated from; nothing changes for an entity outside slices.
        void ResetTrees(const VQ::EntityId& entityId);

        // SliceDependencyBrowserNotifications
        void OnSliceRelationshipModelUpdated(const std::shared_ptr<SliceRelationshipNode>& focusNode) override;
        // SliceRelationshipRequests
        void OnSliceRelationshipViewRequested(const VQ::Data::AssetId& sliceAssetId) override;

    public slots:
        void OnBrowseClicked();
        void OnInspectSelectedEntity();
        void OnSliceAssetDrilledDown(QTreeWidgetItem* item, int column);

    protected:
        void closeEvent(QCloseEvent* event) override;

    private:
        void GenerateTreesForNode(const std::shared_ptr<SliceRelationshipNode>& node);
        //! Adds the related nodes (dependents or dependencies) under the parent item, descending until a cycle.
        //! Adds the related slices under the parent; a slice already expanded in this tree is listed without its own.
        void GenerateTree(
            const SliceRelationshipNode& node, QTreeWidgetItem* parent, bool dependents, QSet<const SliceRelationshipNode*>& expanded);
        static bool CheckForCycle(const QTreeWidgetItem* parent, const QString& label);

        QTreeWidget* m_dependentsTree = nullptr;
        QTreeWidget* m_dependenciesTree = nullptr;
        QVBoxLayout* m_buttonLayout = nullptr;
    };
} // namespace VqToolsFramework
