#pragma once
// One registered action: the QAction the action manager made for it (its
// object name is the action identifier) with the name and description it was
// registered with. Hot keys are applied here so that the shortcut, its
// routing and the tool tip that shows it always agree.

#include <VqCore/std/string/string.h>

class QAction;
class QWidget;

namespace VqToolsFramework
{
    class EditorAction
    {
    public:
        EditorAction(QWidget* parentWidget, const VQStd::string& identifier, const VQStd::string& name, const VQStd::string& description);
        ~EditorAction();
        EditorAction(const EditorAction&) = delete;
        EditorAction& operator=(const EditorAction&) = delete;

        QAction* GetAction() const;

        //! Routes the shortcut to the widgets of the action's context and
        //! shows it in the tool tip; an empty text removes the shortcut.
        void SetHotKey(const VQStd::string& hotKey);

    private:
        void UpdateTooltipText();

        QAction* m_action = nullptr;
        VQStd::string m_name;
        VQStd::string m_description;
    };
} // namespace VqToolsFramework
