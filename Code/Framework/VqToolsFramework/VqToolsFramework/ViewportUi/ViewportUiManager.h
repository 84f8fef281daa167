#pragma once
// The handler of the viewport UI request bus for one viewport. It keeps the
// models of the overlay's clusters, switchers and text fields under ids of its
// own (one counter for the three kinds, never reused) and forwards every
// visual change to its display, the overlay window.
//
// The editor host makes one manager per viewport: ConnectViewportUiBus with
// the viewport id, InitializeViewportUi with the parent and render widgets,
// Update once per frame. Until InitializeViewportUi the models are kept but
// nothing is shown. Qt GUI thread only.

#include <VqToolsFramework/ViewportUi/ButtonGroup.h>
#include <VqToolsFramework/ViewportUi/ViewportUiDisplay.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <memory>

class QWidget;

namespace VqToolsFramework::ViewportUi
{
    class ViewportUiManager : public ViewportUiRequestBus::Handler
    {
    public:
        ViewportUiManager() = default;
        ~ViewportUiManager() override;

        void ConnectViewportUiBus(int viewportId);
        void DisconnectViewportUiBus();
        //! A second call warns and replaces the display and all its widgets; the models stay.
        void InitializeViewportUi(QWidget* parent, QWidget* renderOverlay);
        //! Once per frame: the display follows the render widget, then every widget follows its model.
        void Update();

        // ViewportUiRequestBus
        ClusterId CreateCluster(Alignment align) override;
        SwitcherId CreateSwitcher(Alignment align) override;
        void SetClusterActiveButton(ClusterId clusterId, ButtonId buttonId) override;
        void SetClusterDisableButton(ClusterId clusterId, ButtonId buttonId, bool disabled) override;
        void ClearClusterActiveButton(ClusterId clusterId) override;
        void SetSwitcherActiveButton(SwitcherId switcherId, ButtonId buttonId) override;
        void SetSwitcherDisableButton(SwitcherId switcherId, ButtonId buttonId, bool disabled) override;
        void SetClusterButtonLocked(ClusterId clusterId, ButtonId buttonId, bool isLocked) override;
        void SetClusterButtonTooltip(ClusterId clusterId, ButtonId buttonId, const VQStd::string& tooltip) override;
        void SetSwitcherButtonTooltip(SwitcherId switcherId, ButtonId buttonId, const VQStd::string& tooltip) override;
        ButtonId CreateClusterButton(ClusterId clusterId, const VQStd::string& icon) override;
        ButtonId CreateSwitcherButton(SwitcherId switcherId, const VQStd::string& icon, const VQStd::string& name) override;
        void RegisterClusterEventHandler(ClusterId clusterId, VQ::EventHandler<ButtonId>& handler) override;
        void RegisterSwitcherEventHandler(SwitcherId switcherId, VQ::EventHandler<ButtonId>& handler) override;
        void RemoveCluster(ClusterId clusterId) override;
        void RemoveSwitcher(SwitcherId switcherId) override;
        void RemoveSwitcherButton(SwitcherId switcherId, ButtonId buttonId) override;
        void SetClusterVisible(ClusterId clusterId, bool visible) override;
        void SetSwitcherVisible(SwitcherId switcherId, bool visible) override;
        void SetClusterGroupVisible(const VQStd::vector<ClusterId>& clusterGroup, bool visible) override;
        TextFieldId CreateTextField(
            const VQStd::string& labelText, const VQStd::string& textFieldDefaultText, TextFieldValidationType validationType) override;
        void SetTextFieldText(TextFieldId textFieldId, const VQStd::string& text) override;
        void RegisterTextFieldCallback(TextFieldId textFieldId, VQ::EventHandler<VQStd::string>& handler) override;
        void RemoveTextField(TextFieldId textFieldId) override;
        void SetTextFieldVisible(TextFieldId textFieldId, bool visible) override;
        void CreateViewportBorder(const VQStd::string& borderTitle, VQStd::optional<VQStd::function<void()>> backButtonCallback) override;
        bool GetViewportBorderVisible() const override;
        void ChangeViewportBorderText(const VQStd::string& borderTitle) override;
        void RemoveViewportBorder() override;
        void PressButton(ClusterId clusterId, ButtonId buttonId) override;
        void PressButton(SwitcherId switcherId, ButtonId buttonId) override;

        //! Null until InitializeViewportUi.
        Internal::ViewportUiDisplay* GetViewportUiDisplay() const { return m_viewportUi.get(); }

    protected:
        ClusterId RegisterNewCluster(std::shared_ptr<Internal::ButtonGroup> buttonGroup);
        SwitcherId RegisterNewSwitcher(std::shared_ptr<Internal::ButtonGroup> buttonGroup);
        TextFieldId RegisterNewTextField(std::shared_ptr<Internal::TextField> textField);
        void UpdateButtonGroupUi(Internal::ButtonGroup* buttonGroup);
        void UpdateSwitcherButtonGroupUi(Internal::ButtonGroup* buttonGroup);
        void UpdateTextFieldUi(Internal::TextField* textField);

    private:
        Internal::ButtonGroup* FindCluster(ClusterId clusterId);
        Internal::ButtonGroup* FindSwitcher(SwitcherId switcherId);
        Internal::TextField* FindTextField(TextFieldId textFieldId);
        void SetElementVisible(ViewportUiElementId elementId, bool visible);

        VQStd::unordered_map<ClusterId, std::shared_ptr<Internal::ButtonGroup>> m_clusterButtonGroups;
        VQStd::unordered_map<SwitcherId, std::shared_ptr<Internal::ButtonGroup>> m_switcherButtonGroups;
        VQStd::unordered_map<TextFieldId, std::shared_ptr<Internal::TextField>> m_textFields;
        //! Declared after the models, so that it goes first: its widgets hold the models.
        std::unique_ptr<Internal::ViewportUiDisplay> m_viewportUi;
        VQ::u64 m_idCounter = 0;
    };
} // namespace VqToolsFramework::ViewportUi
