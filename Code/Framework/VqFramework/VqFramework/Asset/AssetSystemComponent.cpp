/*
 * Connects the process to the asset processor and manages that link from creation to teardown.
 * Init creates the connection object, Activate publishes it process-wide and hooks up asset
 * notifications, and Deactivate takes it down again. An attempt follows a fixed path: settings are
 * stored, the connection is configured with them, connecting or listening starts, and a polling
 * loop on the caller's thread watches for success, failed negotiation or a time-out.
 * EstablishDazazIredizireConnection adds launching the processor, an open-ended wait and a wait
 * for readiness. A changed negotiation text clears m_configured, and no start is accepted until
 * ConfigureSocketConnection sets it again.
 */
#include <VqFramework/Asset/AssetSystemComponent.h>

#include <VqFramework/Asset/AssetSeedList.h>


#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Asset/AssetNotificationRouting.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/LegacyAssetEventBus.h>
#include <VqFramework/Network/DazazIredizireConnection.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace VqFramework::AssetSystem
{
    namespace
    {
        constexpr VQ::u32 s_connectionService = 0xf0cd75cdu; // the connection service; a fixed constant
        constexpr VQ::u16 s_listenPort = 22229;
        constexpr const char* s_window = "AssetSystem";
        constexpr const char* s_noConnection = "SocketConnection doesn't exist!  Ensure AssetSystemComponent::Init was called";

        using Clock = std::chrono::steady_clock;

        // Measures on the steady clock, so a change of the system time can neither cut a wait
        // short nor stretch it. Callers that divide by 1000000 get whole milliseconds, rounded
        // down: 1999999 ns counts as 1 ms.
        VQ::s64 ElapsedNanoseconds(Clock::time_point since)
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count();
        }

        void Progress(const ConnectionSettings& settings, VQStd::string_view text)
        {
            if (settings.progressCallback)
            {
                settings.progressCallback(text);
            }
        }

        //! Passes the asset processor's queue length to the progress callback
        //! while the connection waits until it is ready.
        class AssetsInQueueNotification : public AssetSystemInfoBus::Handler
        {
        public:
            // Keeps a reference to the callback, not a copy, so the handler must not outlive the
            // settings that hold it. The local in EstablishDazazIredizireConnection meets this, as
            // its settings belong to the caller.
            explicit AssetsInQueueNotification(const VQStd::function<void(VQStd::string_view)>& progressCallback)
                : m_progressCallback(progressCallback)
            {
            }

            void OnAssetsInQueue(const int& count) override
            {
                if (m_progressCallback)
                {
                    char text[129];
                    // The count is padded to seven characters, so the text keeps its length as the
                    // queue shrinks, for instance from 100 to 99. snprintf cuts at the buffer size
                    // and still terminates the text.
                    std::snprintf(text, sizeof(text), "处理资产中，剩余 %7d ...", count);
                    m_progressCallback(text);
                }
            }

        private:
            const VQStd::function<void(VQStd::string_view)>& m_progressCallback;
        };
    } // namespace

    void AssetSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        ReflectDazazIredizireMessages(context);
        SeedInfo::Reflect(context);
        AssetSeedListReflector::Reflect(context);
        // The cast gives null for a context of another kind; the message and seed reflectors above
        // get every context and are not bound to this test.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetSystemComponent, VQ::Component>();
        }
    }

    void AssetSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(s_connectionService));
    }

    void AssetSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(s_connectionService));
    }

    AssetSystemComponent::AssetSystemComponent() = default;

    AssetSystemComponent::~AssetSystemComponent()
    {
        // True here only if Deactivate did not run after Activate. The assertion reports it, and
        // the disconnect still follows so that the request bus is left in any case.
        if (AssetSystemRequestBus::Handler::BusIsConnected())
        {
            VQ_Assert(false, "EBus handlers must be disconnected prior to destruction on multi-threaded buses with virtual functions");
            AssetSystemRequestBus::Handler::BusDisconnect();
        }
        // Destroyed while active: the process-wide connection must not go on naming the one that goes with it.
        DisableSocketConnection();
    }

    // Only creates the object. Activate publishes it and a later request starts connecting;
    // Deactivate leaves it owned, so the component can be activated again with the same
    // connection.
    void AssetSystemComponent::Init()
    {
        // Once: a replaced connection would be destroyed while it may be published and connected.
        if (!m_socketConnection)
        {
            m_socketConnection = VQStd::make_unique<DazazIredizireConnection>();
        }
    }

    void AssetSystemComponent::Activate()
    {
        // Membership of the request bus serves as the mark of an active component, since Activate
        // joins that bus and Deactivate leaves it.
        if (AssetSystemRequestBus::Handler::BusIsConnected())
        {
            return; // already active: a second set of message handlers would deliver every notification twice
        }
        // Must come before the message handlers are added, because they capture this pointer by
        // value at that moment.
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        EnableSocketConnection();
        if (VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // The initial value of true stays in force when there is no settings registry.
            registry->Get(m_allowSyncRequests, "/ZENO/AssetSystem/AllowSyncRequests");
        }
        if (m_socketConnection)
        {
            // A local copy lets both handlers capture the pointer alone instead of the component.
            VQ::SerializeContext* context = m_serializeContext;
            // The returned handle is kept because removal in Deactivate needs it together with the
            // message type.
            m_assetNotificationHandle = m_socketConnection->AddMessageHandler(AssetNotificationMessage::MessageType,
                [context](VQ::u32, VQ::u32 serial, const void* data, VQ::u32 size)
                {
                    // A notification without a payload has nothing to decode and is dropped.
                    if (size > 0)
                    {
                        OnAssetSystemMessage(serial, data, size, context);
                    }
                });
            m_bulkNotificationHandle = m_socketConnection->AddMessageHandler(BulkAssetNotificationMessage::MessageType,
                [context](VQ::u32, VQ::u32, const void* data, VQ::u32 size) { OnBulkAssetSystemMessage(data, size, context); });
        }
        // The request bus is joined only after the connection is published and its handlers are in
        // place, so a request arriving from another thread finds both.
        AssetSystemRequestBus::Handler::BusConnect();
        VQ::SystemTickBus::Handler::BusConnect();
        m_active = true;
        // Announced last, so a listener that reacts by sending a request finds the component
        // already on the bus and marked active.
        AssetSystemStatusBus::Broadcast(&AssetSystemStatus::OnAssetSystemActivated);
    }

    void AssetSystemComponent::OnSystemTick()
    {
        LegacyAssetEventBus::ExecuteQueuedEvents();
    }

    void AssetSystemComponent::Deactivate()
    {
        // Cleared before the connection is taken down: a thread in the open-ended wait of
        // EstablishDazazIredizireConnection that finds no connection then also sees that none will
        // come, and gives up.
        m_active = false;
        if (AssetSystemRequestBus::Handler::BusIsConnected())
        {
            AssetSystemStatusBus::Broadcast(&AssetSystemStatus::OnAssetSystemDeactivating); // only when there is a deactivation
        }
        // The connection goes first: a request under way holds the request bus while it waits for its answer, which
        // has no time limit, and leaving the bus first waited for that answer (for good, from a processor that never
        // answers). Taken down, the connection ends every request that waits, and no new one is sent.
        if (m_socketConnection)
        {
            m_socketConnection->Disconnect(true);
        }
        VQ::SystemTickBus::Handler::BusDisconnect();
        AssetSystemRequestBus::Handler::BusDisconnect();
        if (m_socketConnection)
        {
            // Without the removal, a later Activate would add a second pair of handlers to the
            // same connection and each notification would be handled twice.
            m_socketConnection->RemoveMessageHandler(AssetNotificationMessage::MessageType, m_assetNotificationHandle);
            m_socketConnection->RemoveMessageHandler(BulkAssetNotificationMessage::MessageType, m_bulkNotificationHandle);
        }
        DisableSocketConnection();
    }

    void AssetSystemComponent::EnableSocketConnection()
    {
        VQ_Assert(m_socketConnection != nullptr, s_noConnection);
        // Finding its own connection already published is fine, so a repeated call does no harm. A
        // different one stays published, and this component's connection then remains unpublished.
        if (SocketConnection::GetInstance() != nullptr && SocketConnection::GetInstance() != m_socketConnection.get())
        {
            VQ_Assert(false, "You can only have one VQ::SocketConnection");
            return;
        }
        SocketConnection::SetInstance(m_socketConnection.get());
    }

    void AssetSystemComponent::DisableSocketConnection()
    {
        // Withdraws the instance only if it is this component's own; otherwise a component that
        // was refused in EnableSocketConnection would unpublish another's connection. A second
        // call finds no match and does nothing, which lets the destructor call it after
        // Deactivate.
        if (m_socketConnection && SocketConnection::GetInstance() == m_socketConnection.get())
        {
            SocketConnection::SetInstance(nullptr);
        }
    }

    DazazIredizireConnection* AssetSystemComponent::OwnedConnection()
    {
        if (!m_socketConnection)
        {
            VQ_Assert(false, s_noConnection);
            return nullptr;
        }
        // The member has the base type; the cast recovers the type through which the configure,
        // connect and state calls are made.
        return VQ::RttiCast<DazazIredizireConnection>(m_socketConnection.get());
    }

    bool AssetSystemComponent::SetDazazIredizireIP(VQStd::string_view ip)
    {
        // Refused while connected, so that the stored address keeps naming the peer in use. An
        // attempt that is not yet connected does not block the change.
        if (ConnectedWithDazazIredizire())
        {
            VQ_Warning(s_window, false, "Cannot change ip while already connected");
            return false;
        }
        // Leaves m_configured alone: the address is not among the values given to Configure but
        // goes straight to Connect, so a new address needs no new configuration.
        m_dazazIredizireIP = ip;
        return true;
    }

    bool AssetSystemComponent::SetDazazIredizirePort(VQ::u16 port)
    {
        if (ConnectedWithDazazIredizire())
        {
            VQ_Warning(s_window, false, "Cannot change port while already connected");
            return false;
        }
        m_dazazIredizirePort = port;
        return true;
    }

    namespace
    {
        //! A change of a negotiation text means the connection must be configured again.
        void StoreNegotiationText(VQStd::string& stored, VQStd::string_view text, bool& configured)
        {
            // Storing an equal text changes nothing, so repeating the same settings keeps the
            // connection configured. With "pc" stored, another "pc" leaves the flag as it is,
            // while "android" clears it.
            if (stored != text)
            {
                configured = false;
                stored = text;
            }
        }
    } // namespace

    // Like the three setters below, this is accepted even while connected, but the text reaches
    // the connection only through the next ConfigureSocketConnection, which refuses until the
    // connection is down.
    void AssetSystemComponent::SetDazazIredizireBranchToken(VQStd::string_view branchToken)
    {
        StoreNegotiationText(m_branchToken, branchToken, m_configured);
    }

    void AssetSystemComponent::SetDazazIredizireProjectName(VQStd::string_view projectName)
    {
        StoreNegotiationText(m_projectName, projectName, m_configured);
    }

    void AssetSystemComponent::SetDazazIredizirePlatform(VQStd::string_view platform)
    {
        StoreNegotiationText(m_assetPlatform, platform, m_configured);
    }

    void AssetSystemComponent::SetDazazIredizireIdentifier(VQStd::string_view identifier)
    {
        StoreNegotiationText(m_identifier, identifier, m_configured);
    }

    bool AssetSystemComponent::ConfigureSocketConnection()
    {
        DazazIredizireConnection* connection = OwnedConnection();
        if (connection == nullptr)
        {
            return false;
        }
        if (connection->IsConnected())
        {
            VQ_Warning(s_window, false, "Cannot configure while connected");
            return false;
        }
        // The order is branch token, platform, identifier, project name, which differs from the
        // order in StoreNegotiationSettings. All four are plain character pointers, so the
        // compiler would not notice two of them swapped.
        connection->Configure(m_branchToken.c_str(), m_assetPlatform.c_str(), m_identifier.c_str(), m_projectName.c_str());
        // Stays set after a disconnect, so connecting again with unchanged texts needs no further
        // configuration.
        m_configured = true;
        return true;
    }

    // The shared gate of both start methods. The caller supplies the warnings so that each names
    // the operation that was refused; when the connection is up and also unconfigured, only the
    // first warning appears.
    DazazIredizireConnection* AssetSystemComponent::ConnectionReadyToStart(const char* connectedWarning, const char* notConfiguredWarning)
    {
        DazazIredizireConnection* connection = OwnedConnection();
        if (connection == nullptr)
        {
            return nullptr;
        }
        if (connection->IsConnected())
        {
            VQ_Warning(s_window, false, "%s", connectedWarning);
            return nullptr;
        }
        if (!m_configured)
        {
            VQ_Warning(s_window, false, "%s", notConfiguredWarning);
            return nullptr;
        }
        return connection;
    }

    // A result of true says that Connect was called, not that a connection exists;
    // WaitForConnection finds out how the attempt ends.
    bool AssetSystemComponent::StartConnectToDazazIredizire()
    {
        DazazIredizireConnection* connection = ConnectionReadyToStart("Cannot connect while already connected.",
            "SocketConnection was not configured before calling StartConnectToDazazIredizire!!! Ensure "
            "AssetSystemComponent::ConfigureSocketConnection was called after changing any setting.");
        if (connection == nullptr)
        {
            return false;
        }
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf("Asset System Connection", "Dazaz Iredizire Connection IP: %s, port: %hu, branch token %s\n", m_dazazIredizireIP.c_str(),
                m_dazazIredizirePort, m_branchToken.c_str());
        }
        connection->Connect(m_dazazIredizireIP.c_str(), m_dazazIredizirePort);
        return true;
    }

    bool AssetSystemComponent::StartConnectFromDazazIredizire()
    {
        DazazIredizireConnection* connection = ConnectionReadyToStart("Cannot connect while connected.",
            "SocketConnection was not configured before calling StartConnectFromDazazIredizire!!! Ensure "
            "AssetSystemComponent::ConfigureSocketConnection was called after changing any setting.");
        if (connection == nullptr)
        {
            return false;
        }
        // Listens on the fixed s_listenPort, 22229. The port stored by SetDazazIredizirePort
        // matters only when connecting outwards.
        connection->Listen(s_listenPort);
        return true;
    }

    // May clear m_configured, so ConfigureSocketConnection has to follow before either start
    // method will go ahead.
    void AssetSystemComponent::StoreNegotiationSettings(const ConnectionSettings& connectionSettings)
    {
        SetDazazIredizireBranchToken(connectionSettings.branchToken.c_str());
        SetDazazIredizireProjectName(connectionSettings.projectName.c_str());
        SetDazazIredizirePlatform(connectionSettings.assetPlatform.c_str());
        SetDazazIredizireIdentifier(connectionSettings.connectionIdentifier.c_str());
    }

    bool AssetSystemComponent::ConnectToDazazIredizire(const ConnectionSettings& connectionSettings)
    {
        Progress(connectionSettings, "连接 Pavane...\n");
        // Comes first because it refuses while connected: the method then returns false before any
        // stored setting has been touched.
        if (!SetDazazIredizireIP(connectionSettings.processorAddress.c_str()))
        {
            VQ_Warning(s_window, false, "SetDazazIredizireIP() has failed!!!.");
            return false;
        }
        if (!SetDazazIredizirePort(connectionSettings.processorPort))
        {
            VQ_Warning(s_window, false, "SetDazazIredizirePort() has failed!!!.");
            return false;
        }
        StoreNegotiationSettings(connectionSettings);
        if (!ConfigureSocketConnection())
        {
            VQ_Warning(s_window, false, "ConfigureSocketConnection() has failed!!!.");
            return false;
        }
        if (!StartConnectToDazazIredizire())
        {
            VQ_Warning(s_window, false, "StartConnectToDazazIredizire() has failed!!!");
            return false;
        }
        // A refused attempt means nobody listens: when a launch follows, it should not wait out a
        // time-out meant for a slow peer. Without a launch the caller may be starting the
        // processor itself, and the time-out is what it allows for that.
        return WaitForConnection(connectionSettings.connectTimeout, connectionSettings.launchOnFailedConnect);
    }

    bool AssetSystemComponent::ConnectFromDazazIredizire(const ConnectionSettings& connectionSettings)
    {
        Progress(connectionSettings, "等待Pavane连接...\n");
        StoreNegotiationSettings(connectionSettings);
        if (!ConfigureSocketConnection())
        {
            VQ_Warning(s_window, false, "ConfigureSocketConnection() has failed!!!");
            return false;
        }
        if (!StartConnectFromDazazIredizire())
        {
            VQ_Warning(s_window, false, "StartConnectFromDazazIredizire() has failed!!!");
            return false;
        }
        // The address and port in the settings play no part in this direction. The wait lasts up
        // to connectTimeout and ends early only on a connection or a failed negotiation.
        return WaitUntilDazazIredizireConnected(connectionSettings.connectTimeout);
    }

    // Makes one attempt, launches the processor if that fails and launching is allowed, then waits
    // without a limit if waitForConnect is set. With waitUntilReady the result tells whether the
    // processor became ready, so false can be returned while the connection is still up.
    bool AssetSystemComponent::EstablishDazazIredizireConnection(const ConnectionSettings& connectionSettings)
    {
        const char* window = connectionSettings.connectionIdentifier.c_str();
        // Only the value 1 connects outwards; any other direction listens for the processor.
        bool connected = connectionSettings.connectionDirection == 1 ? ConnectToDazazIredizire(connectionSettings)
                                                                     : ConnectFromDazazIredizire(connectionSettings);
        if (!connected)
        {
            // The processor was reached but no agreement came about, so neither a launch nor a
            // longer wait is tried.
            if (NegotiationWithDazazIredizireFailed())
            {
                VQ_Error(window, false, "Negotiation with asset processor failed");
                return false;
            }
            if (connectionSettings.launchOnFailedConnect)
            {
                if (!LaunchDazazIredizire())
                {
                    // The wait further down has no time limit, so a failed launch must return here
                    // when waitForConnect is set, or the caller would wait for a processor that
                    // was not started. Otherwise a warning is enough, as the method then runs on
                    // to its end and returns false.
                    if (connectionSettings.waitForConnect)
                    {
                        VQ_Error(window, false, "Launch asset processor failed");
                        return false;
                    }
                    VQ_Warning(window, false, "Launch asset processor failed");
                }
                else
                {
                    const Clock::time_point start = Clock::now();
                    connected = WaitUntilDazazIredizireConnected(connectionSettings.launchTimeout);
                    const VQ::s64 elapsed = ElapsedNanoseconds(start);
                    if (!connected && NegotiationWithDazazIredizireFailed())
                    {
                        VQ_Error(window, false, "Negotiation with asset processor failed");
                    }
                    else if (connectionSettings.progressCallback)
                    {
                        char text[129];
                        // Nanoseconds become seconds, so 2500000000 is shown as 2.5. The time is
                        // reported whether or not the connection came up.
                        VQ::Locale::Format(text, sizeof(text), "用时 %f 秒\n", static_cast<float>(elapsed) / 1e9f);
                        connectionSettings.progressCallback(text);
                    }
                }
            }
            if (!connected && connectionSettings.waitForConnect)
            {
                while (!connected)
                {
                    // Waiting in slices of one second gives the checks below a regular turn; a
                    // single long wait would notice a deactivation or a change of waitForConnect
                    // only at its end.
                    connected = WaitUntilDazazIredizireConnected(1.0f);
                    if (!connected && NegotiationWithDazazIredizireFailed())
                    {
                        VQ_Error(window, false, "Negotiation with asset processor failed");
                        return false;
                    }
                    if (!connected && !connectionSettings.waitForConnect)
                    {
                        return false; // the caller has stopped waiting meanwhile
                    }
                    if (!connected && !m_active)
                    {
                        // Deactivated meanwhile: the connection was taken down and nothing will connect it again.
                        VQ_Warning(window, false, "Stopped waiting for the asset processor: the asset system was deactivated");
                        return false;
                    }
                }
            }
        }

        if (connected && connectionSettings.waitUntilReady)
        {
            AssetsInQueueNotification queueProgress(connectionSettings.progressCallback);
            // Joins the bus before the first readiness query, so queue lengths sent from then on
            // reach the callback.
            queueProgress.BusConnect();
            Progress(connectionSettings, "处理资产中...\r");
            // Asking once before the wait matters for short limits: with a readyTimeout of 0 the
            // loop in WaitUntilDazazIredizireReady never runs its body, yet a processor that is
            // already ready still counts.
            connected = DazazIredizireIsReady();
            if (!connected)
            {
                connected = WaitUntilDazazIredizireReady(connectionSettings.readyTimeout);
            }
            // Must happen before the block ends, because the handler is a local that is destroyed
            // there.
            queueProgress.BusDisconnect();
        }
        return connected;
    }

    bool AssetSystemComponent::WaitUntilDazazIredizireConnected(float timeoutSeconds)
    {
        // A processor that is still starting refuses connections too: keep trying for the whole time.
        return WaitForConnection(timeoutSeconds, false);
    }

    bool AssetSystemComponent::WaitForConnection(float timeoutSeconds, bool endWhenRefused)
    {
        const Clock::time_point start = Clock::now();
        if (!ConnectedWithDazazIredizire())
        {
            // The limit is compared in milliseconds: 0.5 s gives 500, so rounds start while 0 to
            // 499 whole milliseconds have passed. A limit of zero or less skips the loop, and the
            // result is simply the present state.
            while (timeoutSeconds * 1000.0f > static_cast<float>(ElapsedNanoseconds(start) / 1000000))
            {
                // Handlers run on this thread within the wait, so the time they take counts
                // against the limit.
                AssetSystemStatusBus::Broadcast(&AssetSystemStatus::OnAssetSystemPolling);
                if (NegotiationWithDazazIredizireFailed())
                {
                    // Listeners are told before the disconnect is started.
                    AssetSystemConnectionNotificationsBus::Broadcast(&AssetSystemConnectionNotifications::NegotiationFailed);
                    StartDisconnectingDazazIredizire();
                    return false;
                }
                // Yields instead of sleeping, so a new connection is noticed quickly at the cost
                // of a busy loop.
                std::this_thread::yield();
                if (ConnectedWithDazazIredizire())
                {
                    break;
                }
                // Tested after the connected check, so a success in the same round wins. It leaves
                // the loop instead of returning, so the socket's last error is still reported
                // below.
                if (endWhenRefused && OwnedConnection() != nullptr && OwnedConnection()->ConnectRefused())
                {
                    break;
                }
            }
        }
        // Asked again after the loop, so a connection that came up just as the time ran out still
        // counts.
        if (ConnectedWithDazazIredizire())
        {
            return true;
        }
        // A time-out without a recorded socket error returns false with no warning here.
        if (m_socketConnection && m_socketConnection->GetLastResult() != 0)
        {
            VQ_Warning("DazazIredizireConnection", false, "%s", m_socketConnection->GetLastErrorMessage().c_str());
        }
        return false;
    }

    bool AssetSystemComponent::WaitUntilDazazIredizireReady(float timeoutSeconds)
    {
        if (!ConnectedWithDazazIredizire())
        {
            return false;
        }
        const float ping = GetDazazIredizirePingTimeMilliseconds();
        // A ping time that is not above zero is not printed.
        if (ping > 0.0f && VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf(s_window, "Ping time to asset processor: %0.2f milliseconds\n", ping);
        }
        const Clock::time_point start = Clock::now();
        // Only the start of a round is checked against the limit, so the wait can overrun by one
        // round. With 0.25 s, rounds start at about 0, 100 and 200 ms, and false is returned at
        // about 300 ms or later.
        while (timeoutSeconds * 1e9f > static_cast<float>(ElapsedNanoseconds(start)))
        {
            // This thread is held here for the whole wait, so pending system events are handled in
            // each round to keep the application responsive.
            ApplicationRequestBus::Broadcast(&ApplicationRequests::PumpSystemEventLoopUntilEmpty);
            AssetSystemStatusBus::Broadcast(&AssetSystemStatus::OnAssetSystemPolling);
            // A lost connection ends the wait at once, as nothing in this loop would restore it.
            if (!ConnectedWithDazazIredizire())
            {
                VQ_Warning(s_window, false, "Lost the connection to the Dazaz Iredizire!\nMake sure the Dazaz Iredizire is running.");
                return false;
            }
            if (DazazIredizireIsReady())
            {
                return true;
            }
            // Limits the loop to about ten readiness queries a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Only watches; the disconnect has to be started beforehand, for instance by
    // StartDisconnectingDazazIredizire. The state is read once more at the end, so a disconnect in
    // the last moment counts, and a limit of 0 makes this a plain query.
    bool AssetSystemComponent::WaitUntilDazazIredizireDisconnected(float timeoutSeconds)
    {
        const Clock::time_point start = Clock::now();
        while (!DisconnectedWithDazazIredizire() && timeoutSeconds * 1000.0f > static_cast<float>(ElapsedNanoseconds(start) / 1000000))
        {
            std::this_thread::yield();
        }
        return DisconnectedWithDazazIredizire();
    }

    bool AssetSystemComponent::ConnectedWithDazazIredizire()
    {
        DazazIredizireConnection* connection = OwnedConnection();
        return connection != nullptr && connection->IsConnected();
    }

    // Not the negation of ConnectedWithDazazIredizire: before Init has run there is no connection
    // object and both return false.
    bool AssetSystemComponent::DisconnectedWithDazazIredizire()
    {
        DazazIredizireConnection* connection = OwnedConnection();
        return connection != nullptr && connection->IsDisconnected();
    }

    bool AssetSystemComponent::NegotiationWithDazazIredizireFailed()
    {
        DazazIredizireConnection* connection = OwnedConnection();
        return connection != nullptr && connection->NegotiationFailed();
    }

    // Does not wait for the disconnect to complete; a caller that needs it finished follows with
    // WaitUntilDazazIredizireDisconnected.
    void AssetSystemComponent::StartDisconnectingDazazIredizire()
    {
        if (DazazIredizireConnection* connection = OwnedConnection())
        {
            connection->Disconnect(false);
        }
    }
} // namespace VqFramework::AssetSystem
