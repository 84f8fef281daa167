#pragma once
// A vertical strip of icon buttons over the viewport, one per button of its
// group. Pressing a button signals the group; the buttons' checked and
// enabled look follows the group's model whenever Update runs. One button at
// a time may show a lock over its icon.

#include <VqToolsFramework/ViewportUi/ButtonGroup.h>
#include <VqToolsFramework/ViewportUi/ViewportUiWidgetCallbacks.h>

#include <QAction>
#include <QPointer>
#include <QToolBar>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiCluster : public QToolBar
    {
        Q_OBJECT

    public:
        explicit ViewportUiCluster(std::shared_ptr<ButtonGroup> buttonGroup);

        void RegisterButton(Button* button);
        void AddClusterAction(QAction* action, const VQStd::function<void()>& callback, const VQStd::function<void(QAction*)>& updateCallback);
        void RemoveClusterAction(QAction* action);
        //! Leaves the model alone.
        void RemoveButton(ButtonId buttonId);
        //! Locking a second button gives the first its plain icon back.
        void SetButtonLocked(ButtonId buttonId, bool isLocked);
        void SetButtonTooltip(ButtonId buttonId, const VQStd::string& tooltip);
        void Update();
        ViewportUiWidgetCallbacks GetWidgetCallbacks() const { return m_widgetCallbacks; }

    private:
        std::shared_ptr<ButtonGroup> m_buttonGroup;
        VQStd::unordered_map<ButtonId, QPointer<QAction>> m_buttonActionMap;
        ViewportUiWidgetCallbacks m_widgetCallbacks;
        VQStd::optional<ButtonId> m_lockedButtonId;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
