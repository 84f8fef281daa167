#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>

#include <algorithm>

namespace VqNetworking
{
    UdpHeartbeatThread::UdpHeartbeatThread()
        : TimedThread("UdpHeartbeatThread", VQ::TimeMs{ 500 })
    {
    }

    UdpHeartbeatThread::~UdpHeartbeatThread()
    {
        Stop();
        Join();
    }

    void UdpHeartbeatThread::AddInterface(UdpNetworkInterface& networkInterface)
    {
        {
            std::scoped_lock lock(m_mutex);
            // Listed once however often it is added: the one removal its destructor makes must take it off, or
            // the thread would go on beating into the freed interface.
            if (std::find(m_interfaces.begin(), m_interfaces.end(), &networkInterface) == m_interfaces.end())
            {
                m_interfaces.push_back(&networkInterface);
            }
        }
        if (!IsRunning())
        {
            // A worker stopped by the last removal may still be finishing: join it first. The stop ended its
            // sleep, so this waits at most for a walk over the interfaces, not for the rest of the interval.
            Join();
            Start();
        }
    }

    void UdpHeartbeatThread::RemoveInterface(UdpNetworkInterface& networkInterface)
    {
        bool empty = false;
        {
            std::scoped_lock lock(m_mutex);
            const auto found = std::find(m_interfaces.begin(), m_interfaces.end(), &networkInterface);
            if (found != m_interfaces.end())
            {
                m_interfaces.erase(found);
            }
            empty = m_interfaces.empty();
        }
        if (IsRunning() && empty)
        {
            Stop();
        }
    }

    void UdpHeartbeatThread::OnUpdate(VQ::TimeMs)
    {
        // The steady clock: the time system belongs to the main thread.
        const VQ::TimeMs now = SteadyNowMs();
        std::scoped_lock lock(m_mutex);
        for (UdpNetworkInterface* networkInterface : m_interfaces)
        {
            networkInterface->SendHeartbeatsIfStalled(now);
        }
    }
} // namespace VqNetworking
