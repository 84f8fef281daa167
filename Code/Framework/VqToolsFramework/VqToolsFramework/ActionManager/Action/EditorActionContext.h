#pragma once
// A scope of registered actions, bound by the editor host to a main window or
// a panel: its modes (always "default" and any registered later), the active
// one, and its actions' QActions in registration order so that the shortcut
// routing can scan them without touching the registry's tables.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QList>

class QAction;

namespace VqToolsFramework
{
    class EditorAction;

    class EditorActionContext
    {
    public:
        EditorActionContext(VQStd::string identifier, VQStd::string name);

        void AddAction(EditorAction* action);

        bool HasMode(const VQStd::string& modeIdentifier) const;
        void AddMode(VQStd::string modeIdentifier);
        //! True when the mode differs from the previous active mode.
        bool SetActiveMode(VQStd::string modeIdentifier);
        VQStd::string GetActiveMode() const;

        //! Not owned: each EditorAction owns its QAction.
        const QList<QAction*>& GetActions();
        //! Stops after the first call that returns false.
        void IterateActionIdentifiers(const VQStd::function<bool(const VQStd::string&)>& callback) const;

    private:
        VQStd::string m_identifier;
        VQStd::string m_name;
        VQStd::string m_activeMode = "default";
        VQStd::set<VQStd::string> m_modes = { "default" };
        VQStd::set<VQStd::string> m_actionIdentifiers;
        QList<QAction*> m_actions;
    };
} // namespace VqToolsFramework
