// libFuzzer entry point for the asset-processor connection's receive side with
// the framework's own messages (see MessageFrameFuzzing.h for how the bytes are
// received). Nothing may crash, leak or allocate without bound.

#include "MessageFrameFuzzing.h"

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/FileAccessMessages.h>

#include <cstdint>
#include <cstdlib>

namespace
{
    using namespace VqFramework::AssetSystem;

    // Holds the receiver ready for use once constructed: the constructor does all the preparation,
    // and the entry points below only need a static instance of it.
    struct Setup : VqFuzz::MessageReceiver
    {
        Setup()
        {
            // Reflection comes before Start, so the message types are already described in the
            // context when receiving begins.
            ReflectDazazIredizireMessages(&m_context);
            // The template arguments are the full set of message types given to the receiver. A
            // new message type gets no unpacker in this fuzzer until it is named here.
            Start(VqFuzz::MakeMessageUnpackers<NegotiationMessage, RequestPing, ResponsePing, RequestAssetStatus, ResponseAssetStatus,
                RequestEscalateAsset, RequestDazazIredizireStatus, ResponseDazazIredizireStatus, GetUnresolvedDependencyCountsRequest,
                GetUnresolvedDependencyCountsResponse, GetRelativeProductPathFromFullSourceOrProductPathRequest,
                GetRelativeProductPathFromFullSourceOrProductPathResponse, GenerateRelativeSourcePathRequest,
                GenerateRelativeSourcePathResponse, GetFullSourcePathFromRelativeProductPathRequest,
                GetFullSourcePathFromRelativeProductPathResponse, SourceAssetInfoRequest, SourceAssetInfoResponse, AssetInfoRequest,
                AssetInfoResponse, AssetDependencyInfoRequest, AssetDependencyInfoResponse, RegisterSourceAssetRequest,
                UnregisterSourceAssetRequest, ShowDazazIredizireRequest, UpdateSourceControlStatusRequest, ShowAssetInDazazIredizireRequest,
                SaveAssetCatalogRequest, SaveAssetCatalogResponse, AssetChangeReportRequest, AssetChangeReportResponse,
                AssetNotificationMessage, BulkAssetNotificationMessage, FileOpenRequest, FileOpenResponse, FileCloseRequest,
                FileReadRequest, FileReadResponse, FileWriteRequest, FileWriteResponse, FileTellRequest, FileTellResponse, FileSeekRequest,
                FileSeekResponse, FileIsReadOnlyRequest, FileIsReadOnlyResponse, PathIsDirectoryRequest, PathIsDirectoryResponse,
                FileSizeRequest, FileSizeResponse, FileModTimeRequest, FileModTimeResponse, FileExistsRequest, FileExistsResponse,
                FileFlushRequest, FileFlushResponse, PathCreateRequest, PathCreateResponse, PathDestroyRequest, PathDestroyResponse,
                FileRemoveRequest, FileRemoveResponse, FileCopyRequest, FileCopyResponse, FileRenameRequest, FileRenameResponse,
                FindFilesRequest, FindFilesResponse, FileTreeRequest, FileTreeResponse>());
        }
    };
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes a few framed messages there and exits:
// the seeds of corpus/AssetMessage were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    // Without the variable this returns at once and libFuzzer goes on to its normal run.
    if (!folder)
    {
        return 0;
    }
    // Not used by name afterwards; it is built for what its constructor does, before the messages
    // are written. The process exits below, so this instance and the one in the test entry point
    // do not exist together.
    static Setup seeds;
    NegotiationMessage negotiation;
    negotiation.m_identifier = "DAZAZIREDIZIRE";
    negotiation.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "Robots";
    AssetNotificationMessage notification;
    notification.m_data = "robots/arm.usda";
    notification.m_type = AssetNotificationMessage::NotificationType::AssetChanged;
    // The three seeds differ in the shape of their fields: a map entry, a string with an
    // enumerator, and a short run of bytes.
    FileReadResponse read;
    read.m_data = { 1, 2, 3 };
    // The list holds pointers to the locals above, so they must outlive this call.
    VqFuzz::WriteFrameSeeds(folder, { { "negotiation", &negotiation }, { "notification", &notification }, { "fileread", &read } });
    // Exits before libFuzzer runs an input, so a seed-writing run does no fuzzing.
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the life of the process, so the reflection and the
    // unpacker list are not repeated for later inputs. The same receiver therefore takes one input
    // after another.
    static Setup setup;
    setup.Receive(data, size);
    // Zero tells libFuzzer that the input may be kept in the corpus, whether or not it held a
    // well-formed message.
    return 0;
}
