/*
 * Turns the slice dependency graph into two trees of text rows and lets the user move on to
 * another slice. The buttons, double-clicks and bus calls all lead to GenerateTreesForNode, mostly
 * through a ResetTrees overload that first asks the dependency browser for a node. That method
 * empties both trees and refills them with one recursive walk per direction. Because rows keep
 * paths rather than nodes, a double-click has to look its slice up again by path.
 */
#include <VqToolsFramework/UI/Slice/SliceRelationshipWidget.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceComponent.h>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        // Rows can be neither dragged nor selected, and the tree takes no focus. Drilling down
        // still works, since Qt emits itemDoubleClicked from the mouse event without needing a
        // selected row.
        void SetUpTree(QTreeWidget* tree, const QString& header)
        {
            tree->setColumnCount(1);
            tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            tree->setDragDropMode(QAbstractItemView::NoDragDrop);
            tree->setDragEnabled(false);
            tree->setSelectionMode(QAbstractItemView::NoSelection);
            tree->setFocusPolicy(Qt::NoFocus);
            tree->setHeaderLabel(header);
        }

        QPushButton* MakeButton(QDialogButtonBox* box, const QString& text, const QString& toolTip)
        {
            QPushButton* button = box->addButton(text, QDialogButtonBox::ActionRole);
            // An auto-default button would answer Enter when the panel sits inside a dialog, so
            // both flags are cleared.
            button->setDefault(false);
            button->setAutoDefault(false);
            button->setToolTip(toolTip);
            return button;
        }

        //! The slice a row leads to, where its text is more than the slice's path (a cycle's mark).
        constexpr int SlicePathRole = Qt::UserRole;

        QString Label(const VQStd::string& path)
        {
            // Paths are UTF-8, as double-clicking turns the text back into one.
            return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
        }
    } // namespace

    SliceRelationshipWidget::SliceRelationshipWidget(QWidget* parent)
        : QWidget(parent)
    {
        auto* mainLayout = new QVBoxLayout();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

        m_dependenciesTree = new QTreeWidget(this);
        SetUpTree(m_dependenciesTree, tr("Dependencies"));
        m_dependentsTree = new QTreeWidget(this);
        SetUpTree(m_dependentsTree, tr("Dependents"));

        auto* splitter = new QSplitter(this);
        splitter->addWidget(m_dependenciesTree);
        splitter->addWidget(m_dependentsTree);
        // The second share is whatever integer division leaves over, so the two add up to the full
        // width: 101 gives 50 and 51.
        const int half = width() / 2;
        splitter->setSizes({ half, width() - half });
        // Ignored takes the trees' size hints out of the layout; the splitter gets its room from
        // the stretch factor of 1 below, while the button row has none.
        splitter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

        auto* buttons = new QDialogButtonBox(this);
        QPushButton* browse = MakeButton(buttons, tr("Browse..."), tr("Browse for a slice whose relationships you want to see"));
        connect(browse, &QPushButton::clicked, this, &SliceRelationshipWidget::OnBrowseClicked);
        QPushButton* current = MakeButton(buttons, tr("Current Entity"), tr("Inspect slice relationships for the currently selected entity"));
        connect(current, &QPushButton::clicked, this, &SliceRelationshipWidget::OnInspectSelectedEntity);

        auto* buttonRow = new QHBoxLayout();
        buttonRow->addWidget(buttons, 1);
        m_buttonLayout = new QVBoxLayout();
        m_buttonLayout->setAlignment(Qt::AlignBottom);
        m_buttonLayout->addLayout(buttonRow);

        mainLayout->addWidget(splitter, 1);
        mainLayout->addLayout(m_buttonLayout);
        setLayout(mainLayout);

        // One slot can serve both trees because it works from the item alone and does not ask
        // which tree it came from.
        connect(m_dependentsTree, &QTreeWidget::itemDoubleClicked, this, &SliceRelationshipWidget::OnSliceAssetDrilledDown);
        connect(m_dependenciesTree, &QTreeWidget::itemDoubleClicked, this, &SliceRelationshipWidget::OnSliceAssetDrilledDown);

        // Connecting comes last: a notification runs GenerateTreesForNode, which uses both tree
        // pointers without checking them.
        SliceDependencyBrowserNotificationBus::Handler::BusConnect();
        SliceRelationshipRequestBus::Handler::BusConnect();
    }

    SliceRelationshipWidget::~SliceRelationshipWidget()
    {
        // Disconnect while the trees still exist. They are child widgets, destroyed later by the
        // QWidget base, and a bus call arriving after that would use dead pointers.
        SliceRelationshipRequestBus::Handler::BusDisconnect();
        SliceDependencyBrowserNotificationBus::Handler::BusDisconnect();
    }

    void SliceRelationshipWidget::closeEvent(QCloseEvent* event)
    {
        QWidget::closeEvent(event);
    }

    // If the request yields no node, the null pointer is passed on and both trees end up empty
    // instead of still showing the previous slice.
    void SliceRelationshipWidget::ResetTrees(const VQ::Data::AssetId& sliceAssetId)
    {
        std::shared_ptr<SliceRelationshipNode> node;
        SliceDependencyBrowserRequestBus::BroadcastResult(node, &SliceDependencyBrowserRequests::GetRelationshipsForSliceAsset, sliceAssetId);
        GenerateTreesForNode(node);
    }

    void SliceRelationshipWidget::ResetTrees(const VQStd::string& sliceRelativePath)
    {
        std::shared_ptr<SliceRelationshipNode> node;
        SliceDependencyBrowserRequestBus::BroadcastResult(node, &SliceDependencyBrowserRequests::GetRelationshipsForSlicePath, sliceRelativePath);
        GenerateTreesForNode(node);
    }

    // Goes from the entity to its owning instance, from there to its ancestry, and from the last
    // ancestor to an asset id. Each step may come up empty, and the early returns then leave the
    // trees as they were, unlike the other two overloads, which clear them when no node is found.
    void SliceRelationshipWidget::ResetTrees(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            return;
        }
        VQ::SliceComponent::SliceInstanceAddress address;
        VqFramework::SliceEntityRequestBus::EventResult(address, entityId, &VqFramework::SliceEntityRequests::GetOwningSlice);
        if (!address.IsValid())
        {
            return;
        }
        VQ::SliceComponent::EntityAncestorList ancestors;
        address.GetReference()->GetInstanceEntityAncestry(entityId, ancestors, 8);
        if (ancestors.empty())
        {
            return;
        }
        // This is a reference into the ancestors list, so the list has to stay alive and unchanged
        // until the asset id has been read.
        const VQ::SliceComponent::SliceInstanceAddress& outermost = ancestors.back().m_sliceAddress;
        if (!outermost.IsValid())
        {
            return;
        }
        ResetTrees(outermost.GetReference()->GetSliceAsset().GetId());
    }

    // The notification already carries the node, so nothing is requested from the dependency
    // browser here.
    void SliceRelationshipWidget::OnSliceRelationshipModelUpdated(const std::shared_ptr<SliceRelationshipNode>& focusNode)
    {
        GenerateTreesForNode(focusNode);
    }

    void SliceRelationshipWidget::OnSliceRelationshipViewRequested(const VQ::Data::AssetId& sliceAssetId)
    {
        ResetTrees(sliceAssetId);
    }

    // Clearing comes before the null check, so a null node means two empty trees. It also deletes
    // the existing rows, so no item pointer taken earlier may be used after this call.
    void SliceRelationshipWidget::GenerateTreesForNode(const std::shared_ptr<SliceRelationshipNode>& node)
    {
        m_dependentsTree->clear();
        m_dependenciesTree->clear();
        if (!node)
        {
            return;
        }
        auto* dependentsRoot = new QTreeWidgetItem(m_dependentsTree, QStringList(Label(node->GetSliceRelativePath())));
        dependentsRoot->setExpanded(true);
        QSet<const SliceRelationshipNode*> expanded{ node.get() };
        GenerateTree(*node, dependentsRoot, true, expanded);
        auto* dependenciesRoot = new QTreeWidgetItem(m_dependenciesTree, QStringList(Label(node->GetSliceRelativePath())));
        dependenciesRoot->setExpanded(true);
        // The second walk starts with a fresh set; otherwise a slice expanded among the dependents
        // would appear without children among the dependencies.
        expanded = { node.get() };
        GenerateTree(*node, dependenciesRoot, false, expanded);
    }

    // Walks depth first. Say A depends on B and C, and both depend on D, which depends on E. With
    // B visited first, D is expanded down to E there, while under C it is listed without children.
    // If E depended on A, the row under E would be a cycle mark and the walk would turn back.
    void SliceRelationshipWidget::GenerateTree(
        const SliceRelationshipNode& node, QTreeWidgetItem* parent, bool dependents, QSet<const SliceRelationshipNode*>& expanded)
    {
        for (const std::shared_ptr<SliceRelationshipNode>& related : dependents ? node.GetDependents() : node.GetDependencies())
        {
            const QString label = Label(related->GetSliceRelativePath());
            // This test must precede the one on the set: a slice on the current path is in the set
            // too, and would otherwise be listed as a plain row without its warning.
            if (CheckForCycle(parent, label))
            {
                auto* cycle = new QTreeWidgetItem(parent, QStringList(QString(" CYCLE DETECTED: %1").arg(label)));
                cycle->setIcon(0, QIcon(":/Cards/img/UI20/Cards/warning.png"));
                cycle->setData(0, SlicePathRole, label);
                continue;
            }
            auto* child = new QTreeWidgetItem(parent, QStringList(label));
            // A slice reached along a second route is listed there too, but its own relationships are spelled out
            // once: expanding it at every route grows the tree exponentially with stacked diamonds.
            if (!expanded.contains(related.get()))
            {
                expanded.insert(related.get());
                GenerateTree(*related, child, dependents, expanded);
            }
        }
    }

    // Compares the label with the text of the parent and of each row above it, up to the root.
    // That works because rows with children show the bare path; a marked row is never descended
    // into.
    bool SliceRelationshipWidget::CheckForCycle(const QTreeWidgetItem* parent, const QString& label)
    {
        for (const QTreeWidgetItem* item = parent; item; item = item->parent())
        {
            if (item->text(0) == label)
            {
                return true;
            }
        }
        return false;
    }

    void SliceRelationshipWidget::OnBrowseClicked()
    {
        auto selection = AssetBrowser::AssetSelectionModel::AssetTypeSelection("Slice", false, false);
        // The picker runs its own event loop, in which the editor may close this panel.
        const QPointer<SliceRelationshipWidget> alive(this);
        EditorRequestBus::Broadcast(&EditorRequests::OpenAssetPicker, selection);
        // The liveness test guards the ResetTrees call at the end, which uses this widget's
        // members.
        if (!alive || !selection.IsValid())
        {
            return;
        }
        const auto* product = dynamic_cast<const AssetBrowser::ProductAssetBrowserEntry*>(selection.GetResult());
        if (!product)
        {
            VQ_Assert(false, "Incorrect asset type selected. Expected product.");
            return;
        }
        ResetTrees(product->GetAssetId());
    }

    // With several entities selected only the first counts; with none the trees stay unchanged.
    void SliceRelationshipWidget::OnInspectSelectedEntity()
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        if (!selected.empty())
        {
            ResetTrees(selected.front());
        }
    }

    void SliceRelationshipWidget::OnSliceAssetDrilledDown(QTreeWidgetItem* item, int column)
    {
        if (!item || column < 0)
        {
            return;
        }
        // A cycle's mark leads back to the slice it names; its text names none.
        const QVariant named = item->data(column, SlicePathRole);
        // The path is copied out before ResetTrees runs, because refilling the trees deletes the
        // clicked item.
        const QByteArray path = (named.isValid() ? named.toString() : item->text(column)).toUtf8();
        ResetTrees(VQStd::string(path.constData(), static_cast<std::size_t>(path.size())));
    }
} // namespace VqToolsFramework
