#pragma once
// The select-based readiness wait of the TCP listen thread and the TCP
// interfaces: every managed descriptor is offered for reading and writing,
// and the callbacks run for those that are ready, in the order the
// descriptors were added. The system's descriptor sets hold descriptors below
// FD_SETSIZE only; a larger descriptor is kept in the list but never put into
// or tested in a set, so it is never reported ready.

#include <VqNetworking/VqNetworkingTypes.h>

#include <VqCore/Time/ITime.h>

#include <functional>
#include <sys/select.h>
#include <vector>

namespace VqNetworking
{
    class TcpSocketManager
    {
    public:
        using SocketEventCallback = std::function<void(SocketFd)>;

        TcpSocketManager();

        void AddSocket(SocketFd socketFd);
        void RemoveSocket(SocketFd socketFd);
        //! Waits up to timeoutMs once; returns at once when nothing is managed.
        void ProcessEvents(VQ::TimeMs timeoutMs, const SocketEventCallback& readCallback, const SocketEventCallback& writeCallback);

        std::size_t GetSocketCount() const { return m_sockets.size(); }

    private:
        static bool FitsInSet(SocketFd socketFd) { return socketFd >= 0 && socketFd < FD_SETSIZE; }

        fd_set m_sourceFdSet;
        fd_set m_readFdSet;
        fd_set m_writeFdSet;
        SocketFd m_maxFd = 0;
        std::vector<SocketFd> m_sockets;
    };
} // namespace VqNetworking
