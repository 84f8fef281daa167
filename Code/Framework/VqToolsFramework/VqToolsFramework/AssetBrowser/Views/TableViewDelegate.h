#pragma once
// The first column of the asset browser's table: the entry's thumbnail in a
// square at the left of the cell and its name, elided and with the search
// text highlighted, beside it. A finished inline rename is reported as
// renameTableEntry with the typed text. Main thread only.

#include <QStyledItemDelegate>

namespace VqToolsFramework::AssetBrowser
{
    class TableViewDelegate : public QStyledItemDelegate
    {
        Q_OBJECT

    public:
        using QStyledItemDelegate::QStyledItemDelegate;

        //! Paints nothing for an index without display data.
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    Q_SIGNALS:
        void renameTableEntry(QString value) const;
    };
} // namespace VqToolsFramework::AssetBrowser
