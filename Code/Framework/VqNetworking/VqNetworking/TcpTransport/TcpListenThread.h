#pragma once
// Opens the listening ports of every TCP interface and accepts connections on
// them, on one worker thread that runs every 10 ms; accepted sockets are
// queued on their interface, which turns them into connections in its next
// update. The worker starts with the first listening interface and is
// stopped and joined when the last one stops.

#include <VqNetworking/Utilities/TcpSocket.h>
#include <VqNetworking/Utilities/TcpSocketManager.h>
#include <VqNetworking/Utilities/TimedThread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace VqNetworking
{
    class TcpNetworkInterface;

    class TcpListenThread final : public TimedThread
    {
    public:
        TcpListenThread();
        ~TcpListenThread() override;

        //! False, with an error, when the interface already listens.
        bool Listen(TcpNetworkInterface& networkInterface);
        //! Closes the interface's port; always true.
        bool StopListening(TcpNetworkInterface& networkInterface);

        VQ::u32 GetSocketCount() const { return m_listeningCount.load(); }
        VQ::TimeMs GetUpdateTimeMs() const { return VQ::TimeMs{ m_totalUpdateTimeMs.load() }; }

    protected:
        void OnStart() override;
        void OnStop() override;
        void OnUpdate(VQ::TimeMs updateRate) override;

    private:
        struct ListenPort
        {
            TcpSocket m_socket;
            TcpNetworkInterface* m_networkInterface = nullptr; //!< null once the interface stopped listening
            VQ::u16 m_port = 0;
        };

        void HandleSocketAccept(ListenPort& port);

        std::atomic<VQ::u32> m_listeningCount{ 0 };
        TcpSocketManager m_socketManager;
        std::vector<std::unique_ptr<ListenPort>> m_ports;
        std::recursive_mutex m_portsMutex;
        std::atomic<VQ::s64> m_totalUpdateTimeMs{ 0 };
    };
} // namespace VqNetworking
