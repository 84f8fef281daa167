#include <PavaneServer.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Socket/VqSocket.h>

#include <cstdio>

#include <unistd.h>

namespace Pavane
{
    namespace Frame = VqFramework::MessageFrame;
    using namespace VqFramework::AssetSystem;

    namespace
    {
        constexpr std::uint32_t s_loopback = 0x7F000001u;

        //! 1 when readable within the time, 0 when the time passed, negative on error.
        VQ::s32 WaitReadable(int sock, std::chrono::seconds time)
        {
            VQ::VqSock::VqSockTimeVal timeout{};
            timeout.tv_sec = static_cast<long>(time.count());
            return VQ::VqSock::IsRecvPending(sock, &timeout);
        }
    } // namespace

    PavaneServer::PavaneServer(const AssetStatusResolver& resolver, std::chrono::seconds idleTime)
        : m_resolver(resolver)
        , m_idleTime(idleTime)
    {
        VQ::VqSock::Startup();
    }

    PavaneServer::~PavaneServer()
    {
        for (int sock : { m_peerSocket, m_listenSocket })
        {
            if (sock >= 0)
            {
                VQ::VqSock::CloseSocket(sock);
            }
        }
        VQ::VqSock::Cleanup();
    }

    bool PavaneServer::Listen(std::uint16_t port, std::string& error)
    {
        m_listenSocket = VQ::VqSock::Socket();
        if (m_listenSocket < 0)
        {
            error = VQ::VqSock::GetStringForError(m_listenSocket);
            return false;
        }
        VQ::VqSock::SetSocketOption(m_listenSocket, VQ::VqSock::VqSocketOption::REUSEADDR, true);
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(s_loopback, port);
        VQ::s32 result = VQ::VqSock::Bind(m_listenSocket, address);
        if (result == 0)
        {
            result = VQ::VqSock::Listen(m_listenSocket, 1);
        }
        if (result != 0)
        {
            error = VQ::VqSock::GetStringForError(result);
            return false;
        }
        return true;
    }

    int PavaneServer::Serve()
    {
        if (WaitReadable(m_listenSocket, m_idleTime) <= 0)
        {
            return 0; // nobody came
        }
        VQ::VqSock::VqSocketAddress from;
        m_peerSocket = VQ::VqSock::Accept(m_listenSocket, from);
        if (m_peerSocket < 0)
        {
            return 1;
        }
        // One peer per run: nobody else may connect meanwhile.
        VQ::VqSock::CloseSocket(m_listenSocket);
        m_listenSocket = -1;
        VQ::VqSock::EnableTCPNoDelay(m_peerSocket, true);

        Frame::Assembler assembler(MaxPayloadSize);
        char chunk[4096];
        bool healthy = true;
        while (healthy)
        {
            const VQ::s32 ready = WaitReadable(m_peerSocket, m_idleTime);
            if (ready == 0)
            {
                return 0;
            }
            const VQ::s32 received = ready > 0 ? VQ::VqSock::Recv(m_peerSocket, chunk, sizeof(chunk), 0) : ready;
            if (received == 0)
            {
                return 0; // the peer left
            }
            if (received < 0)
            {
                return 1;
            }
            const bool accepted = assembler.Append(chunk, static_cast<std::size_t>(received),
                [this, &healthy](const Frame::Header& header, const std::uint8_t* payload) { healthy = HandleFrame(header, payload) && healthy; });
            if (!accepted)
            {
                std::fprintf(stderr, "Pavane: refused a frame over %u bytes\n", MaxPayloadSize);
                return 1;
            }
        }
        return 1;
    }

    bool PavaneServer::HandleFrame(const Frame::Header& header, const std::uint8_t* payload)
    {
        if ((header.m_serial & Frame::ResponseFlag) != 0)
        {
            return true; // answers to nothing we asked
        }
        // The negotiation is answered under the serial it came with; every
        // other request under its serial with the response flag.
        const std::uint32_t responseSerial = header.m_serial | Frame::ResponseFlag;
        switch (header.m_type)
        {
        case NegotiationMessage::MessageType:
        {
            NegotiationMessage asked;
            if (!UnpackMessage(payload, header.m_size, asked))
            {
                return false;
            }
            NegotiationMessage own;
            own.m_identifier = DazazIredizireIdentifier;
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProcessId] = VQStd::string::format("%d", static_cast<int>(getpid()));
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyAssetPlatform] = asked.GetInfo(NegotiationMessage::InfoKeyAssetPlatform);
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = asked.GetInfo(NegotiationMessage::InfoKeyBranchToken);
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = asked.GetInfo(NegotiationMessage::InfoKeyProjectName);
            Answer(header, own, header.m_serial);
            return true;
        }
        case RequestDazazIredizireStatus::MessageType:
        {
            ResponseDazazIredizireStatus response;
            response.m_isDazazIredizireReady = true;
            Answer(header, response, responseSerial);
            return true;
        }
        case RequestPing::MessageType:
            Answer(header, ResponsePing(), responseSerial);
            return true;
        case RequestAssetStatus::MessageType:
        {
            RequestAssetStatus request;
            if (!UnpackMessage(payload, header.m_size, request))
            {
                return false;
            }
            ResponseAssetStatus response;
            response.m_assetStatus = m_resolver.Compile(std::string(request.m_searchTerm.c_str(), request.m_searchTerm.size()));
            std::printf("Pavane: %s -> %d\n", request.m_searchTerm.c_str(), response.m_assetStatus);
            std::fflush(stdout);
            Answer(header, response, responseSerial);
            return true;
        }
        case GetUnresolvedDependencyCountsRequest::MessageType:
            Answer(header, GetUnresolvedDependencyCountsResponse(), responseSerial);
            return true;
        case SaveAssetCatalogRequest::MessageType:
            Answer(header, SaveAssetCatalogResponse(), responseSerial); // no catalog is written
            return true;
        default:
            if (header.m_serial != 0)
            {
                // A request we cannot answer: an empty answer releases the caller.
                SendAll(Frame::Build(header.m_type, responseSerial, nullptr, 0));
            }
            return true;
        }
    }

    void PavaneServer::Answer(const Frame::Header& request, const BaseDazazIredizireMessage& response, std::uint32_t serial)
    {
        VQStd::vector<VQ::u8> bytes;
        PackMessage(response, bytes);
        const VQStd::vector<VQ::u8> frame = Frame::Build(request.m_type, serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
        SendAll(frame);
    }

    bool PavaneServer::SendAll(const VQStd::vector<VQ::u8>& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            const VQ::s32 result = VQ::VqSock::Send(m_peerSocket, reinterpret_cast<const char*>(bytes.data() + sent),
                static_cast<VQ::s32>(bytes.size() - sent), 0);
            if (result <= 0)
            {
                return false;
            }
            sent += static_cast<std::size_t>(result);
        }
        return true;
    }
} // namespace Pavane
