#pragma once
// A horizontal strip over the viewport: the first item shows the active
// choice with its name, the others are icons to switch to. All its icons are
// tinted white. Pressing an icon signals the group; the caller then makes it
// the active button.

#include <VqToolsFramework/ViewportUi/ButtonGroup.h>
#include <VqToolsFramework/ViewportUi/ViewportUiWidgetCallbacks.h>

#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiSwitcher : public QToolBar
    {
        Q_OBJECT

    public:
        explicit ViewportUiSwitcher(std::shared_ptr<ButtonGroup> buttonGroup);
        ~ViewportUiSwitcher() override;

        void AddButton(Button* button);
        //! Also removes the button from the group; removing the active one activates the next id when it exists.
        void RemoveButton(ButtonId buttonId);
        void SetActiveButton(ButtonId buttonId);
        void SetButtonTooltip(ButtonId buttonId, const VQStd::string& tooltip);
        void Update();

        const QToolButton* GetActiveButton() const { return m_activeButton; }
        ButtonId GetActiveButtonId() const { return m_activeButtonId; }

    private:
        QToolButton* m_activeButton = nullptr;
        ButtonId m_activeButtonId;
        std::shared_ptr<ButtonGroup> m_buttonGroup;
        VQStd::unordered_map<ButtonId, QPointer<QAction>> m_buttonActionMap;
        ViewportUiWidgetCallbacks m_widgetCallbacks;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
