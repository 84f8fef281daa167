/*
 * Builds one checkable tool bar action per button and ties it to the model with two callbacks. A
 * click runs the first, which signals the group; Update runs the second, which copies the button's
 * state from the group back to the action. Both reach the group through a weak pointer and know
 * the button only by its id, so either may go away before the action does. The action map leads
 * from a button id to its action for later icon, tooltip and removal calls.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiCluster.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/ViewportUi/ViewportUiInputScope.h>

#include <QPainter>
#include <QPixmap>

namespace VqToolsFramework::ViewportUi::Internal
{
    namespace
    {
        constexpr const char* LockedIconPath = ":/stylesheet/img/UI20/toolbar/Locked_Status.svg";
        constexpr int LockedIconSize = 24;

        QIcon PlainIcon(const Button& button)
        {
InitToolsFrameworkResources();
            return QIcon(QString::fromUtf8(button.m_icon.c_str()));
        }

        QIcon LockedIcon(const Button& button)
        {
            QPixmap pixmap(LockedIconSize, LockedIconSize);
            // A new pixmap holds undefined pixels, so it is cleared before the two images are
            // drawn over each other, the lock last.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.drawPixmap(0, 0, QPixmap(QString::fromUtf8(button.m_icon.c_str())));
InitToolsFrameworkResources();
            painter.drawPixmap(0, 0, QPixmap(LockedIconPath));
            // Painting has to end before the pixmap is copied into the icon.
            painter.end();
            QIcon icon;
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
            return icon;
        }
    } // namespace

    ViewportUiCluster::ViewportUiCluster(std::shared_ptr<ButtonGroup> buttonGroup)
        : QToolBar(nullptr)
        , m_buttonGroup(std::move(buttonGroup))
    {
        setOrientation(Qt::Vertical);
        setStyleSheet("background: black;");
        // Only buttons already in the group get an action here; one added later needs its own
        // RegisterButton call.
        for (Button* button : m_buttonGroup->GetButtons())
        {
            RegisterButton(button);
        }
    }

    void ViewportUiCluster::RegisterButton(Button* button)
    {
        if (!button)
        {
            return;
        }
        auto* action = new QAction(nullptr);
        action->setCheckable(true);
        action->setIcon(PlainIcon(*button));
        const ButtonId buttonId = button->m_buttonId;
        std::weak_ptr<ButtonGroup> group = m_buttonGroup;
        AddClusterAction(
            action,
            [group, buttonId]()
            {
                if (auto buttons = group.lock())
                {
                    // A named object, so that it lives until PressButton returns: a handler may
                    // remove this very cluster, and the widget has to outlast the click. The
                    // locked pointer likewise keeps the group alive during the call.
                    const ViewportUiInputScope click;
                    buttons->PressButton(buttonId);
                }
            },
            [group, buttonId](QAction* updated)
            {
                auto buttons = group.lock();
                const Button* model = buttons ? buttons->GetButton(buttonId) : nullptr;
                if (updated && model)
                {
                    updated->setEnabled(model->m_state != Button::State::Disabled);
                    // Qt flips a checkable action by itself on a click, so the model's state is
                    // written back here. setChecked does not emit triggered, so this cannot start
                    // another press.
                    updated->setChecked(model->m_state == Button::State::Selected);
                }
            });
        m_buttonActionMap.emplace(buttonId, QPointer<QAction>(action));
    }

    void ViewportUiCluster::AddClusterAction(
        QAction* action, const VQStd::function<void()>& callback, const VQStd::function<void(QAction*)>& updateCallback)
    {
        if (!action)
        {
            return;
        }
        // The tool bar shows the action without owning it: parent it here so it goes with the cluster.
        action->setParent(this);
        addAction(action);
        resize(minimumSizeHint());
        if (callback)
        {
            // The cluster as context object ends the connection when the cluster is destroyed.
            connect(action, &QAction::triggered, this, [callback]() { callback(); });
        }
        m_widgetCallbacks.AddWidget(QPointer<QObject>(action),
            [updateCallback](QPointer<QObject> object)
            {
                if (updateCallback)
                {
                    // The cast gives null for an object already deleted, so an update callback has
                    // to accept null.
                    updateCallback(qobject_cast<QAction*>(object.data()));
                }
            });
    }

    void ViewportUiCluster::RemoveClusterAction(QAction* action)
    {
        removeAction(action);
        m_widgetCallbacks.RemoveWidget(QPointer<QObject>(action));
        resize(minimumSizeHint());
    }

    void ViewportUiCluster::RemoveButton(ButtonId buttonId)
    {
        const auto found = m_buttonActionMap.find(buttonId);
        if (found == m_buttonActionMap.end())
        {
            return;
        }
        RemoveClusterAction(found->second.data());
        // Erased last, since the entry supplies the action for the call above.
        m_buttonActionMap.erase(found);
    }

    void ViewportUiCluster::SetButtonLocked(ButtonId buttonId, bool isLocked)
    {
        if (isLocked && m_lockedButtonId)
        {
            const Button* previous = m_buttonGroup->GetButton(*m_lockedButtonId);
            const auto previousAction = m_buttonActionMap.find(*m_lockedButtonId);
            // The button locked before may have left the group or the strip since, and then there
            // is no icon to restore.
            if (previous && previousAction != m_buttonActionMap.end() && previousAction->second)
            {
                previousAction->second->setIcon(PlainIcon(*previous));
            }
        }
        const Button* button = m_buttonGroup->GetButton(buttonId);
        if (!button)
        {
            return;
        }
        QIcon icon;
        if (isLocked)
        {
            icon = LockedIcon(*button);
            m_lockedButtonId = buttonId;
        }
        else
        {
            icon = PlainIcon(*button);
            m_lockedButtonId.reset();
        }
        if (const auto action = m_buttonActionMap.find(buttonId); action != m_buttonActionMap.end() && action->second)
        {
            action->second->setIcon(icon);
        }
    }

    void ViewportUiCluster::SetButtonTooltip(ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (const auto action = m_buttonActionMap.find(buttonId); action != m_buttonActionMap.end() && action->second)
        {
            action->second->setToolTip(QString::fromUtf8(tooltip.c_str()));
        }
    }

    void ViewportUiCluster::Update()
    {
        m_widgetCallbacks.Update();
    }
} // namespace VqToolsFramework::ViewportUi::Internal
