/*
 * Keeps a list of descriptors and, on each ProcessEvents call, polls them all and hands the ready
 * ones to a read and a write callback. Callbacks may change the list or even destroy the manager,
 * so the loop works on a separate poll array and checks after each callback that the object still
 * exists. The manager does not own the descriptors and never closes them.
 */
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TcpSocketManager.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <limits>

namespace VqNetworking
{
    void TcpSocketManager::AddSocket(SocketFd socketFd)
    {
        if (!IsValidSocketFd(socketFd))
        {
            return;
        }
        // A descriptor listed twice would get its callbacks twice in one round.
        if (std::find(m_sockets.begin(), m_sockets.end(), socketFd) == m_sockets.end())
        {
            m_sockets.push_back(socketFd);
        }
    }

    void TcpSocketManager::RemoveSocket(SocketFd socketFd)
    {
        m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socketFd), m_sockets.end());
    }

    // Tells a ProcessEvents call still on the stack that a callback has destroyed this object.
    TcpSocketManager::~TcpSocketManager() { VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileProcessing); }

    void TcpSocketManager::ProcessEvents(
        VQ::TimeMs timeoutMs, const SocketEventCallback& readCallback, const SocketEventCallback& writeCallback)
    {
        // With nothing to watch it returns at once, without waiting out the timeout.
        if (m_sockets.empty())
        {
            return;
        }
        m_pollFds.clear();
        for (const SocketFd socketFd : m_sockets)
        {
            m_pollFds.push_back(pollfd{ socketFd, POLLIN | POLLOUT, 0 });
        }
        // poll takes a negative timeout as "wait for ever", so -1 becomes 0; 3000000000 ms would
        // not fit an int and becomes 2147483647.
        const auto waitMs = std::clamp<VQ::s64>(static_cast<VQ::s64>(timeoutMs), 0, std::numeric_limits<int>::max());
        if (::poll(m_pollFds.data(), static_cast<nfds_t>(m_pollFds.size()), static_cast<int>(waitMs)) < 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_ERROR("select returned an error (%d:%s)", error, SocketErrorText(error));
            return;
        }
        // A callback may add or remove descriptors; the results stay as the wait left them.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        // An empty callback is reported where it would be called: thrown, it would end the listen thread.
        const auto call = [](const SocketEventCallback& callback, SocketFd socketFd)
        {
            if (!callback)
            {
                VQ_Assert(false, "Bad function call!");
                return;
            }
            callback(socketFd);
        };
        for (std::size_t index = 0; index < m_pollFds.size(); ++index)
        {
            // After a timeout every revents is 0 and no callback runs. A descriptor removed by a
            // callback may still be offered later in this round, and one that was added waits for
            // the next.
            const pollfd entry = m_pollFds[index];
            // An error or a hang-up is offered for reading: the receive then reports it.
            if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
            {
                call(readCallback, entry.fd);
                // Once destroyed, m_pollFds is gone too, so leave without touching any member.
                if (watch.Destroyed())
                {
                    return;
                }
            }
            if ((entry.revents & POLLOUT) != 0)
            {
                call(writeCallback, entry.fd);
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
    }
} // namespace VqNetworking
