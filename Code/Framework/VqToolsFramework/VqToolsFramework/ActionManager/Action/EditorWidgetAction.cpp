#include <VqToolsFramework/ActionManager/Action/EditorWidgetAction.h>

namespace VqToolsFramework
{
    EditorWidgetAction::EditorWidgetAction(
        VQStd::string identifier, VQStd::string name, VQStd::string category, VQStd::function<QWidget*()> generator)
        : m_identifier(std::move(identifier))
        , m_name(std::move(name))
        , m_category(std::move(category))
        , m_generator(std::move(generator))
    {
    }

    const VQStd::string& EditorWidgetAction::GetName() const { return m_name; }
    void EditorWidgetAction::SetName(VQStd::string name) { m_name = std::move(name); }
    const VQStd::string& EditorWidgetAction::GetCategory() const { return m_category; }
    void EditorWidgetAction::SetCategory(VQStd::string category) { m_category = std::move(category); }

    QWidget* EditorWidgetAction::GenerateWidget() const
    {
        // A generator that asks for its own widget would recurse without end: that request gets nothing.
        if (!m_generator || *m_generating)
        {
            return nullptr;
        }
        // The generator may empty the registry and so destroy this action while it runs: it runs from a copy,
        // and the flag it raises is shared with this frame so that lowering it touches nothing of the action.
        const std::shared_ptr<bool> generating = m_generating;
        const VQStd::function<QWidget*()> generator = m_generator;
        *generating = true;
        QWidget* widget = generator();
        *generating = false;
        return widget;
    }
} // namespace VqToolsFramework
