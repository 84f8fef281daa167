#include <VqToolsFramework/ActionManager/Action/EditorAction.h>

#include <QAction>
#include <QKeySequence>

namespace VqToolsFramework
{
    EditorAction::EditorAction(QWidget* parentWidget, const VQStd::string& identifier, const VQStd::string& name, const VQStd::string& description)
        : m_action(new QAction(QString::fromUtf8(name.c_str()), parentWidget))
        , m_name(name)
        , m_description(description)
    {
        m_action->setObjectName(QString::fromUtf8(identifier.c_str()));
        UpdateTooltipText();
    }

    EditorAction::~EditorAction()
    {
        delete m_action;
    }

    QAction* EditorAction::GetAction() const
    {
        return m_action;
    }

    void EditorAction::SetHotKey(const VQStd::string& hotKey)
    {
        m_action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_action->setShortcut(QKeySequence(QString::fromUtf8(hotKey.c_str()), QKeySequence::NativeText));
        UpdateTooltipText();
    }

    void EditorAction::UpdateTooltipText()
    {
        QString text = QString::fromUtf8(m_name.c_str());
        if (!m_action->shortcut().isEmpty())
        {
            text += QStringLiteral(" (%1)").arg(m_action->shortcut().toString(QKeySequence::NativeText));
        }
        if (!m_description.empty())
        {
            text += QStringLiteral("\n") + QString::fromUtf8(m_description.c_str());
        }
        m_action->setToolTip(text);
    }
} // namespace VqToolsFramework
