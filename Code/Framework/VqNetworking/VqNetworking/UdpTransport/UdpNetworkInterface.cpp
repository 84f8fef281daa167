/*
 * Runs the UDP side of a set of connections that share one socket. Update takes the datagrams
 * gathered by the reader thread, finds or accepts the connection for each sender address,
 * dispatches the packets, then works off timers and queued disconnects; outgoing packets all pass
 * through SendPacket, which numbers, encodes, cuts or compresses them. One lock guards the
 * connection set and is taken again, level by level, when a listener calls back in. A listener may
 * delete a connection or the whole interface from inside a call, so code that runs after such a
 * call first asks whether the interface still exists. The heartbeat thread enters through
 * SendHeartbeatsIfStalled alone.
 */
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Framework/CheckedDecompress.h>
#include <VqNetworking/Framework/INetworking.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <limits>

namespace VqNetworking
{
    namespace
    {
        // The comparison in SendHeartbeatsIfStalled lets exactly this age pass as not stalled: an
        // update 500 ms ago sends nothing, one 501 ms ago does.
        constexpr VQ::s64 StallTimeMs = 500;
        // Layout of a packet timer's user data: the packet id in bits 0 to 31, the connection id
        // in bits 32 to 62, this flag in bit 63. Reliable packet 5 on connection 2 gives
        // 0x8000000200000005. RegisterWithTimeoutQueue packs it and HandlePacketTimeout unpacks
        // it, so the two must change together.
        constexpr VQ::u64 ReliableTimerBit = 1ull << 63;

        // Without a time system this stays at 0, so elapsed times come out as 0 and the time slice
        // in Update never runs out.
        VQ::TimeMs Now()
        {
            VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
            return time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };
        }

        VQ::s64 Ms(VQ::TimeMs time) { return static_cast<VQ::s64>(time); }

        // These two types may leave while the DTLS handshake is pending and are sent without
        // encryption, because they are what carries the handshake to its end.
        bool IsHandshakeType(PacketType type) { return type == CorePackets::InitiateConnection || type == CorePackets::ConnectionHandshake; }
    } // namespace

    UdpNetworkInterface::UdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone,
        UdpReaderThread& readerThread, UdpHeartbeatThread& heartbeatThread)
        : UdpNetworkInterface(name, listener, trustZone, readerThread, heartbeatThread, true)
    {
    }

    UdpNetworkInterface::UdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone,
        UdpReaderThread& readerThread, UdpHeartbeatThread& heartbeatThread, bool useHeartbeatThread)
        : m_connectionListener(listener)
        , m_readerThread(readerThread)
        , m_socket(std::make_unique<UdpSocket>())
        , m_name(name)
        , m_trustZone(trustZone)
        , m_timeoutMs(net_UdpDefaultTimeoutMs.Get())
        , m_heartbeatThread(heartbeatThread)
        , m_useHeartbeatThread(useHeartbeatThread)
    {
        // Without a networking object there is no compressor, and SendPacket then sends each
        // datagram as it was encoded.
        if (INetworking* networking = VQ::Interface<INetworking>::Get())
        {
            m_compressor = networking->CreateCompressor(net_UdpCompressor.Get().c_str());
        }
        // A new interface is not stalled: the heartbeat thread waits for it to miss its updates first.
        m_lastUpdateSteadyMs.store(Ms(TimedThread::SteadyNowMs()));
        if (m_useHeartbeatThread)
        {
            // Last step on purpose: from here on the worker may call SendHeartbeatsIfStalled at
            // any moment, so the time stamp and the other members it reads must be set already.
            m_heartbeatThread.AddInterface(*this);
        }
    }

    UdpNetworkInterface::~UdpNetworkInterface()
    {
        // Comes first so that each watch further up the call stack learns of the destruction and
        // leaves without touching a member.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        if (m_useHeartbeatThread)
        {
            // The heartbeat thread holds its list lock while it walks the interfaces, so this call
            // waits for a running walk to end. After it the worker cannot reach this object any
            // more, and the connections can go.
            m_heartbeatThread.RemoveInterface(*this);
        }
        m_readerThread.UnregisterSocket(*m_socket);
        {
            std::scoped_lock lock(m_connectionSetMutex);
            {
                std::scoped_lock queueLock(m_queuedDisconnectsMutex);
                m_queuedDisconnects.clear();
            }
            m_compressor.reset();
            m_socket->Close();
            m_connectionSet.Clear();
        }
        // Destroyed from inside a listener's call on this thread: the calls around it hold the lock and will
        // leave without touching it, so their levels are let go of here, before the lock itself goes.
        for (; m_lockLevelsOfScopes > 0; --m_lockLevelsOfScopes)
        {
            m_connectionSetMutex.unlock();
        }
    }

    // Opened around work that may call the listener. It holds the connection lock, watches for the
    // interface's destruction and puts off the freeing of deleted connections, so that a
    // connection the listener deletes stays valid for the code still using it. Scopes nest: a
    // listener called from Update that calls Connect opens a second one.
    UdpNetworkInterface::ListenerCallScope::ListenerCallScope(UdpNetworkInterface& networkInterface)
        : m_interface(networkInterface)
        , m_lock(networkInterface.m_connectionSetMutex)
        , m_watch(networkInterface.m_destroyedWhileCalling)
    {
        // Counts the lock levels held by scopes, so that the destructor can unlock exactly that
        // many. A new path that calls the listener should therefore hold the lock through a scope,
        // not through a plain lock, which is not counted.
        ++m_interface.m_lockLevelsOfScopes;
        m_interface.m_connectionSet.BeginDeferringDeletes();
    }

    UdpNetworkInterface::ListenerCallScope::~ListenerCallScope()
    {
        if (!m_watch.Destroyed())
        {
            // Destroying the deferred connections may report to the listener, which may destroy the interface.
            m_interface.m_connectionSet.EndDeferringDeletes();
        }
        if (m_watch.Destroyed())
        {
            // Releasing makes the guard forget the mutex without unlocking it. Otherwise the
            // guard's own destructor would unlock a mutex that has been freed together with the
            // interface.
            m_lock.release(); // the interface's destructor let go of this level
            return;
        }
        // The lock is still held here, since the guard is a member and goes only after this body;
        // the count never changes without it.
        --m_interface.m_lockLevelsOfScopes;
    }

    bool UdpNetworkInterface::Listen(VQ::u16 port)
    {
        if (m_socket->IsOpen())
        {
            VQ_Assert(false, "Listen cannot be invoked on an already opened network interface");
            return false;
        }
        if (!m_socket->Open(port, UdpSocket::CanAcceptConnections::True, m_trustZone))
        {
            // Left as it was: a socket opened later for a connect must not take in peers it never listened for.
            return false;
        }
        m_port = port;
        m_allowIncomingConnections = true;
        m_readerThread.RegisterSocket(*m_socket);
        return true;
    }

    // Closes the socket whoever opened it, Listen or Connect. The connections stay in the set, and
    // while no socket is open Update does no work on them.
    bool UdpNetworkInterface::StopListening()
    {
        if (!m_socket->IsOpen())
        {
            return false;
        }
        m_port = 0;
        m_readerThread.UnregisterSocket(*m_socket);
        m_allowIncomingConnections = false;
        m_socket->Close();
        return true;
    }

    ConnectionId UdpNetworkInterface::Connect(const IpAddress& remoteAddress, VQ::u16 localPort)
    {
        return ConnectInternal(remoteAddress, localPort, true);
    }

    // Creates the connector's side of a connection. With sendInitiatingPacket false everything is
    // set up but the first packet is left out, so the peer hears nothing from this call.
    ConnectionId UdpNetworkInterface::ConnectInternal(const IpAddress& remoteAddress, VQ::u16 localPort, bool sendInitiatingPacket)
    {
        const ListenerCallScope scope(*this);
        // Update finds the connection of a datagram by its sender's address alone, so two
        // connections to one endpoint could not be told apart.
        if (m_connectionSet.GetConnection(remoteAddress))
        {
            VQ_NET_LOG_WARN("Attempting to connect to an endpoint (%s) that already has a connection", remoteAddress.GetString().c_str());
            return InvalidConnectionId;
        }
        if (!m_socket->IsOpen())
        {
            if (!m_socket->Open(localPort, UdpSocket::CanAcceptConnections::False, m_trustZone))
            {
                return InvalidConnectionId;
            }
            // Only a socket opened here is on the local port asked for: an open one stays on its own, and a
            // failed open leaves nothing that port could name.
            m_port = localPort;
            m_readerThread.RegisterSocket(*m_socket);
        }
        const ConnectionId connectionId = m_connectionSet.GetNextConnectionId();
        // With no probes allowed the connector waits one full timeout, like an acceptor.
        const VQ::u32 probes = net_UdpUnackedHeartbeats.Get();
        // The timeout is split into one interval for each probe: with 10000 ms and 5 probes the
        // timer fires every 2000 ms, and OnConnectionTimeout sends a heartbeat each time until 5
        // are unanswered. The case of 0 probes also keeps the division from dividing by zero.
        const VQ::TimeMs interval{ probes == 0 ? Ms(m_timeoutMs) : Ms(m_timeoutMs) / static_cast<VQ::s64>(probes) };
        const TimeoutId timeoutId = m_connectionTimeoutQueue.RegisterItem(connectionId, interval);

        auto connection = std::make_unique<UdpConnection>(connectionId, remoteAddress, *this, ConnectionRole::Connector);
        CorePackets::HandshakeBuffer handshake;
        // The opening bytes of the handshake go into this buffer and travel inside the
        // InitiateConnection packet, so this must run before that packet is built.
        m_socket->StartConnectHandshake(connection->GetDtlsEndpoint(), remoteAddress, handshake.GetBuffer(), handshake.GetSize());
        connection->SetConnectionState(ConnectionState::Connecting);
        connection->SetMtu(UdpConnection::DefaultMtu);
        connection->SetTimeoutId(timeoutId);
        if (sendInitiatingPacket)
        {
            // The connection is not in the set yet. That does no harm, as SendPacket works on the
            // reference it is given, and the packet's timer looks the connection up by its id only
            // in a later Update.
            connection->SendReliablePacket(CorePackets::InitiateConnectionPacket(handshake));
        }
        // Held before the listener hears of it, so that the listener reaches it through this interface by its id.
        UdpConnection* added = connection.get();
        m_connectionSet.AddConnection(std::move(connection));
        m_connectionListener.OnConnect(added);
        // A local copy is returned because OnConnect may have deleted the connection or the
        // interface; the id can then already name nothing.
        return connectionId;
    }

    bool UdpNetworkInterface::SendReliablePacket(ConnectionId connectionId, const IPacket& packet)
    {
        // A listener may call this from inside Update: the same thread then takes one more level
        // of the lock. Another thread waits until the update is over.
        std::scoped_lock lock(m_connectionSetMutex);
        UdpConnection* connection = m_connectionSet.GetUdpConnection(connectionId);
        return connection && connection->SendReliablePacket(packet);
    }

    PacketId UdpNetworkInterface::SendUnreliablePacket(ConnectionId connectionId, const IPacket& packet)
    {
        std::scoped_lock lock(m_connectionSetMutex);
        UdpConnection* connection = m_connectionSet.GetUdpConnection(connectionId);
        return connection ? connection->SendUnreliablePacket(packet) : InvalidPacketId;
    }

    bool UdpNetworkInterface::IsPacketAcked(ConnectionId connectionId, PacketId packetId)
    {
        std::scoped_lock lock(m_connectionSetMutex);
        UdpConnection* connection = m_connectionSet.GetUdpConnection(connectionId);
        return connection && connection->IsPacketAcked(packetId);
    }

    bool UdpNetworkInterface::Disconnect(ConnectionId connectionId, DisconnectReason reason)
    {
        std::scoped_lock lock(m_connectionSetMutex);
        UdpConnection* connection = m_connectionSet.GetUdpConnection(connectionId);
        return connection && connection->Disconnect(reason, DisconnectSide::Local);
    }

    // Only marks and notes the connection; the listener is told and the connection deleted in
    // FinishUpdate. Once the state is Disconnecting, Update skips further datagrams from this
    // peer. The id is queued and not a pointer, because the connection may be gone by the time its
    // turn comes.
    void UdpNetworkInterface::QueueDisconnect(UdpConnection& connection, DisconnectReason reason, DisconnectSide side)
    {
        connection.SetConnectionState(ConnectionState::Disconnecting);
        std::scoped_lock lock(m_queuedDisconnectsMutex);
        m_queuedDisconnects.push_back({ connection.GetConnectionId(), reason, side });
    }

    bool UdpNetworkInterface::BeginUpdate(VQ::TimeMs& start, const UdpReaderThread::ReceivedPackets*& packets)
    {
        // Both stamps are set before the socket is looked at, so an interface that is updated but
        // has no open socket does not count as stalled.
        m_lastUpdateTimeMs.store(Ms(Now()));
        m_lastUpdateSteadyMs.store(Ms(TimedThread::SteadyNowMs()));
        if (!m_socket->IsOpen())
        {
            return false;
        }
        start = Now();
        packets = m_readerThread.PacketsForSocket(*m_socket);
        // False makes Update return at once: without a socket or a packet list, timers and queued
        // disconnects wait for a later update too.
        return packets != nullptr;
    }

    // Datagrams come before timers on purpose: a packet that has already arrived renews its
    // connection's timer before that timer is examined, so a long frame does not by itself time
    // out a peer that kept sending.
    void UdpNetworkInterface::Update()
    {
        const ListenerCallScope scope(*this);
        VQ::TimeMs start{ 0 };
        const UdpReaderThread::ReceivedPackets* packets = nullptr;
        if (!BeginUpdate(start, packets))
        {
            return;
        }
        const VQ::s64 timeSlice = Ms(net_UdpPacketTimeSliceMs.Get());
        const auto count = static_cast<int>(packets->size());
        for (int index = 0; index < count; ++index)
        {
            const VQ::TimeMs now = Now();
            // Checked before each packet, so one slow packet can overrun the slice but no further
            // one is started. With a slice of 10 ms and 100 packets, finding 11 ms gone at index
            // 40 discards the remaining 60; they are not kept for the next update.
            if (Ms(now) - Ms(start) > timeSlice)
            {
                VQ_NET_LOG_WARN("Processing time exceeded, discarding %d/%d received packets", count - index, count);
                Add(m_statistics.m_discardedPackets, static_cast<VQ::u64>(count - index));
                break;
            }
            const UdpReaderThread::ReceivedPacket& packet = (*packets)[index];
            UdpConnection* connection = m_connectionSet.GetConnection(packet.m_address);
            if (!connection)
            {
                // The datagram that opens a connection is used up here and does not also go
                // through ProcessDatagram.
                AcceptConnection(packet.m_address, packet.m_data, packet.m_size);
                if (scope.Destroyed())
                {
                    return;
                }
                continue;
            }
            const ConnectionState state = connection->GetConnectionState();
            // Such a connection only waits for FinishUpdate to report and delete it, so its
            // packets no longer reach the listener.
            if (state == ConnectionState::Disconnected || state == ConnectionState::Disconnecting)
            {
                continue;
            }
            // If the listener deletes just this connection, the scope keeps the object alive until
            // Update ends, so unlocking it here still works. Only the loss of the whole interface
            // needs the release below.
            std::unique_lock connectionLock(connection->GetLock());
            ProcessDatagram(*connection, packet.m_data, packet.m_size, start, now);
            if (scope.Destroyed())
            {
                connectionLock.release(); // the connection went with the interface
                return;
            }
        }

        const VQ::TimeMs beforeTimeouts = Now();
        m_connectionTimeoutQueue.UpdateTimeouts([this](TimeoutQueue::TimeoutItem& item) { return OnConnectionTimeout(item); }, -1);
        if (scope.Destroyed())
        {
            return;
        }
        // Unlike the connection timers, these are limited for each update by
        // net_MaxTimeoutsPerFrame, which bounds the work when many packets expire together.
        m_packetTimeoutQueue.UpdateTimeouts(
            [this](TimeoutQueue::TimeoutItem& item) { return HandlePacketTimeout(item); }, net_MaxTimeoutsPerFrame.Get());
        if (scope.Destroyed())
        {
            return;
        }
        FinishUpdate(start, beforeTimeouts);
    }

    void UdpNetworkInterface::FinishUpdate(VQ::TimeMs start, VQ::TimeMs beforeTimeouts)
    {
        Add(m_statistics.m_receiveTimeMs, Ms(beforeTimeouts) - Ms(start));

        std::vector<QueuedDisconnect> disconnects;
        {
            std::scoped_lock queueLock(m_queuedDisconnectsMutex);
            // The queue is emptied into a local list so that its lock is not held during the
            // listener's calls. A disconnect queued by such a call goes into the member list and
            // is handled by the next update, without disturbing this loop.
            disconnects.swap(m_queuedDisconnects);
        }
        const VQ::DestroyedWhileCalling watch = WatchForDestruction();
        for (const QueuedDisconnect& disconnect : disconnects)
        {
            // A connection deleted meanwhile (by the application through the set, or by a listener's call
            // while an earlier one was reported) has nothing left to report.
            UdpConnection* connection = m_connectionSet.GetUdpConnection(disconnect.m_connectionId);
            if (!connection)
            {
                continue;
            }
            // The listener is told first, while the id can still be looked up, and the connection
            // is deleted after that.
            m_connectionListener.OnDisconnect(connection, disconnect.m_reason, disconnect.m_side);
            if (watch.Destroyed())
            {
                return;
            }
            m_connectionSet.DeleteConnection(disconnect.m_connectionId);
        }

        const UdpSocket::TrafficCounters traffic = m_socket->GetTrafficCounters();
        m_statistics.m_sendPackets = traffic.m_packetsSent;
        m_statistics.m_sendBytes = traffic.m_bytesSent;
        m_statistics.m_receivePackets = traffic.m_packetsReceived;
        m_statistics.m_receiveBytes = traffic.m_bytesReceived;
        m_statistics.m_sendPacketsEncrypted = traffic.m_sendsEncrypted;
        m_statistics.m_sendBytesEncryptionInflation = traffic.m_bytesEncrypted;
        m_statistics.m_connectionCount = m_connectionSet.GetConnectionCount();
        Add(m_statistics.m_updateTimeMs, Ms(Now()) - Ms(start));
    }

    // Takes a datagram apart layer by layer: DTLS, flag byte, compression, header, packet. A
    // datagram that fails before its header is accepted does not renew the connection's timer, so
    // a peer sending unreadable data still times out.
    void UdpNetworkInterface::ProcessDatagram(UdpConnection& connection, const VQ::u8* data, VQ::u32 size, VQ::TimeMs start, VQ::TimeMs now)
    {
        VQ::u32 passedSize = 0;
        const VQ::u8* passed = connection.GetDtlsEndpoint().PassReceived(data, size, m_decodeBuffer, passedSize);
        // The endpoint passed nothing on, so there is no packet in this datagram to read.
        if (passedSize == 0)
        {
            return;
        }
        UdpPacketHeader header;
        NetworkOutputSerializer flagReader(passed, passedSize);
        // The flags are read on their own because they stand in front of the compressed part: they
        // tell whether the rest, header included, must be decompressed first.
        if (!flagReader.SerializeObject(header.GetPacketFlags(), "PacketFlags"))
        {
            return;
        }
        const VQ::u8* body = passed + flagReader.GetSize();
        VQ::u32 bodySize = passedSize - flagReader.GetSize();
        Add(m_statistics.m_receiveBytesUncompressed, flagReader.GetSize());
        if (m_compressor && header.TestFlag(UdpPacketHeader::Compressed))
        {
            VQ::u32 decompressedSize = 0;
            if (!DecompressPacket(body, bodySize, m_decompressBuffer, decompressedSize))
            {
                VQ_NET_LOG_WARN("Failed to decompress packet!");
                return;
            }
            // From here the body lies in a buffer shared by all connections, and the next
            // compressed datagram overwrites it.
            body = m_decompressBuffer;
            bodySize = decompressedSize;
        }
        Add(m_statistics.m_receiveBytesUncompressed, bodySize);

        TimeoutQueue::TimeoutItem* timer = m_connectionTimeoutQueue.FindItem(connection.GetTimeoutId());
        // A connection without its timer could never time out, so it is ended rather than kept.
        if (!timer)
        {
            connection.Disconnect(DisconnectReason::Unknown, DisconnectSide::Local);
            return;
        }
        NetworkOutputSerializer reader(body, bodySize);
        if (!reader.SerializeObject(header, "Header"))
        {
            return;
        }
        // The size handed over is that of the datagram as received plus the IP and UDP headers,
        // not the decompressed one.
        if (!connection.AcceptReceivedHeader(header, size + IpAndUdpHeaderSize, now))
        {
            return;
        }
        // Done before the dispatch, because the listener's call may remove the timer this pointer
        // refers to. The new expiry counts from the start of the update, so all datagrams of one
        // update renew it alike.
        timer->m_nextTimeoutTimeMs = TimeoutQueue::ExpiryAfter(start, timer->m_timeoutMs);
        // An accepted header of whatever packet type proves the peer is alive, so it answers all
        // outstanding probes and not only a heartbeat does.
        connection.SetUnackedHeartbeats(0);

        const PacketType type = header.GetPacketType();
        const VQ::DestroyedWhileCalling watch = WatchForDestruction();
        // Types below MaxCorePacketType belong to the connection itself; the listener gets that
        // value and everything above it.
        const PacketDispatchResult result = type >= CorePackets::MaxCorePacketType
            ? m_connectionListener.OnPacketReceived(&connection, header, reader)
            : connection.HandleCorePacket(m_connectionListener, header, reader);
        // The watch must be asked first, as the set is gone with the interface. The pointer is
        // compared too, so that the id must still lead to this very connection.
        if (watch.Destroyed() || m_connectionSet.GetUdpConnection(connection.GetConnectionId()) != &connection)
        {
            return; // the listener deleted the connection, or the interface: nothing more is done with it
        }
        if (result == PacketDispatchResult::Handled)
        {
            connection.UpdateHeartbeat();
            // The first handled packet after the handshake is done completes the connection; until
            // then it stays Connecting, even when the peer already answers.
            if (connection.GetConnectionState() == ConnectionState::Connecting && !connection.GetDtlsEndpoint().HandshakePending())
            {
                connection.SetConnectionState(ConnectionState::Connected);
            }
            return;
        }
        if (result == PacketDispatchResult::Ignored)
        {
            return;
        }
        // Reached only for a failed packet. While the handshake is pending, a failure of ordinary
        // traffic is forgiven; a failed handshake packet or chunk is not, since the handshake
        // depends on them.
        if (m_socket->IsEncrypted() && connection.GetDtlsEndpoint().HandshakePending() && !IsHandshakeType(type) &&
            type != CorePackets::Fragmented)
        {
            return;
        }
        // A connection already on its way out keeps the reason it was first given.
        if (connection.GetConnectionState() != ConnectionState::Disconnecting)
        {
            connection.Disconnect(DisconnectReason::StreamError, DisconnectSide::Local);
        }
    }

    // Reads the raw bytes without DTLS or decompression, which matches SendPacket: it sends
    // InitiateConnection uncompressed and unencrypted. The packet must also arrive in one
    // datagram, because a chunk has the type Fragmented and is turned away here.
    void UdpNetworkInterface::AcceptConnection(const IpAddress& from, const VQ::u8* data, VQ::u32 size)
    {
        if (!m_allowIncomingConnections)
        {
            return;
        }
        UdpPacketHeader header;
        NetworkOutputSerializer reader(data, size);
        if (!reader.SerializeObject(header.GetPacketFlags(), "PacketFlags") || !reader.SerializeObject(header, "Header") ||
            header.GetPacketType() != CorePackets::InitiateConnection)
        {
            return;
        }
        // No packet id window has seen this peer yet: its first datagram counts in the first rollover,
        // so the listener asked to approve it can read its id.
        header.m_sequenceRollover = 0;
        // A second reader checks the packet, so that the first one still stands right behind the
        // header when ApproveConnection receives it.
        NetworkOutputSerializer packetReader(data + reader.GetSize(), size - reader.GetSize());
        CorePackets::InitiateConnectionPacket initiate;
        if (!packetReader.SerializeObject(initiate, "Packet"))
        {
            return;
        }
        const VQ::DestroyedWhileCalling watch = WatchForDestruction();
        // Zero from the listener refuses the peer, and no answer is sent from here. Nothing has
        // been registered at this point, so a refusal leaves nothing to undo.
        if (m_connectionListener.ApproveConnection(from, header, reader) == 0 || watch.Destroyed())
        {
            return;
        }
        const ConnectionId connectionId = m_connectionSet.GetNextConnectionId();
        // An acceptor sends no probes, so it gets the whole timeout as one interval instead of the
        // connector's share.
        const TimeoutId timeoutId = m_connectionTimeoutQueue.RegisterItem(connectionId, m_timeoutMs);
        VQ_NET_LOG_TAGGED("Debug_UdpConnect", "Accepted new Udp Connection");
        auto connection = std::make_unique<UdpConnection>(connectionId, from, *this, ConnectionRole::Acceptor);
        // When the handshake is complete at once, the connection starts as Connected; otherwise it
        // waits in Connecting for a handled packet.
        const bool handshakeDone = m_socket->StartAcceptHandshake(connection->GetDtlsEndpoint(), from) == HandshakeComplete;
        connection->SetConnectionState(handshakeDone ? ConnectionState::Connected : ConnectionState::Connecting);
        connection->SetTimeoutId(timeoutId);
        UdpConnection* added = connection.get();
        m_connectionSet.AddConnection(std::move(connection));
        m_connectionListener.OnConnect(added);
    }

    bool UdpNetworkInterface::DecompressPacket(const VQ::u8* data, VQ::u32 size, VQ::u8* out, VQ::u32& outSize)
    {
        return DecompressChecked(m_compressor.get(), data, size, out, EncodingBufferSize, outSize);
    }

    // Tries three cases in order: a pending handshake fails the connection, a connector with
    // probes left sends one, and anything else is a timeout. The timeout ends the connection only
    // if net_UdpTimeoutConnections is on and the timeout is above zero.
    TimeoutResult UdpNetworkInterface::OnConnectionTimeout(TimeoutQueue::TimeoutItem& item)
    {
        UdpConnection* connection = m_connectionSet.GetUdpConnection(static_cast<ConnectionId>(item.m_userData));
        if (!connection)
        {
            return TimeoutResult::Remove;
        }
        std::scoped_lock lock(connection->GetLock());
        // A handshake gets no probes. For a connector that means a single interval without an
        // accepted packet ends it: 2000 ms in the example of 10000 ms and 5 probes.
        if (connection->GetConnectionState() == ConnectionState::Connecting && connection->GetDtlsEndpoint().HandshakePending())
        {
            connection->Disconnect(DisconnectReason::NetworkError, DisconnectSide::Local);
            return TimeoutResult::Rearm;
        }
        if (connection->GetConnectionRole() == ConnectionRole::Connector && connection->GetUnackedHeartbeats() < net_UdpUnackedHeartbeats.Get())
        {
            connection->SendUnreliablePacket(CorePackets::HeartbeatPacket(true));
            connection->SetUnackedHeartbeats(connection->GetUnackedHeartbeats() + 1);
            return TimeoutResult::Rearm;
        }
        if (net_UdpTimeoutConnections.Get() && Ms(m_timeoutMs) > 0)
        {
            connection->Disconnect(DisconnectReason::Timeout, DisconnectSide::Local);
            return TimeoutResult::Remove;
        }
        return TimeoutResult::Rearm;
    }

    TimeoutResult UdpNetworkInterface::HandlePacketTimeout(TimeoutQueue::TimeoutItem& item)
    {
        const auto packetId = static_cast<PacketId>(item.m_userData);
        // The mask strips the reliable flag, which the shift has moved to bit 31: from
        // 0x8000000200000005 the shift leaves 0x80000002 and the mask 2, while the cast above
        // keeps packet id 5.
        const auto connectionId = static_cast<ConnectionId>((item.m_userData >> 32) & 0x7FFFFFFF);
        UdpConnection* connection = m_connectionSet.GetUdpConnection(connectionId);
        if (!connection)
        {
            VQ_NET_LOG_TAGGED("NET_Debug", "Failed to look up connection for timed out packetId %u", packetId);
            return TimeoutResult::Remove;
        }
        const PacketTimeoutResult result = connection->ProcessTimeout(packetId, (item.m_userData & ReliableTimerBit) == 0);
        VQ_NET_LOG_TAGGED("NET_Debug", "Timeout triggered for packetId %u with result %s", packetId, ToString(result));
        // Only a lost packet is reported to the listener. A pending one keeps its timer, and every
        // other result ends it.
        switch (result)
        {
        case PacketTimeoutResult::Lost:
            m_connectionListener.OnPacketLost(connection, packetId);
            return TimeoutResult::Remove;
        case PacketTimeoutResult::Pending:
            return TimeoutResult::Rearm;
        default:
            return TimeoutResult::Remove;
        }
    }

    void UdpNetworkInterface::RegisterWithTimeoutQueue(ConnectionId connectionId, PacketId packetId, bool unreliable, const ConnectionMetrics& metrics)
    {
        // The latency is in seconds. A latency of 0.1 with a scalar of 2 gives 200 ms; if the
        // minimum is 250 ms, the packet waits 250.
        const float scaled = metrics.m_roundTrip.GetLatency() * 1000.0f * net_RttFudgeScalar.Get();
        // The product converts only when the signed 64-bit milliseconds hold it: beyond them the timeout is
        // their end, and a product that is no number (or below the minimum) leaves the minimum.
        const VQ::s64 minimumMs = Ms(net_MinPacketTimeoutMs.Get());
        VQ::s64 timeoutMs = minimumMs;
        if (scaled > static_cast<float>(minimumMs))
        {
            // The largest signed 64-bit value has no exact float and rounds up to 2^63, which no
            // longer fits. The comparison must therefore include equality.
            constexpr float Beyond = static_cast<float>(std::numeric_limits<VQ::s64>::max()); // 2^63
            timeoutMs = scaled >= Beyond ? std::numeric_limits<VQ::s64>::max() : static_cast<VQ::s64>(scaled);
        }
        VQ_NET_LOG_TAGGED("NET_Debug", "Registering packetId %u with timeout %u", packetId, static_cast<unsigned>(timeoutMs));
        const VQ::u64 userData = static_cast<VQ::u64>(packetId) | (static_cast<VQ::u64>(connectionId & 0x7FFFFFFF) << 32) |
            (unreliable ? 0 : ReliableTimerBit);
        m_packetTimeoutQueue.RegisterItem(userData, VQ::TimeMs{ timeoutMs });
    }

    // Returns the packet's id if it was sent or is held back by the handshake, and InvalidPacketId
    // if it did not leave. A reliableSequence of InvalidSequenceId marks the packet as unreliable.
    // The method calls itself once for each chunk of a packet that is too large.
    PacketId UdpNetworkInterface::SendPacket(UdpConnection& connection, const IPacket& packet, SequenceId reliableSequence)
    {
        const PacketType type = packet.GetPacketType();
        VQ_NET_LOG_TAGGED("NET_DebugPacketSend", "Sending packet type %u to remote address %s", static_cast<unsigned>(type),
            connection.GetRemoteAddress().GetString().c_str());
        if (connection.GetRemoteAddress().GetAddress(ByteOrder::Host) == 0)
        {
            return InvalidPacketId;
        }
        const bool unreliable = reliableSequence == InvalidSequenceId;
        UdpPacketIdWindow& window = connection.GetPacketIdWindow();
        UdpPacketHeader header;
        header.m_packetType = type;
        // Each outgoing packet also carries the acknowledgements for what was received: the newest
        // remote sequence and the vector of those before it.
        header.m_remoteSequence = window.GetRemoteSequence();
        header.m_reliableSequence = reliableSequence;
        header.m_sequenceWindow = window.GetAckVector();
        const PacketId packetId = window.AllocatePacketId();
        // The 32-bit id is split in two: 0x00010005 gives local sequence 5 and rollover 1.
        header.m_localSequence = static_cast<SequenceId>(packetId & 0xFFFF);
        header.m_sequenceRollover = static_cast<VQ::u16>(packetId >> 16);

        // A reliable packet without a place in the queue could not be resent after a loss, so the
        // connection is ended instead of silently losing it.
        if (!unreliable && !connection.GetReliableQueue().PrepareForSend(packetId, reliableSequence, packet))
        {
            connection.Disconnect(DisconnectReason::ReliableQueueFull, DisconnectSide::Local);
        }
        // A reliable packet that does not leave keeps no copy: no timer would ever resend it, and a copy
        // waiting for an acknowledgement that cannot come would hold the reliable window shut.
        const auto NotSent = [&]
        {
            if (!unreliable)
            {
                connection.GetReliableQueue().Forget(packetId);
            }
            return InvalidPacketId;
        };
        DtlsEndpoint& endpoint = connection.GetDtlsEndpoint();
        if (endpoint.HandshakePending() && !IsHandshakeType(type) && type != CorePackets::Fragmented)
        {
            // Nothing is sent, yet the packet gets its timer as if it had been. When that runs
            // out, HandlePacketTimeout treats it like a packet lost on the way, so the caller
            // needs no special case for the handshake.
            RegisterWithTimeoutQueue(connection.GetConnectionId(), packetId, unreliable, connection.GetMetrics());
            VQ_NET_LOG_TAGGED("NET_DebugDtls", "Connection is still in handshake negotiation, blocking packet send for packet type %d",
                static_cast<int>(type));
            return packetId;
        }

        // This buffer and the one for compression put 32 KB on the stack for each call, and a
        // chunk is sent from within its packet's call. A chunk with its headers must stay within
        // the MTU, which is what net_FragmentedHeaderOverhead leaves room for, or the calls would
        // nest deeper.
        VQ::u8 encoded[EncodingBufferSize];
        NetworkInputSerializer writer(encoded, EncodingBufferSize);
        if (!writer.SerializeObject(header.GetPacketFlags(), "PacketFlags"))
        {
            VQ_NET_LOG_ERROR("PacketId %u failed flag serialization and will not be sent", packetId);
            return NotSent();
        }
        if (!writer.SerializeObject(header, "Header"))
        {
            VQ_NET_LOG_ERROR("PacketId %u failed header serialization and will not be sent", packetId);
            return NotSent();
        }
        // Writing only reads the packet's fields, so the caller's packet is not changed.
        if (!writer.SerializeObject(const_cast<IPacket&>(packet), "Payload"))
        {
            VQ_NET_LOG_ERROR("PacketId %u failed payload serialization and will not be sent", packetId);
            return NotSent();
        }
        const VQ::u32 encodedSize = writer.GetSize();

        // The uncompressed size decides: with an MTU of 1400, 1400 bytes go out whole and 1401 are
        // cut, even if compression would have made them fit. Each chunk is then compressed in its
        // own call.
        if (encodedSize > connection.GetMtu())
        {
            const bool chunksReliable = !unreliable || net_FragmentsAlwaysReliable.Get();
            // The receiver rebuilds the packet only from all of its chunks, and a chunk the socket refused
            // is never resent: one that did not leave means the packet did not either.
            bool everyChunkSent = true;
            const bool cut = UdpFragmentQueue::CutIntoChunks(encoded, encodedSize, connection.GetMtu(), header.m_localSequence,
                connection.GetFragmentQueue().NextOutgoingSequence(),
                [&](CorePackets::FragmentedPacket& chunk)
                {
                    // After the first failure the remaining chunks are skipped and take no
                    // reliable sequence, since the packet can no longer be completed.
                    if (everyChunkSent &&
                        SendPacket(connection, chunk, chunksReliable ? connection.GetReliableQueue().NextSequence() : InvalidSequenceId) ==
                            InvalidPacketId)
                    {
                        everyChunkSent = false;
                    }
                });
            // The datagram that was cut never goes out: its chunks carry the reliability, and a kept copy of it
            // would wait for an acknowledgement that may never come.
            if (!unreliable)
            {
                connection.GetReliableQueue().Forget(packetId);
            }
            if (!cut)
            {
                VQ_NET_LOG_ERROR("PacketId %u failed payload serialization and will not be sent", packetId);
                return NotSent();
            }
            // The id returned is that of the cut packet, which has no timer of its own; the chunks
            // have their own ids and timers.
            return everyChunkSent ? packetId : InvalidPacketId;
        }

        const VQ::u8* datagram = encoded;
        VQ::u32 datagramSize = encodedSize;
        VQ::u8 compressed[EncodingBufferSize];
        // Compression comes before the socket's encryption, because encrypted bytes hardly shrink.
        // InitiateConnection is left out, as AcceptConnection reads it without decompressing.
        if (type != CorePackets::InitiateConnection && m_compressor)
        {
            UdpPacketHeader compressedFlags;
            compressedFlags.SetFlag(UdpPacketHeader::Compressed, true);
            NetworkInputSerializer flagWriter(compressed, EncodingBufferSize);
            if (!flagWriter.SerializeObject(compressedFlags.GetPacketFlags(), "PacketFlags"))
            {
                VQ_NET_LOG_ERROR("PacketId %u failed flag serialization for compression and will not be sent", packetId);
                return NotSent();
            }
            const VQ::u32 flagSize = flagWriter.GetSize();
            // Both buffers are offset by this size, so the flag field must take the same room with
            // the Compressed flag set as without it.
            VQ_Assert(flagSize == 1, "Flag bitfield should serialize to one byte");
            const VQ::u32 bodySize = encodedSize - flagSize;
            // Never offer more room than the buffer has after its flag byte.
            const VQ::u32 capacity = std::min(m_compressor->CompressedSizeBound(bodySize), EncodingBufferSize - flagSize);
            VQ::u32 compressedSize = 0;
            const CompressorError error = m_compressor->Compress(encoded + flagSize, bodySize, compressed + flagSize, capacity, compressedSize);
            if (error != CompressorSuccess)
            {
                VQ_NET_LOG_ERROR("Failed to compress packet with error %d", error);
                return NotSent();
            }
            // The compressed form is used only if it is really smaller: a body of 600 bytes that
            // shrinks to 450 goes out as 451 with its flag byte. On equal size the encoded
            // datagram is sent, whose flag is not set.
            if (compressedSize < bodySize)
            {
                datagram = compressed;
                datagramSize = flagSize + compressedSize;
                Add(m_statistics.m_sendGainBytes, static_cast<VQ::s64>(bodySize - compressedSize));
            }
            else
            {
                Add(m_statistics.m_sendCompressedPacketsNoGain, 1);
            }
        }

        VQ_NET_LOG_TAGGED("NET_Debug", "Sending local sequence id %d, remote sequence id %d, %s, reliable id: %d, ack vector %x",
            static_cast<int>(header.m_localSequence), static_cast<int>(header.m_remoteSequence), unreliable ? "unreliable" : "reliable",
            static_cast<int>(reliableSequence), header.m_sequenceWindow);
        VQ_NET_LOG_TAGGED("NET_DebugDtls", "Connection is sending packet type %d", static_cast<int>(type));
        // While the handshake is pending, a chunk may carry part of a handshake packet, so it goes
        // out unencrypted like the handshake itself.
        const bool handshakePacket = IsHandshakeType(type) || (type == CorePackets::Fragmented && endpoint.HandshakePending());
        const VQ::s32 sent = m_socket->Send(connection.GetRemoteAddress(), datagram, datagramSize, !handshakePacket, endpoint,
            connection.GetConnectionQuality());
        if (sent <= 0)
        {
            // Nothing or an error: either way the datagram did not leave.
            VQ_NET_LOG_ERROR("PacketId %u failed to send on the socket", packetId);
            return NotSent();
        }
        // The timer is registered only once the datagram has left; a refused one was already
        // forgotten in NotSent and must not fire later.
        RegisterWithTimeoutQueue(connection.GetConnectionId(), packetId, unreliable, connection.GetMetrics());
        connection.RecordSend(packetId, static_cast<VQ::u32>(sent) + IpAndUdpHeaderSize, unreliable);
        Add(m_statistics.m_sendBytesUncompressed, encodedSize + IpAndUdpHeaderSize + (handshakePacket ? 0 : 13));
        return packetId;
    }

    // Called from the heartbeat thread, which is why it compares steady-clock times through an
    // atomic stamp and never asks the time system.
    void UdpNetworkInterface::SendHeartbeatsIfStalled(VQ::TimeMs steadyNow)
    {
        if (Ms(steadyNow) - m_lastUpdateSteadyMs.load() <= StallTimeMs)
        {
            return;
        }
        // The worker must not wait here, as it holds its list lock. A thread destroying the
        // interface from inside a listener's call holds this lock and waits for the list lock in
        // RemoveInterface, so the two would block each other for good.
        std::unique_lock lock(m_connectionSetMutex, std::try_to_lock);
        if (!lock.owns_lock())
        {
            return; // the update is running: the interface is not stalled
        }
        m_connectionSet.ForEachConnection(
            [](IConnection& connection)
            {
                // Only connectors keep a connection alive with heartbeats, the same division of
                // roles as in OnConnectionTimeout.
                if (connection.GetConnectionRole() == ConnectionRole::Connector)
                {
                    connection.SendUnreliablePacket(CorePackets::HeartbeatPacket(false));
                }
            });
    }
} // namespace VqNetworking
