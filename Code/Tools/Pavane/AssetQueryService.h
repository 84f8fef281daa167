#pragma once
// The stand-in asset processor's answers to the asset queries: path
// conversions between the project's sources and the cache's products, the
// records of sources and products, product dependencies, the registered
// source types, and the moves and deletions of sources with the products they
// take along, the jobs it ran and where its asset database is. What it knows
// is its project folder, its product catalog and its job history; a path that leads out of the project
// or the cache is answered as unknown.

#include <AssetDatabaseWriter.h>
#include <JobHistory.h>
#include <ProductCatalog.h>
#include <ServeRequest.h>
#include <ServedFolders.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Pavane
{
    class AssetStatusResolver;

    class AssetQueryService
    {
    public:
        //! Sends an unasked message (a notification) of the type.
        using Announce = std::function<void(VQ::u32 type, const VqFramework::AssetSystem::BaseDazazIredizireMessage&)>;

        AssetQueryService(const AssetStatusResolver& resolver, ProductCatalog& catalog, JobHistory& jobs, AssetDatabaseWriter& database);

        //! Answers an asset query; reply is called only when the request expects an answer.
        RequestOutcome Handle(const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply, const Announce& announce);

    private:
        VqFramework::AssetSystem::GetRelativeProductPathFromFullSourceOrProductPathResponse RelativeProductPath(const std::string& path) const;
        VqFramework::AssetSystem::GenerateRelativeSourcePathResponse RelativeSourcePath(const std::string& path) const;
        VqFramework::AssetSystem::GetFullSourcePathFromRelativeProductPathResponse FullSourcePath(const std::string& productPath) const;
        VqFramework::AssetSystem::SourceAssetInfoResponse SourceInfo(const VqFramework::AssetSystem::SourceAssetInfoRequest& request) const;
        VqFramework::AssetSystem::AssetInfoResponse ProductInfo(const VqFramework::AssetSystem::AssetInfoRequest& request) const;
        VqToolsFramework::AssetSystem::AssetJobsInfoResponse JobsInfo(const VqToolsFramework::AssetSystem::AssetJobsInfoRequest& request) const;
        VqFramework::AssetSystem::AssetChangeReportResponse ChangeReport(
            const VqFramework::AssetSystem::AssetChangeReportRequest& request, const Announce& announce);

        //! The source file a peer's path names inside the project; a file of the
        //! cache is never a source, even where the cache lies inside the project.
        std::filesystem::path SourceFile(const std::string& peerPath) const;
        //! The link itself when a peer's path names one that lies in the project (outside the cache); empty otherwise.
        std::filesystem::path LinkEntry(const std::string& peerPath) const;
        //! The source a product was made from: products are named by the lower-case
        //! form of their source's path, so it is looked for folder by folder.
        std::filesystem::path FindSource(const std::string& productPath) const;
        //! The record of a source file inside the project.
        VQ::Data::AssetInfo SourceRecord(const std::filesystem::path& source, const VQ::Data::AssetType& knownType) const;
        //! The cache root in its resolved form; empty before the peer chose its platform.
        std::filesystem::path CacheRoot() const;

        const std::filesystem::path& m_projectRoot;
        ProductCatalog& m_catalog;
        JobHistory& m_jobs;
        AssetDatabaseWriter& m_database;
        //! The project alone: sources are only ever looked for there.
        ServedFolders m_sources;
        //! Source types and their file filters, in the order they were registered.
        std::vector<std::pair<VQ::Data::AssetType, std::string>> m_sourceTypes;
    };
} // namespace Pavane
