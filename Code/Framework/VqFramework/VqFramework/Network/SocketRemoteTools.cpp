/*
 * Carries remote-tools messages over TCP sockets. Listen and Connect both end in AddConnection,
 * which gives a socket its own receive thread; that thread cuts the stream into frames, and
 * OnFrame decodes them into the incoming queue of their key. GetReceivedMessages moves messages
 * from there to the list its caller reads, while sending runs on the caller's thread. m_mutex
 * guards the connection table, the queues and the allowed peer; m_lifecycleMutex keeps Listen,
 * Stop and the adding of an outgoing connection apart.
 */
#include <VqFramework/Network/SocketRemoteTools.h>

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Socket/VqSocket.h>

#include <cstring>
#include <vector>

namespace VqFramework
{
    namespace
    {
        // A payload is this 4-byte little-endian blob length, then the blob, then the serialized
        // message.
        constexpr std::size_t BlobSizeBytes = 4;

        // A send may accept part of the data, so the loop continues from the first unsent byte. On
        // false the peer may hold part of a frame, after which nothing more can be framed on that
        // stream.
        bool SendAll(int socket, const VQ::u8* data, std::size_t size)
        {
            while (size > 0)
            {
                const VQ::s32 sent = VQ::VqSock::Send(socket, reinterpret_cast<const char*>(data), static_cast<VQ::s32>(size), 0);
                if (sent <= 0)
                {
                    return false;
                }
                data += sent;
                size -= static_cast<std::size_t>(sent);
            }
            return true;
        }

    } // namespace

    SocketRemoteTools::SocketRemoteTools(VQ::SerializeContext* serializeContext)
        : m_serializeContext(serializeContext)
    {
        VQ::VqSock::Startup();
    }

    // Stop joins the threads that use sockets, so it has to come before the socket layer is
    // released.
    SocketRemoteTools::~SocketRemoteTools()
    {
        Stop();
        VQ::VqSock::Cleanup();
    }

    VQ::SerializeContext* SocketRemoteTools::GetSerializeContext() const
    {
        return m_serializeContext ? m_serializeContext : AssetSystem::GetMessageSerializeContext();
    }

    // Read at each accept, so a change affects later connections and leaves existing ones open.
    // Null leaves just loopback.
    void SocketRemoteTools::SetAllowedPeer(const char* address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_allowedPeer = address ? address : "";
    }

    bool SocketRemoteTools::IsPeerAllowed(const VQStd::string& ip, const VQStd::string& allowedPeer)
    {
        return ip.compare(0, 4, "127.") == 0 || (!allowedPeer.empty() && ip == allowedPeer);
    }

    bool SocketRemoteTools::IsAllowedPeer(const VQStd::string& ip) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return IsPeerAllowed(ip, m_allowedPeer);
    }

    bool SocketRemoteTools::Listen(VQ::u32 key, const char* address, VQ::u16 port)
    {
        const std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
        if (m_listenSocket.load() != -1)
        {
            VQ_Warning("RemoteTools", false, "Already listening on port %u.", static_cast<unsigned>(m_listenPort.load()));
            return false;
        }
        VQ::VqSock::VqSocketAddress bindAddress;
        if (!bindAddress.SetAddress(VQStd::string_view(address ? address : "127.0.0.1"), port))
        {
            VQ_Warning("RemoteTools", false, "Cannot listen on the address '%s'.", address ? address : "");
            return false;
        }
        const int sock = VQ::VqSock::Socket();
        if (sock < 0)
        {
            return false;
        }
        // Has to be set before the bind, which could otherwise fail while connections of an
        // earlier listener linger in the system.
        VQ::VqSock::SetSocketOption(sock, VQ::VqSock::VqSocketOption::REUSEADDR, true);
        if (VQ::VqSock::Bind(sock, bindAddress) != 0 || VQ::VqSock::Listen(sock, 8) != 0)
        {
            VQ_Warning("RemoteTools", false, "Cannot listen on %s.", bindAddress.GetAddress().c_str());
            VQ::VqSock::CloseSocket(sock);
            return false;
        }
        // With port 0 the system picks the port, so the real one is read back from the socket.
        VQ::VqSock::VqSocketAddress bound;
        VQ::VqSock::GetSockName(sock, bound);
        // Port, key and socket are stored before the thread starts, because AcceptThread reads the
        // key and the socket without a lock.
        m_listenPort = bound.GetAddrPort();
        m_listenKey = key;
        m_listenSocket = sock;
        m_acceptThread = std::thread([this] { AcceptThread(); });
        return true;
    }

    void SocketRemoteTools::AcceptThread()
    {
        while (!m_stopping.load())
        {
            VQ::VqSock::VqSocketAddress peer;
            const int sock = VQ::VqSock::Accept(m_listenSocket.load(), peer);
            if (sock < 0)
            {
                // Stop sets the mark before it shuts the listening socket down, so an accept that
                // fails for that reason finds it set and the thread ends. Any other failure leads
                // to another accept.
                if (m_stopping.load())
                {
                    return;
                }
                continue;
            }
            if (!IsAllowedPeer(peer.GetIP()))
            {
                VQ_Warning("RemoteTools", false, "Refused a connection from %s: only loopback and the configured peer may connect.",
                    peer.GetAddress().c_str());
                VQ::VqSock::CloseSocket(sock);
                continue;
            }
            // m_lifecycleMutex must not be taken here: Stop holds it while joining this thread,
            // and both would wait forever.
            AddConnection(m_listenKey, sock, peer.GetAddress());
        }
    }

    // Blocks until the connection is made or fails, before the lifecycle lock is taken, so a slow
    // peer does not hold up Stop. Returns the new persistent id, or 0 on failure, the value
    // IsValid treats as no endpoint.
    VQ::u32 SocketRemoteTools::Connect(VQ::u32 key, const char* address, VQ::u16 port)
    {
        VQ::VqSock::VqSocketAddress target;
        if (!address || !target.SetAddress(VQStd::string_view(address), port))
        {
            return 0;
        }
        const int sock = VQ::VqSock::Socket();
        if (sock < 0)
        {
            return 0;
        }
        if (VQ::VqSock::Connect(sock, target) != 0)
        {
            VQ::VqSock::CloseSocket(sock);
            return 0;
        }
        // Added before a stop on another thread begins or after it ends, never while it runs: it ends every
        // connection it finds, and the threads it waits for must see it stopping until it is done.
        const std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
        return AddConnection(key, sock, target.GetAddress());
    }

    // Takes over the socket and returns the id under which the connection can be found. Finished
    // connections leave the table under m_mutex but are joined and closed after it is released, so
    // other threads are not held up meanwhile.
    VQ::u32 SocketRemoteTools::AddConnection(VQ::u32 key, int socket, const VQStd::string& name)
    {
        auto connection = std::make_shared<Connection>();
        connection->m_socket = socket;
        connection->m_key = key;
        connection->m_info.m_displayName = name;
        // Peers that left keep their socket and thread until someone lets them go; a listener that serves one
        // debugger after another would otherwise hold one of each for every visit until it stops.
        std::vector<std::shared_ptr<Connection>> ended;
        VQ::u32 id = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_connections.begin(); it != m_connections.end();)
            {
                if (it->second->m_finished.load())
                {
                    ended.push_back(std::move(it->second));
                    it = m_connections.erase(it);
                }
                else
                {
                    ++it;
                }
            }
            id = m_nextId++;
            connection->m_info.m_persistentId = id;
            // Connections are over the network even on loopback: never a local endpoint.
            connection->m_info.m_networkId = id;
            m_connections[id] = connection;
            // Started while m_mutex is held, so a later sweep or Stop finds m_thread already
            // assigned. The raw pointer stays valid because both places that take a connection out
            // of the table keep a shared pointer until the thread is joined.
            connection->m_thread = std::thread([this, raw = connection.get()] { ReceiveThread(raw); });
        }
        for (const std::shared_ptr<Connection>& gone : ended)
        {
            gone->m_thread.join();
            // A send that found it before it left the table may still come: it finds no descriptor, never one
            // the system has meanwhile handed to someone else.
            std::lock_guard<std::mutex> sending(gone->m_sendMutex);
            VQ::VqSock::CloseSocket(gone->m_socket);
            gone->m_socket = -1;
        }
        return id;
    }

    // Runs until the peer closes, a receive fails, a frame exceeds the limit or Stop shuts the
    // socket down. It leaves the descriptor open, since closing belongs to whoever joins the
    // thread.
    void SocketRemoteTools::ReceiveThread(Connection* connection)
    {
        MessageFrame::Assembler assembler(MaxPayloadSize);
        char buffer[4096];
        while (!m_stopping.load())
        {
            const VQ::s32 received = VQ::VqSock::Recv(connection->m_socket, buffer, sizeof(buffer), 0);
            if (received <= 0)
            {
                break;
            }
            const bool intact = assembler.Append(buffer, static_cast<std::size_t>(received),
                [&](const MessageFrame::Header& header, const VQ::u8* payload) { OnFrame(*connection, header, payload); });
            if (!intact)
            {
                VQ_Warning("RemoteTools", false, "Closing the connection to %s: it sent a frame over the size limit.",
                    connection->m_info.m_displayName.c_str());
                break;
            }
        }
        connection->m_online = false;
        VQ::VqSock::Shutdown(connection->m_socket, 2);
        // Set last: from here AddConnection may remove the connection, join this thread and close
        // the socket.
        connection->m_finished = true;
    }

    // Runs on the receive thread, inside Append. A frame of another type or with an inconsistent
    // layout is dropped and the connection goes on. With a frame size of 50 and a blob length of
    // 10, the blob starts at byte 4 and the message takes the 36 bytes from byte 14.
    void SocketRemoteTools::OnFrame(Connection& connection, const MessageFrame::Header& header, const VQ::u8* payload)
    {
        if (header.m_type != connection.m_key || header.m_size < BlobSizeBytes)
        {
            return;
        }
        VQ::u32 blobSize = 0;
        for (std::size_t i = 0; i < BlobSizeBytes; ++i)
        {
            blobSize |= static_cast<VQ::u32>(payload[i]) << (8 * i);
        }
        // The subtraction cannot go below zero, since frames shorter than the length field were
        // dropped above.
        if (blobSize > header.m_size - BlobSizeBytes)
        {
            return;
        }
        const VQ::u8* blob = payload + BlobSizeBytes;
        const VQ::u8* body = blob + blobSize;
        const std::size_t bodySize = header.m_size - BlobSizeBytes - blobSize;
        VQ::SerializeContext* context = GetSerializeContext();
        // A blob without a serialized message is dropped too, as there is no object to attach it
        // to.
        if (!context || bodySize == 0)
        {
            return;
        }
        VQ::IO::MemoryStream stream(body, bodySize);
        const VQ::Uuid messageType = RemoteToolsMessage::TYPEINFO_Uuid();
        // Messages never load the assets they might name.
        const VQ::ObjectStream::FilterDescriptor filter([](const VQ::Data::AssetFilterInfo&) { return false; }, 1);
        auto* message = static_cast<RemoteToolsMessage*>(VQ::Utils::LoadObjectFromStream(stream, context, &messageType, filter));
        if (!message)
        {
            VQ_Warning("RemoteTools", false, "Dropped a frame from %s that holds no remote-tools message.", connection.m_info.m_displayName.c_str());
            return;
        }
        RemoteToolsMessagePointer pointer(message);
        // Overwrites whatever sender id the stream carried with the id this process gave the
        // connection, so the receiver can pass it to GetEndpointInfo to answer.
        message->SetSenderTargetId(connection.m_info.m_persistentId);
        if (blobSize > 0)
        {
            // Copied, because the payload lies in the assembler's buffer and is erased after the
            // callback returns.
            message->AddCustomBlob(blob, blobSize);
        }
        // Decoding is already done, so the lock covers just the queue that readers on other
        // threads empty.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queues[connection.m_key].m_incoming.push_back(std::move(pointer));
    }

    // Can be repeated, and does nothing harmful when nothing was started. The accept thread is
    // joined before the table is emptied, so no accepted connection can slip in afterwards. Lists
    // handed out by GetReceivedMessages end here, so no reader may still be walking one.
    void SocketRemoteTools::Stop()
    {
        const std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
        m_stopping = true;
        const int listenSocket = m_listenSocket.exchange(-1);
        m_listenPort = 0; // nothing listens there any more: a caller must not hand that port to a peer
        if (listenSocket != -1)
        {
            // The shutdown is meant to wake an accept blocked on the socket, so that the join
            // below can finish.
            VQ::VqSock::Shutdown(listenSocket, 2);
            VQ::VqSock::CloseSocket(listenSocket);
        }
        if (m_acceptThread.joinable())
        {
            m_acceptThread.join();
        }
        std::map<VQ::u32, std::shared_ptr<Connection>> connections;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Moved out so the joins run without m_mutex: a receive thread may be waiting for that
            // mutex in OnFrame, and joining it while holding the lock would deadlock.
            connections.swap(m_connections);
        }
        for (auto& [id, connection] : connections)
        {
            VQ::VqSock::Shutdown(connection->m_socket, 2);
            if (connection->m_thread.joinable())
            {
                connection->m_thread.join();
            }
            VQ::VqSock::CloseSocket(connection->m_socket);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared after the joins; earlier, a frame still being decoded could put a message
            // back.
            m_queues.clear();
        }
        // Every thread that reads the mark is joined: a later listen or connect runs its threads again.
        m_stopping = false;
    }

    // The returned shared pointer keeps the connection object alive even if AddConnection or Stop
    // takes it out of the table meanwhile. Null when the id is unknown.
    std::shared_ptr<SocketRemoteTools::Connection> SocketRemoteTools::FindConnection(VQ::u32 persistentId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_connections.find(persistentId);
        return found != m_connections.end() ? found->second : nullptr;
    }

    // With 200 messages waiting, the first call returns 128 and leaves 72 in m_incoming. Calling
    // again before a clear returns the same 128; after ClearReceivedMessages the next call returns
    // the other 72. Null means no message is ready for the key.
    const ReceivedRemoteToolsMessages* SocketRemoteTools::GetReceivedMessages(VQ::u32 key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_queues.find(key);
        if (found == m_queues.end())
        {
            return nullptr;
        }
        KeyQueue& queue = found->second;
        // The reader walks the list it was given, and may poll again from inside that walk: the newer messages
        // are added behind the ones it walks, which must stay where they are. The list never holds more than
        // this, so once reserved it never moves until the next stop.
        queue.m_received.reserve(MaxReceivedRemoteToolsMessages);
        while (!queue.m_incoming.empty() && queue.m_received.size() < MaxReceivedRemoteToolsMessages)
        {
            queue.m_received.push_back(std::move(queue.m_incoming.front()));
            queue.m_incoming.pop_front();
        }
        return queue.m_received.empty() ? nullptr : &queue.m_received;
    }

    void SocketRemoteTools::ClearReceivedMessages(VQ::u32 key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_queues.find(key);
        if (found != m_queues.end())
        {
            // Messages still in m_incoming stay for the next poll. Clearing keeps the reserved
            // storage, but the list's references go, so a message lives on only where someone else
            // holds a pointer to it.
            found->second.m_received.clear();
        }
    }

    // An id that belongs to another key counts as unknown. A connection that has ended is still
    // described here until AddConnection sweeps it out or Stop runs, while IsEndpointOnline
    // already answers false.
    RemoteToolsEndpointInfo SocketRemoteTools::GetEndpointInfo(VQ::u32 key, VQ::u32 persistentId) const
    {
        const std::shared_ptr<Connection> connection = FindConnection(persistentId);
        return connection && connection->m_key == key ? connection->m_info : RemoteToolsEndpointInfo();
    }

    bool SocketRemoteTools::IsEndpointOnline(VQ::u32 key, VQ::u32 persistentId) const
    {
        const std::shared_ptr<Connection> connection = FindConnection(persistentId);
        return connection && connection->m_key == key && connection->m_online.load();
    }

    // Finds the connection by persistent id alone; the frame type comes from the connection's key.
    // An unknown or offline target, or a missing serialize context, drops the message without a
    // warning.
    void SocketRemoteTools::SendRemoteToolsMessage(const RemoteToolsEndpointInfo& target, const RemoteToolsMessage& message)
    {
        const std::shared_ptr<Connection> connection = FindConnection(target.m_persistentId);
        VQ::SerializeContext* context = GetSerializeContext();
        if (!connection || !connection->m_online.load() || !context)
        {
            return;
        }
        const std::size_t blobSize = message.GetCustomBlobSize();
        VQStd::vector<VQ::u8> payload(BlobSizeBytes, 0);
        for (std::size_t i = 0; i < BlobSizeBytes; ++i)
        {
            payload[i] = static_cast<VQ::u8>(blobSize >> (8 * i));
        }
        if (blobSize > 0)
        {
            const auto* blob = static_cast<const VQ::u8*>(message.GetCustomBlob());
            payload.insert(payload.end(), blob, blob + blobSize);
        }
        VQStd::vector<VQ::u8> body;
        VQ::IO::ByteContainerStream stream(&body);
        // The runtime type, not the base class, so the fields of the derived message are written
        // and the peer can recreate it.
        const VQ::Uuid classId = message.RTTI_GetType();
        if (!VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, message.RTTI_AddressOf(classId), classId, context))
        {
            VQ_Warning("RemoteTools", false, "Cannot write a message of type %s.", message.RTTI_GetTypeName());
            return;
        }
        payload.insert(payload.end(), body.begin(), body.end());
        // A receiver with this same limit closes the connection on a larger frame, so dropping one
        // message here keeps the connection usable.
        if (payload.size() > MaxPayloadSize)
        {
            VQ_Warning("RemoteTools", false, "A message of %zu bytes is over the size limit and was not sent.", payload.size());
            return;
        }
        const VQStd::vector<VQ::u8> frame = MessageFrame::Build(connection->m_key, 0, payload.data(), static_cast<VQ::u32>(payload.size()));
        // Held for the whole frame, so frames sent from several threads cannot interleave on the
        // stream. AddConnection takes the same mutex before it closes a finished socket.
        std::lock_guard<std::mutex> lock(connection->m_sendMutex);
        if (!SendAll(connection->m_socket, frame.data(), frame.size()))
        {
            // Later sends then return early. The descriptor stays open until the receive thread
            // has been joined.
            connection->m_online = false;
        }
    }
} // namespace VqFramework
