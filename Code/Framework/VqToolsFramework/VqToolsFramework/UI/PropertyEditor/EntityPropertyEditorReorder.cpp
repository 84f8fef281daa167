// Reordering the property rows of ordered containers by dragging them inside
// a component editor, the shared reorder state, and the row geometry that the
// overlay paints from.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorOverlay.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/IPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // HandleMenuEvent compares these strings with the data of the menu's actions, so the
        // actions must carry exactly the same text.
        constexpr const char* MoveUpData = "editor/propertyEditorMoveUp";
        constexpr const char* MoveDownData = "editor/propertyEditorMoveDown";
    } // namespace

    // Fits the overlay to the list's contents and requests a paint. Raising it each time keeps it
    // above editors added since the last call. It also shows the overlay again after
    // EndRowWidgetReorder has hidden it.
    void EntityPropertyEditor::UpdateOverlay()
    {
        // The overlay may not exist yet, for instance when a resize arrives early.
        if (!m_overlay)
        {
            return;
        }
        m_overlay->setVisible(true);
        m_overlay->setGeometry(m_gui->m_componentListContents->rect());
        m_overlay->raise();
        m_overlay->update();
    }

    void EntityPropertyEditor::resizeEvent(QResizeEvent* event)
    {
        QWidget::resizeEvent(event);
        UpdateOverlay();
    }

    // The moved row's frame fades out over the last half second: 0.5 s left gives 1.0, 0.25 s
    // gives 0.5 and 0 s gives 0. In every other state it is fully opaque.
    float EntityPropertyEditor::GetMoveIndicatorAlpha() const
    {
        return m_reorderState == ReorderState::FadingMoveIndicator ? 2.0f * m_moveFadeSecondsRemaining : 1.0f;
    }

    // Finds the moved row again by its position, since a rebuild pools the rows and a stored
    // pointer could then stand for another one. Returns null when the editor, its rows or any step
    // of the path is missing.
    PropertyRowWidget* EntityPropertyEditor::GetRowToHighlight()
    {
        if (!m_reorderRowWidgetEditor)
        {
            return nullptr;
        }
        const QSet<PropertyRowWidget*> topLevel = m_reorderRowWidgetEditor->GetPropertyEditor()->GetTopLevelWidgets();
        if (topLevel.isEmpty())
        {
            return nullptr;
        }
        PropertyRowWidget* row = *topLevel.begin();
        // The path is stored innermost index first, so it is walked backwards. For the path {2, 0}
        // this takes child 0 of the top row and then child 2 of that row.
        for (auto index = m_movedRowIndexPath.rbegin(); index != m_movedRowIndexPath.rend() && row; ++index)
        {
            // The sign is tested before the cast, because -1 would turn into a huge unsigned
            // index. A bad index makes the row null, which ends the loop.
            row = *index >= 0 && static_cast<VQ::u32>(*index) < row->GetChildRowCount() ? row->GetChildRowByIndex(static_cast<VQ::u32>(*index)) : nullptr;
        }
        return row;
    }

    // Adds up the row and its shown descendants, with one extra pixel per row. A 20 pixel row with
    // two visible childless rows of 18 pixels gives 21 + 19 + 19 = 59. Collapsed children add
    // nothing.
    int EntityPropertyEditor::GetHeightOfRowAndVisibleChildren(const PropertyRowWidget* row) const
    {
        if (!row || row->isHidden())
        {
            return 0;
        }
        int height = row->height() + 1;
        for (const PropertyRowWidget* child : row->GetChildrenRows())
        {
            if (child->isVisible())
            {
                height += GetHeightOfRowAndVisibleChildren(child);
            }
        }
        return height;
    }

    QRect EntityPropertyEditor::GetWidgetAndVisibleChildrenGlobalRect(const PropertyRowWidget* row) const
    {
        const QPoint topLeft = row->mapToGlobal(QPoint(0, 0));
        const QPoint right = row->mapToGlobal(QPoint(row->width() - 1, 0));
        // The corners of a QRect are inclusive, hence the minus one: a height of 59 starting at y
        // 100 ends at y 158. The row must not be null here.
        return QRect(topLeft, QPoint(right.x(), topLeft.y() + GetHeightOfRowAndVisibleChildren(row) - 1));
    }

    // Returns the sibling above in the parent's order of children, or null for the first child,
    // for a row without a parent and for a null row.
    PropertyRowWidget* EntityPropertyEditor::GetRowWidgetAtSameLevelBefore(PropertyRowWidget* row) const
    {
        PropertyRowWidget* parent = row ? row->GetParentRow() : nullptr;
        if (!parent)
        {
            return nullptr;
        }
        const auto& siblings = parent->GetChildrenRows();
        const auto found = std::find(siblings.begin(), siblings.end(), row);
        return found == siblings.end() || found == siblings.begin() ? nullptr : *(found - 1);
    }

    PropertyRowWidget* EntityPropertyEditor::GetRowWidgetAtSameLevelAfter(PropertyRowWidget* row) const
    {
        PropertyRowWidget* parent = row ? row->GetParentRow() : nullptr;
        if (!parent)
        {
            return nullptr;
        }
        const auto& siblings = parent->GetChildrenRows();
        const auto found = std::find(siblings.begin(), siblings.end(), row);
        // The test for a missing row must come first, since end() + 1 would be invalid. The last
        // child has no row after it and gives null.
        return found == siblings.end() || found + 1 == siblings.end() ? nullptr : *(found + 1);
    }

    // Finds the row a drag would pick up. If the point lies on a selected component editor only
    // the selected editors are searched, otherwise those under the point. Rows that cannot be
    // reordered are passed over.
    PropertyRowWidget* EntityPropertyEditor::FindPropertyRowWidgetAt(const QPoint& globalPosition)
    {
        const QRect point(globalPosition, globalPosition);
        const VQStd::vector<ComponentEditor*> editors =
            DoesIntersectSelectedComponentEditor(point) ? m_selectedComponentEditors : GetIntersectingComponentEditors(point);
        for (ComponentEditor* editor : editors)
        {
            ReflectedPropertyEditor* rows = editor->GetReflectedPropertyEditor();
            if (!rows)
            {
                continue;
            }
            for (const auto& [node, row] : rows->GetWidgets())
            {
                if (row->isVisible() && GetWidgetGlobalRect(row).contains(globalPosition) && row->CanBeReordered())
                {
                    return row;
                }
            }
        }
        return nullptr;
    }

    // Looks for the row to drop next to. On success it sets both the drop target and the side; on
    // failure it leaves them as they were, so the caller must clear an old target or check the
    // result.
    bool EntityPropertyEditor::FindAllowedRowWidgetReorderDropTarget(const QPoint& globalPosition)
    {
        VQ_Assert(m_reorderRowWidgetEditor, "Missing editor for row widget drag.");
        if (!m_reorderRowWidgetEditor)
        {
            return false;
        }
        ReflectedPropertyEditor* rows = m_reorderRowWidgetEditor->GetReflectedPropertyEditor();
        if (!rows || !m_reorderRowWidget)
        {
            return false;
        }
        PropertyRowWidget* draggedParent = m_reorderRowWidget->GetParentRow();
        for (const auto& [node, row] : rows->GetWidgets())
        {
            if (!row->isVisible() || !GetWidgetGlobalRect(row).contains(globalPosition))
            {
                continue;
            }
            PropertyRowWidget* candidate = row;
            // Climbs from the row under the pointer to the ancestor that is a sibling of the
            // dragged row. When element 2 is dragged over a field inside element 0, the climb ends
            // at element 0. A row from another container reaches null and is not accepted.
            while (candidate && !(candidate->CanBeReordered() && candidate->GetParentRow() == draggedParent))
            {
                candidate = candidate->GetParentRow();
            }
            if (!candidate)
            {
                continue;
            }
            m_reorderDropTarget = candidate;
            const int top = candidate->mapToGlobal(QPoint(0, 0)).y();
            // The middle includes the visible children, so an expanded element is split halfway
            // down its whole block. With the top at 100 and a height of 59 the middle is 129: y
            // 128 drops before the row, y 129 after it.
            const int middle = (2 * top + GetHeightOfRowAndVisibleChildren(candidate) - 1) / 2;
            m_reorderDropArea = globalPosition.y() < middle ? 0 : 1;
            return true;
        }
        return false;
    }

    // Follows the pointer during a row drag. The result says whether the drag is still in progress
    // over this panel, not whether a drop is allowed: it is true even where no target is found.
    bool EntityPropertyEditor::UpdateRowWidgetDrag(const QPoint& localPosition, Qt::MouseButtons buttons, const QMimeData* /*mimeData*/)
    {
        const QPoint globalPosition = mapToGlobal(localPosition);
        if (!m_reorderRowWidget)
        {
            return false;
        }
        // Cleared first so that the overlay does not go on painting the old drop line when the
        // pointer leaves the panel or finds no allowed row.
        m_reorderDropTarget = nullptr;
        UpdateOverlay();
        if (!(buttons & Qt::LeftButton) || !isVisible() || !GetWidgetGlobalRect(this).contains(globalPosition))
        {
            return false;
        }
        FindAllowedRowWidgetReorderDropTarget(globalPosition);
        UpdateOverlay();
        return true;
    }

    void EntityPropertyEditor::DropRowWidget(const QPoint& globalPosition)
    {
        // The target is looked up again at the release point, which may differ from the last move
        // reported.
        if (FindAllowedRowWidgetReorderDropTarget(globalPosition) && m_reorderRowWidgetEditor && m_reorderRowWidget && m_reorderDropTarget)
        {
            IPropertyEditor* editor = m_reorderRowWidgetEditor->GetPropertyEditor();
            if (m_reorderDropArea == 0)
            {
                editor->MoveNodeBefore(m_reorderRowWidget->GetNode(), m_reorderDropTarget->GetNode());
            }
            else
            {
                editor->MoveNodeAfter(m_reorderRowWidget->GetNode(), m_reorderDropTarget->GetNode());
            }
        }
        // Runs whether or not a move took place, so a drop on a forbidden spot simply cancels the
        // reorder.
        EndRowWidgetReorder();
    }

    void EntityPropertyEditor::DragStopped()
    {
        // Each restore pops one cursor from the application's stack, so it is called only if an
        // override is set.
        if (QApplication::overrideCursor())
        {
            QApplication::restoreOverrideCursor();
        }
        EndRowWidgetReorder();
    }

    // Ends every kind of reorder, dropped or cancelled. Both row pointers are cleared because rows
    // can be pooled afterwards. The editor and the moved row's index path stay, since
    // GetRowToHighlight reads them. Calling it twice does no harm.
    void EntityPropertyEditor::EndRowWidgetReorder()
    {
        disconnect(m_rowDragRowsReleased);
        m_reorderState = ReorderState::Inactive;
        m_reorderRowWidget = nullptr;
        m_reorderDropTarget = nullptr;
        if (m_overlay)
        {
            m_overlay->hide();
        }
    }

    // While a row's context menu is open, shows where its move up or move down entry would put the
    // row, using the same drop line as a drag. It only watches: it always returns false, so the
    // menu still handles the event.
    bool EntityPropertyEditor::HandleMenuEvent(QObject* watched, QEvent* event)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
        {
            return false;
        }
        PropertyRowWidget* const before = m_reorderDropTarget;
        const auto asLeave = [this]() { m_reorderDropTarget = nullptr; };
        if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && watched == menu)
        {
            // An enter event is not a mouse event, so the cast is limited to moves; otherwise the
            // position comes from the cursor.
            const QPoint local = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->pos() : menu->mapFromGlobal(QCursor::pos());
            if (QAction* action = menu->actionAt(local))
            {
                if (action->data().toString() == QLatin1String(MoveUpData))
                {
                    // Null for the first row of a container, in which case no drop line is shown.
                    m_reorderDropTarget = GetRowWidgetAtSameLevelBefore(m_reorderRowWidget);
                    m_reorderDropArea = 0;
                }
                else if (action->data().toString() == QLatin1String(MoveDownData))
                {
                    m_reorderDropTarget = GetRowWidgetAtSameLevelAfter(m_reorderRowWidget);
                    if (m_reorderDropTarget)
                    {
                        m_reorderDropArea = 1;
                    }
                }
            }
            else
            {
                asLeave();
            }
        }
        else if (event->type() == QEvent::Leave && watched == menu)
        {
            asLeave();
        }
        // Mouse moves arrive in large numbers, so the panel is repainted only when the target row
        // has changed.
        if (m_reorderDropTarget != before)
        {
            repaint();
        }
        return false;
    }
} // namespace VqToolsFramework
