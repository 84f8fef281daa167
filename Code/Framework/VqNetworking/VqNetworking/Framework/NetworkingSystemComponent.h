#pragma once
// The networking layer's single entry point, registered as the process's
// INetworking: it starts and stops the socket layer with itself, owns the
// three worker-thread objects that all interfaces share (none runs until a
// socket or interface registers with it), keeps the named UDP and TCP
// interfaces and the compressor factories, updates every interface once per
// system tick, and offers "NetworkingSystemComponent.DumpStats". One per
// application (it is incompatible with its own service). Main thread only.

#include <VqNetworking/Framework/INetworking.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Math/Crc.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VqNetworking
{
    class TcpListenThread;
    class UdpHeartbeatThread;
    class UdpReaderThread;

    class NetworkingSystemComponent final
        : public VQ::Component
        , public VQ::SystemTickBus::Handler
        , public INetworking
    {
    public:
        VQ_COMPONENT(NetworkingSystemComponent, "{29914D25-5E8F-49C9-8C57-5125ABD3D489}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        NetworkingSystemComponent();
        ~NetworkingSystemComponent() override;

        NetworkingSystemComponent(const NetworkingSystemComponent&) = delete;
        NetworkingSystemComponent& operator=(const NetworkingSystemComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        // SystemTickEvents
        void OnSystemTick() override;

        // INetworking
        INetworkInterface* CreateNetworkInterface(
            const VQ::Name& name, ProtocolType protocolType, TrustZone trustZone, IConnectionListener& listener) override;
        INetworkInterface* FindNetworkInterface(const VQ::Name& name) override;
        bool RemoveNetworkInterface(const VQ::Name& name) override;
        void RegisterCompressorFactory(ICompressorFactory* factory) override;
        std::unique_ptr<ICompressor> CreateCompressor(VQStd::string_view name) override;
        bool RemoveCompressorFactory(VQStd::string_view name) override;
        const NetworkInterfaces& GetInterfaceRegistry() const override { return m_networkInterfaces; }
        VQ::u32 CountTcpListenSockets() const override;
        VQ::TimeMs TcpListenUpdateTimeMs() const override;
        VQ::u32 CountUdpReaderSockets() const override;
        VQ::TimeMs UdpReaderUpdateTimeMs() const override;
        void UpdateInterfaces() override;

        //! Console command: the worker threads' figures and each interface's counters, at level 3.
        void DumpStats(const VQ::ConsoleCommandContainer& arguments);

    private:
        VQ::ConsoleFunctor<NetworkingSystemComponent, false> m_dumpStatsConsoleCommand;
        NetworkInterfaces m_networkInterfaces;
        std::unique_ptr<TcpListenThread> m_listenThread;
        std::unique_ptr<UdpReaderThread> m_readerThread;
        std::unique_ptr<UdpHeartbeatThread> m_heartbeatThread;
        std::unordered_map<std::string, std::unique_ptr<ICompressorFactory>> m_compressorFactories;
        //! Interfaces removed while a tick updates them: out of the registry at once, destroyed when the tick ends.
        std::vector<std::unique_ptr<INetworkInterface>> m_removedDuringUpdate;
        int m_updateDepth = 0;
        //! Set while a tick runs: a listener it calls may destroy the component.
        bool* m_destroyedWhileUpdating = nullptr;
        bool m_registered = false;
    };
} // namespace VqNetworking
