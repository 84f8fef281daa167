// The Qt side of an editor component's context menu: the entries a component
// describes without Qt become actions of the inspector's menu.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>

namespace VqToolsFramework::Components
{
    void EditorComponentBase::AddContextMenuActions(QMenu* menu)
    {
        VQStd::vector<ComponentContextMenuAction> entries;
        GetContextMenuActions(entries);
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
