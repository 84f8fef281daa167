/*
 * Draws a button group as a toolbar: a plain tool button for the active choice comes first, then
 * an action for each other choice. A click goes only to the shared group, and the strip itself
 * changes when SetActiveButton is called. That call takes the chosen action off the toolbar and
 * puts the former one back, while both stay in the id map for later swaps. Update runs a callback
 * per live action, which looks its button up in the group again.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiSwitcher.h>

#include <VqToolsFramework/ViewportUi/ViewportUiInputScope.h>

#include <QPainter>
#include <QPixmap>

namespace VqToolsFramework::ViewportUi::Internal
{
    namespace
    {
        constexpr const char* SwitcherStyleSheet =
            "QToolBar {background-color: none; border: none; spacing: 3px;}"
            "QToolButton {background-color: black; border: outset; border-color: white; border-radius: 7px; border-width: 2px; "
            "padding: 7px; color: white;}";

        // Every opaque pixel becomes white; transparent ones stay transparent.
        QIcon TintedIcon(const VQStd::string& iconPath)
        {
            QPixmap pixmap(QString::fromUtf8(iconPath.c_str()));
            // A painter cannot draw on a null pixmap, so an icon that fails to load skips the tint
            // and gives an empty icon.
            if (!pixmap.isNull())
            {
                // The inner scope ends the painter before the pixmap is copied into the icon.
                QPainter painter(&pixmap);
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.fillRect(pixmap.rect(), Qt::white);
            }
            return QIcon(pixmap);
        }
    } // namespace

    // The group must not be null, since its buttons are read here.
    ViewportUiSwitcher::ViewportUiSwitcher(std::shared_ptr<ButtonGroup> buttonGroup)
        : QToolBar(nullptr)
        , m_buttonGroup(std::move(buttonGroup))
    {
        setOrientation(Qt::Horizontal);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        setStyleSheet(SwitcherStyleSheet);

        m_activeButton = new QToolButton(nullptr);
        m_activeButton->setCheckable(false);
        m_activeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Added before any action, so it stays first: addAction appends.
        addWidget(m_activeButton);

        // No button is made active here; the first item has no icon or text until SetActiveButton
        // is called.
        for (Button* button : m_buttonGroup->GetButtons())
        {
            if (button && button->m_buttonId != InvalidButtonId)
            {
                AddButton(button);
            }
        }
    }

    ViewportUiSwitcher::~ViewportUiSwitcher()
    {
        delete m_activeButton;
    }

    void ViewportUiSwitcher::AddButton(Button* button)
    {
        if (!button)
        {
            return;
        }
        // Parented to the switcher so that removed and remaining actions go with it.
        auto* action = new QAction(this);
        action->setCheckable(false);
        action->setIcon(TintedIcon(button->m_icon));
        addAction(action);
        resize(minimumSizeHint());

        const ButtonId buttonId = button->m_buttonId;
        // Held weakly, so that neither lambda prolongs the group's life; the pointer locked during
        // a click keeps the group until PressButton returns.
        std::weak_ptr<ButtonGroup> group = m_buttonGroup;
        connect(action, &QAction::triggered, this,
            [group, buttonId]()
            {
                if (auto buttons = group.lock())
                {
                    const ViewportUiInputScope click;
                    buttons->PressButton(buttonId);
                }
            });
        m_widgetCallbacks.AddWidget(QPointer<QObject>(action),
            [group, buttonId](QPointer<QObject> object)
            {
                // The button is looked up by id on each update instead of through a stored
                // pointer, so one that has left the group is skipped.
                auto buttons = group.lock();
                const Button* model = buttons ? buttons->GetButton(buttonId) : nullptr;
                if (auto* updated = qobject_cast<QAction*>(object.data()); updated && model)
                {
                    updated->setChecked(model->m_state == Button::State::Selected);
                }
            });
        m_buttonActionMap.emplace(buttonId, QPointer<QAction>(action));
    }

    void ViewportUiSwitcher::RemoveButton(ButtonId buttonId)
    {
        const auto found = m_buttonActionMap.find(buttonId);
        if (found == m_buttonActionMap.end())
        {
            return;
        }
        QAction* action = found->second.data();
        removeAction(action);
        m_widgetCallbacks.RemoveWidget(QPointer<QObject>(action));
        resize(minimumSizeHint());
        // Erased before SetActiveButton runs below, which would otherwise find the removed button
        // as the previous one and add its action back.
        m_buttonActionMap.erase(found);
        m_buttonGroup->RemoveButton(buttonId);

        // The successor is the next id, not the next place in the strip: removing active button 2
        // activates 3 if 3 is in the map.
        const ButtonId next(buttonId.Value() + 1);
        if (buttonId == m_activeButtonId && m_buttonActionMap.contains(next))
        {
            SetActiveButton(next);
        }
    }

    // With buttons 1, 2 and 3 and 1 active, the strip reads [1] 2 3; activating 3 gives [3] 2 1,
    // because the former active action is appended at the end.
    void ViewportUiSwitcher::SetActiveButton(ButtonId buttonId)
    {
        const ButtonId previous = m_activeButtonId;
        if (const Button* button = m_buttonGroup->GetButton(buttonId))
        {
            m_activeButton->setIcon(TintedIcon(button->m_icon));
            m_activeButton->setText(QString::fromUtf8(button->m_name.c_str()));
        }
        if (const auto action = m_buttonActionMap.find(buttonId); action != m_buttonActionMap.end() && action->second)
        {
            removeAction(action->second);
        }
        // Activating the button that is already active must not add its action back, or it would
        // show twice.
        if (previous != InvalidButtonId && previous != buttonId)
        {
            if (const auto action = m_buttonActionMap.find(previous); action != m_buttonActionMap.end() && action->second)
            {
                addAction(action->second);
            }
        }
        m_activeButtonId = buttonId;
    }

    void ViewportUiSwitcher::SetButtonTooltip(ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (const auto action = m_buttonActionMap.find(buttonId); action != m_buttonActionMap.end() && action->second)
        {
            action->second->setToolTip(QString::fromUtf8(tooltip.c_str()));
        }
    }

    void ViewportUiSwitcher::Update()
    {
        // Qt only schedules this repaint, so it shows the state after the callbacks have run.
        update();
        m_widgetCallbacks.Update();
    }
} // namespace VqToolsFramework::ViewportUi::Internal
