/*
 * Keeps the record of one action context: the identifiers and QActions of its actions, its modes
 * and the active mode. It validates nothing and owns no action, so both are left to the caller.
 */
#include <VqToolsFramework/ActionManager/Action/EditorActionContext.h>

#include <VqToolsFramework/ActionManager/Action/EditorAction.h>

namespace VqToolsFramework
{
    EditorActionContext::EditorActionContext(VQStd::string identifier, VQStd::string name)
        : m_identifier(std::move(identifier))
        , m_name(std::move(name))
    {
    }

    void EditorActionContext::AddAction(EditorAction* action)
    {
        m_actionIdentifiers.insert(action->GetActionIdentifier());
        // Unlike the identifier set, the list keeps duplicates: an action added twice would have
        // one identifier but two entries here.
        m_actions.append(action->GetAction());
    }

    bool EditorActionContext::HasMode(const VQStd::string& modeIdentifier) const
    {
        return m_modes.count(modeIdentifier) != 0;
    }

    void EditorActionContext::AddMode(VQStd::string modeIdentifier)
    {
        m_modes.insert(std::move(modeIdentifier));
    }

    bool EditorActionContext::SetActiveMode(VQStd::string modeIdentifier)
    {
        // Compared before the move below, which leaves the argument's value unspecified. Whether
        // the mode was added is not checked.
        const bool changed = modeIdentifier != m_activeMode;
        m_activeMode = std::move(modeIdentifier);
        return changed;
    }

    VQStd::string EditorActionContext::GetActiveMode() const
    {
        return m_activeMode;
    }

    const QList<QAction*>& EditorActionContext::GetActions()
    {
        return m_actions;
    }

    // The callback returns true to go on and false to end the walk early.
    void EditorActionContext::IterateActionIdentifiers(const VQStd::function<bool(const VQStd::string&)>& callback) const
    {
        for (const VQStd::string& identifier : m_actionIdentifiers)
        {
            if (!callback(identifier))
            {
                return;
            }
        }
    }
} // namespace VqToolsFramework
