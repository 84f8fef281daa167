#pragma once
// Keeps the peers of stalled interfaces alive: every 500 ms, each listed UDP
// interface whose update has not run for more than 500 ms sends a heartbeat
// on each of its connectors. Exactly one worker runs at a time: the worker is
// joined (outside the list lock) before it is started again.

#include <VqNetworking/Utilities/TimedThread.h>

#include <mutex>
#include <vector>

namespace VqNetworking
{
    class UdpNetworkInterface;

    class UdpHeartbeatThread final : public TimedThread
    {
    public:
        UdpHeartbeatThread();
        ~UdpHeartbeatThread() override;

        void AddInterface(UdpNetworkInterface& networkInterface);
        void RemoveInterface(UdpNetworkInterface& networkInterface);

    protected:
        void OnStart() override {}
        void OnStop() override {}
        void OnUpdate(VQ::TimeMs updateRate) override;

    private:
        std::mutex m_mutex;
        std::vector<UdpNetworkInterface*> m_interfaces;
    };
} // namespace VqNetworking
