#pragma once
// Shortcut routing. Several panels may bind the same key to different actions,
// so keys are not left to Qt's global shortcut map: the watcher of a context,
// installed on each widget assigned to it, triggers the enabled actions of that
// context whose shortcut matches the key chord; the registry's single
// ApplicationWatcher, on the application object, does the same for keys that
// reach a dock widget whose content belongs to a context, and swallows the key
// press that follows a handled shortcut override.

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

namespace VqToolsFramework
{
    class EditorActionContext;

    class ApplicationWatcher : public QObject
    {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
        void SetShortcutTriggeredFlag();

    private:
        bool m_shortcutTriggered = false;
    };

    class ActionContextWidgetWatcher : public QObject
    {
    public:
        ActionContextWidgetWatcher(ApplicationWatcher* applicationWatcher, EditorActionContext* actionContext);

        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Matches the key chord of the event against the context's actions and the widget's own.
        bool TriggerActiveActionsForWidget(const QWidget* widget, const QKeyEvent* keyEvent) const;

        //! Activates, context actions first, every enabled action whose shortcut
        //! equals the chord; returns whether any was activated.
        static bool TriggerActiveActionsWithShortcut(
            const QList<QAction*>& contextActions, const QList<QAction*>& widgetActions, const QKeyEvent* keyEvent);
        static bool TriggerActiveActionsWithShortcut(
            const QList<QAction*>& contextActions, const QList<QAction*>& widgetActions, const QKeySequence& keySequence);

    private:
        ApplicationWatcher* m_applicationWatcher = nullptr;
        EditorActionContext* m_actionContext = nullptr;
    };
} // namespace VqToolsFramework
