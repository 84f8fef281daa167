#include <VqToolsFramework/UI/UICore/TargetSelectorButton.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqCore/Interface/Interface.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QVariant>

namespace VqToolsFramework
{
    namespace
    {
        using VqFramework::RemoteToolsEndpointInfo;
        using Targets = VQStd::unordered_map<VQ::u32, RemoteToolsEndpointInfo>;

        constexpr VQ::u32 AbsentNetworkId = 0xFFFFFFFFu;
        const char* const NoTargetIcon = ":/general/target_none";
        const char* const ConnectedIcon = ":/general/target_connected";
        const char* const DisconnectedIcon = ":/general/target_disconnected";
        const char* const TargetIdProperty = "targetID";

        VqFramework::IRemoteTools* RemoteTools()
        {
            return VQ::Interface<VqFramework::IRemoteTools>::Get();
        }

        Targets ListTargets(VqFramework::IRemoteTools* remoteTools, VQ::u32 key)
        {
            Targets targets;
            if (remoteTools)
            {
                remoteTools->EnumerateTargets(key, targets);
            }
            return targets;
        }

        bool AnyReachable(const Targets& targets)
        {
            for (const auto& [id, target] : targets)
            {
                if (target.m_networkId != AbsentNetworkId)
                {
                    return true;
                }
            }
            return false;
        }

        bool IsChosen(const RemoteToolsEndpointInfo& target)
        {
            return target.m_persistentId != 0 && !target.m_displayName.empty();
        }
    } // namespace

    TargetSelectorButton::TargetSelectorButton(VQ::Crc32 key, QWidget* parent)
        : QPushButton(parent)
        , m_key(key)
    {
        InitToolsFrameworkResources();
        UpdateStatus();
        setToolTip(tr("Click to change target"));
        connect(this, &QPushButton::clicked, this, &TargetSelectorButton::DoPopup);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumSize(128, 24);
        if (VqFramework::IRemoteTools* remoteTools = RemoteTools())
        {
            m_targetConnectedHandler = VQ::EventHandler<bool>([this](bool connected) { DesiredTargetConnected(connected); });
            remoteTools->AddTargetConnectedHandler(static_cast<VQ::u32>(m_key), m_targetConnectedHandler);
        }
    }

    TargetSelectorButton::~TargetSelectorButton()
    {
        m_targetConnectedHandler.Disconnect();
    }

    void TargetSelectorButton::ShowTarget(const RemoteToolsEndpointInfo& target, const QString& shownName)
    {
        if (!IsChosen(target))
        {
            setIcon(QIcon(NoTargetIcon));
            setText(QString::fromUtf8("目标: 无"));
            return;
        }
        setText(VqQtComponents::EscapeMnemonics(QString::fromUtf8("目标: %1").arg(shownName))); // a target's '&' marks no mnemonic
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        const bool online = remoteTools && remoteTools->IsTargetOnline(static_cast<VQ::u32>(m_key), target.m_networkId);
        setIcon(QIcon(online ? ConnectedIcon : DisconnectedIcon));
    }

    void TargetSelectorButton::UpdateStatus()
    {
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        if (remoteTools == nullptr)
        {
            setIcon(QIcon(DisconnectedIcon));
            return;
        }
        const RemoteToolsEndpointInfo target = remoteTools->GetDesiredTarget(static_cast<VQ::u32>(m_key));
        ShowTarget(target, QString::fromUtf8(target.m_displayName.c_str()));
    }

    void TargetSelectorButton::DesiredTargetConnected(bool connected)
    {
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        const RemoteToolsEndpointInfo target =
            connected && remoteTools ? remoteTools->GetDesiredTarget(static_cast<VQ::u32>(m_key)) : RemoteToolsEndpointInfo();
        QString shown;
        ConstructDisplayTargetString(shown, target);
        ShowTarget(target, shown);
    }

    void TargetSelectorButton::ConstructDisplayTargetString(QString& out, const RemoteToolsEndpointInfo& info)
    {
        out = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(info.m_displayName.c_str()), QString::number(info.m_persistentId, 16));
    }

    void TargetSelectorButton::DoPopup()
    {
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        const VQ::u32 key = static_cast<VQ::u32>(m_key);
        const Targets targets = ListTargets(remoteTools, key);
        QMenu menu;
        if (!AnyReachable(targets))
        {
            auto* note = new QLabel(&menu);
            note->setTextFormat(Qt::MarkdownText);
            note->setText(QStringLiteral("Please enable the **Remote Tools Connection** gem to use the Target tool"));
            auto* noteAction = new QWidgetAction(&menu);
            noteAction->setDefaultWidget(note);
            menu.addAction(noteAction);
        }
        QAction* none = menu.addAction(QIcon(NoTargetIcon), QString::fromUtf8("断开"));
        none->setProperty(TargetIdProperty, QVariant(0));
        for (const auto& [id, target] : targets)
        {
            if (target.m_networkId == AbsentNetworkId)
            {
                continue;
            }
            QString shown;
            ConstructDisplayTargetString(shown, target);
            const bool online = remoteTools && remoteTools->IsTargetOnline(key, target.m_persistentId);
            // Owned by the menu: the button may be destroyed while the menu runs (its tool bar rebuilt), and
            // the entries must live as long as the menu and go with it, so none piles up either.
            auto* entry = new QAction(QIcon(online ? ConnectedIcon : DisconnectedIcon), VqQtComponents::EscapeMnemonics(shown), &menu);
            entry->setProperty(TargetIdProperty, QVariant(static_cast<unsigned int>(target.m_persistentId)));
            menu.addAction(entry);
        }
        QAction* chosen = menu.exec(QCursor::pos());
        // The menu ran the event loop, in which the module providing the service may have gone: ask again.
        remoteTools = RemoteTools();
        // Only entries carry a target id: the note can be triggered too (Return on it), and its missing id
        // would read as 0 and drop the chosen target.
        const QVariant targetId = chosen ? chosen->property(TargetIdProperty) : QVariant();
        if (remoteTools && targetId.isValid())
        {
            remoteTools->SetDesiredTarget(key, targetId.toUInt());
        }
    }

    TargetSelectorButtonAction::TargetSelectorButtonAction(VQ::Crc32 key, QObject* parent)
        : QWidgetAction(parent)
        , m_key(key)
    {
    }

    QWidget* TargetSelectorButtonAction::createWidget(QWidget* parent)
    {
        return new TargetSelectorButton(m_key, parent);
    }

    bool TargetSelectorButtonAction::HasTarget() const
    {
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        return remoteTools && AnyReachable(ListTargets(remoteTools, static_cast<VQ::u32>(m_key)));
    }

    void TargetSelectorButtonAction::ConnectToFirstTargetIfNotConnected() const
    {
        VqFramework::IRemoteTools* remoteTools = RemoteTools();
        if (remoteTools == nullptr)
        {
            return;
        }
        const VQ::u32 key = static_cast<VQ::u32>(m_key);
        if (IsChosen(remoteTools->GetDesiredTarget(key)))
        {
            return;
        }
        for (const auto& [id, target] : ListTargets(remoteTools, key))
        {
            if (target.m_networkId != AbsentNetworkId)
            {
                remoteTools->SetDesiredTarget(key, target.m_persistentId);
                return;
            }
        }
    }
} // namespace VqToolsFramework
