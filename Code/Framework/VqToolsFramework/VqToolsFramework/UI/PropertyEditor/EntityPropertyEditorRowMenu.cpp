// The context menu of a property row: the panel's component actions, "Move %1
// Up" and "Move %1 Down" for elements of ordered containers, and the
// component's own entries; and the timed fade and highlight of a moved row.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentContextMenu.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorOverlay.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/IPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float MoveFadeSeconds = 0.5f;

        // Walks up the parents to the topmost node, which for a property row is the component's
        // own node. A null node comes back as null, and a node without a parent is its own root.
        InstanceDataNode* RootOf(InstanceDataNode* node)
        {
            while (node && node->GetParent())
            {
                node = node->GetParent();
            }
            return node;
        }

        // Expects the top node of a component, as RootOf finds it, and uses its instance 0 even
        // when the node holds several. Gives null when the class data, the context or the instance
        // is missing, which callers treat as "no component".
        VQ::Component* ComponentOf(const InstanceDataNode& root)
        {
            const VQ::Serialize::ClassData* classData = root.GetClassMetadata();
            VQ::SerializeContext* context = root.GetSerializeContext();
            void* instance = root.GetInstance(0);
            if (!classData || !context || !instance)
            {
                return nullptr;
            }
            // The instance is an untyped pointer to the concrete class, and its Component base
            // need not start at the same address. DownCast finds the base through the type ids and
            // RTTI, which a plain static_cast from void* could not do.
            return static_cast<VQ::Component*>(context->DownCast(instance, classData->m_typeId, VQ::VqTypeInfo<VQ::Component>::Uuid(), classData->m_azRtti));
        }
    } // namespace

    // Builds, runs and finishes the menu within one call. The move entries only start a move: they
    // set the state to FadingMoveIndicator, and OnTick makes the move after this method has
    // returned.
    void EntityPropertyEditor::RequestPropertyContextMenu(InstanceDataNode* node, const QPoint& globalPosition)
    {
        VQ_Assert(node, "Invalid node passed to context menu callback.");
        if (!node || m_disabled || m_reorderState != ReorderState::Inactive)
        {
            return;
        }
        InstanceDataNode* root = RootOf(node);
        VQ::Component* component = ComponentOf(*root);
        const VQ::Serialize::ClassData* classData = component ? GetComponentClassData(component) : nullptr;
        if (!classData)
        {
            return;
        }
        QMenu menu;
        AddMenuOptionsForComponents(menu, globalPosition);
        if (!menu.actions().isEmpty())
        {
            menu.addSeparator();
        }
        AddMenuOptionsForFields(node, root, classData, menu);
        if (auto* editorComponent = GetEditorComponent(component))
        {
            VqToolsFramework::Components::AddContextMenuActions(*editorComponent, &menu);
        }
        if (!menu.actions().isEmpty())
        {
            // With any state but Inactive, a second request that arrives while the menu's event
            // loop runs returns at the check at the top. With no entries at all, the state is left
            // alone and no menu opens.
            m_reorderState = ReorderState::HighlightingDropTarget;
            // The host may close the panel while the menu runs its own event loop.
            const QPointer<EntityPropertyEditor> self(this);
            menu.exec(globalPosition);
            if (!self)
            {
                return;
            }
            // A triggered move entry has already run BeginMoveRowWidgetFade by the time exec
            // returns. Resetting its state here would send OnTick into its else branch and the
            // move would be dropped.
            if (m_reorderState != ReorderState::FadingMoveIndicator)
            {
                m_reorderState = ReorderState::Inactive;
            }
        }
    }

    // Adds the two move entries if the field's row can be reordered, and otherwise leaves the menu
    // as it was. It also records the row and its component editor in the reorder members, which
    // the entries' handlers and the fade use later.
    void EntityPropertyEditor::AddMenuOptionsForFields(
        InstanceDataNode* fieldNode, InstanceDataNode* componentNode, const VQ::Serialize::ClassData* /*componentClassData*/, QMenu& menu)
    {
        if (!fieldNode)
        {
            return;
        }
        // An element that the comparison instance lacks is handled through its container, so the
        // entries then name and move the container's row, not the element's.
        if (fieldNode->IsNewVersusComparison())
        {
            InstanceDataNode* container = fieldNode->GetParent();
            VQ_Assert(container && container->GetClassMetadata() && container->GetClassMetadata()->m_container,
                      "New element should be a child of a container.");
            if (!container)
            {
                return;
            }
            fieldNode = container;
        }
        VQ::Component* component = componentNode ? ComponentOf(*componentNode) : nullptr;
        VQ_Assert(component, "Failed to cast component instance.");
        // Cleared ahead of the early returns below, so a field that cannot be reordered does not
        // leave the row of an earlier menu behind.
        m_reorderRowWidget = nullptr;
        const auto found = m_componentToEditorMap.find(component);
        if (found == m_componentToEditorMap.end())
        {
            VQ_Assert(false, "Unable to find a component editor for the given component");
            return;
        }
        m_reorderRowWidgetEditor = found->second;
        PropertyRowWidget* row = m_reorderRowWidgetEditor->GetPropertyEditor()->GetWidgetFromNode(fieldNode);
        if (!row || !row->CanBeReordered())
        {
            return;
        }
        SetRowWidgetHighlighted(row);
        const QString name = row->GetNameLabel() ? row->GetNameLabel()->text() : row->label();

        // The rows may be rebuilt while the menu runs its event loop (another selection, a refresh), which the editor
        // announces first: the row then shows another property, or none, and neither entry moves anything.
        const auto rebuilt = std::make_shared<bool>(false);
        // Both entries are added even when only one can work, and each starts disabled. For the
        // first of three elements, "Up" stays grey with no handler connected, while "Down" is
        // enabled.
        QAction* up = menu.addAction(tr("Move %1 Up").arg(name));
        up->setEnabled(false);
        up->setData(QStringLiteral("editor/propertyEditorMoveUp"));
        if (row->CanMoveUp())
        {
            up->setEnabled(true);
            // The flag is shared and captured by value because this method returns before the menu
            // runs, so a local variable would be gone when the entry is triggered.
            connect(up, &QAction::triggered, this, [this, row, rebuilt]() {
                if (!*rebuilt)
                {
                    ContextMenuActionMoveItemUp(m_reorderRowWidgetEditor, row);
                }
            });
        }
        QAction* down = menu.addAction(tr("Move %1 Down").arg(name));
        down->setEnabled(false);
        down->setData(QStringLiteral("editor/propertyEditorMoveDown"));
        if (row->CanMoveDown())
        {
            down->setEnabled(true);
            connect(down, &QAction::triggered, this, [this, row, rebuilt]() {
                if (!*rebuilt)
                {
                    ContextMenuActionMoveItemDown(m_reorderRowWidgetEditor, row);
                }
            });
        }
        if (ReflectedPropertyEditor* rows = m_reorderRowWidgetEditor->GetReflectedPropertyEditor())
        {
            // The Up action is the context object of this connection, so the connection ends when
            // the menu destroys its actions, and the lambda does not outlive the menu.
            connect(rows, &ReflectedPropertyEditor::releasePrompt, up, [up, down, rebuilt]() {
                *rebuilt = true;
                up->setEnabled(false);
                down->setEnabled(false);
            });
        }
        menu.addSeparator();
    }

    // Stores the target position as a path from the inside out: the new index first, then the
    // index of each ancestor row, ending at the first ancestor with a negative index. For a row at
    // index 2 whose parent is at 1 and grandparent at 0, moving up stores 1, 1, 0 and moving down
    // stores 3, 1, 0.
    void EntityPropertyEditor::SetMovedRowIndexPath(PropertyRowWidget* rowWidget, int firstIndex)
    {
        m_movedRowIndexPath.clear();
        m_movedRowIndexPath.push_back(firstIndex);
        for (PropertyRowWidget* ancestor = rowWidget->GetParentRow(); ancestor; ancestor = ancestor->GetParentRow())
        {
            const int index = ancestor->GetIndexInParent();
            if (index < 0)
            {
                break;
            }
            m_movedRowIndexPath.push_back(index);
        }
    }

    // Needs a row for which CanMoveUp holds, which the menu checks before it connects this; a row
    // at index 0 would give a path that starts with -1. Nothing moves yet: the node and the path
    // are kept for OnTick.
    void EntityPropertyEditor::ContextMenuActionMoveItemUp(ComponentEditor* componentEditor, PropertyRowWidget* rowWidget)
    {
        SetMovedRowIndexPath(rowWidget, rowWidget->GetIndexInParent() - 1);
        m_reorderRowWidgetEditor = componentEditor;
        m_nodeToHighlight = rowWidget->GetNode();
        BeginMoveRowWidgetFade();
    }

    void EntityPropertyEditor::ContextMenuActionMoveItemDown(ComponentEditor* componentEditor, PropertyRowWidget* rowWidget)
    {
        SetMovedRowIndexPath(rowWidget, rowWidget->GetIndexInParent() + 1);
        m_reorderRowWidgetEditor = componentEditor;
        m_nodeToHighlight = rowWidget->GetNode();
        BeginMoveRowWidgetFade();
    }

    // Unlike SetMovedRowIndexPath, this takes the parent row of the position, so the walk starts
    // at rowWidget itself. With childIndex 3 and a row at index 1 under a parent at 0, the path is
    // 3, 1, 0.
    void EntityPropertyEditor::GenerateRowWidgetIndexMapToChildIndex(PropertyRowWidget* rowWidget, int childIndex)
    {
        m_movedRowIndexPath.clear();
        m_movedRowIndexPath.push_back(childIndex);
        for (PropertyRowWidget* row = rowWidget; row; row = row->GetParentRow())
        {
            const int index = row->GetIndexInParent();
            if (index < 0)
            {
                break;
            }
            m_movedRowIndexPath.push_back(index);
        }
    }

    ComponentEditor* EntityPropertyEditor::GetEditorForCurrentReorderRowWidget() const
    {
        return m_reorderRowWidgetEditor.data();
    }

    PropertyRowWidget* EntityPropertyEditor::GetReorderRowWidget() const
    {
        return m_reorderRowWidget.data();
    }

    PropertyRowWidget* EntityPropertyEditor::GetReorderDropTarget() const
    {
        return m_reorderDropTarget.data();
    }

    // The row must not be null. Its picture, including its visible children, is taken now, so it
    // shows the row as it was before the move.
    void EntityPropertyEditor::SetRowWidgetHighlighted(PropertyRowWidget* rowWidget)
    {
        m_reorderRowWidget = rowWidget;
        m_reorderRowWidgetImage = rowWidget->createDragImage(QColor(QStringLiteral("#8E863E")), QColor(QStringLiteral("#EAECAA")), 0.5f,
                                                             PropertyRowWidget::DragImageType::RowWithVisibleChildren);
    }

    // First of two timed phases. The caller must have set the editor, the node and the path,
    // because OnTick reads all three when the time runs out.
    void EntityPropertyEditor::BeginMoveRowWidgetFade()
    {
        m_moveFadeSecondsRemaining = MoveFadeSeconds;
        m_reorderState = ReorderState::FadingMoveIndicator;
        // The move is made when the fade ends; rows rebuilt before that (another selection, a refresh) free the
        // node it is about.
        disconnect(m_moveFadeRowsReleased);
        if (ReflectedPropertyEditor* rows = m_reorderRowWidgetEditor ? m_reorderRowWidgetEditor->GetReflectedPropertyEditor() : nullptr)
        {
            // A cleared node makes OnTick end the fade without a move, instead of using a node
            // that has been freed.
            m_moveFadeRowsReleased = connect(rows, &ReflectedPropertyEditor::releasePrompt, this, [this]() { m_nodeToHighlight = nullptr; });
        }
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
    }

    // Second timed phase, which starts once the move is made. It acts only in MoveRowPending, so a
    // late or repeated call does nothing and cannot restart the timer.
    void EntityPropertyEditor::HighlightMovedRowWidget()
    {
        if (m_reorderState != ReorderState::MoveRowPending)
        {
            return;
        }
        UpdateOverlay();
        m_reorderState = ReorderState::HighlightingMovedRow;
        m_moveFadeSecondsRemaining = MoveFadeSeconds;
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
        if (m_overlay)
        {
            m_overlay->show();
        }
    }

    // Drives both phases with one countdown. With ticks of 0.2 s, 0.5 goes to 0.3, 0.1 and then
    // below zero, so the phase ends on the third tick.
    void EntityPropertyEditor::OnTick(float deltaTime, VQ::ScriptTimePoint /*time*/)
    {
        m_moveFadeSecondsRemaining -= deltaTime;
        if (m_overlay)
        {
            m_overlay->show();
        }
        if (m_moveFadeSecondsRemaining <= 0.0f)
        {
            m_moveFadeSecondsRemaining = 0.0f;
            // Dropped before the move, so that a releasePrompt raised from here on no longer
            // clears the node.
            disconnect(m_moveFadeRowsReleased);
            if (m_reorderState == ReorderState::FadingMoveIndicator && m_nodeToHighlight)
            {
                if (m_reorderRowWidgetEditor && !m_movedRowIndexPath.empty())
                {
                    // Only the front of the path, the new index among the siblings, is needed for
                    // the move itself.
                    m_reorderRowWidgetEditor->GetPropertyEditor()->MoveNodeToIndex(m_nodeToHighlight, m_movedRowIndexPath.front());
                }
                m_reorderState = ReorderState::MoveRowPending;
                // Disconnected before the scroll, because HighlightMovedRowWidget connects again
                // for its own phase; done afterwards, this could undo that connection.
                VQ::TickBus::Handler::BusDisconnect();
                ScrollToNewComponent();
                // A move refreshes only the rows' values, which leaves no component to scroll to: without this the
                // highlight never came, and the panel stayed pending, refusing every later row menu and drag.
                if (m_reorderState == ReorderState::MoveRowPending)
                {
                    // Runs on a later pass of the event loop, and not at all if the panel is
                    // destroyed first. HighlightMovedRowWidget checks the state again, as it may
                    // have changed by then.
                    QTimer::singleShot(0, this, [this]() { HighlightMovedRowWidget(); });
                }
            }
            else
            {
                // Reached in two ways: the highlight has run its time, or the rows were released
                // during the fade and there is no node left to move. Going back to Inactive lets
                // row menus open again.
                m_reorderState = ReorderState::Inactive;
                VQ::TickBus::Handler::BusDisconnect();
                if (m_overlay)
                {
                    m_overlay->hide();
                }
            }
        }
        update();
    }
} // namespace VqToolsFramework
