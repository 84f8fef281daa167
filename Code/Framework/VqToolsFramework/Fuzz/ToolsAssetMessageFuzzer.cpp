// libFuzzer entry point for the asset-processor connection's receive side with
// the tools' messages: job, log and folder answers, the products of a source,
// and what the processor pushes unasked (see MessageFrameFuzzing.h for how the
// bytes are received). Nothing may crash, leak or allocate without bound.

#include "../../VqFramework/Fuzz/MessageFrameFuzzing.h"

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <cstdint>
#include <cstdlib>

namespace
{
    using namespace VqToolsFramework::AssetSystem;

    struct Setup : VqFuzz::MessageReceiver
    {
        Setup()
        {
            // The framework's messages bring the base class and the asset records the tools' messages carry.
            VqFramework::AssetSystem::ReflectDazazIredizireMessages(&m_context);
            ReflectToolsAssetSystemMessages(&m_context);
            FileInfosNotificationMessage::Reflect(&m_context);
            Start(VqFuzz::MakeMessageUnpackers<AssetFingerprintClearRequest, AssetFingerprintClearResponse,
                AssetJobsInfoRequest, AssetJobsInfoResponse, AssetJobLogRequest, AssetJobLogResponse, SourceFileNotificationMessage,
                GetAbsoluteAssetDatabaseLocationRequest, GetAbsoluteAssetDatabaseLocationResponse, GetScanFoldersRequest,
                GetScanFoldersResponse, GetAssetSafeFoldersRequest, GetAssetSafeFoldersResponse, FileInfosNotificationMessage,
                DazazIredizirePlatformStatusRequest, DazazIredizirePlatformStatusResponse, DazazIredizirePendingPlatformAssetsRequest,
                DazazIredizirePendingPlatformAssetsResponse, WantAssetBrowserShowRequest, WantAssetBrowserShowResponse,
                AssetBrowserShowRequest, SourceAssetProductsInfoRequest, SourceAssetProductsInfoResponse>());
        }
    };
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes a few framed messages there and exits:
// the seeds of corpus/ToolsAssetMessage were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    static Setup seeds;
    JobInfo job;
    job.m_sourceFile = "robots/arm.xml";
    job.m_watchFolder = "/project/Assets";
    job.m_platform = "pc";
    job.m_jobKey = "MJCF import";
    job.m_jobRunKey = 7;
    job.m_status = JobStatus::Failed;
    job.m_errorCount = 2;
    AssetJobsInfoResponse jobs(JobInfoContainer{ job }, true);
    const SourceFileNotificationMessage changed(
        "robots/arm.xml", "/project/Assets", SourceFileNotificationMessage::FileRemoved, VQ::Uuid::CreateName("robots/arm.xml"));
    const GetScanFoldersResponse folders(VQStd::vector<VQStd::string>{ "/project/Assets", "/engine/Assets" });
    SourceAssetProductsInfoResponse products;
    products.m_found = true;
    VQ::Data::AssetInfo product;
    product.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName("robots/arm.xml"), 3);
    product.m_relativePath = "robots/arm.usda";
    product.m_sizeBytes = 1024;
    products.m_productsAssetInfo.push_back(product);
    FileInfosNotificationMessage added;
    added.m_type = FileInfosNotificationMessage::FileAdded;
    added.m_fileID = 42;
    VqFuzz::WriteFrameSeeds(folder,
        { { "jobs", &jobs }, { "source-removed", &changed }, { "scan-folders", &folders }, { "products", &products },
          { "file-added", &added } });
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    setup.Receive(data, size);
    return 0;
}
