// Selecting component editors with the mouse, dragging selected editors to
// reorder the components of every shown entity, dropping component types and
// component assets onto the panel, and scrolling the list while a drag nears
// its edges. Positions are global unless named local.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/ToolsComponents/ComponentAssetMimeDataContainer.h>
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace VqToolsFramework
{
    namespace
    {
        // The payload under this format is a raw array of int positions in m_componentEditors.
        // StartDrag writes it and ExtractComponentEditorIndicesFromMimeData reads it back, so both
        // must agree on the element type.
        constexpr const char* ComponentEditorIndicesMime = "editor/componentEditorIndices";
        // Pixels added on every side of the cursor when looking for a drop target, so a drop in
        // the narrow gap between two editors still finds one.
        constexpr int DropInflation = 6;
        // Name hash of the word "level": the add-component menu of the level entity.
        constexpr VQ::u32 LevelMenu = 0x9AEACC13;

        // QRect counts both corners as inside, so this rectangle is one pixel wide and high. A
        // rectangle of size zero would be null in Qt and intersect nothing, and the hit tests
        // below would fail.
        QRect PointRect(const QPoint& point)
        {
            return QRect(point, point);
        }

        // In these layouts the component order is fixed from this panel: IsDragAllowed refuses to
        // start a drag and GetReorderDropTarget offers no target.
        bool IsContainerLayout(EntityPropertyEditor::InspectorLayout layout)
        {
            return layout == EntityPropertyEditor::InspectorLayout::FocusedPrefabContainer ||
                layout == EntityPropertyEditor::InspectorLayout::PrefabContainers;
        }

        // An empty list passes, since all_of holds for an empty range. One component that fails
        // either test makes the whole editor immovable.
        bool AllRemovableAndDraggable(const VQStd::vector<VQ::Component*>& components)
        {
            return std::all_of(components.begin(), components.end(),
                               [](const VQ::Component* component) { return IsComponentRemovable(component) && IsComponentDraggable(component); });
        }
    } // namespace

    // ---- geometry and lookups

    int EntityPropertyEditor::GetComponentEditorIndex(const ComponentEditor* componentEditor) const
    {
        // The index is a position in m_componentEditors and holds just as long as that list is
        // unchanged. An editor that is not in the list gives -1, which the callers treat as "no
        // editor".
        const auto found = std::find(m_componentEditors.begin(), m_componentEditors.end(), componentEditor);
        return found == m_componentEditors.end() ? -1 : static_cast<int>(found - m_componentEditors.begin());
    }

    // Finds the first editor of the given type in list order, or -1 when no editor shows that
    // type.
    int EntityPropertyEditor::GetComponentEditorIndexFromType(const VQ::Uuid& componentType) const
    {
        const auto found = std::find_if(m_componentEditors.begin(), m_componentEditors.end(),
                                        [&componentType](const ComponentEditor* editor) { return editor->GetComponentType() == componentType; });
        return found == m_componentEditors.end() ? -1 : static_cast<int>(found - m_componentEditors.begin());
    }

    // The range check lets callers pass -1 or an index kept from before the list shrank; both come
    // back as null, so the result must be tested wherever the index may be old.
    ComponentEditor* EntityPropertyEditor::GetComponentEditorsFromIndex(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_componentEditors.size()) ? m_componentEditors[index] : nullptr;
    }

    // Keeps the order of the indices and drops those out of range, so the result can be shorter
    // than the input. With five editors, {3, 9, 0} gives the editors at 3 and 0.
    VQStd::vector<ComponentEditor*> EntityPropertyEditor::GetComponentEditorsFromIndices(const VQStd::vector<int>& indices) const
    {
        VQStd::vector<ComponentEditor*> editors;
        for (int index : indices)
        {
            if (ComponentEditor* editor = GetComponentEditorsFromIndex(index))
            {
                editors.push_back(editor);
            }
        }
        return editors;
    }

    // The result follows the order of m_componentEditors. Callers rely on that: front() is the
    // first hit in the list, and GetReorderDropTarget starts from back() as the last one.
    VQStd::vector<ComponentEditor*> EntityPropertyEditor::GetIntersectingComponentEditors(const QRect& globalRect) const
    {
        VQStd::vector<ComponentEditor*> editors;
        for (ComponentEditor* editor : m_componentEditors)
        {
            // Hidden editors can keep an old geometry, so they are left out before the rectangles
            // are compared.
            if (editor->isVisible() && GetWidgetGlobalRect(editor).intersects(globalRect))
            {
                editors.push_back(editor);
            }
        }
        return editors;
    }

    // A null or hidden widget counts as not hit, so callers can pass a header or list pointer
    // without testing it first.
    bool EntityPropertyEditor::DoesIntersectWidget(const QRect& globalRect, const QWidget* widget) const
    {
        return widget && widget->isVisible() && GetWidgetGlobalRect(widget).intersects(globalRect);
    }

    bool EntityPropertyEditor::DoesIntersectSelectedComponentEditor(const QRect& globalRect) const
    {
        const auto editors = GetIntersectingComponentEditors(globalRect);
        return std::any_of(editors.begin(), editors.end(), [](const ComponentEditor* editor) { return editor->IsSelected(); });
    }

    // This is not the opposite of DoesIntersectSelectedComponentEditor: over empty space both
    // return false, and a rectangle touching a selected and an unselected editor makes both return
    // true.
    bool EntityPropertyEditor::DoesIntersectNonSelectedComponentEditor(const QRect& globalRect) const
    {
        const auto editors = GetIntersectingComponentEditors(globalRect);
        return std::any_of(editors.begin(), editors.end(), [](const ComponentEditor* editor) { return !editor->IsSelected(); });
    }

    // Both corners belong to the rectangle, so its sides measure 2 * distance + 1. Point (100, 50)
    // with distance 6 gives x 94 to 106 and y 44 to 56, 13 pixels each way, with the point exactly
    // in the centre.
    QRect EntityPropertyEditor::GetInflatedRectFromPoint(const QPoint& point, int distance)
    {
        return QRect(QPoint(point.x() - distance, point.y() - distance), QPoint(point.x() + distance, point.y() + distance));
    }

    // ---- selecting

    void EntityPropertyEditor::FinishSelectionChange()
    {
        // Every change of selection made in this part of the panel ends here. The broadcast has to
        // stay last, because it hands listeners m_selectedComponentIds as the steps before it have
        // left it.
        SaveComponentEditorState();
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();
        NotifySelectionChanges();
    }

    void EntityPropertyEditor::NotifySelectionChanges()
    {
        EntityPropertyEditorNotificationBus::Broadcast(&EntityPropertyEditorNotifications::OnComponentSelectionChanged, this, m_selectedComponentIds);
    }

    // The two ends may come in either order. A negative end means there is no such editor, and
    // then no editor changes and the remembered index stays, though the closing notification still
    // goes out.
    void EntityPropertyEditor::SelectRangeOfComponentEditors(int firstIndex, int secondIndex, bool selected)
    {
        if (firstIndex >= 0 && secondIndex >= 0)
        {
            for (int index = std::min(firstIndex, secondIndex); index <= std::max(firstIndex, secondIndex); ++index)
            {
                if (ComponentEditor* editor = GetComponentEditorsFromIndex(index))
                {
                    editor->SetSelected(selected);
                }
            }
            // The second end becomes the start of the next range. After a click on 2 and a
            // shift-click on 5, a shift-click on 3 covers 3 to 5; editor 2 stays selected, because
            // a range with selected set to true deselects nothing.
            m_componentEditorLastSelectedIndex = secondIndex;
        }
        FinishSelectionChange();
    }

    // When several editors are hit, the last one in list order is remembered as the start for a
    // later range. When none is hit, the remembered index keeps its old value.
    void EntityPropertyEditor::SelectIntersectingComponentEditors(const QRect& globalRect, bool selected)
    {
        for (ComponentEditor* editor : GetIntersectingComponentEditors(globalRect))
        {
            editor->SetSelected(selected);
            m_componentEditorLastSelectedIndex = GetComponentEditorIndex(editor);
        }
        FinishSelectionChange();
    }

    // The variant used in component mode: it leaves disabled editors alone and reports whether at
    // least one was selected, so the caller knows that m_componentEditorLastSelectedIndex now
    // names the clicked editor.
    bool EntityPropertyEditor::SelectIntersectingComponentEditorsSafe(const QRect& globalRect)
    {
        bool selectedAny = false;
        for (ComponentEditor* editor : GetIntersectingComponentEditors(globalRect))
        {
            if (!editor->isEnabled())
            {
                continue;
            }
            editor->SetSelected(true);
            m_componentEditorLastSelectedIndex = GetComponentEditorIndex(editor);
            selectedAny = true;
        }
        FinishSelectionChange();
        return selectedAny;
    }

    // The editor is remembered as the range start even when the toggle has just deselected it.
    void EntityPropertyEditor::ToggleIntersectingComponentEditors(const QRect& globalRect)
    {
        for (ComponentEditor* editor : GetIntersectingComponentEditors(globalRect))
        {
            editor->SetSelected(!editor->IsSelected());
            m_componentEditorLastSelectedIndex = GetComponentEditorIndex(editor);
        }
        FinishSelectionChange();
    }

    // Returning false lets each watched event travel on to its receiver; the panel merely
    // observes. The result of HandleSelectionEvents is therefore dropped on purpose here and does
    // not swallow the click.
    bool EntityPropertyEditor::eventFilter(QObject* watched, QEvent* event)
    {
        HandleMenuEvent(watched, event);
        HandleSelectionEvents(watched, event);
        return false;
    }

    // Turns a finished click into a selection change. A press arms it, the release does the work,
    // and m_selectionEventAccepted blocks anything further until the next press. Returns true when
    // the click was used for selecting.
    bool EntityPropertyEditor::HandleSelectionEvents(QObject* /*watched*/, QEvent* event)
    {
        // While m_dragStarted is set, the mouse button belongs to a drag, and its release must not
        // alter the selection that is being dragged.
        if (m_isAlreadyQueuedRefresh || m_dragStarted || m_selectedEntityIds.empty())
        {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress)
        {
            // The filter sits on the application, so one release can be seen several times as it
            // passes from a widget to its parents. Without this flag a Ctrl-click would toggle an
            // editor on and off again.
            m_selectionEventAccepted = false;
            return false;
        }
        // Qt sends a double click in place of the second press, and it does not clear the flag.
        // After an accepted first release, the double click and its own release therefore change
        // nothing more.
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        {
            return false;
        }
        // A click that belongs to a modal dialog, to a popup other than a menu, or that comes
        // while the component palette has the focus must not reach the selection underneath.
        if (m_selectionEventAccepted || QApplication::activeModalWidget() ||
            (QApplication::activePopupWidget() && !qobject_cast<QMenu*>(QApplication::activePopupWidget())) ||
            QApplication::focusWidget() == m_componentPalette)
        {
            return false;
        }
        // While a menu is open, the filter is taken off the application, so choosing a menu entry
        // does not also select the editor lying behind it.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        {
            qApp->removeEventFilter(this);
            // A menu deleted while it is open never hides; without the filter back no click would select again.
            connect(menu, &QMenu::aboutToHide, this, [this]() { qApp->installEventFilter(this); });
            // A menu that hides and is later deleted runs both handlers. Installing a filter that
            // is already present just moves it to the front in Qt, so events are not filtered
            // twice.
            connect(menu, &QObject::destroyed, this, [this]() { qApp->installEventFilter(this); });
            return false;
        }
        // The cast holds because releases and double clicks are the two event types that get this
        // far, and Qt delivers both as QMouseEvent.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->globalPos();
        const QRect pointRect = PointRect(point);
        // The point must lie in the component list itself, so clicks elsewhere in the panel leave
        // the selection as it is.
        if (!DoesOwnFocus() || !DoesIntersectWidget(pointRect, m_gui->m_componentList) ||
            (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
        {
            return false;
        }

        // In component mode a click means "switch to this component's mode". Modifier keys are
        // ignored, and the left and right buttons act alike.
        if (ComponentModeFramework::InComponentMode())
        {
            // Must be read before the selection call, which overwrites the member with the clicked
            // editor's index.
            const int previous = m_componentEditorLastSelectedIndex;
            if (SelectIntersectingComponentEditorsSafe(pointRect))
            {
                // Stays false when nothing answers the request, and the editor selected before
                // then keeps its selection.
                bool switched = false;
                if (ComponentEditor* clicked = GetComponentEditorsFromIndex(m_componentEditorLastSelectedIndex))
                {
                    ComponentModeFramework::ComponentModeSystemRequestBus::BroadcastResult(
                        switched, &ComponentModeFramework::ComponentModeSystemRequests::SelectActiveComponentMode, clicked->GetComponentType());
                }
                // Clicking the editor that was already current gives equal indices; without the
                // comparison the editor just clicked would be deselected. Going from 2 to 4
                // instead deselects 2 and leaves 4.
                if (switched && previous != m_componentEditorLastSelectedIndex)
                {
                    if (ComponentEditor* old = GetComponentEditorsFromIndex(previous))
                    {
                        // The selection above was already saved and announced with this editor still in it.
                        old->SetSelected(false);
                        FinishSelectionChange();
                    }
                }
            }
        }
        else if (mouse->button() == Qt::LeftButton)
        {
            if (mouse->modifiers() & Qt::ControlModifier)
            {
                ToggleIntersectingComponentEditors(pointRect);
            }
            else if (mouse->modifiers() & Qt::ShiftModifier)
            {
                // Shift-clicking empty space in the list leaves both the selection and the range
                // start untouched.
                const auto under = GetIntersectingComponentEditors(pointRect);
                if (!under.empty())
                {
                    // A remembered index of -1 makes SelectRangeOfComponentEditors select nothing,
                    // so the shift-click then has no effect on the editors.
                    SelectRangeOfComponentEditors(m_componentEditorLastSelectedIndex, GetComponentEditorIndex(under.front()), true);
                }
            }
            else
            {
                // The old selection goes first, otherwise the clicked editor would merely be added
                // to it. On empty list space nothing is selected afterwards, so a click there just
                // clears.
                ClearComponentEditorSelection();
                SelectIntersectingComponentEditors(pointRect, true);
            }
        }
        else
        {
            // A right click on an editor that is already selected keeps the whole selection, so
            // several selected editors stay together. On an unselected editor it behaves like a
            // plain left click.
            if (DoesIntersectSelectedComponentEditor(pointRect))
            {
                return false;
            }
            ClearComponentEditorSelection();
            SelectIntersectingComponentEditors(pointRect, true);
        }
        UpdateInternalState();
        // Marks this click as used; the next press clears the mark.
        m_selectionEventAccepted = true;
        return true;
    }

    // ---- dragging editors

    bool EntityPropertyEditor::ResetDrag(QMouseEvent* event)
    {
        // Runs on press and on release. The position is global, and StartDrag measures the
        // distance moved from it and also decides from it what is dragged.
        m_dragStartPosition = event->globalPos();
        m_dragStarted = false;
        ClearComponentEditorDragging();
        ResetAutoScroll();
        return true;
    }

    void EntityPropertyEditor::mousePressEvent(QMouseEvent* event)
    {
        ResetDrag(event);
        // Override cursors form a stack in Qt, so each one set here needs one restore:
        // mouseReleaseEvent does it for a plain click and dropEvent for a drag that ends in a drop
        // on this panel.
        if ((event->buttons() & Qt::LeftButton) && FindPropertyRowWidgetAt(event->globalPos()))
        {
            QApplication::setOverrideCursor(m_dragCursor);
        }
    }

    void EntityPropertyEditor::mouseMoveEvent(QMouseEvent* event)
    {
        if (!m_isAlreadyQueuedRefresh)
        {
            StartDrag(event);
        }
    }

    void EntityPropertyEditor::mouseReleaseEvent(QMouseEvent* event)
    {
        ResetDrag(event);
        // On a release, buttons() no longer contains the button that went up, so this holds once
        // the left button is released but not when another button goes up while the left one is
        // still held.
        if (QApplication::overrideCursor() && !(event->buttons() & Qt::LeftButton))
        {
            QApplication::restoreOverrideCursor();
        }
    }

    // All or nothing: one editor that is null, hidden or holds a component that cannot be removed
    // or dragged stops the drag of the whole group. An empty group is refused too, since all_of
    // alone would let it pass.
    bool EntityPropertyEditor::IsDragAllowed(const VQStd::vector<ComponentEditor*>& componentEditors) const
    {
        if (IsContainerLayout(GetCurrentInspectorLayout()) || m_dragStarted || m_selectedEntityIds.empty() || componentEditors.empty() ||
            !DoesOwnFocus())
        {
            return false;
        }
        return std::all_of(componentEditors.begin(), componentEditors.end(), [](const ComponentEditor* editor)
                           { return editor && editor->isVisible() && AllRemovableAndDraggable(editor->GetComponents()); });
    }

    // Starts one of two drags: a single property row when the press landed on a reorderable one,
    // otherwise whole component editors. QDrag::exec runs its own event loop, so the drag-over and
    // drop handlers below are called before this method returns.
    bool EntityPropertyEditor::StartDrag(QMouseEvent* event)
    {
        const QPoint position = event->globalPos();
        // Small movements during a click must not start a drag. With a start distance of 10, a
        // press at (100, 100) and a move to (103, 104) give 3 + 4 = 7, which is still a click.
        if (m_disabled || m_dragStarted || !(event->buttons() & Qt::LeftButton) || isHidden() ||
            !GetWidgetGlobalRect(this).contains(position) ||
            (position - m_dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        {
            return false;
        }
        // What is dragged depends on where the button went down; by now the cursor may already be
        // over the neighbouring editor.
        const QPoint start = m_dragStartPosition;
        // Pressing on a selected editor drags the whole selection; pressing on an unselected one
        // drags that editor alone and leaves the selection as it was.
        const VQStd::vector<ComponentEditor*> dragged =
            DoesIntersectSelectedComponentEditor(PointRect(start)) ? m_selectedComponentEditors : GetIntersectingComponentEditors(PointRect(start));
        if (!IsDragAllowed(dragged))
        {
            return false;
        }
        // The header stands for the whole component. A press outside it may be meant for a
        // property row, so the rows are searched next; if none fits, the component drag goes ahead
        // after all.
        const bool onHeader = std::any_of(dragged.begin(), dragged.end(), [this, &start](ComponentEditor* editor)
                                          { return DoesIntersectWidget(PointRect(start), editor->GetHeader()); });
        if (!onHeader)
        {
            for (ComponentEditor* editor : dragged)
            {
                ReflectedPropertyEditor* rows = editor->GetReflectedPropertyEditor();
                // The break further down leaves just the row loop, so this test is what keeps a
                // second editor from replacing the row already found.
                if (!rows || m_reorderState == ReorderState::DraggingRowWidget)
                {
                    continue;
                }
                for (const auto& [node, row] : rows->GetWidgets())
                {
                    // The press position decides the row, and a row that cannot be reordered is
                    // passed over, so the search goes on to others under the same point.
                    if (row->isVisible() && GetWidgetGlobalRect(row).contains(start) && row->CanBeReordered())
                    {
                        m_reorderState = ReorderState::DraggingRowWidget;
                        m_reorderRowWidget = row;
                        m_reorderRowWidgetEditor = editor;
                        m_reorderDropTarget = nullptr;
                        // Rows rebuilt while the drag runs are pooled or show other elements: a drop would move
                        // whichever element the dragged row shows by then. The drag then carries no row.
                        disconnect(m_rowDragRowsReleased);
                        // The connection of an earlier row drag is removed just above, so at most
                        // one is held at a time and a former row editor cannot clear the row of
                        // this drag.
                        m_rowDragRowsReleased = connect(rows, &ReflectedPropertyEditor::releasePrompt, this, [this]() {
                            m_reorderRowWidget = nullptr;
                            m_reorderDropTarget = nullptr;
                        });
                        break;
                    }
                }
            }
        }
        // Set before exec, because mouse events can arrive while the drag runs:
        // HandleSelectionEvents and StartDrag both back out on this flag. ResetDrag clears it at
        // the next press or release.
        m_dragStarted = true;
        auto* drag = new QDrag(this);
        auto* mimeData = new QMimeData();
        if (m_reorderState == ReorderState::DraggingRowWidget)
        {
            // The data is empty because the row itself stays in m_reorderRowWidget. UpdateDrag and
            // HandleDrop recognise this drag by m_reorderState and not by the format.
            mimeData->setData(QStringLiteral("editor/componentEditorRowWidget"), QByteArray());
            drag->setMimeData(mimeData);
            drag->setPixmap(m_reorderRowWidget->createDragImage(QColor(QStringLiteral("#8E863E")), QColor(QStringLiteral("#EAECAA")), 0.5f,
                                                                PropertyRowWidget::DragImageType::RowOnly));
            // The offset of the press within the row, so the image hangs from the cursor at the
            // same spot where the row was grabbed.
            drag->setHotSpot(m_dragStartPosition - GetWidgetGlobalRect(m_reorderRowWidget).topLeft());
            drag->setDragCursor(m_dragIcon.pixmap(32, 32, QIcon::Normal, QIcon::Off), Qt::MoveAction);
            connect(drag, &QObject::destroyed, this, &EntityPropertyEditor::DragStopped);
            drag->exec(Qt::MoveAction, Qt::MoveAction);
            // The drag ends the row reorder when it goes, on the next turn of the event loop.
            drag->deleteLater();
            UpdateOverlay();
            return true;
        }

        // The picture stacks the dragged editors: the width comes from the first one and the
        // heights add up. Editors of 300 x 80 and 300 x 120 give an image of 300 x 200.
        QRect imageRect;
        VQStd::vector<int> indices;
        for (ComponentEditor* editor : dragged)
        {
            if (indices.empty() && imageRect.isNull())
            {
                imageRect = QRect(QPoint(0, 0), editor->size());
            }
            else
            {
                imageRect.setHeight(imageRect.height() + editor->height());
            }
            const int index = GetComponentEditorIndex(editor);
            if (index >= 0)
            {
                indices.push_back(index);
            }
        }

        QImage image(imageRect.size(), QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends the painter before the image is turned into a pixmap further
            // down; painting on the image has to be finished by then.
            QPainter painter(&image);
            // A QImage created from a size has undefined pixels. Source mode overwrites them with
            // transparency, whereas SourceOver would blend a transparent colour and leave the
            // garbage visible.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(imageRect, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(0.5);
            int offset = 0;
            for (int index : indices)
            {
                ComponentEditor* editor = GetComponentEditorsFromIndex(index);
                if (!editor)
                {
                    continue;
                }
                // The hot spot is the press position within the grabbed editor plus that editor's
                // offset in the stack. Grabbed 10 pixels below the top of the second editor, with
                // a first one 80 high, its y is 90.
                if (editor->isVisible() && GetWidgetGlobalRect(editor).contains(start))
                {
                    drag->setHotSpot(start - GetWidgetGlobalRect(editor).topLeft() + QPoint(0, offset));
                }
                editor->render(&painter, QPoint(0, offset), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
                offset += editor->height();
            }
        }

        // The marks must be set before exec, as GetReorderDropTarget skips dragged editors while
        // the drag is under way. The indices were taken from the list earlier in this call, so the
        // lookup finds an editor for each.
        for (int index : indices)
        {
            GetComponentEditorsFromIndex(index)->SetDragged(true);
        }
        UpdateOverlay();
        // QByteArray copies the bytes, so the payload does not depend on the local vector. Three
        // indices take 12 bytes where an int has 4.
        QByteArray payload(reinterpret_cast<const char*>(indices.data()), static_cast<int>(indices.size() * sizeof(int)));
        mimeData->setData(QString::fromLatin1(ComponentEditorIndicesMime), payload);
        drag->setMimeData(mimeData);
        drag->setPixmap(QPixmap::fromImage(image));
        // Returns once the drag has been dropped or cancelled. A drop on this panel has then
        // already been through dropEvent.
        drag->exec(Qt::MoveAction, Qt::MoveAction);
        drag->deleteLater();

        // The drop may have changed the editor list in the meantime, so each index is looked up
        // again and tested for null, unlike before exec.
        for (int index : indices)
        {
            if (ComponentEditor* editor = GetComponentEditorsFromIndex(index))
            {
                editor->SetDragged(false);
            }
        }
        UpdateOverlay();
        return true;
    }

    // ---- dragging over and dropping

    void EntityPropertyEditor::dragEnterEvent(QDragEnterEvent* event)
    {
        // Indices dragged from another panel refer to that panel's own editor list and would pick
        // unrelated components here, so such a drag is refused before UpdateDrag marks a target.
        if (!m_selectionContainsReadOnlyEntity && !IsComponentReorderFromElsewhere(event->mimeData(), event->source()) &&
            UpdateDrag(event->pos(), event->mouseButtons(), event->mimeData()))
        {
            event->accept();
        }
        else
        {
            event->ignore();
        }
    }

    // The same test as on entering, repeated because the answer and the marked target depend on
    // the position. Each accepted move also keeps the auto-scroll going.
    void EntityPropertyEditor::dragMoveEvent(QDragMoveEvent* event)
    {
        if (!m_selectionContainsReadOnlyEntity && !IsComponentReorderFromElsewhere(event->mimeData(), event->source()) &&
            UpdateDrag(event->pos(), event->mouseButtons(), event->mimeData()))
        {
            event->accept();
        }
        else
        {
            event->ignore();
        }
    }

    // Answers whether the drag may drop here and, as a side effect, moves the target mark and
    // requests auto-scrolling. The position comes in local to the panel and is mapped to global
    // for the tests.
    bool EntityPropertyEditor::UpdateDrag(const QPoint& localPosition, Qt::MouseButtons buttons, const QMimeData* mimeData)
    {
        const QPoint globalPosition = mapToGlobal(localPosition);
        // A row drag is handled apart from component drags and is accepted at every position; the
        // row itself is tracked by UpdateRowWidgetDrag.
        if (m_reorderState == ReorderState::DraggingRowWidget)
        {
            UpdateRowWidgetDrag(localPosition, buttons, mimeData);
            QueueAutoScroll();
            UpdateOverlay();
            return true;
        }
        // The marks are cleared before the checks, so a drag that has moved to a refused position
        // leaves no old target highlighted.
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->SetDropTarget(false);
        }
        UpdateOverlay();
        if (!(buttons & Qt::LeftButton) || !isVisible() || !GetWidgetGlobalRect(this).contains(globalPosition) ||
            !IsDropAllowed(mimeData, globalPosition))
        {
            return false;
        }
        QueueAutoScroll();
        // Just data with editor indices marks a target. The rectangle is the same inflated one the
        // drop uses, so the marked editor is the one the components will go in front of.
        if (IsDropAllowedForComponentReorder(mimeData, globalPosition))
        {
            if (ComponentEditor* target = GetReorderDropTarget(GetInflatedRectFromPoint(globalPosition, DropInflation)))
            {
                target->SetDropTarget(true);
                UpdateOverlay();
            }
        }
        return true;
    }

    // The shared gate for dragging and dropping. Data must carry at least one known format, and
    // for the level entity every type and asset in it must be allowed by the level menu.
    bool EntityPropertyEditor::IsDropAllowed(const QMimeData* mimeData, const QPoint& globalPosition) const
    {
        if (m_isAlreadyQueuedRefresh || m_selectionContainsReadOnlyEntity || !mimeData || m_selectedEntityIds.empty() || !isVisible() ||
            !GetWidgetGlobalRect(this).contains(globalPosition))
        {
            return false;
        }
        if (mimeData->hasFormat(QString::fromLatin1(ComponentEditorIndicesMime)))
        {
            // The drop runs the handler of every format the data carries, so a type or an asset that came
            // along with the indices must pass the level's menu as it would alone.
            return IsDropAllowedForComponentReorder(mimeData, globalPosition) && CanDropForComponentTypes(mimeData) &&
                CanDropForComponentAssets(mimeData) && CanDropForAssetBrowserEntries(mimeData);
        }
        const bool hasEntries = mimeData->hasFormat(AssetBrowser::AssetBrowserEntry::GetMimeType());
        if (!mimeData->hasFormat(ComponentTypeMimeData::GetMimeType()) &&
            !mimeData->hasFormat(QString::fromLatin1(ComponentAssetMimeDataContainer::GetMimeType())) && !hasEntries)
        {
            return false;
        }
        if (!CanDropForComponentTypes(mimeData) || !CanDropForComponentAssets(mimeData) || !CanDropForAssetBrowserEntries(mimeData))
        {
            return false;
        }
        // An asset may be of a type that makes no component. At least one entry has to yield one,
        // otherwise the drag is refused even if the other formats passed.
        if (hasEntries)
        {
            bool anyCreatable = false;
            GetCreatableAssetEntriesFromMimeData(mimeData, [&anyCreatable](const AssetBrowser::ProductAssetBrowserEntry*) { anyCreatable = true; });
            return anyCreatable;
        }
        return true;
    }

    bool EntityPropertyEditor::IsDropAllowedForComponentReorder(const QMimeData* mimeData, const QPoint& globalPosition) const
    {
        return mimeData && mimeData->hasFormat(QString::fromLatin1(ComponentEditorIndicesMime)) && isVisible() &&
            GetInflatedRectFromPoint(globalPosition, DropInflation).intersects(GetWidgetGlobalRect(this));
    }

    bool EntityPropertyEditor::IsComponentReorderFromElsewhere(const QMimeData* mimeData, const QObject* dragSource) const
    {
        // The panel owns every component editor drag it starts, so a drag of another panel has that panel as source.
        return mimeData && mimeData->hasFormat(QString::fromLatin1(ComponentEditorIndicesMime)) && dragSource && dragSource != this;
    }

    // Like the two checks after it, this returns true when its format is absent or the panel does
    // not show the level entity, so IsDropAllowed can simply combine all three.
    bool EntityPropertyEditor::CanDropForComponentTypes(const QMimeData* mimeData) const
    {
        if (!m_isLevelEntityEditor || !mimeData->hasFormat(ComponentTypeMimeData::GetMimeType()))
        {
            return true;
        }
        ClassDataContainer classes;
        ComponentTypeMimeData::Get(mimeData, classes);
        // Null entries pass here because HandleDropForComponentTypes skips them and creates
        // nothing for them.
        return std::all_of(classes.begin(), classes.end(), [](const VQ::Serialize::ClassData* classData)
                           { return !classData || AppearsInComponentMenu(*classData, VQ::Crc32(LevelMenu)); });
    }

    bool EntityPropertyEditor::CanDropForComponentAssets(const QMimeData* mimeData) const
    {
        ComponentAssetMimeDataContainer container;
        // The data is unpacked just for the level entity. If unpacking fails there are no assets
        // to object to, so this check does not stand in the way.
        if (!m_isLevelEntityEditor || !container.FromMimeData(mimeData))
        {
            return true;
        }
        for (const ComponentAssetMimeData& asset : container.m_assets)
        {
            // A class that cannot be looked up is refused, also when there is no serialize
            // context, since its menu membership cannot be checked. One such asset rejects the
            // whole drop.
            const VQ::Serialize::ClassData* classData = m_serializeContext ? m_serializeContext->FindClassData(asset.m_classId) : nullptr;
            if (!classData || !AppearsInComponentMenu(*classData, VQ::Crc32(LevelMenu)))
            {
                return false;
            }
        }
        return true;
    }

    namespace
    {
        //! The component an asset of the product's type makes; null when its type makes none.
        VQ::Uuid ComponentTypeForProduct(const AssetBrowser::ProductAssetBrowserEntry& product)
        {
            VQ::Uuid componentType;
            VQ::AssetTypeInfoBus::EventResult(componentType, product.GetAssetType(), &VQ::AssetTypeInfo::GetComponentTypeId);
            return componentType;
        }
    } // namespace

    bool EntityPropertyEditor::CanDropForAssetBrowserEntries(const QMimeData* mimeData) const
    {
        if (!m_isLevelEntityEditor || !mimeData->hasFormat(AssetBrowser::AssetBrowserEntry::GetMimeType()))
        {
            return true;
        }
        // The callback has no way to end the walk early, so it can merely turn the flag to false;
        // one product outside the level menu is enough to refuse them all.
        bool allowed = true;
        GetCreatableAssetEntriesFromMimeData(mimeData,
            [this, &allowed](const AssetBrowser::ProductAssetBrowserEntry* product)
            {
                const VQ::Serialize::ClassData* classData =
                    m_serializeContext ? m_serializeContext->FindClassData(ComponentTypeForProduct(*product)) : nullptr;
                if (!classData || !AppearsInComponentMenu(*classData, VQ::Crc32(LevelMenu)))
                {
                    allowed = false;
                }
            });
        return allowed;
    }

    // Both the checks during the drag and the drop itself go through this filter, so the products
    // that were judged are chosen by the same rule as the ones created.
    void EntityPropertyEditor::GetCreatableAssetEntriesFromMimeData(
        const QMimeData* mimeData, const VQStd::function<void(const AssetBrowser::ProductAssetBrowserEntry*)>& callback) const
    {
        if (!mimeData || !mimeData->hasFormat(AssetBrowser::AssetBrowserEntry::GetMimeType()))
        {
            return;
        }
        AssetBrowser::AssetBrowserEntry::ForEachEntryInMimeData<AssetBrowser::ProductAssetBrowserEntry>(mimeData,
            [&callback](const AssetBrowser::ProductAssetBrowserEntry* product)
            {
                // Stays false when the asset type has no handler. Both conditions are needed: the
                // type must agree to this particular asset and also name a component, as
                // CreateComponentWithAsset rejects a null type.
                bool canCreate = false;
                VQ::AssetTypeInfoBus::EventResult(canCreate, product->GetAssetType(), &VQ::AssetTypeInfo::CanCreateComponent, product->GetAssetId());
                if (canCreate && !ComponentTypeForProduct(*product).IsNull())
                {
                    callback(product);
                }
            });
    }

    // The counterpart of the payload built in StartDrag. The values are not checked here;
    // GetComponentEditorsFromIndices drops those that no longer fit the list.
    VQStd::vector<int> EntityPropertyEditor::ExtractComponentEditorIndicesFromMimeData(const QMimeData* mimeData)
    {
        VQStd::vector<int> indices;
        if (!mimeData)
        {
            return indices;
        }
        const QByteArray payload = mimeData->data(QString::fromLatin1(ComponentEditorIndicesMime));
        // The division discards an incomplete last element: 10 bytes give 2 indices where an int
        // has 4 bytes, and the copy below reads exactly those 8 bytes.
        const std::size_t count = static_cast<std::size_t>(payload.size()) / sizeof(int);
        indices.resize(count);
        if (count > 0) // an empty vector's data may be null, which memcpy may not be given even for no bytes
        {
            std::memcpy(indices.data(), payload.constData(), count * sizeof(int));
        }
        return indices;
    }

    // Finds the editor in front of which a drop should land; null means there is none. Take A at y
    // 100 to 199 and B, the last, at 200 to 299. A cursor at 130 is above A's centre (149) and
    // gives A; at 170 it gives B (centre 249); at 260 it is past both and gives null.
    ComponentEditor* EntityPropertyEditor::GetReorderDropTarget(const QRect& globalRect) const
    {
        const auto intersecting = GetIntersectingComponentEditors(globalRect);
        if (intersecting.empty())
        {
            return nullptr;
        }
        const int rectCentre = (globalRect.top() + globalRect.bottom()) / 2;
        const bool containerLayout = IsContainerLayout(GetCurrentInspectorLayout());
        // Starts at the last editor touched and walks down the list, so a cursor in the lower half
        // of one editor goes on to the next one that can serve.
        for (int index = GetComponentEditorIndex(intersecting.back()); index >= 0 && index < static_cast<int>(m_componentEditors.size()); ++index)
        {
            ComponentEditor* candidate = m_componentEditors[index];
            const QRect candidateRect = GetWidgetGlobalRect(candidate);
            // Dragged editors cannot be their own target, and immovable ones keep their place, so
            // both are passed over in favour of a later editor.
            if (!candidate->IsDragged() && !containerLayout && AllRemovableAndDraggable(candidate->GetComponents()) &&
                rectCentre <= (candidateRect.top() + candidateRect.bottom()) / 2)
            {
                return candidate;
            }
            // The search ends at the last editor or at a hidden one. Stopping at a hidden editor
            // keeps the drop from jumping across it to something further down.
            if (index + 1 == static_cast<int>(m_componentEditors.size()) || candidate->isHidden())
            {
                return nullptr;
            }
        }
        return nullptr;
    }

    // On false the vector is left untouched. Callers pass an empty one, which PlaceComponents
    // takes as "no target".
    bool EntityPropertyEditor::GetComponentsAtDropEventPosition(QDropEvent* event, VQStd::vector<VQ::Component*>& targetComponents)
    {
        if (ComponentEditor* target = GetReorderDropTarget(GetInflatedRectFromPoint(mapToGlobal(event->pos()), DropInflation)))
        {
            targetComponents = target->GetComponents();
            return true;
        }
        return false;
    }

    void EntityPropertyEditor::PlaceComponents(const VQStd::vector<VQ::Component*>& components, const VQStd::vector<VQ::Component*>& targets)
    {
        // Each component goes in front of the target on its own entity. Matched by position, a shown entity that
        // took no new component (it refused the type) would shift every pair and send them all to the end.
        for (VQ::Component* component : components)
        {
            // Both pointers are tested because either list may hold null. If just the second of
            // two entities took a new component, it is matched to that entity's target and not to
            // the first one in the list.
            const auto target = std::find_if(targets.begin(), targets.end(), [component](const VQ::Component* candidate)
                { return candidate && component && candidate->GetEntityId() == component->GetEntityId(); });
            MoveComponentBefore(component, target == targets.end() ? nullptr : *target);
        }
    }

    // The override cursor set by mousePressEvent is dropped here, whether or not the drop was
    // accepted, because a button release that ends a drag goes to the drag and not to
    // mouseReleaseEvent.
    void EntityPropertyEditor::dropEvent(QDropEvent* event)
    {
        HandleDrop(event);
        if (QApplication::overrideCursor())
        {
            QApplication::restoreOverrideCursor();
        }
    }

    // Runs every handler in turn, as the data can carry several formats; each returns at once if
    // its own is absent. A row drop is accepted as well but returns false, and dropEvent does not
    // use the result.
    bool EntityPropertyEditor::HandleDrop(QDropEvent* event)
    {
        const QPoint globalPosition = mapToGlobal(event->pos());
        if (m_reorderState == ReorderState::DraggingRowWidget)
        {
            DropRowWidget(globalPosition);
            event->acceptProposedAction();
            return false;
        }
        // Checked again at the drop, since a refresh may have been queued or the selection changed
        // after the last drag move was accepted.
        if (!IsDropAllowed(event->mimeData(), globalPosition) || IsComponentReorderFromElsewhere(event->mimeData(), event->source()))
        {
            return false;
        }
        HandleDropForComponentTypes(event);
        HandleDropForComponentAssets(event);
        HandleDropForAssetBrowserEntries(event);
        HandleDropForComponentReorder(event);
        event->acceptProposedAction();
        return true;
    }

    bool EntityPropertyEditor::HandleDropForComponentTypes(QDropEvent* event)
    {
        const QMimeData* mimeData = event->mimeData();
        if (!mimeData->hasFormat(ComponentTypeMimeData::GetMimeType()))
        {
            return false;
        }
        ClassDataContainer classes;
        ComponentTypeMimeData::Get(mimeData, classes);
        // One batch spans the whole loop, so all types dropped together form a single undo step.
        ScopedUndoBatch undo("Add component with type");
        VQStd::vector<VQ::Component*> targets;
        // The targets are found once, before anything is created. Types X and Y dropped in front
        // of T are each moved before T in turn and end up as X, Y, T.
        GetComponentsAtDropEventPosition(event, targets);
        // Each type is placed on its own, as each asset-browser entry is: placing goes by one component per shown
        // entity, and the components of several types together would match the targets no more and go to the end.
        for (const VQ::Serialize::ClassData* classData : classes)
        {
            if (classData)
            {
                VQStd::vector<VQ::Component*> created;
                // A bare type has no asset, hence the default asset id.
                CreateComponentWithAsset(classData->m_typeId, VQ::Data::AssetId(), created);
                PlaceComponents(created, targets);
            }
        }
        return true;
    }

    bool EntityPropertyEditor::HandleDropForComponentAssets(QDropEvent* event)
    {
        const QMimeData* mimeData = event->mimeData();
        if (!mimeData->hasFormat(QString::fromLatin1(ComponentAssetMimeDataContainer::GetMimeType())))
        {
            return false;
        }
        ComponentAssetMimeDataContainer container;
        if (container.FromMimeData(mimeData))
        {
            // Found before the first component is created, so all assets of the drop are placed
            // relative to the same editor and keep their order.
            VQStd::vector<VQ::Component*> targets;
            GetComponentsAtDropEventPosition(event, targets);
            ScopedUndoBatch undo("Add component with asset");
            // One entry at a time, as the types are placed.
            for (const ComponentAssetMimeData& asset : container.m_assets)
            {
                VQStd::vector<VQ::Component*> created;
                CreateComponentWithAsset(asset.m_classId, asset.m_assetId, created);
                PlaceComponents(created, targets);
            }
        }
        return true;
    }

    bool EntityPropertyEditor::HandleDropForAssetBrowserEntries(QDropEvent* event)
    {
        VQStd::vector<const AssetBrowser::ProductAssetBrowserEntry*> products;
        GetCreatableAssetEntriesFromMimeData(
            event->mimeData(), [&products](const AssetBrowser::ProductAssetBrowserEntry* product) { products.push_back(product); });
        // Leaving before the batch is opened avoids an undo step that contains nothing.
        if (products.empty())
        {
            return false;
        }
        VQStd::vector<VQ::Component*> targets;
        GetComponentsAtDropEventPosition(event, targets);
        ScopedUndoBatch undo("Add component from asset browser");
        for (const AssetBrowser::ProductAssetBrowserEntry* product : products)
        {
            VQStd::vector<VQ::Component*> created;
            CreateComponentWithAsset(ComponentTypeForProduct(*product), product->GetAssetId(), created);
            PlaceComponents(created, targets);
        }
        return true;
    }

    bool EntityPropertyEditor::HandleDropForComponentReorder(QDropEvent* event)
    {
        const QMimeData* mimeData = event->mimeData();
        if (!mimeData->hasFormat(QString::fromLatin1(ComponentEditorIndicesMime)))
        {
            return false;
        }
        ScopedUndoBatch undo("Reorder components");
        // Indices that no longer match an editor are dropped here, so the rest of the selection
        // still moves.
        const VQStd::vector<ComponentEditor*> editors = GetComponentEditorsFromIndices(ExtractComponentEditorIndicesFromMimeData(mimeData));
        VQStd::vector<VQ::Component*> targets;
        // The drag's exec has not returned yet, so the dragged editors still carry their mark and
        // cannot come up as their own target.
        GetComponentsAtDropEventPosition(event, targets);
        // Editors move one after another in the order of the payload, each before the same target.
        // Indices 2 and 3 dropped on editor 0 give the order 2, 3, 0, 1.
        for (ComponentEditor* editor : editors)
        {
            const VQStd::vector<VQ::Component*> moved = editor->GetComponents();
            PlaceComponents(moved, targets);
        }
        QueuePropertyRefresh();
        return true;
    }

    // Adds the type to all selected entities at once and appends what was added to
    // createdComponents. Returns false when nothing was requested or the request failed; true does
    // not promise a component on every entity, so callers must cope with a shorter list.
    bool EntityPropertyEditor::CreateComponentWithAsset(
        const VQ::Uuid& componentType, const VQ::Data::AssetId& assetId, VQStd::vector<VQ::Component*>& createdComponents)
    {
        if (m_selectedEntityIds.empty() || componentType.IsNull())
        {
            return false;
        }
        // Preset to an error so that a broadcast nobody handles ends in the failure branch below
        // and not in an empty success.
        EntityCompositionRequests::AddComponentsOutcome outcome = VQStd::unexpected<VQStd::string>("AddComponentsToEntities is not handled");
        EntityCompositionRequestBus::BroadcastResult(outcome, &EntityCompositionRequests::AddComponentsToEntities, m_selectedEntityIds,
                                                     VQ::ComponentTypeList{ componentType });
        if (!outcome)
        {
            return false;
        }
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            const auto results = outcome->find(entityId);
            // An entity that is missing from the result or gained no component is skipped, which
            // is why PlaceComponents matches by entity id and not by position.
            if (results == outcome->end() || results->second.m_addedComponents.empty())
            {
                continue;
            }
            // One type was requested, so one component per entity is taken; the assert guards the
            // assumption that the first in the list is the requested one.
            VQ::Component* component = results->second.m_addedComponents.front();
            VQ_Assert(GetUnderlyingComponentType(*component) == componentType, "Added component returned was not the type requested to add");
            createdComponents.push_back(component);
            // Components without an editor component get no asset but are still reported as
            // created.
            if (auto* editorComponent = GetEditorComponent(component))
            {
                editorComponent->SetPrimaryAsset(assetId);
            }
        }
        QueuePropertyRefresh();
        return true;
    }

    // ---- auto-scroll

    void EntityPropertyEditor::QueueAutoScroll()
    {
        // Drag moves arrive much faster than scrolling is needed. The flag folds them into one
        // pending step, which keeps the speed independent of how often the mouse reports.
        if (m_autoScrollQueued)
        {
            return;
        }
        m_autoScrollQueued = true;
        // A zero timer fires on the next turn of the event loop, so the pending drag events are
        // served between two steps. With this as context, Qt drops the call if the panel is
        // destroyed first.
        QTimer::singleShot(0, this, &EntityPropertyEditor::UpdateAutoScroll);
    }

    // One scroll step. It queues the next one itself as long as a scroll bar has moved, so
    // scrolling continues while the cursor rests near an edge.
    void EntityPropertyEditor::UpdateAutoScroll()
    {
        // ResetAutoScroll cannot take back a timer that is already running; it clears the flag,
        // and the late call ends here.
        if (!m_autoScrollQueued)
        {
            return;
        }
        // Must be cleared before the end of the method, where QueueAutoScroll would otherwise take
        // the step as still pending and stop the scrolling.
        m_autoScrollQueued = false;
        QScrollBar* vertical = m_gui->m_componentList->verticalScrollBar();
        QScrollBar* horizontal = m_gui->m_componentList->horizontalScrollBar();
        // The step grows by one each time, so scrolling speeds up: 1, 2, 3 and so on, 55 units
        // after ten steps. The larger page step of the two bars is the limit.
        if (m_autoScrollCount < std::max(vertical->pageStep(), horizontal->pageStep()))
        {
            ++m_autoScrollCount;
        }
        // setValue clamps to the range of the bar, so comparing with the old value shows both that
        // the cursor left the margin and that the end of the list was reached.
        const int verticalBefore = vertical->value();
        const int horizontalBefore = horizontal->value();
        const QPoint cursor = QCursor::pos();
        const QRect list = GetWidgetGlobalRect(m_gui->m_componentList);
        // A cursor beyond the list's edge counts as near it. With the top at 200 and a margin of
        // 20, every y below 220 scrolls up.
        if (cursor.y() < list.top() + m_autoScrollMargin)
        {
            vertical->setValue(vertical->value() - m_autoScrollCount);
        }
        else if (cursor.y() > list.bottom() - m_autoScrollMargin)
        {
            vertical->setValue(vertical->value() + m_autoScrollCount);
        }
        // Tested apart from the vertical direction, so a cursor in a corner scrolls both ways in
        // the same step.
        if (cursor.x() < list.left() + m_autoScrollMargin)
        {
            horizontal->setValue(horizontal->value() - m_autoScrollCount);
        }
        else if (cursor.x() > list.right() - m_autoScrollMargin)
        {
            horizontal->setValue(horizontal->value() + m_autoScrollCount);
        }
        // Nothing moved, so the chain ends and the speed falls back. The next accepted drag move
        // queues a new step, which starts slowly again.
        if (vertical->value() == verticalBefore && horizontal->value() == horizontalBefore)
        {
            ResetAutoScroll();
            return;
        }
        UpdateOverlay();
        QueueAutoScroll();
    }

    // Used by ResetDrag and when scrolling comes to rest. Clearing both members makes a step still
    // waiting do nothing and the next run begin at the lowest speed.
    void EntityPropertyEditor::ResetAutoScroll()
    {
        m_autoScrollCount = 0;
        m_autoScrollQueued = false;
    }
} // namespace VqToolsFramework
