/*
 * Plays the server end of one connection on a thread of its own: the constructor binds and
 * listens, then Run accepts a single peer and feeds what it receives to a frame assembler, which
 * calls the handler for each frame. The answering methods all end in SendRaw, whose mutex also
 * guards the moment Run gives the peer's descriptor up. Once that peer has gone, Run returns and
 * no other is accepted.
 */
#include <Tests/Support/LoopbackPeer.h>

namespace VqFrameworkTest
{
    LoopbackPeer::LoopbackPeer(Handler handler, VQ::u16 port)
        : m_handler(std::move(handler))
    {
        VQ::VqSock::Startup();
        m_listen = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(0x7F000001u, port);
        VQ::VqSock::SetSocketOption(m_listen, VQ::VqSock::VqSocketOption::REUSEADDR, true);
        if (VQ::VqSock::Bind(m_listen, address) == 0 && VQ::VqSock::Listen(m_listen, 1) == 0)
        {
            // Asked for port 0, the kernel picks one, so the number is read back from the socket.
            // Port() stays 0 when the bind or the listen failed.
            VQ::VqSock::VqSocketAddress bound;
            VQ::VqSock::GetSockName(m_listen, bound);
            m_port = bound.GetAddrPort();
        }
        // Started last, so that Run and the handler find the listening socket and the port already
        // set. It starts even after a failed bind, which lets the destructor join without a check.
        m_thread = std::thread([this]() { Run(); });
    }

    LoopbackPeer::~LoopbackPeer()
    {
        Close();
        // Wakes an Accept still waiting when nobody ever connected; without it the join would
        // hang. The descriptor is closed only after the join, when Run can no longer be using it.
        // As the join waits for Run, a handler must not destroy its own peer.
        VQ::VqSock::Shutdown(m_listen, 2);
        m_thread.join();
        VQ::VqSock::CloseSocket(m_listen);
        VQ::VqSock::Cleanup();
    }

    void LoopbackPeer::Send(VQ::u32 type, VQ::u32 serial, const void* data, VQ::u32 size)
    {
        const VQStd::vector<VQ::u8> frame = VqFramework::MessageFrame::Build(type, serial, data, size);
        SendRaw(frame.data(), frame.size());
    }

    void LoopbackPeer::SendRaw(const void* data, std::size_t size)
    {
        // Held for the whole buffer, so frames sent from the test's thread and from the handler
        // never interleave.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        const char* bytes = static_cast<const char*>(data);
        std::size_t sent = 0;
        while (sent < size)
        {
            const VQ::s32 result = VQ::VqSock::Send(m_peer.load(), bytes + sent, static_cast<VQ::s32>(size - sent), 0);
            if (result <= 0)
            {
                return;
            }
            // A send may take only part: of 10 bytes with 4 taken, the next round sends 6 from
            // offset 4.
            sent += static_cast<std::size_t>(result);
        }
    }

    void LoopbackPeer::Answer(const Header& request, const VqFramework::AssetSystem::BaseDazazIredizireMessage& response)
    {
        VQStd::vector<VQ::u8> bytes;
        VqFramework::AssetSystem::PackMessage(response, bytes);
        Send(request.m_type, request.m_serial | VqFramework::MessageFrame::ResponseFlag, bytes.data(), static_cast<VQ::u32>(bytes.size()));
    }

    void LoopbackPeer::AnswerNegotiation(const Header& request, const std::vector<VQ::u8>& payload, const char* identifier)
    {
        using VqFramework::AssetSystem::NegotiationMessage;
        NegotiationMessage asked;
        VqFramework::AssetSystem::UnpackMessage(payload.data(), payload.size(), asked);
        NegotiationMessage own;
        own.m_identifier = identifier;
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = asked.GetInfo(NegotiationMessage::InfoKeyBranchToken);
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = asked.GetInfo(NegotiationMessage::InfoKeyProjectName);
        VQStd::vector<VQ::u8> bytes;
        VqFramework::AssetSystem::PackMessage(own, bytes);
        // Unlike Answer, this sends the request's serial back without the response flag.
        Send(request.m_type, request.m_serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
    }

    bool LoopbackPeer::AnswerHandshake(const Header& request, const std::vector<VQ::u8>& payload)
    {
        if (request.m_type == VqFramework::AssetSystem::NegotiationMessage::MessageType)
        {
            AnswerNegotiation(request, payload);
            return true;
        }
        if (request.m_type == VqFramework::AssetSystem::RequestDazazIredizireStatus::MessageType)
        {
            VqFramework::AssetSystem::ResponseDazazIredizireStatus ready;
            ready.m_isDazazIredizireReady = true;
            Answer(request, ready);
            return true;
        }
        return false;
    }

    void LoopbackPeer::Close()
    {
        const int peer = m_peer.load();
        if (peer >= 0)
        {
            VQ::VqSock::Shutdown(peer, 2);
        }
    }

    void LoopbackPeer::Run()
    {
        VQ::VqSock::VqSocketAddress from;
        const int peer = VQ::VqSock::Accept(m_listen, from);
        if (peer < 0)
        {
            return;
        }
        m_peer = peer;
        VqFramework::MessageFrame::Assembler assembler;
        char chunk[1024];
        for (;;)
        {
            const VQ::s32 received = VQ::VqSock::Recv(peer, chunk, sizeof(chunk), 0);
            if (received <= 0)
            {
                break;
            }
            assembler.Append(chunk, static_cast<std::size_t>(received),
                [this](const Header& header, const VQ::u8* data)
                {
                    m_handler(*this, header, std::vector<VQ::u8>(data, data + header.m_size));
                });
        }
        {
            // Waits for a SendRaw in progress; later ones load -1 and fail, so none writes to a
            // descriptor already closed and perhaps reused.
            std::lock_guard<std::mutex> lock(m_sendMutex);
            m_peer = -1;
        }
        VQ::VqSock::CloseSocket(peer);
    }
} // namespace VqFrameworkTest
