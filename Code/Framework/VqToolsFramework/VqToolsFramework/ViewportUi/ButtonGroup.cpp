/*
 * Holds the state of a set of buttons by id, together with the one highlighted id, and passes
 * presses on to connected handlers. State changes and presses are separate paths: a press only
 * signals, and it is up to a handler to change the highlight. Nothing here touches a widget, so a
 * change shows once the widget over the model is updated.
 */
#include <VqToolsFramework/ViewportUi/ButtonGroup.h>

#include <algorithm>

namespace VqToolsFramework::ViewportUi::Internal
{
    Button::Button(VQStd::string icon, ButtonId buttonId)
        : m_icon(std::move(icon))
        , m_buttonId(buttonId)
    {
    }

    Button::Button(VQStd::string icon, VQStd::string name, ButtonId buttonId)
        : m_icon(std::move(icon))
        , m_name(std::move(name))
        , m_buttonId(buttonId)
    {
    }

    ButtonId ButtonGroup::AddButton(const VQStd::string& icon, const VQStd::string& name)
    {
        ButtonId largest;
        // The map is unordered, so finding the largest id takes a full scan. With ids 1, 2 and 5
        // the new one is 6; the gap at 3 and 4 stays unused.
        for (const auto& [buttonId, button] : m_buttons)
        {
            largest = std::max(largest, buttonId);
        }
        const ButtonId newId(largest.Value() + 1);
        m_buttons.emplace(newId, name.empty() ? std::make_unique<Button>(icon, newId) : std::make_unique<Button>(icon, name, newId));
        return newId;
    }

    void ButtonGroup::RemoveButton(ButtonId buttonId)
    {
        // This frees the Button, so pointers handed out earlier by GetButton or GetButtons dangle.
        // An unknown id changes nothing.
        m_buttons.erase(buttonId);
    }

    Button* ButtonGroup::GetButton(ButtonId buttonId)
    {
        const auto found = m_buttons.find(buttonId);
        return found != m_buttons.end() ? found->second.get() : nullptr;
    }

    VQStd::vector<Button*> ButtonGroup::GetButtons()
    {
        // Filled in the map's order, which need not be the order in which the buttons were added.
        VQStd::vector<Button*> buttons;
        buttons.reserve(m_buttons.size());
        for (const auto& [buttonId, button] : m_buttons)
        {
            buttons.push_back(button.get());
        }
        return buttons;
    }

    void ButtonGroup::SetHighlightedButton(ButtonId buttonId)
    {
        Button* button = GetButton(buttonId);
        // Checked before anything changes, so a refused request leaves the present highlight as it
        // was.
        if (buttonId == m_highlightedButtonId || !button || button->m_state == Button::State::Disabled)
        {
            return;
        }
        if (Button* previous = GetButton(m_highlightedButtonId))
        {
            previous->m_state = Button::State::Deselected;
        }
        button->m_state = Button::State::Selected;
        m_highlightedButtonId = buttonId;
    }

    void ButtonGroup::ClearHighlightedButton()
    {
        if (m_highlightedButtonId == InvalidButtonId)
        {
            return;
        }
        // A highlighted button that was removed keeps its id here.
        if (Button* highlighted = GetButton(m_highlightedButtonId))
        {
            highlighted->m_state = Button::State::Deselected;
            m_highlightedButtonId = InvalidButtonId;
        }
    }

    void ButtonGroup::SetDisabledButton(ButtonId buttonId, bool disabled)
    {
        Button* button = GetButton(buttonId);
        if (!button)
        {
            return;
        }
        if (button->m_state == Button::State::Selected)
        {
            if (Button* highlighted = GetButton(m_highlightedButtonId))
            {
                highlighted->m_state = Button::State::Deselected;
            }
            // Selected and Disabled share one field, so the highlighted id has to be cleared here
            // too, or it would go on naming a button that is no longer Selected.
            m_highlightedButtonId = InvalidButtonId;
        }
        button->m_state = disabled ? Button::State::Disabled : Button::State::Deselected;
    }

    void ButtonGroup::PressButton(ButtonId buttonId)
    {
        m_buttonTriggeredEvent.Signal(buttonId);
    }

    void ButtonGroup::ConnectEventHandler(VQ::EventHandler<ButtonId>& handler)
    {
        handler.Connect(m_buttonTriggeredEvent);
    }

    TextField::TextField(VQStd::string labelText, VQStd::string fieldText, TextFieldValidationType validationType)
        : m_fieldText(std::move(fieldText))
        , m_labelText(std::move(labelText))
        , m_validationType(validationType)
    {
    }

    void TextField::ConnectEventHandler(VQ::EventHandler<VQStd::string>& handler)
    {
        handler.Connect(m_textEditedEvent);
    }
} // namespace VqToolsFramework::ViewportUi::Internal
