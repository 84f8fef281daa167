/*
 * Answers the viewport UI requests of one viewport by keeping a model for each cluster, switcher
 * and text field and mirroring it in a display that may or may not exist. A request looks its
 * model up by id, changes it, then pushes the result to the display through the element id stored
 * in the model. Unknown ids are ignored, and without a display the model changes still take effect
 * while requests that concern only the display are dropped. Update repeats the push for every
 * model once per call, so changes made to a model elsewhere show up too.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiManager.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::ViewportUi
{
    using Internal::ButtonGroup;
    using Internal::TextField;

    // Moving the pointer out leaves m_viewportUi null before the display is torn down, so a
    // request that arrives on the bus during teardown finds no display. The models are released
    // after that, and the bus connection is given up last.
    ViewportUiManager::~ViewportUiManager()
    {
        Internal::ViewportUiDisplay::Destroy(std::move(m_viewportUi));
        m_textFields.clear();
        m_switcherButtonGroups.clear();
        m_clusterButtonGroups.clear();
        ViewportUiRequestBus::Handler::BusDisconnect();
    }

    // Independent of the display: requests that arrive before InitializeViewportUi find
    // m_viewportUi null and can change only the models.
    void ViewportUiManager::ConnectViewportUiBus(int viewportId)
    {
        ViewportUiRequestBus::Handler::BusConnect(viewportId);
    }

    // Stops the requests only; the models and the display stay as they are.
    void ViewportUiManager::DisconnectViewportUiBus()
    {
        ViewportUiRequestBus::Handler::BusDisconnect();
    }

    // May be called again to move the UI to another parent or render widget. The models are kept,
    // but nothing here adds their widgets or the border to the new display, so callers have to
    // create those again.
    void ViewportUiManager::InitializeViewportUi(QWidget* parent, QWidget* renderOverlay)
    {
        // The models outlive the display and keep the element ids it gave them: the new display must not
        // hand those out again, or removing an old cluster would take a new element's widget with it.
        VQ::u64 elementIdsHandedOut = 0;
        if (m_viewportUi)
        {
            VQ_Warning("ViewportUi", false, "Viewport UI already initialized. Removing previous ViewportUiDisplay.");
            // Has to be read before the move below empties m_viewportUi. If the old display's last
            // id was 7, the first element of the new one gets 8, and a model still holding 7
            // matches nothing there.
            elementIdsHandedOut = m_viewportUi->GetElementIdsHandedOut();
            Internal::ViewportUiDisplay::Destroy(std::move(m_viewportUi));
        }
        m_viewportUi = std::make_unique<Internal::ViewportUiDisplay>(parent, renderOverlay, elementIdsHandedOut);
        m_viewportUi->InitializeUiOverlay();
    }

    void ViewportUiManager::Update()
    {
        if (!m_viewportUi)
        {
            return;
        }
        // The display goes first, so world-placed widgets and the overlay window are moved before
        // the contents are refreshed from the models.
        m_viewportUi->Update();
        for (const auto& [id, group] : m_clusterButtonGroups)
        {
            // The display is addressed by the element id stored in the model, not by the map key:
            // ClusterId and ViewportUiElementId are counted separately.
            m_viewportUi->UpdateCluster(group->GetViewportUiElementId());
        }
        for (const auto& [id, group] : m_switcherButtonGroups)
        {
            m_viewportUi->UpdateSwitcher(group->GetViewportUiElementId());
        }
        for (const auto& [id, textField] : m_textFields)
        {
            // In a text field's model, m_viewportId is the element id that the display wrote
            // there, not the number of a viewport.
            m_viewportUi->UpdateTextField(textField->m_viewportId);
        }
    }

    // The result is a borrowed pointer, null for an unknown id. The map's shared pointer keeps the
    // group alive, so the result must not be stored beyond the request.
    ButtonGroup* ViewportUiManager::FindCluster(ClusterId clusterId)
    {
        const auto found = m_clusterButtonGroups.find(clusterId);
        return found == m_clusterButtonGroups.end() ? nullptr : found->second.get();
    }

    ButtonGroup* ViewportUiManager::FindSwitcher(SwitcherId switcherId)
    {
        const auto found = m_switcherButtonGroups.find(switcherId);
        return found == m_switcherButtonGroups.end() ? nullptr : found->second.get();
    }

    TextField* ViewportUiManager::FindTextField(TextFieldId textFieldId)
    {
        const auto found = m_textFields.find(textFieldId);
        return found == m_textFields.end() ? nullptr : found->second.get();
    }

    ClusterId ViewportUiManager::RegisterNewCluster(std::shared_ptr<ButtonGroup> buttonGroup)
    {
        // Clusters, switchers and text fields draw from the same counter, so no two of them share
        // a number: a cluster 1 followed by a text field gives that field 2. The increment comes
        // first, so the counter holds the last id given out.
        const ClusterId id(++m_idCounter);
        m_clusterButtonGroups[id] = std::move(buttonGroup);
        return id;
    }

    SwitcherId ViewportUiManager::RegisterNewSwitcher(std::shared_ptr<ButtonGroup> buttonGroup)
    {
        const SwitcherId id(++m_idCounter);
        m_switcherButtonGroups[id] = std::move(buttonGroup);
        return id;
    }

    TextFieldId ViewportUiManager::RegisterNewTextField(std::shared_ptr<TextField> textField)
    {
        const TextFieldId id(++m_idCounter);
        // Must precede the move below, which leaves textField empty.
        textField->m_textFieldId = id;
        m_textFields[id] = std::move(textField);
        return id;
    }

    // Shows a model change at once instead of at the next Update. Both a missing display and a
    // null group are accepted, so callers need not check for either.
    void ViewportUiManager::UpdateButtonGroupUi(ButtonGroup* buttonGroup)
    {
        if (m_viewportUi && buttonGroup)
        {
            m_viewportUi->UpdateCluster(buttonGroup->GetViewportUiElementId());
        }
    }

    void ViewportUiManager::UpdateSwitcherButtonGroupUi(ButtonGroup* buttonGroup)
    {
        if (m_viewportUi && buttonGroup)
        {
            m_viewportUi->UpdateSwitcher(buttonGroup->GetViewportUiElementId());
        }
    }

    void ViewportUiManager::UpdateTextFieldUi(TextField* textField)
    {
        if (m_viewportUi && textField)
        {
            m_viewportUi->UpdateTextField(textField->m_viewportId);
        }
    }

    // Visibility is passed to the display and not noted in any model, so a request made without a
    // display is lost and is not made up for when one is created later.
    void ViewportUiManager::SetElementVisible(ViewportUiElementId elementId, bool visible)
    {
        if (!m_viewportUi)
        {
            return;
        }
        if (visible)
        {
            m_viewportUi->ShowViewportUiElement(elementId);
        }
        else
        {
            m_viewportUi->HideViewportUiElement(elementId);
        }
    }

    ClusterId ViewportUiManager::CreateCluster(Alignment align)
    {
        auto group = std::make_shared<ButtonGroup>();
        if (m_viewportUi)
        {
            // The display comes before registration for two reasons: it writes the element id into
            // the model, and the move in the return statement leaves group empty.
            m_viewportUi->AddCluster(group, align);
        }
        return RegisterNewCluster(std::move(group));
    }

    SwitcherId ViewportUiManager::CreateSwitcher(Alignment align)
    {
        auto group = std::make_shared<ButtonGroup>();
        if (m_viewportUi)
        {
            m_viewportUi->AddSwitcher(group, align);
        }
        return RegisterNewSwitcher(std::move(group));
    }

    // The highlight is stored in the model, so it is kept even when there is no display to show it
    // yet.
    void ViewportUiManager::SetClusterActiveButton(ClusterId clusterId, ButtonId buttonId)
    {
        if (auto* group = FindCluster(clusterId))
        {
            group->SetHighlightedButton(buttonId);
            UpdateButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetClusterDisableButton(ClusterId clusterId, ButtonId buttonId, bool disabled)
    {
        if (auto* group = FindCluster(clusterId))
        {
            group->SetDisabledButton(buttonId, disabled);
            UpdateButtonGroupUi(group);
        }
    }

    void ViewportUiManager::ClearClusterActiveButton(ClusterId clusterId)
    {
        if (auto* group = FindCluster(clusterId))
        {
            group->ClearHighlightedButton();
            UpdateButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetSwitcherActiveButton(SwitcherId switcherId, ButtonId buttonId)
    {
        if (auto* group = FindSwitcher(switcherId))
        {
            group->SetHighlightedButton(buttonId);
            // The switcher shows the choice even when the model refused it (a disabled button).
            if (m_viewportUi)
            {
                // Names the button to the widget directly, since a refresh from the model alone
                // would not show a choice that the model refused.
                m_viewportUi->SetSwitcherActiveButton(group->GetViewportUiElementId(), buttonId);
            }
            UpdateSwitcherButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetSwitcherDisableButton(SwitcherId switcherId, ButtonId buttonId, bool disabled)
    {
        if (auto* group = FindSwitcher(switcherId))
        {
            group->SetDisabledButton(buttonId, disabled);
            UpdateSwitcherButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetClusterButtonLocked(ClusterId clusterId, ButtonId buttonId, bool isLocked)
    {
        // The lock is handed to the display and not written to the model here, so without a
        // display the call does nothing.
        if (auto* group = FindCluster(clusterId); group && m_viewportUi)
        {
            m_viewportUi->SetClusterButtonLocked(group->GetViewportUiElementId(), buttonId, isLocked);
            UpdateButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetClusterButtonTooltip(ClusterId clusterId, ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (auto* group = FindCluster(clusterId); group && m_viewportUi)
        {
            m_viewportUi->SetClusterButtonTooltip(group->GetViewportUiElementId(), buttonId, tooltip);
            UpdateButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetSwitcherButtonTooltip(SwitcherId switcherId, ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (auto* group = FindSwitcher(switcherId); group && m_viewportUi)
        {
            m_viewportUi->SetSwitcherButtonTooltip(group->GetViewportUiElementId(), buttonId, tooltip);
            UpdateSwitcherButtonGroupUi(group);
        }
    }

    ButtonId ViewportUiManager::CreateClusterButton(ClusterId clusterId, const VQStd::string& icon)
    {
        auto* group = FindCluster(clusterId);
        if (!group)
        {
            return InvalidButtonId;
        }
        const ButtonId buttonId = group->AddButton(icon);
        if (m_viewportUi)
        {
            // The display is given a pointer to the button held by the group, not the id, so the
            // button has to be added to the model first.
            m_viewportUi->AddClusterButton(group->GetViewportUiElementId(), group->GetButton(buttonId));
        }
        return buttonId;
    }

    ButtonId ViewportUiManager::CreateSwitcherButton(SwitcherId switcherId, const VQStd::string& icon, const VQStd::string& name)
    {
        auto* group = FindSwitcher(switcherId);
        if (!group)
        {
            return InvalidButtonId;
        }
        const ButtonId buttonId = group->AddButton(icon, name);
        if (m_viewportUi)
        {
            m_viewportUi->AddSwitcherButton(group->GetViewportUiElementId(), group->GetButton(buttonId));
        }
        // Valid even without a display, because the button then exists in the model alone.
        return buttonId;
    }

    // The handler is connected to the model, so this works without a display. For an unknown id
    // the handler is left unconnected and the caller is not told.
    void ViewportUiManager::RegisterClusterEventHandler(ClusterId clusterId, VQ::EventHandler<ButtonId>& handler)
    {
        if (auto* group = FindCluster(clusterId))
        {
            group->ConnectEventHandler(handler);
        }
    }

    void ViewportUiManager::RegisterSwitcherEventHandler(SwitcherId switcherId, VQ::EventHandler<ButtonId>& handler)
    {
        if (auto* group = FindSwitcher(switcherId))
        {
            group->ConnectEventHandler(handler);
        }
    }

    void ViewportUiManager::RemoveCluster(ClusterId clusterId)
    {
        const auto found = m_clusterButtonGroups.find(clusterId);
        if (found == m_clusterButtonGroups.end())
        {
            return;
        }
        if (m_viewportUi)
        {
            // Done before the erase, because the element id is read from the model that the erase
            // releases.
            m_viewportUi->RemoveViewportUiElement(found->second->GetViewportUiElementId());
        }
        m_clusterButtonGroups.erase(found);
    }

    void ViewportUiManager::RemoveSwitcher(SwitcherId switcherId)
    {
        const auto found = m_switcherButtonGroups.find(switcherId);
        if (found == m_switcherButtonGroups.end())
        {
            return;
        }
        if (m_viewportUi)
        {
            m_viewportUi->RemoveViewportUiElement(found->second->GetViewportUiElementId());
        }
        m_switcherButtonGroups.erase(found);
    }

    // Acts on the widget through the display; without one the button stays where it is.
    void ViewportUiManager::RemoveSwitcherButton(SwitcherId switcherId, ButtonId buttonId)
    {
        if (auto* group = FindSwitcher(switcherId); group && m_viewportUi)
        {
            m_viewportUi->RemoveSwitcherButton(group->GetViewportUiElementId(), buttonId);
            UpdateSwitcherButtonGroupUi(group);
        }
    }

    void ViewportUiManager::SetClusterVisible(ClusterId clusterId, bool visible)
    {
        if (auto* group = FindCluster(clusterId))
        {
            SetElementVisible(group->GetViewportUiElementId(), visible);
        }
    }

    void ViewportUiManager::SetSwitcherVisible(SwitcherId switcherId, bool visible)
    {
        if (auto* group = FindSwitcher(switcherId))
        {
            SetElementVisible(group->GetViewportUiElementId(), visible);
        }
    }

    // Ids that name no cluster are skipped without stopping the loop, and an id listed twice just
    // gets the same state again.
    void ViewportUiManager::SetClusterGroupVisible(const VQStd::vector<ClusterId>& clusterGroup, bool visible)
    {
        for (const ClusterId clusterId : clusterGroup)
        {
            SetClusterVisible(clusterId, visible);
        }
    }

    TextFieldId ViewportUiManager::CreateTextField(
        const VQStd::string& labelText, const VQStd::string& textFieldDefaultText, TextFieldValidationType validationType)
    {
        auto textField = std::make_shared<TextField>(labelText, textFieldDefaultText, validationType);
        if (m_viewportUi)
        {
            // At this point the field has its element id but not yet its TextFieldId, which
            // RegisterNewTextField writes afterwards. AddTextField must not depend on it.
            m_viewportUi->AddTextField(textField);
        }
        return RegisterNewTextField(std::move(textField));
    }

    void ViewportUiManager::SetTextFieldText(TextFieldId textFieldId, const VQStd::string& text)
    {
        if (auto* textField = FindTextField(textFieldId))
        {
            // Replaces the text in the model first, because the refresh that follows takes only
            // the element id and not the new text.
            textField->m_fieldText = text;
            UpdateTextFieldUi(textField);
        }
    }

    void ViewportUiManager::RegisterTextFieldCallback(TextFieldId textFieldId, VQ::EventHandler<VQStd::string>& handler)
    {
        if (auto* textField = FindTextField(textFieldId))
        {
            textField->ConnectEventHandler(handler);
        }
    }

    void ViewportUiManager::RemoveTextField(TextFieldId textFieldId)
    {
        const auto found = m_textFields.find(textFieldId);
        if (found == m_textFields.end())
        {
            return;
        }
        // Same order as for clusters: the widget is taken down while the model that knows its
        // element id still exists.
        if (m_viewportUi)
        {
            m_viewportUi->RemoveViewportUiElement(found->second->m_viewportId);
        }
        m_textFields.erase(found);
    }

    void ViewportUiManager::SetTextFieldVisible(TextFieldId textFieldId, bool visible)
    {
        if (auto* textField = FindTextField(textFieldId))
        {
            SetElementVisible(textField->m_viewportId, visible);
        }
    }

    // Title and callback go straight to the display and are not kept here. A border requested
    // without a display never appears, and one that was showing is not carried over when
    // InitializeViewportUi replaces the display.
    void ViewportUiManager::CreateViewportBorder(const VQStd::string& borderTitle, VQStd::optional<VQStd::function<void()>> backButtonCallback)
    {
        if (m_viewportUi)
        {
            m_viewportUi->CreateViewportBorder(borderTitle, backButtonCallback);
        }
    }

    bool ViewportUiManager::GetViewportBorderVisible() const
    {
        return m_viewportUi && m_viewportUi->GetViewportBorderVisible();
    }

    void ViewportUiManager::ChangeViewportBorderText(const VQStd::string& borderTitle)
    {
        if (m_viewportUi)
        {
            // The pointer is good only while the caller's string lives, so the display has to copy
            // any text it keeps.
            m_viewportUi->ChangeViewportBorderText(borderTitle.c_str());
        }
    }

    void ViewportUiManager::RemoveViewportBorder()
    {
        if (m_viewportUi)
        {
            m_viewportUi->RemoveViewportBorder();
        }
    }

    // Presses the button in the model, with no widget or display involved. Nothing is pushed from
    // here, so a change this makes to the model is picked up by the next Update. The type of the
    // id selects between this overload and the one for switchers.
    void ViewportUiManager::PressButton(ClusterId clusterId, ButtonId buttonId)
    {
        if (auto* group = FindCluster(clusterId))
        {
            group->PressButton(buttonId);
        }
    }

    void ViewportUiManager::PressButton(SwitcherId switcherId, ButtonId buttonId)
    {
        if (auto* group = FindSwitcher(switcherId))
        {
            group->PressButton(buttonId);
        }
    }
} // namespace VqToolsFramework::ViewportUi
