#include <PavaneServer.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Socket/VqSocket.h>
#include <VqCore/StringFunc/StringFunc.h>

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

        //! Closes a socket the server made and does not keep; it then holds none there.
        void CloseSocket(int& sock)
        {
            if (sock >= 0)
            {
                VQ::VqSock::CloseSocket(sock);
            }
            sock = -1;
        }
    } // namespace

    PavaneServer::PavaneServer(
        const AssetStatusResolver& resolver, FileService& files, ProductCatalog& catalog, AssetDatabaseWriter& database, std::chrono::seconds idleTime)
        : m_resolver(resolver)
        , m_files(files)
        , m_catalog(catalog)
        , m_database(database)
        , m_jobs(resolver.ProjectRoot())
        , m_queries(resolver, catalog, m_jobs, database)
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
        if (m_listenSocket >= 0 || m_peerSocket >= 0)
        {
            // Replaced, the socket in use would go on listening or connected with nobody to serve it.
            error = "already listening or connected";
            return false;
        }
        m_listenSocket = VQ::VqSock::Socket();
        if (m_listenSocket < 0)
        {
            error = VQ::VqSock::GetStringForError(m_listenSocket);
            m_listenSocket = -1;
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
            CloseSocket(m_listenSocket);
            return false;
        }
        return true;
    }

    bool PavaneServer::Connect(std::uint16_t port, const ProjectIdentity& identity, std::string& error)
    {
        if (m_listenSocket >= 0 || m_peerSocket >= 0)
        {
            error = "already listening or connected";
            return false;
        }
        m_peerSocket = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(s_loopback, port);
        const VQ::s32 result = m_peerSocket < 0 ? m_peerSocket : VQ::VqSock::Connect(m_peerSocket, address);
        if (result != 0)
        {
            error = VQ::VqSock::GetStringForError(result);
            CloseSocket(m_peerSocket);
            return false;
        }
        VQ::VqSock::EnableTCPNoDelay(m_peerSocket, true);
        m_identity = identity;
        m_spokeFirst = true;
        NegotiationMessage own;
        own.m_identifier = DazazIredizireIdentifier;
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProcessId] = VQStd::string::format("%d", static_cast<int>(getpid()));
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = identity.m_branchToken.c_str();
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = identity.m_projectName.c_str();
        if (!Send(NegotiationMessage::MessageType, Frame::NegotiationSerial, own))
        {
            error = "the negotiation could not be sent";
            CloseSocket(m_peerSocket);
            m_spokeFirst = false;
            return false;
        }
        return true;
    }

    int PavaneServer::Serve()
    {
        const int exitCode = ServePeer();
        // However the peer went, the files it opened go with it.
        m_files.ClosePeerFiles(this);
        return exitCode;
    }

    int PavaneServer::ServePeer()
    {
        if (m_peerSocket < 0)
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
        }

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
            // Once a frame shows the stream hostile, the frames that came with it in the same chunk are not carried out.
            const bool accepted = assembler.Append(chunk, static_cast<std::size_t>(received),
                [this, &healthy](const Frame::Header& header, const std::uint8_t* payload) { healthy = healthy && HandleFrame(header, payload); });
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
            return HandleNegotiation(header, payload);
        case RequestDazazIredizireStatus::MessageType:
        {
            // Nothing is queued: every compile happens while its request waits.
            ResponseDazazIredizireStatus response;
            response.m_isDazazIredizireReady = true;
            Send(header.m_type, responseSerial, response);
            return true;
        }
        case RequestPing::MessageType:
            Send(header.m_type, responseSerial, ResponsePing());
            return true;
        case RequestAssetStatus::MessageType:
        {
            RequestAssetStatus request;
            if (!UnpackMessage(payload, header.m_size, request))
            {
                return false;
            }
            ResponseAssetStatus response;
            response.m_assetStatus = CompileAndAnnounce(std::string(request.m_searchTerm.c_str(), request.m_searchTerm.size()));
            Send(header.m_type, responseSerial, response);
            return true;
        }
        case SaveAssetCatalogRequest::MessageType:
        {
            SaveAssetCatalogResponse response;
            response.m_saved = m_catalog.Save();
            Send(header.m_type, responseSerial, response);
            return true;
        }
        default:
        {
            const Reply reply = [this, &header, responseSerial](const BaseDazazIredizireMessage& response) { Send(header.m_type, responseSerial, response); };
            RequestOutcome outcome = m_queries.Handle(
                header, payload, reply, [this](std::uint32_t type, const BaseDazazIredizireMessage& notification) { Send(type, 0, notification); });
            if (outcome == RequestOutcome::NotServed)
            {
                outcome = m_files.Handle(this, header, payload, reply);
            }
            if (outcome == RequestOutcome::Unreadable)
            {
                return false;
            }
            if (outcome == RequestOutcome::NotServed && header.m_serial != 0)
            {
                // A request of a type we do not know: an empty answer releases the caller.
                SendAll(Frame::Build(header.m_type, responseSerial, nullptr, 0));
            }
            return true;
        }
        }
    }

    bool PavaneServer::HandleNegotiation(const Frame::Header& header, const std::uint8_t* payload)
    {
        NegotiationMessage asked;
        if (!UnpackMessage(payload, header.m_size, asked))
        {
            return false;
        }
        if (m_spokeFirst)
        {
            // The listening process answers ours with its own, one-way; one that
            // names another branch or project has refused us and will hang up.
            if (!VQ::StringFunc::Equal(asked.GetInfo(NegotiationMessage::InfoKeyBranchToken).c_str(), m_identity.m_branchToken.c_str()) ||
                !VQ::StringFunc::Equal(asked.GetInfo(NegotiationMessage::InfoKeyProjectName).c_str(), m_identity.m_projectName.c_str()))
            {
                std::fprintf(stderr, "Pavane: refused by a process of the project \"%s\", branch \"%s\"\n",
                    asked.GetInfo(NegotiationMessage::InfoKeyProjectName).c_str(), asked.GetInfo(NegotiationMessage::InfoKeyBranchToken).c_str());
                return false;
            }
        }
        else
        {
            // Answered under the serial it came with.
            NegotiationMessage own;
            own.m_identifier = DazazIredizireIdentifier;
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProcessId] = VQStd::string::format("%d", static_cast<int>(getpid()));
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyAssetPlatform] = asked.GetInfo(NegotiationMessage::InfoKeyAssetPlatform);
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = asked.GetInfo(NegotiationMessage::InfoKeyBranchToken);
            own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = asked.GetInfo(NegotiationMessage::InfoKeyProjectName);
            Send(header.m_type, header.m_serial, own);
        }
        // The peer's asset platform chooses the cache root; its catalog is there from the start.
        const VQStd::string platform = asked.GetInfo(NegotiationMessage::InfoKeyAssetPlatform);
        if (!m_catalog.SetPlatform(std::string(platform.c_str(), platform.size())) || !m_catalog.Save())
        {
            std::fprintf(stderr, "Pavane: no catalog is written for the asset platform \"%s\"\n", platform.c_str());
        }
        return true;
    }

    int PavaneServer::CompileAndAnnounce(const std::string& searchTerm)
    {
        std::filesystem::path source;
        int status = m_resolver.Compile(searchTerm, &source);
        if (source.empty())
        {
            std::printf("Pavane: %s -> %d\n", searchTerm.c_str(), status);
            std::fflush(stdout);
            return status; // names no stage of the project: no job ran
        }
        // The announcements go before the answer, so the peer's catalog knows
        // the product by the time its caller hears that it is compiled.
        if (status == AssetStatus_Compiled)
        {
            const std::optional<AssetNotificationMessage> notification = m_catalog.Record(source, m_resolver.ProjectRoot());
            if (!notification)
            {
                status = AssetStatus_Failed; // a stage that opens but leaves no product has not compiled
            }
            else if (m_catalog.Save())
            {
                Send(AssetNotificationMessage::MessageType, 0, *notification);
            }
            else
            {
                // The engine finds products through the saved catalog: one it cannot list is none it can load.
                // The product stays recorded, so the next compile that saves the catalog lists it.
                status = AssetStatus_Failed;
            }
        }
        std::printf("Pavane: %s -> %d\n", searchTerm.c_str(), status);
        std::fflush(stdout);
        const bool compiled = status == AssetStatus_Compiled;
        namespace Tools = VqToolsFramework::AssetSystem;
        const Tools::JobInfo& job = m_jobs.Record(source, m_catalog.Platform(), compiled);
        if (m_database.IsOpen() && !m_database.Write(m_jobs.All(), m_catalog))
        {
            std::fprintf(stderr, "Pavane: the asset database %s could not be written\n", m_database.Path().c_str());
        }
        Send(Tools::SourceFileNotificationMessage::MessageType, 0,
            Tools::SourceFileNotificationMessage(job.m_sourceFile, job.m_watchFolder,
                compiled ? Tools::SourceFileNotificationMessage::FileChanged : Tools::SourceFileNotificationMessage::FileFailed,
                ProductCatalog::SourceUuidOf(source, m_resolver.ProjectRoot())));
        return status;
    }

    bool PavaneServer::Send(std::uint32_t type, std::uint32_t serial, const BaseDazazIredizireMessage& message)
    {
        VQStd::vector<VQ::u8> bytes;
        if (!PackMessage(message, bytes))
        {
            return false;
        }
        if (bytes.size() > MaxPayloadSize)
        {
            // The peer takes no larger frame and would hang up on it: an answer goes out empty, which refuses the
            // request and keeps the connection; a notice of that size is not sent.
            std::fprintf(stderr, "Pavane: a message of %zu bytes is over %u bytes and is not sent\n", bytes.size(), MaxPayloadSize);
            return (serial & Frame::ResponseFlag) != 0 && SendAll(Frame::Build(type, serial, nullptr, 0));
        }
        return SendAll(Frame::Build(type, serial, bytes.data(), static_cast<VQ::u32>(bytes.size())));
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
