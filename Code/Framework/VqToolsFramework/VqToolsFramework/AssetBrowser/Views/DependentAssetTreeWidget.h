#pragma once
// The dependency tree of the asset details panel: section rows (no entry)
// with the entries below them. A double click or "Browse to asset" on an
// entry's row asks the asset browser to show it; a product is shown as its
// source file. Rows borrow their entries from the asset browser's tree.

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    class DependentAssetTreeWidgetItem : public QTreeWidgetItem
    {
    public:
        //! A null entry makes a section row.
        explicit DependentAssetTreeWidgetItem(const AssetBrowserEntry* entry = nullptr)
            : m_entry(entry)
        {
        }
        const AssetBrowserEntry* GetEntry() const { return m_entry; }

    private:
        const AssetBrowserEntry* m_entry;
    };

    class DependentAssetTreeWidget : public QTreeWidget
    {
        Q_OBJECT
    public:
        explicit DependentAssetTreeWidget(QWidget* parent = nullptr);

        //! The entry of the first selected row; null for a section row or no selection.
        const AssetBrowserEntry* GetSelectedEntry() const;
        //! Drops every row that shows the entry, with the rows below it; for an entry that is going away.
        void RemoveRowsOf(const AssetBrowserEntry* entry);

    private:
        void OnContextMenu(const QPoint& position);
        void BrowseToSelectedEntry();
    };
} // namespace VqToolsFramework::AssetBrowser
