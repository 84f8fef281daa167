#pragma once
// Paints the flat list of search results: the entry delegate's thumbnail and
// text, plus tree-branch pictures that tie each product row to the source row
// above it. The marked text is the search text of the asset browser's filter
// model (found by Init), not the delegate's own search string.

#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>

#include <QMap>
#include <QPixmap>

namespace VqToolsFramework::AssetBrowser
{
    enum class EntryBranchType
    {
        First = 0,
        Middle = 1,
        Last = 2,
        OneChild = 3,
    };

    class AssetBrowserFilterModel;

    class SearchEntryDelegate : public EntryDelegate
    {
        Q_OBJECT
    public:
        explicit SearchEntryDelegate(QWidget* parent = nullptr);

        //! Takes the filter model of the asset browser model; without a model it asserts and keeps none.
        void Init();

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void DrawBranchPixMap(EntryBranchType branchType, QPainter* painter, const QPoint& point, const QSize& size) const;

        //! The branch of a non-source row from whether its neighbours are sources.
        static EntryBranchType ChooseBranch(bool previousIsSource, bool nextIsSource, bool isLastRow);

    private:
        //! The filter model's current search text; empty without a filter model or a text filter.
        QString FilterText() const;

        AssetBrowserFilterModel* m_filterModel = nullptr;
        QMap<EntryBranchType, QPixmap> m_branchIcons;
    };
} // namespace VqToolsFramework::AssetBrowser
