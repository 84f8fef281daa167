#include <VqToolsFramework/ToolsComponents/EditorComponentContextMenu.h>

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>

namespace VqToolsFramework::Components
{
    void AddContextMenuActions(EditorComponentBase& component, QMenu* menu)
    {
        VQStd::vector<ComponentContextMenuAction> entries;
        component.GetContextMenuActions(entries);
        if (!menu || entries.empty())
        {
            return;
        }
        if (!menu->actions().isEmpty())
        {
            menu->addSeparator();
        }
        for (ComponentContextMenuAction& entry : entries)
        {
            QAction* action = menu->addAction(QObject::staticMetaObject.tr(entry.m_text.c_str(), nullptr, -1));
            action->setShortcut(QKeySequence());
            action->setEnabled(entry.m_enabled);
            QObject::connect(action, &QAction::triggered, [triggered = std::move(entry.m_triggered)]()
            {
                if (triggered)
                {
                    triggered();
                }
            });
        }
    }
} // namespace VqToolsFramework::Components
