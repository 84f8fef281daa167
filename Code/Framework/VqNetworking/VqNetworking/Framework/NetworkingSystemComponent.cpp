/*
 * Owns the named interfaces and the compressor factories, and drives the interfaces from the
 * system tick. Construction starts the socket layer before making the worker-thread objects, and
 * CreateNetworkInterface lends those objects to the interfaces by reference; destruction therefore
 * runs the other way, interfaces first and socket layer last. A tick works on a snapshot of the
 * registry, because listeners called from an update can re-enter this component. The update depth,
 * the list of parked removals and the destroyed flag are the shared state that keeps such re-entry
 * from freeing an object still in use.
 */
#include <VqNetworking/Framework/NetworkingSystemComponent.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/UdpTransport/SimpleUdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>

namespace VqNetworking
{
    namespace
    {
        // The platform's second start and stop hooks: nothing to do on this platform.
        bool PlatformNetworkInit() { return true; }
        bool PlatformNetworkShutdown() { return true; }

        // Taking the map as auto& lets both registries, whose key types differ, share these
        // settings. The load factor of 4 lets buckets fill further before the table grows: 8
        // buckets hold 32 entries.
        void InitRegistry(auto& map)
        {
            map.rehash(1);
            map.max_load_factor(4.0f);
        }

        //! Factories are told apart by their whole name, whatever its ASCII case; two names may share a CRC-32.
        std::string FactoryKey(VQStd::string_view name)
        {
            // Works on a copy, so the caller's text is unchanged. "Fast" and "FAST" both become
            // "fast" and so name the same factory.
            std::string key(name);
            for (char& c : key)
            {
                c = VQ::StringFunc::Ascii::ToLower(c);
            }
            return key;
        }
    } // namespace

    void NetworkingSystemComponent::Reflect(VQ::ReflectContext* context) { VQ::ReflectComponentWithoutFields<NetworkingSystemComponent>(context, 1); }

    void NetworkingSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("NetworkingService"));
    }

    // Has to name the same service as GetProvidedServices, since that match is what makes two of
    // these components exclude each other.
    void NetworkingSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32("NetworkingService"));
    }

    NetworkingSystemComponent::NetworkingSystemComponent()
        : m_dumpStatsConsoleCommand("NetworkingSystemComponent.DumpStats", "Dumps stats for all instantiated network interfaces",
              VQ::ConsoleFunctorFlags::Null, VQ::Uuid(), *this, &NetworkingSystemComponent::DumpStats)
    {
        InitRegistry(m_networkInterfaces);
        InitRegistry(m_compressorFactories);
        // Started before the worker-thread objects exist; the matching shutdown is the
        // destructor's last step, after they are gone.
        SocketLayerInit();
        PlatformNetworkInit();
        // A second instance finds the first registered and stays unregistered.
        m_registered = VQ::Interface<INetworking>::Register(this).IsSuccess();
        m_listenThread = std::make_unique<TcpListenThread>();
        m_heartbeatThread = std::make_unique<UdpHeartbeatThread>();
        m_readerThread = std::make_unique<UdpReaderThread>();
    }

    NetworkingSystemComponent::~NetworkingSystemComponent()
    {
        // Comes first so that an UpdateInterfaces call still on the stack learns of the
        // destruction and does not touch members again. The pointer is null when no tick is
        // running.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileUpdating);
        // An interface reports its dropped connections to its listener, which may ask the registry (or change it)
        // while the others are being destroyed: the registry is empty before any of them goes. Those removed during
        // a tick that destroys the component go here too, and whatever their listeners make meanwhile goes with them,
        // before the worker threads that every interface uses.
        while (!m_networkInterfaces.empty() || !m_removedDuringUpdate.empty())
        {
            // A moved-from standard container is only guaranteed to be valid, not empty, so both
            // members are cleared explicitly before anything reads them again.
            NetworkInterfaces interfaces = std::move(m_networkInterfaces);
            m_networkInterfaces.clear();
            std::vector<std::unique_ptr<INetworkInterface>> removed = std::move(m_removedDuringUpdate);
            m_removedDuringUpdate.clear();
            // The interface destructors run here, and their listeners can call back in. A new
            // interface lands in m_networkInterfaces; if it is removed again while a tick is on
            // the stack, it lands in m_removedDuringUpdate. That is why the loop tests both
            // containers and repeats until neither has gained anything.
            interfaces.clear();
            removed.clear();
        }
        // Waits until the loop is done, because a listener may create an interface during it, and
        // a transport asks for its compressor by name when it is created.
        m_compressorFactories.clear();
        m_readerThread.reset();
        m_heartbeatThread.reset();
        m_listenThread.reset();
        // Only the instance whose Register call succeeded undoes it, so destroying a second
        // instance makes no attempt to unregister.
        if (m_registered)
        {
            VQ::Interface<INetworking>::Unregister(this);
        }
        PlatformNetworkShutdown();
        SocketLayerShutdown();
    }

    // Interfaces can be created from construction on, but the system tick reaches them only after
    // this connection. Deactivate stops the ticks and leaves the registry as it is.
    void NetworkingSystemComponent::Activate() { VQ::SystemTickBus::Handler::BusConnect(); }

    void NetworkingSystemComponent::Deactivate() { VQ::SystemTickBus::Handler::BusDisconnect(); }

    void NetworkingSystemComponent::OnSystemTick() { UpdateInterfaces(); }

    // May be re-entered, since a listener can call it from within an update. The depth counter
    // tells the outermost call from the nested ones.
    void NetworkingSystemComponent::UpdateInterfaces()
    {
        // Runs once per call and before the first Update, so the interfaces in this pass all work
        // after the same flip.
        m_readerThread->FlipBuffers();
        // A listener called from an update may create or remove interfaces: the tick walks the interfaces it
        // started with, skips those removed meanwhile, and destroys them once no update runs any more.
        std::vector<INetworkInterface*> interfaces;
        // Iterating the map itself would break if a listener's insertion rehashed it. The raw
        // pointers stay usable because a removal during the tick parks the object instead of
        // destroying it. An interface created during this pass is not in the snapshot and waits
        // for a later call.
        interfaces.reserve(m_networkInterfaces.size());
        for (auto& [name, networkInterface] : m_networkInterfaces)
        {
            interfaces.push_back(networkInterface.get());
        }
        // A listener may also destroy the component itself, and every interface with it: the tick then ends at once.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileUpdating);
        // From here until the matching decrement, RemoveNetworkInterface parks what it removes.
        ++m_updateDepth;
        for (INetworkInterface* networkInterface : interfaces)
        {
            // Comparing addresses is reliable because parked objects are still alive, so no new
            // interface can have been given the same address.
            const bool removed = std::any_of(m_removedDuringUpdate.begin(), m_removedDuringUpdate.end(),
                [networkInterface](const auto& gone) { return gone.get() == networkInterface; });
            if (!removed)
            {
                networkInterface->Update();
                // Tested straight after Update and before any member is read. The depth is not
                // decremented on this path because the counter was destroyed with the component.
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
        // Only the outermost call destroys parked interfaces. With a nested tick the depth goes 1,
        // 2, 1, 0: the inner call stops at 1 and keeps them, since the outer loop may still hold
        // pointers to them.
        if (--m_updateDepth == 0)
        {
            std::vector<std::unique_ptr<INetworkInterface>> removed;
            // Swapped into a local first, because the destructors may call listeners that use this
            // component again. The depth is already 0, so a removal made then is destroyed
            // directly and the list being emptied is not modified.
            removed.swap(m_removedDuringUpdate);
        }
    }

    INetworkInterface* NetworkingSystemComponent::CreateNetworkInterface(
        const VQ::Name& name, ProtocolType protocolType, TrustZone trustZone, IConnectionListener& listener)
    {
        std::unique_ptr<INetworkInterface> created;
        // The TCP interface borrows the listen thread, and both UDP kinds borrow the reader and
        // heartbeat threads. An unknown protocol returns null before the name is looked at.
        switch (protocolType)
        {
        case ProtocolType::Tcp:
            created = std::make_unique<TcpNetworkInterface>(name, listener, trustZone, *m_listenThread);
            break;
        case ProtocolType::Udp:
            created = std::make_unique<UdpNetworkInterface>(name, listener, trustZone, *m_readerThread, *m_heartbeatThread);
            break;
        case ProtocolType::SimpleUdp:
            created = std::make_unique<SimpleUdpNetworkInterface>(name, listener, trustZone, *m_readerThread, *m_heartbeatThread);
            break;
        default:
            return nullptr;
        }
        // The first interface keeps the name. The newly built one is still owned by the local
        // pointer and is destroyed on return.
        if (m_networkInterfaces.count(name) != 0)
        {
            VQ_Assert(false, "A network interface with this name already exists");
            return nullptr;
        }
        // Read before the move, which leaves created null. The address stays valid when the map
        // rehashes, because the map stores the pointer and not the interface.
        INetworkInterface* result = created.get();
        m_networkInterfaces.emplace(name, std::move(created));
        return result;
    }

    INetworkInterface* NetworkingSystemComponent::FindNetworkInterface(const VQ::Name& name)
    {
        const auto found = m_networkInterfaces.find(name);
        return found == m_networkInterfaces.end() ? nullptr : found->second.get();
    }

    bool NetworkingSystemComponent::RemoveNetworkInterface(const VQ::Name& name)
    {
        const auto found = m_networkInterfaces.find(name);
        if (found == m_networkInterfaces.end())
        {
            return false;
        }
        // Destroyed outside the registry, so that what it reports to its listener finds the registry without it.
        std::unique_ptr<INetworkInterface> removed = std::move(found->second);
        // The interface was moved out first, or the erase would destroy it at once. The name is
        // not read after this point, so it may refer to the erased entry's own key.
        m_networkInterfaces.erase(found);
        // Outside a tick the local pointer destroys the interface on return. Inside one, the
        // interface may be the very object whose Update is on the stack, so its destruction is
        // postponed.
        if (m_updateDepth > 0)
        {
            m_removedDuringUpdate.push_back(std::move(removed));
        }
        return true;
    }

    void NetworkingSystemComponent::RegisterCompressorFactory(ICompressorFactory* factory)
    {
        // Ownership is taken before any check, so a factory refused as a duplicate is deleted here
        // and the caller must not use its pointer afterwards.
        std::unique_ptr<ICompressorFactory> owned(factory);
        if (!owned)
        {
            return;
        }
        std::string key = FactoryKey(owned->GetFactoryName());
        // The factory registered first stays. The comparison uses the lowered key, so a name that
        // differs only in case counts as a duplicate.
        if (m_compressorFactories.count(key) != 0)
        {
            VQ_Assert(false, "A compressor factory with this name already exists");
            return;
        }
        m_compressorFactories.emplace(std::move(key), std::move(owned));
    }

    std::unique_ptr<ICompressor> NetworkingSystemComponent::CreateCompressor(VQStd::string_view name)
    {
        const auto found = m_compressorFactories.find(FactoryKey(name));
        return found == m_compressorFactories.end() ? nullptr : found->second->Create();
    }

    bool NetworkingSystemComponent::RemoveCompressorFactory(VQStd::string_view name)
    {
        // Erasing by key returns 0 or 1, so an unknown name gives false without an assertion.
        return m_compressorFactories.erase(FactoryKey(name)) != 0;
    }

    VQ::u32 NetworkingSystemComponent::CountTcpListenSockets() const { return m_listenThread->GetSocketCount(); }

    VQ::TimeMs NetworkingSystemComponent::TcpListenUpdateTimeMs() const { return m_listenThread->GetUpdateTimeMs(); }

    VQ::u32 NetworkingSystemComponent::CountUdpReaderSockets() const { return m_readerThread->GetSocketCount(); }

    VQ::TimeMs NetworkingSystemComponent::UdpReaderUpdateTimeMs() const { return m_readerThread->GetUpdateTimeMs(); }

    // Only reads counters. The casts make each argument's type match its format specifier, which a
    // variadic call does not convert by itself.
    void NetworkingSystemComponent::DumpStats(const VQ::ConsoleCommandContainer&)
    {
        VQ_NET_LOG_INFO("Total sockets monitored by TcpListenThread: %u", CountTcpListenSockets());
        VQ_NET_LOG_INFO("Total time spent updating TcpListenThread: %lld", static_cast<long long>(TcpListenUpdateTimeMs()));
        VQ_NET_LOG_INFO("Total sockets monitored by UdpReaderThread: %u", CountUdpReaderSockets());
        VQ_NET_LOG_INFO("Total time spent updating UdpReaderThread: %lld", static_cast<long long>(UdpReaderUpdateTimeMs()));
        for (const auto& [name, networkInterface] : m_networkInterfaces)
        {
            const InterfaceStatistics& stats = networkInterface->GetStatistics();
            // Both UDP kinds print as "Udp", because only the TCP type is tested for.
            VQ_NET_LOG_INFO("%sNetworkInterface: %s - open to %s on port %u", networkInterface->GetType() == ProtocolType::Tcp ? "Tcp" : "Udp",
                networkInterface->GetName().GetCStr(), ToString(networkInterface->GetTrustZone()),
                static_cast<unsigned>(networkInterface->GetPort()));
            VQ_NET_LOG_INFO(" - Total time spent updating in milliseconds: %lld", static_cast<long long>(stats.m_updateTimeMs));
            VQ_NET_LOG_INFO(" - Total number of connections: %llu", static_cast<unsigned long long>(stats.m_connectionCount));
            VQ_NET_LOG_INFO(" - Total send time in milliseconds: %lld", static_cast<long long>(stats.m_sendTimeMs));
            VQ_NET_LOG_INFO(" - Total sent packets: %llu", static_cast<unsigned long long>(stats.m_sendPackets));
            VQ_NET_LOG_INFO(" - Total sent bytes after compression: %llu", static_cast<unsigned long long>(stats.m_sendBytes));
            VQ_NET_LOG_INFO(" - Total sent bytes before compression: %llu", static_cast<unsigned long long>(stats.m_sendBytesUncompressed));
            VQ_NET_LOG_INFO(" - Total sent compressed packets without benefit: %llu",
                static_cast<unsigned long long>(stats.m_sendCompressedPacketsNoGain));
            VQ_NET_LOG_INFO(" - Total gain from packet compression: %lld", static_cast<long long>(stats.m_sendGainBytes));
            VQ_NET_LOG_INFO(" - Total packets resent: %llu", static_cast<unsigned long long>(stats.m_resentPackets));
            VQ_NET_LOG_INFO(" - Total receive time in milliseconds: %lld", static_cast<long long>(stats.m_receiveTimeMs));
            VQ_NET_LOG_INFO(" - Total received packets: %llu", static_cast<unsigned long long>(stats.m_receivePackets));
            VQ_NET_LOG_INFO(" - Total received bytes after compression: %llu", static_cast<unsigned long long>(stats.m_receiveBytes));
            VQ_NET_LOG_INFO(" - Total received bytes before compression: %llu", static_cast<unsigned long long>(stats.m_receiveBytesUncompressed));
            VQ_NET_LOG_INFO(" - Total packets discarded due to load: %llu", static_cast<unsigned long long>(stats.m_discardedPackets));
        }
    }
} // namespace VqNetworking
