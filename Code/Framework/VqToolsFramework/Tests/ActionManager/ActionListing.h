#pragma once
// What a menu or a tool bar that an action manager fills lists, as the action
// manager tests compare it: one line per action, in order.

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>

#include <string>
#include <vector>

namespace VqTest
{
    //! Action texts, "---" for separators, "[title]" for sub-menus, "menu:<text>" for a tool bar's drop-down
    //! button and "widget:<object name>" for any other widget ("widget" for one without a name).
    inline std::vector<std::string> Listing(const QWidget* container)
    {
        std::vector<std::string> listing;
        for (QAction* action : container->actions())
        {
            if (action->isSeparator())
            {
                listing.push_back("---");
            }
            else if (action->menu() != nullptr)
            {
                listing.push_back("[" + action->menu()->title().toStdString() + "]");
            }
            else if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
            {
                const std::string name = action->objectName().toStdString();
                auto* button = qobject_cast<QToolButton*>(widgetAction->defaultWidget());
                listing.push_back(button != nullptr ? "menu:" + button->defaultAction()->text().toStdString()
                                  : name.empty()    ? std::string("widget")
                                                    : "widget:" + name);
            }
            else
            {
                listing.push_back(action->text().toStdString());
            }
        }
        return listing;
    }
} // namespace VqTest
