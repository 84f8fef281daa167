// libFuzzer entry point for the asset-processor connection's receive side: any
// bytes, delivered in chunks of a size the input picks, are reassembled into
// frames under the connection's payload bound, and each frame's payload is
// unpacked as the message its type names. Nothing may crash, leak or allocate
// without bound; a message that unpacks must pack and unpack again.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/FileAccessMessages.h>
#include <VqFramework/Network/DazazIredizireConnection.h>
#include <VqFramework/Network/MessageFrame.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <memory>
#include <unordered_map>

namespace
{
    using namespace VqFramework::AssetSystem;
    using Unpacker = bool (*)(const VQ::u8* payload, VQ::u32 size, VQ::SerializeContext& context);

    template<class Message>
    bool UnpackAndRepack(const VQ::u8* payload, VQ::u32 size, VQ::SerializeContext& context)
    {
        auto message = std::make_unique<Message>();
        if (!UnpackMessage(payload, size, *message, &context))
        {
            return false;
        }
        VQStd::vector<VQ::u8> packed;
        auto again = std::make_unique<Message>();
        if (!PackMessage(*message, packed) || !UnpackMessage(packed.data(), packed.size(), *again, &context))
        {
            std::abort(); // a message read from the wire cannot be written and read back
        }
        return true;
    }

    template<class... Messages>
    std::unordered_map<VQ::u32, Unpacker> MakeTable()
    {
        return { { Messages::MessageType, &UnpackAndRepack<Messages> }... };
    }

    struct Setup
    {
        Setup()
        {
            ReflectDazazIredizireMessages(&m_context);
            VQ::Interface<VQ::SerializeContext>::Register(&m_context);
            m_unpackers = MakeTable<NegotiationMessage, RequestPing, ResponsePing, RequestAssetStatus, ResponseAssetStatus,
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
                FindFilesRequest, FindFilesResponse, FileTreeRequest, FileTreeResponse>();
        }

        VqFuzz::QuietTrace m_trace;
        VQ::SerializeContext m_context;
        std::unordered_map<VQ::u32, Unpacker> m_unpackers;
    };
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes a few framed messages there and exits:
// the seeds of corpus/AssetMessage were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    static Setup seeds;
    NegotiationMessage negotiation;
    negotiation.m_identifier = "DAZAZIREDIZIRE";
    negotiation.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "Robots";
    AssetNotificationMessage notification;
    notification.m_data = "robots/arm.usda";
    notification.m_type = AssetNotificationMessage::NotificationType::AssetChanged;
    FileReadResponse read;
    read.m_data = { 1, 2, 3 };
    const std::pair<const char*, const BaseDazazIredizireMessage*> messages[] = { { "negotiation", &negotiation },
        { "notification", &notification }, { "fileread", &read } };
    for (const auto& [name, message] : messages)
    {
        VQStd::vector<VQ::u8> payload;
        PackMessage(*message, payload);
        const VQStd::vector<VQ::u8> frame =
            VqFramework::MessageFrame::Build(message->GetMessageType(), 5, payload.data(), static_cast<VQ::u32>(payload.size()));
        // A chunk size of 7 first, so the seed's frame spans several receives.
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.put(6);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    if (size == 0)
    {
        return 0;
    }
    // The first byte is the chunk size of the socket's receives, so frames span and share receives.
    const std::size_t chunk = static_cast<std::size_t>(data[0]) + 1;
    VqFramework::MessageFrame::Assembler assembler(DazazIredizireConnection::MaxPayloadSize);
    for (std::size_t offset = 1; offset < size; offset += chunk)
    {
        const bool intact = assembler.Append(data + offset, std::min(chunk, size - offset),
            [](const VqFramework::MessageFrame::Header& header, const VQ::u8* payload)
            {
                const auto found = setup.m_unpackers.find(header.m_type);
                if (found != setup.m_unpackers.end())
                {
                    found->second(payload, header.m_size, setup.m_context);
                }
            });
        if (!intact)
        {
            break; // the connection drops a peer that announces an oversized frame
        }
    }
    return 0;
}
