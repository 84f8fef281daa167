#pragma once
// The asset processor's side of the framed connection, for one peer: it
// listens on the loopback interface only, answers the negotiation, readiness,
// ping, compile, catalog, asset query and file access requests, announces each
// product it compiles or removes, and ends when its peer leaves or nothing
// happens for the idle time.

#include <AssetDatabaseWriter.h>
#include <AssetQueryService.h>
#include <AssetStatusResolver.h>
#include <FileService.h>
#include <JobHistory.h>
#include <ProductCatalog.h>
#include <ProjectIdentity.h>

#include <VqFramework/Network/MessageFrame.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace VqFramework::AssetSystem
{
    class BaseDazazIredizireMessage;
}

namespace Pavane
{
    class PavaneServer
    {
    public:
        //! A frame larger than this comes from no peer of ours; the peer is dropped.
        static constexpr std::uint32_t MaxPayloadSize = 16u * 1024u * 1024u;

        PavaneServer(const AssetStatusResolver& resolver, FileService& files, ProductCatalog& catalog, AssetDatabaseWriter& database,
            std::chrono::seconds idleTime = std::chrono::seconds(30));
        ~PavaneServer();

        //! Binds 127.0.0.1 at the port; false (with the reason) when it cannot.
        bool Listen(std::uint16_t port, std::string& error);
        //! Connects to a process listening on 127.0.0.1 at the port and speaks
        //! first, negotiating as the identity; false (with the reason) when it cannot.
        bool Connect(std::uint16_t port, const ProjectIdentity& identity, std::string& error);
        //! Serves one peer, the connected one or the first to come; returns the process exit
        //! code: 0 when the peer left or the idle time passed, 1 on a broken or hostile stream
        //! or a peer that refused us. The files the peer left open are closed once it is gone.
        int Serve();

    private:
        int ServePeer();
        bool HandleFrame(const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload);
        bool HandleNegotiation(const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload);
        //! The compile or status answer for one search term; a compiled stage is listed, and its product and its source's outcome announced first.
        int CompileAndAnnounce(const std::string& searchTerm);
        bool Send(std::uint32_t type, std::uint32_t serial, const VqFramework::AssetSystem::BaseDazazIredizireMessage& message);
        bool SendAll(const VQStd::vector<VQ::u8>& bytes);

        const AssetStatusResolver& m_resolver;
        FileService& m_files;
        ProductCatalog& m_catalog;
        AssetDatabaseWriter& m_database;
        JobHistory m_jobs;
        AssetQueryService m_queries;
        std::chrono::seconds m_idleTime;
        int m_listenSocket = -1;
        int m_peerSocket = -1;
        //! Set when we connected: the peer's negotiation is then its answer to ours.
        bool m_spokeFirst = false;
        ProjectIdentity m_identity;
    };
} // namespace Pavane
