#include <VqToolsFramework/ActionManager/Action/ActionContextWidgetWatcher.h>

#include <VqToolsFramework/ActionManager/Action/EditorActionContext.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QWidget>

namespace VqToolsFramework
{
    namespace
    {
        // One chord: the key and Shift, Control, Alt and Meta; keypad and
        // group-switch modifiers are dropped so Ctrl+Keypad-5 matches Ctrl+5.
        QKeySequence KeySequenceOf(const QKeyEvent* keyEvent)
        {
            const int modifiers = static_cast<int>(keyEvent->modifiers()) & 0x1E000000;
            return QKeySequence(keyEvent->key() | modifiers);
        }
    } // namespace

    bool ApplicationWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::KeyPress)
        {
            if (m_shortcutTriggered)
            {
                m_shortcutTriggered = false;
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::ShortcutOverride)
        {
            return false;
        }
        m_shortcutTriggered = false;
        auto* dockWidget = qobject_cast<QDockWidget*>(watched);
        if (dockWidget == nullptr)
        {
            return false;
        }
        QWidget* content = dockWidget->widget();
        if (content == nullptr)
        {
            return false;
        }
        const QVariant contextProperty = content->property(ActionContextWidgetIdentifierProperty);
        if (!contextProperty.isValid())
        {
            return false;
        }
        const QByteArray contextIdentifier = contextProperty.toString().toUtf8();
        auto* registry = VQ::Interface<ActionManagerInternalInterface>::Get();
        ActionContextWidgetWatcher* watcher =
            registry ? registry->GetActionContextWidgetWatcher(VQStd::string(contextIdentifier.constData())) : nullptr;
        if (watcher == nullptr)
        {
            VQ_Assert(false, "Unable to find widget watcher for action context: %s", contextIdentifier.constData());
            // Leave the key to Qt so that it stays usable.
            return false;
        }
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // As for a widget of the context: holding the key down runs the action once, not once per repeat.
        if (keyEvent->isAutoRepeat() || !watcher->TriggerActiveActionsForWidget(content, keyEvent))
        {
            return false;
        }
        m_shortcutTriggered = true;
        event->accept();
        return true;
    }

    void ApplicationWatcher::SetShortcutTriggeredFlag()
    {
        m_shortcutTriggered = true;
    }

    ActionContextWidgetWatcher::ActionContextWidgetWatcher(ApplicationWatcher* applicationWatcher, EditorActionContext* actionContext)
        : m_applicationWatcher(applicationWatcher)
        , m_actionContext(actionContext)
    {
    }

    bool ActionContextWidgetWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        const QList<QAction*> noActions;
        const QList<QAction*>& contextActions = m_actionContext ? m_actionContext->GetActions() : noActions;
        const QList<QAction*> widgetActions = widget ? widget->actions() : QList<QAction*>();
        if (event->type() == QEvent::ShortcutOverride)
        {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            // A triggered action may reset the registry, which deletes this watcher: nothing of it is read afterwards.
            const QPointer<ApplicationWatcher> applicationWatcher(m_applicationWatcher);
            // Holding a key down triggers its action once.
            if (keyEvent->isAutoRepeat() || !TriggerActiveActionsWithShortcut(contextActions, widgetActions, keyEvent))
            {
                return false;
            }
            if (applicationWatcher)
            {
                applicationWatcher->SetShortcutTriggeredFlag();
            }
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Shortcut)
        {
            return TriggerActiveActionsWithShortcut(contextActions, widgetActions, static_cast<QShortcutEvent*>(event)->key());
        }
        return false;
    }

    bool ActionContextWidgetWatcher::TriggerActiveActionsForWidget(const QWidget* widget, const QKeyEvent* keyEvent) const
    {
        const QList<QAction*> noActions;
        return TriggerActiveActionsWithShortcut(
            m_actionContext ? m_actionContext->GetActions() : noActions, widget ? widget->actions() : noActions, keyEvent);
    }

    bool ActionContextWidgetWatcher::TriggerActiveActionsWithShortcut(
        const QList<QAction*>& contextActions, const QList<QAction*>& widgetActions, const QKeyEvent* keyEvent)
    {
        return TriggerActiveActionsWithShortcut(contextActions, widgetActions, KeySequenceOf(keyEvent));
    }

    bool ActionContextWidgetWatcher::TriggerActiveActionsWithShortcut(
        const QList<QAction*>& contextActions, const QList<QAction*>& widgetActions, const QKeySequence& keySequence)
    {
        // Guarded: a triggered action may delete a later one, as a handler that closes its panel deletes the panel's actions,
        // or disable it, as a handler that changes the editor's mode does; a disabled action does not run.
        QList<QPointer<QAction>> matching;
        for (const QList<QAction*>* list : { &contextActions, &widgetActions })
        {
            for (QAction* action : *list)
            {
                if (action->isEnabled() && action->shortcut() == keySequence)
                {
                    matching.append(action);
                }
            }
        }
        for (const QPointer<QAction>& action : matching)
        {
            if (action && action->isEnabled())
            {
                action->activate(QAction::Trigger);
            }
        }
        return !matching.isEmpty();
    }
} // namespace VqToolsFramework
