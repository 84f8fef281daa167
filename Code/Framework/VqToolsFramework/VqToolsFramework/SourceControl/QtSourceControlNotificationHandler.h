#pragma once
// Asks the user whether to trust a Perforce server whose key fingerprint is not
// yet trusted, and answers the provider through the connection-request bus.
// Listens only between Init and Shutdown; main thread only.

#include <VqToolsFramework/SourceControl/SourceControlAPI.h>

#include <QObject>

namespace VqToolsFramework
{
    class QtSourceControlNotificationHandler
        : public QObject
        , public SourceControlNotificationBus::Handler
    {
        Q_OBJECT
    public:
        explicit QtSourceControlNotificationHandler(QObject* parent);
        ~QtSourceControlNotificationHandler() override;

        void Init();
        void Shutdown();

        void RequestTrust(const char* fingerprint) override;
        void ConnectivityStateChanged(const SourceControlState) override {}
    };
} // namespace VqToolsFramework
