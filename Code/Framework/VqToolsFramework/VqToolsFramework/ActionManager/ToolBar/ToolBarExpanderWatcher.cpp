/*
 * Builds and shows a pop-up menu when a mouse button event reaches a watched QToolButton, and
 * passes all other events on. The filter walks the actions of the button's parent tool bar, skips
 * those whose widget is visible, and adds an entry for the rest: a sub-menu, a freshly generated
 * widget, a separator or the registered action itself. Generating a widget runs outside code, so
 * the tool bar, menu and actions are held by guarded pointers and tested again on each round. The
 * menu then runs modally, and what was built for it is deleted afterwards.
 */
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarExpanderWatcher.h>

#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace VqToolsFramework
{
    ToolBarExpanderWatcher::ToolBarExpanderWatcher(QObject* parent)
        : QObject(parent)
    {
    }

    // Checks that the four managers are published but keeps no pointer to them. ToolBarManager's
    // constructor calls this, so the action and menu managers have to be registered before a tool
    // bar manager is made.
    void ToolBarExpanderWatcher::Initialize()
    {
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "EditorToolBar - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "EditorToolBar - Could not retrieve instance of ActionManagerInternalInterface");
        VQ_Assert(VQ::Interface<MenuManagerInterface>::Get(), "EditorToolBar - Could not retrieve instance of MenuManagerInterface");
        VQ_Assert(VQ::Interface<MenuManagerInternalInterface>::Get(), "EditorToolBar - Could not retrieve instance of MenuManagerInternalInterface");
    }

    bool ToolBarExpanderWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        const bool isMouseButton = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick;
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!isMouseButton || button == nullptr)
        {
            return QObject::eventFilter(watched, event);
        }

        button->setPopupMode(QToolButton::InstantPopup);
        // The widget factories asked below are outside code that may delete the tool bar, and with it this
        // button, the menu being built and this watcher: the building then ends and no menu is shown.
        const QPointer<QToolBar> toolBar = qobject_cast<QToolBar*>(button->parentWidget());
        // The menu runs its own event loop, in which the tool bar may be rebuilt and this button, and the
        // menu with it, destroyed: the menu is watched and deleted here only while it lives.
        const QPointer<QMenu> menu = new QMenu(button);
        // Has no parent, so nothing else deletes it: every way out below must do so. It takes in
        // the generated widgets and their wrapping actions, which therefore go with it.
        auto* container = new QWidget();
        if (toolBar != nullptr)
        {
            // The list from the tool bar holds plain pointers, and a factory run for one entry may
            // delete the action of a later one. Guarding each pointer lets the walk find null
            // there instead of a dangling address.
            const QList<QPointer<QAction>> actions = [&toolBar]
            {
                QList<QPointer<QAction>> guarded;
                for (QAction* action : toolBar->actions())
                {
                    guarded.append(action);
                }
                return guarded;
            }();
            for (const QPointer<QAction>& action : actions)
            {
                if (toolBar == nullptr || menu == nullptr)
                {
                    delete container;
                    return true;
                }
                if (action == nullptr)
                {
                    continue;
                }
                // An action without a widget in the tool bar gives null here and counts as hidden,
                // so it gets a menu entry too.
                QWidget* shown = toolBar->widgetForAction(action);
                if (shown != nullptr && shown->isVisible())
                {
                    continue;
                }
                // The action's object name serves as the identifier by which the managers are
                // asked for the menu, widget or action.
                const VQStd::string identifier = action->objectName().toUtf8().constData();
                // Asked anew for every entry: a factory may have replaced the manager.
                ActionManagerInternalInterface* actionManager = VQ::Interface<ActionManagerInternalInterface>::Get();
                if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
                {
                    auto* toolButton = qobject_cast<QToolButton*>(widgetAction->defaultWidget());
                    // A tool button that carries a menu is offered as a sub-menu, looked up under
                    // the entry's own identifier. If the menu manager is gone or knows no such
                    // menu, the entry is left out.
                    if (toolButton != nullptr && toolButton->menu() != nullptr)
                    {
                        MenuManagerInternalInterface* menuManager = VQ::Interface<MenuManagerInternalInterface>::Get();
                        if (QMenu* subMenu = menuManager ? menuManager->GetMenu(identifier) : nullptr)
                        {
                            menu->addMenu(subMenu);
                        }
                    }
                    else if (QWidget* widget =
                                 actionManager ? actionManager->GenerateWidgetFromWidgetAction(identifier) : nullptr)
                    {
                        // Done before the menu is tested, so that the widget has an owner even if
                        // its own factory has just destroyed the menu.
                        widget->setParent(container);
                        if (menu == nullptr)
                        {
                            continue;
                        }
                        auto* copy = new QWidgetAction(container);
                        copy->setDefaultWidget(widget);
                        menu->addAction(copy);
                    }
                }
                else if (action->isSeparator())
                {
                    menu->addSeparator();
                }
                else if (QAction* registered = actionManager ? actionManager->GetAction(identifier) : nullptr)
                {
                    // The registered action itself goes in, not a copy, so its text, enabled state
                    // and handlers are the same as elsewhere. The menu does not take ownership of
                    // it.
                    menu->addAction(registered);
                }
            }
        }

        if (menu == nullptr)
        {
            delete container;
            return true;
        }
        const QPointF globalPosition = static_cast<QMouseEvent*>(event)->globalPos();
        menu->exec(globalPosition.toPoint());
        // The guarded pointer is null if the menu was destroyed while it was open, and deleting
        // null does nothing.
        delete menu.data();
        delete container;
        return true;
    }
} // namespace VqToolsFramework
