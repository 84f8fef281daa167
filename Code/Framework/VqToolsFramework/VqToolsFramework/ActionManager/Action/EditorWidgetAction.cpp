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
        return m_generator ? m_generator() : nullptr;
    }
} // namespace VqToolsFramework
