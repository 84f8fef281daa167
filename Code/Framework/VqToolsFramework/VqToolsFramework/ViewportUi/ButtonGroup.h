#pragma once
// The models behind the viewport overlay's widgets: a button, the group of
// buttons a cluster or switcher shows (at most one highlighted, the one named
// by its highlighted id, when changed only through its own operations), and a
// text field. Callers change the models; the widgets follow them. Qt GUI
// thread only.

#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    struct Button
    {
        enum class State : VQ::u32
        {
            Selected = 0,
            Deselected = 1,
            Disabled = 2,
        };

        Button(VQStd::string icon, ButtonId buttonId);
        Button(VQStd::string icon, VQStd::string name, ButtonId buttonId);

        VQStd::string m_icon;
        //! Empty for cluster buttons; shown beside the icon of a switcher's active button.
        VQStd::string m_name;
        State m_state = State::Deselected;
        ButtonId m_buttonId;
    };

    class ButtonGroup
    {
    public:
        //! The new id is the largest in the group plus one (1 in an empty group), so a freed top id comes back.
        ButtonId AddButton(const VQStd::string& icon, const VQStd::string& name = VQStd::string());
        void RemoveButton(ButtonId buttonId);
        //! Null when the group has no such button.
        Button* GetButton(ButtonId buttonId);
        VQStd::vector<Button*> GetButtons();

        //! Nothing for the highlighted, a missing or a disabled button.
        void SetHighlightedButton(ButtonId buttonId);
        void ClearHighlightedButton();
        //! Disabling the highlighted button clears the highlight; enabling never restores it.
        void SetDisabledButton(ButtonId buttonId, bool disabled);
        //! Signals the group's handlers; checks nothing and changes no state.
        void PressButton(ButtonId buttonId);
        void ConnectEventHandler(VQ::EventHandler<ButtonId>& handler);

        void SetViewportUiElementId(ViewportUiElementId viewportUiElementId) { m_viewportUiId = viewportUiElementId; }
        ViewportUiElementId GetViewportUiElementId() const { return m_viewportUiId; }
        ButtonId GetHighlightedButtonId() const { return m_highlightedButtonId; }

    private:
        VQ::Event<ButtonId> m_buttonTriggeredEvent;
        ViewportUiElementId m_viewportUiId;
        VQStd::unordered_map<ButtonId, std::unique_ptr<Button>> m_buttons;
        ButtonId m_highlightedButtonId;
    };

    struct TextField
    {
        //! Label first, although the field text is declared first.
        TextField(VQStd::string labelText, VQStd::string fieldText, TextFieldValidationType validationType);

        void ConnectEventHandler(VQ::EventHandler<VQStd::string>& handler);

        VQStd::string m_fieldText;
        VQStd::string m_labelText;
        TextFieldValidationType m_validationType;
        TextFieldId m_textFieldId;
        ViewportUiElementId m_viewportId;
        //! Signalled with the new text after each edit by the user.
        VQ::Event<VQStd::string> m_textEditedEvent;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
