/*
 * A one-column tree whose rows each stand for an asset browser entry and lead the user to it. A
 * double click or the context menu ends in BrowseToSelectedEntry, which takes the entry from the
 * current selection and broadcasts the path to show. Every row has to be a
 * DependentAssetTreeWidgetItem, because the rows are cast to that type without a check.
 */
#include <VqToolsFramework/AssetBrowser/Views/DependentAssetTreeWidget.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTreeWidgetItemIterator>

namespace VqToolsFramework::AssetBrowser
{
    DependentAssetTreeWidget::DependentAssetTreeWidget(QWidget* parent)
        : QTreeWidget(parent)
    {
        setColumnCount(1);
        setHeaderHidden(true);
        setMinimumHeight(0);
        // Makes Qt emit customContextMenuRequested, which the connection below depends on.
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &DependentAssetTreeWidget::OnContextMenu);
        connect(this, &QTreeWidget::itemDoubleClicked, this, [this]() { BrowseToSelectedEntry(); });
    }

    // Gives null when nothing is selected, which callers must handle. With several rows selected,
    // the first index counts.
    const AssetBrowserEntry* DependentAssetTreeWidget::GetSelectedEntry() const
    {
        const QModelIndexList selected = selectedIndexes();
        if (selected.isEmpty())
        {
            return nullptr;
        }
        const auto* item = static_cast<const DependentAssetTreeWidgetItem*>(itemFromIndex(selected.first()));
        return item ? item->GetEntry() : nullptr;
    }

    void DependentAssetTreeWidget::RemoveRowsOf(const AssetBrowserEntry* entry)
    {
        if (!entry)
        {
            return;
        }
        // The rows are gathered first and deleted after the walk, so the iterator never stands on
        // a row that is being destroyed. Deleting an item also takes it out of the tree.
        QList<QTreeWidgetItem*> doomed;
        for (QTreeWidgetItemIterator it(this); *it; ++it)
        {
            if (static_cast<DependentAssetTreeWidgetItem*>(*it)->GetEntry() == entry)
            {
                doomed.push_back(*it);
            }
        }
        // Rows of an entry never hold rows of their own, so deleting one never deletes another in the list.
        qDeleteAll(doomed);
    }

    void DependentAssetTreeWidget::OnContextMenu(const QPoint& position)
    {
        if (!GetSelectedEntry())
        {
            return;
        }
        // The menu is the tree's child: should the tree go while the menu runs its event loop, the menu goes with it and
        // must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(this);
        QAction* browse = menu->addAction(tr("Browse to asset"));
        browse->setShortcut(QKeySequence());
        // The slot reads the selection again when triggered instead of keeping the entry found
        // above, so no pointer has to outlive the time the menu is open.
        connect(browse, &QAction::triggered, this, &DependentAssetTreeWidget::BrowseToSelectedEntry);
        menu->exec(mapToGlobal(position));
        delete menu.data();
    }

    void DependentAssetTreeWidget::BrowseToSelectedEntry()
    {
        const AssetBrowserEntry* entry = GetSelectedEntry();
        if (!entry)
        {
            return;
        }
        VQStd::string path = entry->GetFullPath().c_str();
        // A product is shown by way of the source it was made from. If no source is found for its
        // id, the product's own path stays in use.
        if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(entry))
        {
            if (const auto* source = SourceAssetBrowserEntry::GetSourceByUuid(product->GetAssetId().m_guid))
            {
                path = source->GetFullPath().c_str();
            }
        }
        AssetBrowserInteractionNotificationBus::Broadcast(&AssetBrowserInteractionNotifications::ShowPathInAssetBrowser, nullptr, path);
    }
} // namespace VqToolsFramework::AssetBrowser
