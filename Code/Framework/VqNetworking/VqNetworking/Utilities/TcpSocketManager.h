#pragma once
// The readiness wait of the TCP listen thread and the TCP interfaces: every
// managed descriptor is offered for reading and writing, and the callbacks run
// for those that are ready, in the order the descriptors were added. The wait
// is a poll over the list rather than a select over descriptor sets: those sets
// hold descriptors below FD_SETSIZE (1024) only, and a process with many files
// open gets its sockets above that. A descriptor that is not open (closed, but
// not yet removed) is reported to neither callback and does not stop the wait
// for the others.

#include <VqNetworking/VqNetworkingTypes.h>

#include <VqCore/Time/ITime.h>

#include <functional>
#include <poll.h>
#include <vector>

namespace VqNetworking
{
    class TcpSocketManager
    {
    public:
        using SocketEventCallback = std::function<void(SocketFd)>;

        TcpSocketManager() = default;
        ~TcpSocketManager();
        TcpSocketManager(const TcpSocketManager&) = default;
        TcpSocketManager& operator=(const TcpSocketManager&) = default;

        void AddSocket(SocketFd socketFd);
        void RemoveSocket(SocketFd socketFd);
        //! Waits up to timeoutMs once; returns at once when nothing is managed.
        void ProcessEvents(VQ::TimeMs timeoutMs, const SocketEventCallback& readCallback, const SocketEventCallback& writeCallback);

        std::size_t GetSocketCount() const { return m_sockets.size(); }

    private:
        std::vector<SocketFd> m_sockets;
        //! The wait's working list, kept so that a steady update does not allocate.
        std::vector<pollfd> m_pollFds;
        //! A callback may destroy the owner of this manager, and the manager with it.
        bool* m_destroyedWhileProcessing = nullptr;
    };
} // namespace VqNetworking
