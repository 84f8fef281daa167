/*
 * Checks the file access messages: type ids shared by request and response, fields that survive
 * the round trip, the order of the written elements, and the asserts raised for bad arguments. Two
 * helpers produce serialized forms for inspection: one writes a message as XML, the other writes a
 * response with its base element only, like a peer that states no result. Reading the latter back
 * shows which result code a response reports when none was sent. Most tests keep a message context
 * alive while they serialize.
 */
#include <VqFramework/Asset/FileAccessMessages.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/MessageRoundTrip.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;

    using VqFrameworkTest::RoundTrip;

    //! The XML form of a message, to see which elements it writes in which order.
    std::string AsXml(const BaseDazazIredizireMessage& message, VQ::SerializeContext& context)
    {
        // Saves under the runtime type of the message. The parameter is a reference to the base
        // class, so RTTI_GetType is what brings the fields of the derived message into the output.
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &message, message.RTTI_GetType(), &context));
        return std::string(bytes.begin(), bytes.end());
    }

    TEST(FileAccessMessages, RequestsAndResponsesShareTheirTypeIds)
    {
        const std::pair<VQ::u32, VQ::u32> pairs[] = {
            { FileOpenRequest().GetMessageType(), FileOpenResponse().GetMessageType() },
            { FileReadRequest().GetMessageType(), FileReadResponse().GetMessageType() },
            { FileIsReadOnlyRequest().GetMessageType(), FileIsReadOnlyResponse().GetMessageType() },
            { FindFilesRequest().GetMessageType(), FindFilesResponse().GetMessageType() },
            { FileTreeRequest().GetMessageType(), FileTreeResponse().GetMessageType() },
        };
        for (const auto& [request, response] : pairs)
        {
            EXPECT_EQ(request, response);
        }
        // Pins two ids to literal numbers. The comparison of pairs alone would still pass if a
        // request and its response changed together.
        EXPECT_EQ(FileIsReadOnlyRequest().GetMessageType(), 0x6ee110cfu);
        EXPECT_EQ(FileCloseRequest().GetMessageType(), 0xb99bf25eu);
    }

    TEST(FileAccessMessages, FieldsSurviveTheWireAndNoMessageAsksForFencing)
    {
        VqFrameworkTest::MessageContext context;
        const FileOpenRequest open = RoundTrip(FileOpenRequest("@products@/robots/arm.usd", 9));
        EXPECT_EQ(open.m_filePath, "@products@/robots/arm.usd");
        EXPECT_EQ(open.m_mode, 9u);
        EXPECT_FALSE(open.RequireFencing());

        const FileSeekRequest seek = RoundTrip(FileSeekRequest(7, 2, -16));
        // The offset is negative, so its sign has to survive as well as its size.
        EXPECT_EQ(seek.m_fileHandle, 7u);
        EXPECT_EQ(seek.m_seekMode, 2u);
        EXPECT_EQ(seek.m_offset, -16);

        // The zero byte in the middle shows that the data is carried by length. Treated as a C
        // string it would end after the 'a' and lose two of the three bytes.
        const char bytes[] = { 'a', '\0', 'b' };
        const FileReadResponse read = RoundTrip(FileReadResponse(0, bytes, sizeof(bytes)));
        EXPECT_EQ(read.m_data, (VQStd::vector<VQ::u8>{ 'a', 0, 'b' }));

        const FileTreeResponse tree = RoundTrip(FileTreeResponse(1, { "a.usd", "b.usd" }, { "meshes" }));
        EXPECT_EQ(tree.m_resultCode, 1u);
        EXPECT_EQ(tree.m_files, (FileList{ "a.usd", "b.usd" }));
        EXPECT_EQ(tree.m_folders, (FileList{ "meshes" }));

        const FileCopyRequest copy = RoundTrip(FileCopyRequest("from.usd", "to.usd"));
        EXPECT_EQ(copy.m_srcPath, "from.usd");
        EXPECT_EQ(copy.m_destPath, "to.usd");
        // 1 << 40 needs more than 32 bits. Cut down to 32 bits it would arrive as 0, so the check
        // proves the full width.
        const FileSizeResponse size = RoundTrip(FileSizeResponse(0, 1ull << 40));
        EXPECT_EQ(size.m_size, 1ull << 40);
    }

    TEST(FileAccessMessages, ElementsFollowTheBaseInTheirOrder)
    {
        VqFrameworkTest::MessageContext context;
        // A request with no fields of its own must still write the base element, and nothing named
        // after the fields of its response.
        const std::string tree = AsXml(FileTreeRequest(), context.Get());
        EXPECT_NE(tree.find("RequireFencing"), std::string::npos);
        EXPECT_EQ(tree.find("Files"), std::string::npos) << "the base element alone";

        const std::string exists = AsXml(FileExistsResponse(true), context.Get());
        // The quotes keep the search from matching inside a longer word, as "Exists" is also part
        // of the class name. find gives npos, the largest value, for text it does not find, so the
        // order check needs the next line to prove that the element is there.
        EXPECT_LT(exists.find("\"RequireFencing\""), exists.find("\"Exists\""));
        EXPECT_NE(exists.find("\"Exists\""), std::string::npos);
        const std::string read = AsXml(FileReadRequest(3, 10, false), context.Get());
        EXPECT_LT(read.find("FileHandle"), read.find("BytesToRead"));
        EXPECT_LT(read.find("BytesToRead"), read.find("FailOnFewerRead"));
    }

    TEST(FileAccessMessages, BadArgumentsAreReportedAndTheMessageIsStillBuilt)
    {
        // Pairs a constructor call with the asserts it must raise, in order. An empty list means
        // that the arguments are accepted silently.
        struct Case
        {
            std::function<void()> m_build;
            std::vector<std::string> m_asserts;
        };
        const char ten[10] = {};
        // The rows with a length of 0 differ on purpose. A write request takes a buffer with
        // length 0 in silence, and a read response takes null with 0, but a read response given a
        // buffer with length 0 reports a mismatch. Where two arguments are bad, both are reported
        // in the order listed. A close request accepts handle 0 without an assert.
        const Case cases[] = {
            { [] { FileOpenRequest request(nullptr, 1); EXPECT_TRUE(request.m_filePath.empty()); }, { "FileOpenRequest: Invalid/null filePath" } },
            { [] { FileReadRequest request(0, 4, false); }, { "FileReadRequest: Invalid handle 0" } },
            { [&] { FileWriteRequest request(0, ten, sizeof(ten)); EXPECT_EQ(request.m_data.size(), 10u); }, { "FileWriteRequest: Invalid handle 0" } },
            { [&] { FileWriteRequest request(1, ten, 0); EXPECT_TRUE(request.m_data.empty()); }, {} },
            { [] { FileReadResponse response(0, nullptr, 0); EXPECT_TRUE(response.m_data.empty()); }, {} },
            { [&] { FileReadResponse response(0, ten, 0); EXPECT_TRUE(response.m_data.empty()); },
                { "FileReadResponse: data buffer and data length do not match" } },
            { [] { FileTellRequest request(0); }, { "FileTellRequest: Invalid handle: 0" } },
            { [] { FileSeekRequest request(0, 0, 0); }, { "FileSeekRequest: invalid file handle: 0" } },
            { [] { FileFlushRequest request(0); }, { "FileFlushRequest: invalid file handle: 0" } },
            { [] { FileExistsRequest request(""); }, { "FileExistsRequest: empty file path" } },
            { [] { PathDestroyRequest request(""); }, { "PathDestroyRequest: path is empty" } },
            { [] { FileCopyRequest request("", ""); }, { "Source path is empty", "Destination path is empty" } },
            { [] { FindFilesRequest request("", ""); }, { "FindFilesRequest: empty path", "FindFilesRequest: empty filter" } },
            { [] { FileCloseRequest request(0); }, {} },
        };
        for (const Case& c : cases)
        {
            // Made anew for each case, so the asserts of one constructor cannot count for the
            // next.
            VqTest::RecordingTrace trace;
            c.m_build();
            EXPECT_EQ(trace.Asserts(), c.m_asserts);
        }
    }
} // namespace

namespace
{
    TEST(FileAccessMessages, ByteStreamsSurviveTheXmlForm)
    {
        VqFrameworkTest::MessageContext context;
        // The lowest byte, the highest 7-bit value and a byte that is negative where char is
        // signed. The XML must show them as 007FFF, two uppercase digits per byte with the leading
        // zeros kept.
        const char bytes[] = { '\x00', '\x7f', '\xff' };
        const VqFramework::AssetSystem::FileWriteRequest sent(5, bytes, sizeof(bytes));
        const std::string xml = AsXml(sent, context.Get());
        EXPECT_NE(xml.find("007FFF"), std::string::npos) << xml;
        VQ::IO::MemoryStream stream(xml.data(), xml.size());
        // The loader hands back a raw pointer, which the unique_ptr takes over so the message is
        // freed at the end of the test.
        std::unique_ptr<VqFramework::AssetSystem::FileWriteRequest> loaded(
            VQ::Utils::LoadObjectFromStream<VqFramework::AssetSystem::FileWriteRequest>(stream, &context.Get()));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->m_data, sent.m_data);
    }
} // namespace

namespace
{
    //! The answer of a peer that writes the response's class with its base element alone.
    template<class Response>
    VQStd::vector<VQ::u8> PackWithoutFields()
    {
        // A context of its own, which knows the response's class and its base but none of the
        // fields the response adds. The bytes therefore name the real class and hold only the base
        // element.
        VQ::SerializeContext bare;
        BaseDazazIredizireMessage::Reflect(&bare);
        bare.Class<Response, BaseDazazIredizireMessage>()->Version(1);
        // The values inside this object do not matter, since the context above has no field
        // through which they could be written.
        const Response response;
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, &response, response.RTTI_GetType(), &bare));
        return bytes;
    }

    template<class Response>
    VQ::u32 ResultOfAnAnswerWithoutFields(VQ::SerializeContext& context)
    {
        // The bytes hold nothing that could set m_resultCode, so the value returned is the one the
        // response received from its default constructor.
        const VQStd::vector<VQ::u8> bytes = PackWithoutFields<Response>();
        Response response;
        EXPECT_TRUE(UnpackMessage(bytes.data(), bytes.size(), response, &context)) << response.RTTI_GetTypeName();
        return response.m_resultCode;
    }

    TEST(FileAccessMessages, AnAnswerThatStatesNoResultIsNoSuccess)
    {
        VqFrameworkTest::MessageContext context;
        // Each entry packs and reads an answer while the table is being built, so the context has
        // to exist before it. The names are there to identify the operation in a failure message.
        const std::pair<const char*, VQ::u32> results[] = {
            { "open", ResultOfAnAnswerWithoutFields<FileOpenResponse>(context.Get()) },
            { "read", ResultOfAnAnswerWithoutFields<FileReadResponse>(context.Get()) },
            { "write", ResultOfAnAnswerWithoutFields<FileWriteResponse>(context.Get()) },
            { "tell", ResultOfAnAnswerWithoutFields<FileTellResponse>(context.Get()) },
            { "seek", ResultOfAnAnswerWithoutFields<FileSeekResponse>(context.Get()) },
            { "size", ResultOfAnAnswerWithoutFields<FileSizeResponse>(context.Get()) },
            { "flush", ResultOfAnAnswerWithoutFields<FileFlushResponse>(context.Get()) },
            { "create folder", ResultOfAnAnswerWithoutFields<PathCreateResponse>(context.Get()) },
            { "remove folder", ResultOfAnAnswerWithoutFields<PathDestroyResponse>(context.Get()) },
            { "remove file", ResultOfAnAnswerWithoutFields<FileRemoveResponse>(context.Get()) },
            { "copy", ResultOfAnAnswerWithoutFields<FileCopyResponse>(context.Get()) },
            { "rename", ResultOfAnAnswerWithoutFields<FileRenameResponse>(context.Get()) },
            { "find files", ResultOfAnAnswerWithoutFields<FindFilesResponse>(context.Get()) },
            { "file tree", ResultOfAnAnswerWithoutFields<FileTreeResponse>(context.Get()) },
        };
        for (const auto& [operation, result] : results)
        {
            EXPECT_EQ(result, 1u) << operation; // the file IO's error
        }
        // What a sender states still arrives as it was sent.
        EXPECT_EQ(RoundTrip(FileRemoveResponse(0)).m_resultCode, 0u);
        // The handle 5 travels beside the result 0. Since 0 differs from the 1 that an unstated
        // result gives, a result lost on the way would show.
        EXPECT_EQ(RoundTrip(FileOpenResponse(5, 0)).m_resultCode, 0u);
    }
} // namespace
