#pragma once
// One registered action of the action manager. It owns the QAction that menus,
// toolbars and shortcuts use (its object name is the action identifier), keeps
// the texts, handler and state callbacks the action was registered with, and
// recomputes the QAction's checked and enabled flags on Update, telling the
// ActionManagerNotificationBus when either changed. Only the registry creates
// and deletes these; deleting one removes its QAction from every surface.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

#include <QIcon>
#include <QObject>

class QAction;

namespace VqToolsFramework
{
    class EditorAction : public QObject
    {
        Q_OBJECT
    public:
        //! Fetches the registered ActionManagerInterface that every action asks
        //! for its context's active mode; asserts and stays null when none is registered.
        static void Initialize();

        EditorAction(VQStd::string contextIdentifier, VQStd::string identifier, VQStd::string name, VQStd::string description,
            VQStd::string category, VQStd::string iconPath, ActionVisibility menuVisibility, ActionVisibility toolBarVisibility,
            VQStd::function<void()> handler, VQStd::function<bool()> updateCallback);

        const VQStd::string& GetActionIdentifier() const;
        const VQStd::string& GetActionContextIdentifier() const;
        const VQStd::string& GetName() const;
        const VQStd::string& GetDescription() const;
        const VQStd::string& GetCategory() const;
        const VQStd::string& GetIconPath() const;
        ActionVisibility GetMenuVisibility() const;
        ActionVisibility GenerateToolBarVisibility() const;

        QAction* GetAction();
        const QAction* GetAction() const;

        void SetName(VQStd::string name);
        void SetDescription(VQStd::string description);
        void SetCategory(VQStd::string category);
        //! Keeps the previous icon when none loads from the path, and then forgets the path.
        void SetIconPath(VQStd::string iconPath);

        bool IsEnabled() const;
        bool IsCheckable();
        bool HasEnabledStateCallbacks() const;
        //! An empty callback is ignored; otherwise the action is updated at once.
        void AddEnabledStateCallback(VQStd::function<bool()> enabledStateCallback);
        void AssignToMode(VQStd::string modeIdentifier);
        //! Active in every mode when no mode is assigned.
        bool IsActiveInCurrentMode() const;

        //! Runs the handler whatever the enabled state, then updates.
        void Trigger();
        void Update();

        //! The shortcut in Qt's portable text; empty when there is none.
        VQStd::string GetHotKey() const;
        //! Routes the shortcut to the widgets of the action's context and shows
        //! it in the tool tip; an empty text removes the shortcut.
        void SetHotKey(const VQStd::string& hotKey);

    private:
        void UpdateIconFromPath();
        void UpdateTooltipText();

        QAction* m_action = nullptr;
        QIcon m_icon;
        VQStd::string m_contextIdentifier;
        VQStd::string m_identifier;
        VQStd::string m_name;
        VQStd::string m_description;
        VQStd::string m_category;
        VQStd::string m_iconPath;
        VQStd::function<void()> m_handler;
        VQStd::function<bool()> m_updateCallback;
        VQStd::vector<VQStd::function<bool()>> m_enabledStateCallbacks;
        bool m_updating = false;
        ActionVisibility m_menuVisibility;
        ActionVisibility m_toolBarVisibility;
        VQStd::set<VQStd::string> m_modes;
    };
} // namespace VqToolsFramework
