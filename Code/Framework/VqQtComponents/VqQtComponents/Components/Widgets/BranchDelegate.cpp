/*
 * Moves the option's rectangle before handing it to the base class, so that editors and mouse
 * events use the same shifted position. Both overrides go through shiftedOption, which holds all
 * the conditions.
 */
#include <VqQtComponents/Components/Widgets/BranchDelegate.h>

#include <VqQtComponents/Components/Widgets/TableView.h>
#include <VqQtComponents/Components/Widgets/TreeView.h>

#include <QTreeView>

namespace VqQtComponents
{
    QStyleOptionViewItem BranchDelegate::shiftedOption(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        QStyleOptionViewItem copy = option;
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        // Tables are excluded explicitly because the cast to QTreeView does not rule them out.
        if (!view || qobject_cast<const TableView*>(view) || !TreeView::isBranchLinesEnabled(view) || !index.isValid())
        {
            return copy;
        }
        const QAbstractItemModel* model = index.model();
        if ((model->flags(index) & Qt::ItemNeverHasChildren) || !model->hasChildren(index))
        {
            return copy;
        }
        const int children = model->rowCount(index);
        // One visible child is enough, so the search stops there. A parent whose rows are all
        // hidden or not yet loaded stays unshifted. Moving the left edge narrows the rectangle:
        // left 20 with an indentation of 16 becomes 36, the right edge stays.
        for (int row = 0; row < children; ++row)
        {
            if (!view->isRowHidden(row, index))
            {
                copy.rect.setLeft(copy.rect.left() + view->indentation());
                break;
            }
        }
        return copy;
    }

    void BranchDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyledItemDelegate::updateEditorGeometry(editor, shiftedOption(option, index), index);
    }

    bool BranchDelegate::editorEvent(
        QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        return QStyledItemDelegate::editorEvent(event, model, shiftedOption(option, index), index);
    }
} // namespace VqQtComponents
