#include <VqToolsFramework/ActionManager/Action/EditorAction.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/ActionManager/ActionManagerNotificationBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QAction>
#include <QKeySequence>
#include <QPointer>

#include <cstddef>

namespace VqToolsFramework
{
    void EditorAction::Initialize()
    {
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "EditorAction - Could not retrieve instance of ActionManagerInterface");
    }

    EditorAction::EditorAction(VQStd::string contextIdentifier, VQStd::string identifier, VQStd::string name, VQStd::string description,
        VQStd::string category, VQStd::string iconPath, ActionVisibility menuVisibility, ActionVisibility toolBarVisibility,
        VQStd::function<void()> handler, VQStd::function<bool()> updateCallback)
        : QObject(nullptr)
        , m_contextIdentifier(std::move(contextIdentifier))
        , m_identifier(std::move(identifier))
        , m_name(std::move(name))
        , m_description(std::move(description))
        , m_category(std::move(category))
        , m_iconPath(std::move(iconPath))
        , m_handler(std::move(handler))
        , m_updateCallback(std::move(updateCallback))
        , m_menuVisibility(menuVisibility)
        , m_toolBarVisibility(toolBarVisibility)
    {
        UpdateIconFromPath();
        m_action = new QAction(m_icon, QString::fromUtf8(m_name.c_str()), this);
        m_action->setObjectName(QString::fromUtf8(m_identifier.c_str()));
        // Menu clicks, toolbar buttons and shortcuts all come through here, so
        // each activation behaves exactly like Trigger.
        QObject::connect(m_action, &QAction::triggered, this, [this]() { Trigger(); });
        if (m_updateCallback)
        {
            m_action->setCheckable(true);
            m_action->setChecked(m_updateCallback());
        }
    }

    const VQStd::string& EditorAction::GetActionIdentifier() const { return m_identifier; }
    const VQStd::string& EditorAction::GetActionContextIdentifier() const { return m_contextIdentifier; }
    const VQStd::string& EditorAction::GetName() const { return m_name; }
    const VQStd::string& EditorAction::GetDescription() const { return m_description; }
    const VQStd::string& EditorAction::GetCategory() const { return m_category; }
    const VQStd::string& EditorAction::GetIconPath() const { return m_iconPath; }
    ActionVisibility EditorAction::GetMenuVisibility() const { return m_menuVisibility; }
    ActionVisibility EditorAction::GenerateToolBarVisibility() const { return m_toolBarVisibility; }
    QAction* EditorAction::GetAction() { return m_action; }
    const QAction* EditorAction::GetAction() const { return m_action; }

    void EditorAction::SetName(VQStd::string name)
    {
        m_name = std::move(name);
        m_action->setText(QString::fromUtf8(m_name.c_str()));
    }

    void EditorAction::SetDescription(VQStd::string description)
    {
        m_description = std::move(description);
        UpdateTooltipText();
    }

    void EditorAction::SetCategory(VQStd::string category)
    {
        m_category = std::move(category);
    }

    void EditorAction::SetIconPath(VQStd::string iconPath)
    {
        m_iconPath = std::move(iconPath);
        UpdateIconFromPath();
        if (!m_iconPath.empty())
        {
            m_action->setIcon(m_icon);
        }
    }

    bool EditorAction::IsEnabled() const { return m_action->isEnabled(); }
    bool EditorAction::IsCheckable() { return m_action->isCheckable(); }
    bool EditorAction::HasEnabledStateCallbacks() const { return !m_enabledStateCallbacks.empty(); }

    void EditorAction::AddEnabledStateCallback(VQStd::function<bool()> enabledStateCallback)
    {
        if (!enabledStateCallback)
        {
            return;
        }
        m_enabledStateCallbacks.push_back(std::move(enabledStateCallback));
        Update();
    }

    void EditorAction::AssignToMode(VQStd::string modeIdentifier)
    {
        m_modes.insert(std::move(modeIdentifier));
        Update();
    }

    bool EditorAction::IsActiveInCurrentMode() const
    {
        if (m_modes.empty())
        {
            return true;
        }
        VQStd::string activeMode = "default";
        // Asked of the manager published now: the one found when actions were first set up may be gone.
        if (ActionManagerInterface* actionManager = VQ::Interface<ActionManagerInterface>::Get())
        {
            if (auto outcome = actionManager->GetActiveActionContextMode(m_contextIdentifier); outcome.IsSuccess())
            {
                activeMode = outcome.GetValue();
            }
        }
        return m_modes.count(activeMode) != 0;
    }

    void EditorAction::Trigger()
    {
        // The handler may empty the registry and so destroy this action while it runs: it runs from a
        // copy, and the refresh is left out when the action is gone.
        const QPointer<EditorAction> alive(this);
        // An action registered without a handler does nothing but refresh its state.
        if (const VQStd::function<void()> handler = m_handler)
        {
            handler();
        }
        if (alive)
        {
            Update();
        }
    }

    void EditorAction::Update()
    {
        // An update asked for by one of this action's own callbacks is part of the update running: repeating it
        // from there would recurse without end.
        if (m_updating)
        {
            return;
        }
        // A callback may empty the registry and so destroy this action: nothing of it is touched afterwards.
        const QPointer<EditorAction> alive(this);
        m_updating = true;
        const bool wasChecked = m_action->isChecked();
        const bool wasEnabled = m_action->isEnabled();
        if (const VQStd::function<bool()> updateCallback = m_updateCallback)
        {
            const bool checked = updateCallback();
            if (!alive)
            {
                return;
            }
            // The QAction tells of its new check mark at once, and whoever hears it may destroy this action.
            m_action->setChecked(checked);
            if (!alive)
            {
                return;
            }
        }
        bool enabled = IsActiveInCurrentMode();
        // A callback may install further callbacks on this action, so the list is walked by position
        // and each callback runs from a copy that outlives a reallocation of the list.
        for (std::size_t index = 0; enabled && index < m_enabledStateCallbacks.size(); ++index)
        {
            const VQStd::function<bool()> callback = m_enabledStateCallbacks[index];
            enabled = callback();
            if (!alive)
            {
                return;
            }
        }
        m_updating = false;
        m_action->setEnabled(enabled);
        if (!alive)
        {
            return;
        }
        if (m_action->isChecked() != wasChecked || m_action->isEnabled() != wasEnabled)
        {
            ActionManagerNotificationBus::Broadcast(&ActionManagerNotifications::OnActionStateChanged, m_identifier);
        }
    }

    VQStd::string EditorAction::GetHotKey() const
    {
        return VQStd::string(m_action->shortcut().toString(QKeySequence::PortableText).toUtf8().constData());
    }

    void EditorAction::SetHotKey(const VQStd::string& hotKey)
    {
        m_action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_action->setShortcut(QKeySequence(QString::fromUtf8(hotKey.c_str()), QKeySequence::NativeText));
        UpdateTooltipText();
    }

    void EditorAction::UpdateIconFromPath()
    {
InitToolsFrameworkResources();
        m_icon = QIcon(QString::fromUtf8(m_iconPath.c_str()));
        // Qt 5 gives a non-null icon for a file it cannot read, so whether an
        // icon loaded is judged by whether it renders.
        if (m_icon.isNull() || m_icon.pixmap(16, 16).isNull())
        {
            m_iconPath.clear();
        }
    }

    void EditorAction::UpdateTooltipText()
    {
        QString text = QString::fromUtf8(m_description.c_str());
        if (!m_action->shortcut().isEmpty())
        {
            text += QStringLiteral(" (%1)").arg(QString::fromUtf8(GetHotKey().c_str()));
        }
        m_action->setToolTip(text);
    }
} // namespace VqToolsFramework
