#pragma once
// The item delegate of tree views with branch lines: parents are laid out one
// indentation to the right there, and their editors and clicks follow.

#include <QStyledItemDelegate>

namespace VqQtComponents
{
    class BranchDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        using QStyledItemDelegate::QStyledItemDelegate;

        void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                         const QModelIndex& index) override;

        //! The option moved right by the indentation for a visible parent in a view with branch lines.
        static QStyleOptionViewItem shiftedOption(const QStyleOptionViewItem& option, const QModelIndex& index);
    };
} // namespace VqQtComponents
