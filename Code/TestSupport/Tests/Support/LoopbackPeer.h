#pragma once
// A stand-in asset processor inside the test: listens on a free loopback port,
// accepts one peer, reassembles its frames and hands each one to the test's
// handler, which answers through Send. The handler runs on the peer's thread.

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/MessageFrame.h>

#include <VqCore/Socket/VqSocket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace VqFrameworkTest
{
    class LoopbackPeer
    {
    public:
        using Header = VqFramework::MessageFrame::Header;
        using Handler = std::function<void(LoopbackPeer& peer, const Header& header, const std::vector<VQ::u8>& payload)>;

        //! Port 0 takes a free one.
        explicit LoopbackPeer(Handler handler, VQ::u16 port = 0);
        ~LoopbackPeer();

        VQ::u16 Port() const { return m_port; }
        bool HasPeer() const { return m_peer.load() >= 0; }

        void Send(VQ::u32 type, VQ::u32 serial, const void* data, VQ::u32 size);
        void SendRaw(const void* data, std::size_t size);

        //! Answers a message with one of the response class, as a response to its serial.
        void Answer(const Header& request, const VqFramework::AssetSystem::BaseDazazIredizireMessage& response);

        //! The asset processor's answer to a negotiation: its own message with
        //! the branch token and project name it was sent, and the given identifier.
        void AnswerNegotiation(const Header& request, const std::vector<VQ::u8>& payload, const char* identifier = "DAZAZIREDIZIRE");

        //! Answers what every connection asks first: the negotiation, and the
        //! readiness check with "ready". False for any other frame.
        bool AnswerHandshake(const Header& request, const std::vector<VQ::u8>& payload);

        //! Drops the peer; the connection sees its socket closed. The peer's
        //! thread closes the descriptor once its receive returns.
        void Close();

    private:
        void Run();

        Handler m_handler;
        int m_listen = -1;
        std::atomic<int> m_peer{ -1 };
        VQ::u16 m_port = 0;
        std::mutex m_sendMutex;
        std::thread m_thread;
    };
} // namespace VqFrameworkTest
