#pragma once
// A tool-bar button that shows the remote-tools target chosen for one service
// key and its connection state, and pops up a menu of the known targets when
// clicked. The remote-tools connection is looked up in the interface registry
// each time it is needed; without one the button shows the disconnected icon,
// its menu offers no target and the action's helpers do nothing. The button
// keeps no target state of its own. UI thread only.

#include <VqFramework/Network/IRemoteTools.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Crc.h>

#include <QPushButton>
#include <QWidgetAction>

namespace VqToolsFramework
{
    class TargetSelectorButton : public QPushButton
    {
        Q_OBJECT
    public:
        TargetSelectorButton(VQ::Crc32 key, QWidget* parent = nullptr);
        ~TargetSelectorButton() override;

        //! Text and icon from the chosen target.
        void UpdateStatus();
        //! Hears the service's connection events of the chosen target.
        void DesiredTargetConnected(bool connected);
        //! "name (persistent id in hexadecimal)".
        static void ConstructDisplayTargetString(QString& out, const VqFramework::RemoteToolsEndpointInfo& info);

    public Q_SLOTS:
        //! The target menu at the mouse cursor; the choice goes to the service.
        void DoPopup();

    private:
        void ShowTarget(const VqFramework::RemoteToolsEndpointInfo& target, const QString& shownName);

        VQ::Crc32 m_key;
        VQ::EventHandler<bool> m_targetConnectedHandler;
    };

    class TargetSelectorButtonAction : public QWidgetAction
    {
    public:
        TargetSelectorButtonAction(VQ::Crc32 key, QObject* parent = nullptr);

        //! Whether the service lists a reachable target for the key.
        bool HasTarget() const;
        //! Chooses the first reachable target when none is chosen.
        void ConnectToFirstTargetIfNotConnected() const;

    protected:
        QWidget* createWidget(QWidget* parent) override;

    private:
        VQ::Crc32 m_key;
    };
} // namespace VqToolsFramework
