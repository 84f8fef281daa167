/*
 * Draws one container action button from its DOM node and turns a click into that node's
 * activation. SetValueFromDom stores the node through the base class, then picks icon and tooltip
 * from a fixed table by action. Most clicks go straight to the base class, but a remove-all click
 * is deferred to the event loop, where AskThenClear puts a question first. A node counter ties the
 * deferred call and the open question to the node that was clicked, so an answer that arrives
 * after a node change or reset does nothing.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/ContainerActionButtonHandler.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Debug/Report.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace VqToolsFramework
{
    namespace
    {
        using VQ::DocumentPropertyEditor::Nodes::ContainerAction;

        struct ActionLook
        {
            ContainerAction m_action;
            const char* m_iconPath;
            const char* m_toolTip;
        };

        // Entries are found by comparing m_action, so their order is free. The tooltips are only
        // marked for translation here; the lookup in SetValueFromDom must use the same
        // "QToolButton" context.
        const ActionLook ActionLooks[] = {
            {ContainerAction::AddElement, ":/stylesheet/img/UI20/add-16.svg", QT_TRANSLATE_NOOP("QToolButton", "Add new child element")},
            {ContainerAction::RemoveElement, ":/stylesheet/img/UI20/delete-16.svg", QT_TRANSLATE_NOOP("QToolButton", "Remove this element")},
            {ContainerAction::RemoveAllElements, ":/stylesheet/img/UI20/delete-16.svg", QT_TRANSLATE_NOOP("QToolButton", "Remove all elements")},
            {ContainerAction::MoveElementUp, ":/stylesheet/img/indicator-arrow-up.svg", QT_TRANSLATE_NOOP("QToolButton", "move this element up")},
            {ContainerAction::MoveElementDown, ":/stylesheet/img/indicator-arrow-down.svg", QT_TRANSLATE_NOOP("QToolButton", "move this element down")},
        };

        //! Each icon is loaded once, on first use, and kept until the process ends.
        const QIcon& IconOf(std::size_t lookIndex)
        {
            // Runs parallel to ActionLooks, null meaning not loaded yet. Plain pointers are used
            // so that no QIcon destructor runs at exit, after Qt's application object is gone.
            static QIcon* s_icons[std::size(ActionLooks)] = {};
            if (!s_icons[lookIndex])
            {
                s_icons[lookIndex] = new QIcon(QString::fromUtf8(ActionLooks[lookIndex].m_iconPath));
            }
            return *s_icons[lookIndex];
        }
    } // namespace

    void ContainerActionButtonHandler::SetValueFromDom(const VQ::Dom::Value& node)
    {
        // Raised even when the action stays the same: a pending clear question concerns the old
        // node, not this one.
        ++m_nodeGeneration;
        GenericButtonHandler::SetValueFromDom(node);
        const ContainerAction action =
            VQ::DocumentPropertyEditor::Nodes::ContainerActionButton::Action.ReadFromNode(node).value_or(ContainerAction::AddElement);
        const VQ::s32 actionValue = static_cast<VQ::s32>(action);
        if (actionValue == m_action)
        {
            return;
        }
        m_action = actionValue;
        for (std::size_t index = 0; index < std::size(ActionLooks); ++index)
        {
            if (ActionLooks[index].m_action == action)
            {
                setIcon(IconOf(index));
                setToolTip(QCoreApplication::translate("QToolButton", ActionLooks[index].m_toolTip));
                return;
            }
        }
        // Reached only when the table has no entry for the action; the icon and tooltip of the
        // previous action then stay.
        VQ_Error("DPE", false, "ContainerActionButtonHandler::SetValueFromDom passed invalid action!");
    }

    bool ContainerActionButtonHandler::ResetToDefaults()
    {
        ++m_nodeGeneration;
        // m_action is kept, because the icon and tooltip still match it and the next node with the
        // same action can skip setting them.
        m_node = VQ::Dom::Value();
        return true;
    }

    void ContainerActionButtonHandler::OnClicked()
    {
        if (m_action == static_cast<VQ::s32>(ContainerAction::RemoveAllElements))
        {
            // Not inside the click: whatever closes the editor while the question waits would free this button in the
            // middle of its own mouse release.
            if (m_questionFor == m_nodeGeneration)
            {
                return;
            }
            m_questionFor = m_nodeGeneration;
            // With this as context object, Qt drops the call if the button is destroyed first. The
            // generation is copied at click time: clicked at 4 and given a new node (5) before the
            // timer fires, AskThenClear(4) returns without asking.
            QTimer::singleShot(0, this, [this, generation = m_nodeGeneration] { AskThenClear(generation); });
            return;
        }
        GenericButtonHandler::OnClicked();
    }

    void ContainerActionButtonHandler::AskThenClear(VQ::u64 nodeGeneration)
    {
        if (nodeGeneration != m_nodeGeneration)
        {
            return;
        }
        // A heap box under this button: it goes with the editor if the editor closes while it waits.
        const QPointer<ContainerActionButtonHandler> guard = this;
        const QMessageBox::StandardButton answer = VqQtComponents::ShowPlainMessage(QMessageBox::Question, this,
            QObject::tr("Clear container?"), QObject::tr("Are you sure you want to remove all elements from this container?"),
            QMessageBox::Yes | QMessageBox::No);
        // The question runs its own event loop, in which this button may be deleted; no member may
        // be touched before this check.
        if (!guard)
        {
            return;
        }
        // While the question for node 4 was open, a click on node 5 may have queued its own; that
        // newer mark must survive.
        if (m_questionFor == nodeGeneration)
        {
            m_questionFor.reset();
        }
        // The editor may have closed, or reused the button for another node, while the question waited.
        if (nodeGeneration != m_nodeGeneration || answer != QMessageBox::Yes)
        {
            return;
        }
        // Calls the base class directly, since this class's own OnClicked would queue the question
        // again.
        GenericButtonHandler::OnClicked();
    }
} // namespace VqToolsFramework
