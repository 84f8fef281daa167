#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TcpSocketManager.h>

#include <algorithm>

namespace VqNetworking
{
    TcpSocketManager::TcpSocketManager()
    {
        FD_ZERO(&m_sourceFdSet);
        FD_ZERO(&m_readFdSet);
        FD_ZERO(&m_writeFdSet);
    }

    void TcpSocketManager::AddSocket(SocketFd socketFd)
    {
        if (FitsInSet(socketFd))
        {
            FD_SET(socketFd, &m_sourceFdSet);
            m_maxFd = std::max(m_maxFd, socketFd);
        }
        if (std::find(m_sockets.begin(), m_sockets.end(), socketFd) == m_sockets.end())
        {
            m_sockets.push_back(socketFd);
        }
    }

    void TcpSocketManager::RemoveSocket(SocketFd socketFd)
    {
        if (FitsInSet(socketFd))
        {
            FD_CLR(socketFd, &m_sourceFdSet);
        }
        m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socketFd), m_sockets.end());
    }

    void TcpSocketManager::ProcessEvents(
        VQ::TimeMs timeoutMs, const SocketEventCallback& readCallback, const SocketEventCallback& writeCallback)
    {
        if (m_maxFd <= 0 || m_sockets.empty())
        {
            return;
        }
        m_readFdSet = m_sourceFdSet;
        m_writeFdSet = m_sourceFdSet;
        const auto waitMs = std::max<VQ::s64>(static_cast<VQ::s64>(timeoutMs), 0);
        timeval timeout;
        timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(waitMs / 1000);
        timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>((waitMs % 1000) * 1000);
        if (::select(m_maxFd + 1, &m_readFdSet, &m_writeFdSet, nullptr, &timeout) < 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_ERROR("select returned an error (%d:%s)", error, SocketErrorText(error));
        }
        // A callback may add or remove descriptors, so the list is walked over a copy.
        const std::vector<SocketFd> sockets = m_sockets;
        for (const SocketFd socketFd : sockets)
        {
            if (!FitsInSet(socketFd))
            {
                continue;
            }
            if (FD_ISSET(socketFd, &m_readFdSet))
            {
                readCallback(socketFd);
            }
            if (FD_ISSET(socketFd, &m_writeFdSet))
            {
                writeCallback(socketFd);
            }
        }
    }
} // namespace VqNetworking
