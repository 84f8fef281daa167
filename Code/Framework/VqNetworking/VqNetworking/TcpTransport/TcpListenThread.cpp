/*
 * Accepts TCP connections for several interfaces on one worker thread. Listen only records a port;
 * the worker opens it in OnUpdate, waits for incoming connections, accepts them and queues the raw
 * descriptors on the port's interface. StopListening closes the socket and empties the entry,
 * which the worker later erases. m_portsMutex guards the list of ports between the threads, while
 * the socket manager is used by the worker alone and needs no lock.
 */
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace VqNetworking
{
    TcpListenThread::TcpListenThread()
        : TimedThread("VqNetworking::TcpListenThread", VQ::TimeMs{ 10 })
    {
    }

    TcpListenThread::~TcpListenThread()
    {
        Stop();
        Join();
        std::scoped_lock lock(m_portsMutex);
        for (auto& port : m_ports)
        {
            port->m_socket.Close();
        }
    }

    void TcpListenThread::OnStart() { VQ_NET_LOG_INFO("Starting TcpListenThread"); }

    void TcpListenThread::OnStop() { VQ_NET_LOG_INFO("Stopping TcpListenThread"); }

    bool TcpListenThread::Listen(TcpNetworkInterface& networkInterface)
    {
        {
            std::scoped_lock lock(m_portsMutex);
            // A stopped entry has a null interface and does not match, so an interface can listen
            // again before the worker has erased its old entry.
            const bool known = std::any_of(
                m_ports.begin(), m_ports.end(), [&](const auto& port) { return port->m_networkInterface == &networkInterface; });
            if (known)
            {
                VQ_NET_LOG_ERROR("Attempted to insert the same network interface twice");
                return false;
            }
            // Counts listening interfaces, not open sockets: it rises here although the worker
            // opens the port later, so true from Listen does not mean that the port could be
            // opened.
            ++m_listeningCount;
            auto port = std::make_unique<ListenPort>();
            port->m_networkInterface = &networkInterface;
            port->m_port = networkInterface.GetPort();
            m_ports.push_back(std::move(port));
        }
        VQ_NET_LOG_INFO("TcpListenThread opening port: %d for incoming traffic", static_cast<int>(networkInterface.GetPort()));
        if (!IsRunning())
        {
            // A worker stopped by the last StopListening was joined there, so one worker runs at a time.
            Start();
        }
        return true;
    }

    bool TcpListenThread::StopListening(TcpNetworkInterface& networkInterface)
    {
        bool found = false;
        {
            std::scoped_lock lock(m_portsMutex);
            for (auto& port : m_ports)
            {
                if (port->m_networkInterface == &networkInterface)
                {
                    // The entry is only emptied; OnUpdate erases it. Once this lock is released
                    // the worker no longer queues anything on the interface, which may then be
                    // destroyed.
                    port->m_networkInterface = nullptr;
                    port->m_socket.Close();
                    found = true;
                    break;
                }
            }
        }
        // The interface's destructor also comes here without having listened; lowering the
        // unsigned count then would wrap it from 0 to its highest value.
        if (found)
        {
            --m_listeningCount;
        }
        // Done outside the lock, since OnUpdate takes the same mutex: joining while holding it
        // would wait for a worker that waits for the lock.
        if (IsRunning() && m_listeningCount.load() == 0)
        {
            Stop();
            Join();
        }
        return true;
    }

    void TcpListenThread::OnUpdate(VQ::TimeMs updateRate)
    {
        {
            // A port that cannot be opened is tried again at the next update; the ports that are open go on
            // accepting meanwhile, instead of all waiting for the one that fails.
            std::scoped_lock lock(m_portsMutex);
            for (auto& port : m_ports)
            {
                if (port->m_networkInterface && !port->m_socket.IsOpen())
                {
                    if (port->m_socket.Listen(port->m_port))
                    {
                        m_socketManager.AddSocket(port->m_socket.GetSocketFd());
                    }
                    else
                    {
                        port->m_socket.Close();
                    }
                }
            }
        }
        const auto start = static_cast<VQ::s64>(SteadyNowMs());
        m_socketManager.ProcessEvents(
            updateRate,
            [this](SocketFd socketFd)
            {
                // The mutex is free during the wait and taken per event, so a port may have been
                // stopped in between; the null check passes over it.
                std::scoped_lock lock(m_portsMutex);
                for (auto& port : m_ports)
                {
                    if (port->m_networkInterface && port->m_socket.GetSocketFd() == socketFd)
                    {
                        HandleSocketAccept(*port);
                        return;
                    }
                }
            },
            [](SocketFd) {});
        {
            std::scoped_lock lock(m_portsMutex);
            // Stopped ports leave the wait too, so that select never sees their closed descriptors again.
            // Erased before the walk: the ports remove_if moved past its result are empty.
            m_ports.erase(
                std::remove_if(m_ports.begin(), m_ports.end(), [](const auto& port) { return !port->m_networkInterface; }), m_ports.end());
            std::vector<SocketFd> open;
            for (const auto& port : m_ports)
            {
                if (port->m_socket.IsOpen())
                {
                    open.push_back(port->m_socket.GetSocketFd());
                }
            }
            m_socketManager = TcpSocketManager();
            for (const SocketFd socketFd : open)
            {
                m_socketManager.AddSocket(socketFd);
            }
        }
        m_totalUpdateTimeMs.fetch_add(static_cast<VQ::s64>(SteadyNowMs()) - start);
    }

    // Runs under m_portsMutex, which keeps port.m_networkInterface from being cleared until the
    // connection is queued. It accepts one connection per call.
    void TcpListenThread::HandleSocketAccept(ListenPort& port)
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        const SocketFd accepted = ::accept(port.m_socket.GetSocketFd(), reinterpret_cast<sockaddr*>(&address), &length);
        if (!IsValidSocketFd(accepted))
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_WARN("Failed to accept incoming connection (%d:%s)", error, SocketErrorText(error));
            return;
        }
        TcpNetworkInterface::PendingConnection pending;
        pending.m_socketFd = accepted;
        // Address and port keep the network byte order that accept gives them, and
        // AcceptPendingConnections reads them that way. Port 8080 (0x1F90) therefore shows as
        // 0x901F, 36895, on a little-endian machine.
        pending.m_address = address.sin_addr.s_addr;
        pending.m_port = address.sin_port;
        pending.m_listenPort = port.m_port;
        port.m_networkInterface->QueuePendingConnection(pending);
    }
} // namespace VqNetworking
