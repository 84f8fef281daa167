/*
 * Exercises the NetworkFileIO client against a FileServingPeer that plays the asset processor, and
 * checks both what the caller gets back and which requests went out. A test usually puts files on
 * the peer or installs an override that answers chosen message types, then calls the client and
 * compares results, output values and the peer's log. Response codes drive many of the checks: 0
 * is expected as Success, 1 as Error and 2 as Error_HandleInvalid. The log accumulates, so a test
 * clears it before the calls whose traffic it wants to count. The client also keeps a local table
 * from handle to path, and several tests tell calls answered from that table apart from calls that
 * need the connection.
 */
#include <VqFramework/IO/NetworkFileIO.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FileServingPeer.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace NetworkFileIOTests
{
    using namespace VqFramework::AssetSystem;
    using VQ::IO::NetworkFileIO;
    using VQ::IO::OpenMode;
    using VQ::IO::ResultCode;
    using VqFrameworkTest::FileServingPeer;
    using Bytes = FileServingPeer::Bytes;

    using VqFrameworkTest::Pattern;

    // Holds what each test shares. A NetworkFileIO is created inside the test body, so it is
    // destroyed before these members, and the closes its destructor attempts still find the peer
    // and the trace in place.
    class NetworkFileIOTest : public ::testing::Test
    {
    protected:
        // A fatal failure here keeps the test body from running, so no test goes on to talk to a
        // peer that never connected.
        void SetUp() override { ASSERT_TRUE(m_peer.Connected()); }

        // Opens a file that the peer already serves and clears the log afterwards, so a test that
        // counts requests does not see the open itself. A failed open is recorded but does not
        // stop the test, since ASSERT macros cannot be used in a function that returns a value.
        VQ::IO::HandleType OpenForRead(VQ::IO::FileIOBase& fileIO, const char* path)
        {
            VQ::IO::HandleType handle = 0;
            EXPECT_EQ(fileIO.Open(path, OpenMode::Read | OpenMode::Binary, handle), ResultCode::Success) << path;
            m_peer.ClearLog();
            return handle;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        FileServingPeer m_peer;
    };

    // Covers two kinds of refusal: bad arguments, which fail before anything is sent, and an open
    // that the processor itself turns down.
    TEST_F(NetworkFileIOTest, OpenChecksItsArgumentsAndKeepsRefusedHandlesOut)
    {
        NetworkFileIO fileIO;
        // 77 is a marker: the handle must still hold it after the failed opens, which shows that
        // Open writes its output only on success.
        VQ::IO::HandleType handle = 77;
        EXPECT_EQ(fileIO.Open(nullptr, OpenMode::Read, handle), ResultCode::Error);
        EXPECT_EQ(fileIO.Open("a.bin", OpenMode::Invalid, handle), ResultCode::Error);
        EXPECT_TRUE(m_peer.Log().empty());

        // An override returns true when it has answered the request itself and false to leave the
        // message to the peer's normal handling. This one takes over opens only.
        m_peer.SetOverride(
            [](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
            {
                if (header.m_type != FileOpenRequest::MessageType)
                {
                    return false;
                }
                // The refusal still carries handle 9. The client has to go by code 2 and ignore
                // the number beside it.
                peer.Answer(header, FileOpenResponse(9, 2));
                return true;
            });
        EXPECT_EQ(fileIO.Open("a.bin", OpenMode::Read, handle), ResultCode::Error_HandleInvalid);
        EXPECT_EQ(handle, 77u);
        char name[16];
        // Handle 9 must not have entered the table, or later calls would accept a file that was
        // never opened.
        EXPECT_FALSE(fileIO.GetFilename(9, name, sizeof(name)));
        const auto opens = m_peer.Requests<FileOpenRequest>();
        // One logged open for three calls confirms that the two calls with bad arguments sent
        // nothing.
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].m_filePath, "a.bin");
        EXPECT_EQ(opens[0].m_mode, 1u);
    }

    // Handle 0 names no file: a success carrying it would hand the caller a handle every later call refuses.
    TEST_F(NetworkFileIOTest, AnOpenAnsweredWithHandleZeroFails)
    {
        m_peer.SetOverride(
            [](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
            {
                if (header.m_type != FileOpenRequest::MessageType)
                {
                    return false;
                }
                // The code says success while the handle is 0, so only a check of the handle
                // itself can turn this into an error.
                peer.Answer(header, FileOpenResponse(0, 0));
                return true;
            });
        NetworkFileIO fileIO;
        VQ::IO::HandleType handle = 77;
        EXPECT_EQ(fileIO.Open("a.bin", OpenMode::Read, handle), ResultCode::Error);
        EXPECT_EQ(handle, 77u);
        char name[16];
        // Handle 0 must not have been put in the table either.
        EXPECT_FALSE(fileIO.GetFilename(0, name, sizeof(name)));
    }

    // A close that could not be sent keeps its handle; an asset processor met again hands the number out anew,
    // and the table must then name the file opened now, not the one before.
    TEST_F(NetworkFileIOTest, AHandleHandedOutAgainNamesTheFileOpenedUnderIt)
    {
        // The two files differ in size, 3 bytes against 40, so the size check further down shows
        // which path the handle leads to.
        m_peer.AddFile("old.bin", Pattern(3));
        NetworkFileIO fileIO;
        const VQ::IO::HandleType stale = OpenForRead(fileIO, "old.bin");
        m_peer.Drop();
        // The close cannot be sent, so the entry for old.bin stays in the client's table. That
        // leftover entry is the starting point for the rest of the test.
        EXPECT_EQ(fileIO.Close(stale), ResultCode::Error);

        // The same fileIO carries on over this second connection, with its table still holding the
        // old entry.
        FileServingPeer restarted;
        ASSERT_TRUE(restarted.Connected());
        restarted.AddFile("new.bin", Pattern(40));
        VQ::IO::HandleType handle = 0;
        ASSERT_EQ(fileIO.Open("new.bin", OpenMode::Read, handle), ResultCode::Success);
        // A precondition of the test: if the numbers differed, the old entry would never be met
        // and the checks below would prove nothing.
        ASSERT_EQ(handle, stale) << "the fixture hands out handles from 1 on every connection";
        char name[16] = {};
        // GetFilename writes no terminator, so the array starts zeroed and its last byte is held
        // back to keep the string comparison valid.
        ASSERT_TRUE(fileIO.GetFilename(handle, name, sizeof(name) - 1));
        EXPECT_STREQ(name, "new.bin");
        VQ::u64 size = 0;
        EXPECT_EQ(fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(size, 40u);
        // Closed explicitly because restarted is declared after fileIO and so is destroyed first;
        // a close left to fileIO's destructor would come after that peer is gone.
        EXPECT_EQ(fileIO.Close(handle), ResultCode::Success);
    }

    // Checks that one large read becomes several requests whose data is joined in order, and that
    // an empty read sends none.
    TEST_F(NetworkFileIOTest, ReadsAreSplitIntoChunksOfAtMost256KiB)
    {
        const Bytes content = Pattern(600000);
        m_peer.AddFile("big.bin", content);
        NetworkFileIO fileIO;
        const VQ::IO::HandleType handle = OpenForRead(fileIO, "big.bin");

        Bytes buffer(content.size());
        VQ::u64 bytesRead = 0;
        EXPECT_EQ(fileIO.Read(handle, buffer.data(), buffer.size(), true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(bytesRead, content.size());
        EXPECT_EQ(buffer, content);
        std::vector<VQ::u64> chunks;
        for (const FileReadRequest& request : m_peer.Requests<FileReadRequest>())
        {
            chunks.push_back(request.m_bytesToRead);
            // The caller asked to fail on fewer bytes, yet each request carries false. The client
            // judges a short read itself over the whole length, because a single short chunk may
            // still be followed by the rest.
            EXPECT_FALSE(request.m_failOnFewerRead);
            EXPECT_EQ(request.m_fileHandle, handle);
        }
        // 600000 bytes split into two full chunks of 262144, which make 524288, and a last one of
        // 75712.
        EXPECT_EQ(chunks, (std::vector<VQ::u64>{ 262144, 262144, 75712 }));

        m_peer.ClearLog();
        // A read of zero bytes succeeds without a request and leaves the count alone, so the
        // marker 55 survives.
        bytesRead = 55;
        EXPECT_EQ(fileIO.Read(handle, buffer.data(), 0, true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(bytesRead, 55u);
        EXPECT_TRUE(m_peer.Log().empty());
    }

    // Runs one 1000-byte read per case against scripted answers and checks the result, the count
    // and the size of each request the client made.
    TEST_F(NetworkFileIOTest, ShortAndFailedChunksEndTheReadAsTheCallerAsked)
    {
        // Each case answers the chunks of one 1000-byte read in turn.
        struct Answer
        {
            // The code the peer puts in its response, independent of how many bytes come with it:
            // a failed response may still carry data.
            VQ::u32 m_code;
            std::size_t m_bytes;
        };
        // One scripted read. m_answers is what the peer replies in turn, and m_asked is the size
        // expected in each request, which shows both how often the client asked and how much it
        // still wanted.
        struct Case
        {
            const char* m_name;
            std::vector<Answer> m_answers;
            bool m_failOnFewer;
            ResultCode m_result;
            VQ::u64 m_bytesRead;
            std::vector<VQ::u64> m_asked;
        };
        // In the first row the client asks for 1000, gets 100, asks for the remaining 900 and ends
        // with 1000. In the second the follow-up brings nothing, so the read stops at 100 and
        // fails because fewer bytes were not allowed. A failed chunk that nevertheless delivers
        // all 1000 bytes counts as success.
        const Case cases[] = {
            { "short chunk then the rest", { { 0, 100 }, { 0, 900 } }, true, ResultCode::Success, 1000, { 1000, 900 } },
            { "nothing more, fail on fewer", { { 0, 100 }, { 0, 0 } }, true, ResultCode::Error, 100, { 1000, 900 } },
            { "nothing more, fewer allowed", { { 0, 100 }, { 0, 0 } }, false, ResultCode::Success, 100, { 1000, 900 } },
            { "failed short chunk, fail on fewer", { { 1, 40 } }, true, ResultCode::Error, 40, { 1000 } },
            // The wire never asks for all the bytes, so a failed chunk is a read that failed, not the end of the file.
            { "failed short chunk, fewer allowed", { { 1, 40 } }, false, ResultCode::Error, 40, { 1000 } },
            { "failed full chunk", { { 1, 1000 } }, true, ResultCode::Success, 1000, { 1000 } },
            { "surplus is dropped", { { 0, 1500 } }, true, ResultCode::Success, 1000, { 1000 } },
            // The asset processor does not know the handle (it was closed there, or the processor started anew).
            { "unknown handle, fewer allowed", { { 2, 0 } }, false, ResultCode::Error_HandleInvalid, 0, { 1000 } },
            { "unknown handle, fail on fewer", { { 2, 0 } }, true, ResultCode::Error_HandleInvalid, 0, { 1000 } },
            { "unknown handle after a first chunk", { { 0, 100 }, { 2, 0 } }, false, ResultCode::Error_HandleInvalid, 100, { 1000, 900 } },
        };
        // The file only provides an open handle. Its 10 bytes play no part while the scripted
        // answers last.
        m_peer.AddFile("f.bin", Pattern(10));
        NetworkFileIO fileIO;
        const VQ::IO::HandleType handle = OpenForRead(fileIO, "f.bin");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The answers are consumed as they are used, but a lambda's captured copies are const
            // in its body. A shared pointer lets it shorten the list, and any copy of the callback
            // keeps working on the same one.
            auto answers = std::make_shared<std::vector<Answer>>(c.m_answers);
            m_peer.SetOverride(
                [answers](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
                {
                    // Once the script is used up the peer's normal handling takes over, so a read
                    // too many still gets an answer and shows up as an extra entry in asked.
                    if (header.m_type != FileReadRequest::MessageType || answers->empty())
                    {
                        return false;
                    }
                    const Answer answer = answers->front();
                    answers->erase(answers->begin());
                    const Bytes data = Pattern(answer.m_bytes);
                    peer.Answer(header, FileReadResponse(answer.m_code, data.empty() ? nullptr : data.data(), data.size()));
                    return true;
                });
            m_peer.ClearLog();
            // 16 guard bytes follow the 1000 asked for. In the surplus case the peer sends 1500
            // bytes and the byte at index 1000 must keep its 0xEE.
            Bytes buffer(1000 + 16, 0xEE);
            VQ::u64 bytesRead = 0;
            EXPECT_EQ(fileIO.Read(handle, buffer.data(), 1000, c.m_failOnFewer, &bytesRead), c.m_result);
            // The count is checked for failed reads too: bytes that arrived before the failure are
            // reported, such as 40 or 100.
            EXPECT_EQ(bytesRead, c.m_bytesRead);
            EXPECT_EQ(buffer[1000], 0xEE) << "nothing is written past the bytes asked for";
            std::vector<VQ::u64> asked;
            for (const FileReadRequest& request : m_peer.Requests<FileReadRequest>())
            {
                asked.push_back(request.m_bytesToRead);
            }
            EXPECT_EQ(asked, c.m_asked);
        }
    }

    // Checks that an offset or size travelling with a failure code never reaches the caller, and
    // that Eof copes when neither is known.
    TEST_F(NetworkFileIOTest, TellSizeAndEofTakeEveryCodeButSuccessAsFailure)
    {
        m_peer.AddFile("t.bin", Pattern(10));
        NetworkFileIO fileIO;
        const VQ::IO::HandleType handle = OpenForRead(fileIO, "t.bin");
        // Handle 1 is answered with success, 2 with a refusal (a handle the processor does not know), any other
        // with a plain failure; every answer carries an offset, which only a success may hand out.
        m_peer.SetOverride(
            [](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes& payload)
            {
                if (header.m_type == FileTellRequest::MessageType)
                {
                    FileTellRequest request;
                    UnpackMessage(payload.data(), payload.size(), request);
                    // Maps handle 1 to code 0, handle 2 to code 2 and any other handle to code 1,
                    // with position 6 in every answer.
                    peer.Answer(header, FileTellResponse(request.m_fileHandle == 1 ? 0 : request.m_fileHandle == 2 ? 2 : 1, 6));
                    return true;
                }
                if (header.m_type == FileSizeRequest::MessageType)
                {
                    FileSizeRequest request;
                    UnpackMessage(payload.data(), payload.size(), request);
                    // Only this path is refused, with a size of 7 that must not leak out. Other
                    // size requests fall through to the peer and report the real file size.
                    if (request.m_filePath == "refused.bin")
                    {
                        peer.Answer(header, FileSizeResponse(2, 7));
                        return true;
                    }
                }
                return false;
            });
        VQ::u64 offset = 0;
        // The override recognises the open file by the number 1, so the test cannot continue if
        // the peer handed out another handle.
        ASSERT_EQ(handle, 1u);
        EXPECT_EQ(fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 6u);
        // These handles were never opened here. Tell still sends them, as the distinct result for
        // handle 2 shows, since it can only come from the peer's answer.
        const struct
        {
            VQ::IO::HandleType m_handle;
            ResultCode m_result;
        } failures[] = { { 2, ResultCode::Error_HandleInvalid }, { 500, ResultCode::Error } };
        for (const auto& failure : failures)
        {
            SCOPED_TRACE(failure.m_handle);
            // Cleared each round, so a 6 left by the earlier success cannot be mistaken for a
            // position handed out by this call.
            offset = 0;
            EXPECT_EQ(fileIO.Tell(failure.m_handle, offset), failure.m_result);
            EXPECT_EQ(offset, 0u) << "a failed tell hands out no position";
        }
        // Starts at 99 to show that a failed Size sets its output to 0 rather than leaving it as
        // it was.
        VQ::u64 refusedSize = 99;
        EXPECT_EQ(fileIO.Size("refused.bin", refusedSize), ResultCode::Error_HandleInvalid);
        EXPECT_EQ(refusedSize, 0u) << "a refused size request hands out no size";

        VQ::u64 size = 99;
        EXPECT_EQ(fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(size, 10u);
        // The override reports position 6 and the file has 10 bytes, so the end is not reached.
        EXPECT_FALSE(fileIO.Eof(handle));

        m_peer.ClearLog();
        size = 99;
        // Unlike Tell, Size by handle needs the path from the local table. Handle 500 has none, so
        // the call fails without a request.
        EXPECT_EQ(fileIO.Size(500, size), ResultCode::Error);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(m_peer.Log().empty());
        EXPECT_EQ(fileIO.Size("missing.bin", size), ResultCode::Error);
        EXPECT_TRUE(m_trace.Printed().find("NetworkFileIO::Size(filePath=missing.bin) size request failed. return Error") != std::string::npos);
        // Neither size nor position known: at the end.
        EXPECT_TRUE(fileIO.Eof(500));
    }

    // Checks which questions Copy and Rename ask before the actual request, and that a failed
    // check ends the sequence there.
    TEST_F(NetworkFileIOTest, CopyAndRenameCheckBeforeTheyAsk)
    {
        m_peer.AddFile("src.bin", Pattern(4));
        m_peer.AddFile("readonly/dst.bin", Pattern(2));
        NetworkFileIO fileIO;
        struct Case
        {
            const char* m_name;
            bool m_rename;
            const char* m_source;
            const char* m_destination;
            ResultCode m_result;
            // The exact message types expected, in order. An empty list means the call was refused
            // before anything was sent.
            std::vector<VQ::u32> m_requests;
        };
        const VQ::u32 exists = FileExistsRequest::MessageType;
        const VQ::u32 readOnly = FileIsReadOnlyRequest::MessageType;
        // The rows share the peer's files, so their order matters: the last rename takes src.bin
        // away, and the rows before it need that file. Copy asks only whether the source exists,
        // while Rename also asks about the destination and, when that exists, whether it is
        // read-only.
        const Case cases[] = {
            { "copy of a missing source", false, "missing.bin", "x.bin", ResultCode::Error, { exists } },
            { "copy", false, "src.bin", "copy.bin", ResultCode::Success, { exists, FileCopyRequest::MessageType } },
            { "copy without a destination", false, "src.bin", nullptr, ResultCode::Error, {} },
            { "rename onto itself", true, "src.bin", "src.bin", ResultCode::Error, { exists } },
            { "rename to nothing", true, "src.bin", "", ResultCode::Error, { exists } },
            { "rename onto a read-only file", true, "src.bin", "readonly/dst.bin", ResultCode::Error, { exists, exists, readOnly } },
            { "rename", true, "src.bin", "moved.bin", ResultCode::Success, { exists, exists, FileRenameRequest::MessageType } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_peer.ClearLog();
            const VQ::IO::Result result = c.m_rename ? fileIO.Rename(c.m_source, c.m_destination) : fileIO.Copy(c.m_source, c.m_destination);
            EXPECT_EQ(result, c.m_result);
            EXPECT_EQ(m_peer.Types(), c.m_requests);
        }
        // Both files must hold the 4 bytes of src.bin, which shows that the requests named the
        // right source and destination.
        EXPECT_EQ(m_peer.File("moved.bin"), Pattern(4));
        EXPECT_EQ(m_peer.File("copy.bin"), Pattern(4));
    }

    // Checks that the callback can end the search early and that unusable arguments are refused
    // locally.
    TEST_F(NetworkFileIOTest, FindFilesStopsWhenTheCallbackSaysSo)
    {
        for (const char* name : { "dir/a", "dir/b", "dir/c" })
        {
            m_peer.AddFile(name, {});
        }
        NetworkFileIO fileIO;
        std::vector<std::string> seen;
        EXPECT_EQ(fileIO.FindFiles("dir/", "*",
                      [&seen](const char* file)
                      {
                          seen.emplace_back(file);
                          // Returns true after the first file (1 < 2) and false after the second
                          // (2 < 2), so dir/c must not be delivered.
                          return seen.size() < 2;
                      }),
            ResultCode::Success);
        EXPECT_EQ(seen, (std::vector<std::string>{ "dir/a", "dir/b" }));
        const auto requests = m_peer.Requests<FindFilesRequest>();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].m_filter, "*");

        m_peer.ClearLog();
        // An empty path and a null filter each fail without a request, as the empty log confirms
        // below.
        EXPECT_EQ(fileIO.FindFiles("", "*", [](const char*) { return true; }), ResultCode::Error);
        EXPECT_EQ(fileIO.FindFiles("dir/", nullptr, [](const char*) { return true; }), ResultCode::Error);
        EXPECT_TRUE(m_peer.Log().empty());
    }

    // Fixes the contract of GetFilename: the buffer needs room for the characters only, and the
    // caller has to know the length or terminate the text itself.
    TEST_F(NetworkFileIOTest, GetFilenameCopiesThePathWithoutATerminator)
    {
        m_peer.AddFile("dir/name.bin", Pattern(1));
        NetworkFileIO fileIO;
        const VQ::IO::HandleType handle = OpenForRead(fileIO, "dir/name.bin");
        const std::size_t length = std::strlen("dir/name.bin");
        // One byte longer than the path and filled with '#', so a terminator written after the 12
        // characters would be noticed.
        std::vector<char> exact(length + 1, '#');
        EXPECT_TRUE(fileIO.GetFilename(handle, exact.data(), length));
        EXPECT_EQ(std::string(exact.data(), length), "dir/name.bin");
        EXPECT_EQ(exact[length], '#');
        std::vector<char> shorter(length, '\0');
        // 11 bytes offered for 12 characters: the call fails, and the message names the 12 that
        // are needed.
        EXPECT_FALSE(fileIO.GetFilename(handle, shorter.data(), length - 1));
        EXPECT_NE(m_trace.Printed().find("Result buffer is too small 12"), std::string::npos);
        EXPECT_EQ(fileIO.ModificationTime(handle), 1234u);

        m_peer.ClearLog();
        EXPECT_EQ(fileIO.Close(handle), ResultCode::Success);
        // The entry leaves the table once the close has been sent, so the name is gone even though
        // this buffer would be large enough.
        EXPECT_FALSE(fileIO.GetFilename(handle, exact.data(), exact.size()));
        EXPECT_EQ(fileIO.ModificationTime(handle), 0u);
        // Close can return before the peer has logged the request, so the test waits for it before
        // comparing the log.
        ASSERT_TRUE(m_peer.WaitForRequests(1));
        // The close is the only request: looking up the name or time of a closed handle asks the
        // processor nothing.
        EXPECT_EQ(m_peer.Types(), std::vector<VQ::u32>{ FileCloseRequest::MessageType });
    }

    // Checks that the alias calls neither store nor resolve anything, leave the caller's data
    // alone and send no request.
    TEST_F(NetworkFileIOTest, AliasesAreNotSupported)
    {
        NetworkFileIO fileIO;
        fileIO.SetAlias("@products@", "/tmp");
        EXPECT_EQ(fileIO.GetAlias("@products@"), nullptr);
        char resolved[64] = "unchanged";
        EXPECT_FALSE(fileIO.ResolvePath("@products@/a", resolved, sizeof(resolved)));
        EXPECT_STREQ(resolved, "unchanged");
        VQ::IO::FixedMaxPath path;
        EXPECT_FALSE(fileIO.ResolvePath(path, VQ::IO::PathView("@products@/a")));
        EXPECT_FALSE(fileIO.ReplaceAlias(path, VQ::IO::PathView("@products@/a")));
        EXPECT_FALSE(fileIO.ConvertToAlias(path, VQ::IO::PathView("/tmp/a")));
        char buffer[16] = "/tmp/a";
        // This overload works in place and reports a length instead of failing: "/tmp/a" comes
        // back as its own 6 characters.
        EXPECT_EQ(fileIO.ConvertToAlias(buffer, sizeof(buffer)), VQStd::optional<VQ::u64>(6));
        EXPECT_TRUE(fileIO.IsRemoteIOEnabled());
        EXPECT_TRUE(m_peer.Log().empty());
    }

    // Drops the connection while two files are open, then checks that each call reports failure
    // and that the destructor still tries to close both handles.
    TEST_F(NetworkFileIOTest, WithoutAConnectionEveryOperationFailsAtOnce)
    {
        m_peer.AddFile("a.bin", Pattern(3));
        m_peer.AddFile("b.bin", Pattern(3));
        // Held by pointer so the destructor can be run inside the test, while the trace can still
        // be read.
        auto fileIO = std::make_unique<NetworkFileIO>();
        VQ::IO::HandleType first = 0;
        VQ::IO::HandleType second = 0;
        ASSERT_EQ(fileIO->Open("a.bin", OpenMode::Read, first), ResultCode::Success);
        ASSERT_EQ(fileIO->Open("b.bin", OpenMode::Read, second), ResultCode::Success);
        m_peer.Drop();
        m_trace.Clear();

        EXPECT_EQ(fileIO->Close(first), ResultCode::Error);
        char name[8];
        // The name comes from the local table, so this works without a connection; the 5
        // characters of "a.bin" fit in the 8 bytes.
        EXPECT_TRUE(fileIO->GetFilename(first, name, sizeof(name))) << "a close that was not sent keeps the handle";
        VQ::u8 byte = 0;
        EXPECT_EQ(fileIO->Read(first, &byte, 1), ResultCode::Error);
        EXPECT_EQ(fileIO->Write(first, &byte, 1), ResultCode::Error);
        EXPECT_FALSE(fileIO->Exists("a.bin"));
        EXPECT_EQ(fileIO->ModificationTime("a.bin"), 0u);
        EXPECT_TRUE(m_trace.Saw("NetworkFileIO()::Close(fileHandle=1) Failed to send request. return Error"));
        EXPECT_TRUE(m_trace.Saw("NetworkFileIO::Exists(filePath=a.bin) failed to send request. return False"));

        // Removes the message of the failed close above, so that only those from the destructor
        // are counted.
        m_trace.Clear();
        fileIO.reset();
        std::size_t closeFailures = 0;
        for (const std::string& message : m_trace.Asserts())
        {
            closeFailures += message.find("::Close(fileHandle=") != std::string::npos ? 1 : 0;
        }
        // Both handles are reported: the second was never closed, and the first stayed in the
        // table when its close could not be sent.
        EXPECT_EQ(closeFailures, 2u);
    }

    // A write the asset processor refuses (a handle it does not know) wrote nothing: it must not look done.
    TEST_F(NetworkFileIOTest, AWriteTheProcessorRefusesFails)
    {
        NetworkFileIO fileIO;
        const Bytes data = Pattern(3);
        VQ::u64 written = 77;
        // Handle 999 was never opened, but Write does not check that locally. It sends the
        // request, and the refusal comes back as the result, with written left at its marker of
        // 77.
        EXPECT_EQ(fileIO.Write(999, data.data(), data.size(), &written), ResultCode::Error_HandleInvalid);
        EXPECT_EQ(written, 77u);
        VQ::IO::HandleType handle = 0;
        ASSERT_EQ(fileIO.Open("out.bin", OpenMode::Write | OpenMode::Binary, handle), ResultCode::Success);
        EXPECT_EQ(fileIO.Write(handle, data.data(), data.size(), &written), ResultCode::Success);
        EXPECT_EQ(written, 3u);
    }

    // The asset processor drops a connection that sends a frame over its 16 MiB: a larger write sent as one
    // request lost the connection, and with it every file the process had open there.
    TEST_F(NetworkFileIOTest, WritesLargerThanAFrameHoldsReachTheProcessorInPieces)
    {
        // The data alone exceeds one payload by 1000 bytes, so it cannot travel in a single
        // request.
        const Bytes content = Pattern(DazazIredizireConnection::MaxPayloadSize + 1000);
        struct Case
        {
            const char* m_name;
            bool m_answered;
        };
        // Passing a place for the count makes Write wait for answers, while a null pointer makes
        // it send without waiting. Both ways have to split the data.
        const Case cases[] = { { "answered", true }, { "one-way", false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            NetworkFileIO fileIO;
            VQ::IO::HandleType handle = 0;
            ASSERT_EQ(fileIO.Open("out.bin", OpenMode::Write | OpenMode::Binary, handle), ResultCode::Success);
            // Drops the open request from the log, so the loop below looks at what the write and
            // the tell sent.
            m_peer.ClearLog();
            VQ::u64 written = 0;
            EXPECT_EQ(fileIO.Write(handle, content.data(), content.size(), c.m_answered ? &written : nullptr), ResultCode::Success);
            EXPECT_EQ(written, c.m_answered ? content.size() : 0u);
            // The peer answers in order: once the position comes back, every write before it was carried out.
            VQ::u64 position = 0;
            EXPECT_EQ(fileIO.Tell(handle, position), ResultCode::Success);
            EXPECT_EQ(position, content.size());
            std::size_t writes = 0;
            for (const FileServingPeer::Received& received : m_peer.Log())
            {
                // The limit is checked against the whole received payload, not just the file bytes
                // in it.
                EXPECT_LE(received.m_payload.size(), DazazIredizireConnection::MaxPayloadSize);
                writes += received.m_type == FileWriteRequest::MessageType ? 1 : 0;
            }
            EXPECT_GT(writes, 1u);
            EXPECT_EQ(fileIO.Close(handle), ResultCode::Success);
            // Comparing the full content shows that the pieces arrived in order, with no gap or
            // repeat between them.
            EXPECT_TRUE(m_peer.File("out.bin") == content);
        }
    }

    // Follows one file through writing, seeking and flushing, then checks how the folder and
    // remove calls turn response codes into results.
    TEST_F(NetworkFileIOTest, WritesAndFolderOperationsReachTheAssetProcessor)
    {
        NetworkFileIO fileIO;
        VQ::IO::HandleType handle = 0;
        ASSERT_EQ(fileIO.Open("out.bin", OpenMode::Write | OpenMode::Binary, handle), ResultCode::Success);
        const Bytes first = Pattern(5);
        // No count is requested here, so this write goes one way; the next one asks for the count
        // and gets it with the answer.
        EXPECT_EQ(fileIO.Write(handle, first.data(), first.size()), ResultCode::Success);
        VQ::u64 written = 0;
        EXPECT_EQ(fileIO.Write(handle, first.data(), 3, &written), ResultCode::Success);
        EXPECT_EQ(written, 3u);
        EXPECT_EQ(fileIO.Seek(handle, 1, VQ::IO::SeekType::SeekFromStart), ResultCode::Success);
        EXPECT_EQ(fileIO.Flush(handle), ResultCode::Success);
        VQ::u64 offset = 0;
        // Tell confirms the seek to offset 1. As its answer comes after the earlier requests were
        // handled, the file content can be compared below.
        EXPECT_EQ(fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 1u);
        Bytes expected = first;
        // The second write continued where the first ended, so the file holds the 5 bytes followed
        // by the first 3 again, 8 in all.
        expected.insert(expected.end(), first.begin(), first.begin() + 3);
        EXPECT_EQ(m_peer.File("out.bin"), expected);

        // Answers the folder and remove requests with fixed codes. Code 2 has to surface as
        // Error_HandleInvalid, even for calls that take a path instead of a handle.
        m_peer.SetOverride(
            [](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
            {
                if (header.m_type == PathCreateRequest::MessageType)
                {
                    peer.Answer(header, PathCreateResponse(0));
                    return true;
                }
                if (header.m_type == PathDestroyRequest::MessageType)
                {
                    peer.Answer(header, PathDestroyResponse(2));
                    return true;
                }
                if (header.m_type == FileRemoveRequest::MessageType)
                {
                    peer.Answer(header, FileRemoveResponse(2));
                    return true;
                }
                if (header.m_type == PathIsDirectoryRequest::MessageType)
                {
                    peer.Answer(header, PathIsDirectoryResponse(true));
                    return true;
                }
                return false;
            });
        EXPECT_EQ(fileIO.CreatePath("dir"), ResultCode::Success);
        EXPECT_EQ(fileIO.DestroyPath("dir"), ResultCode::Error_HandleInvalid);
        EXPECT_EQ(fileIO.Remove("out.bin"), ResultCode::Error_HandleInvalid);
        EXPECT_TRUE(fileIO.IsDirectory("dir"));
        // The override does not cover this request, so the peer's normal handling answers it.
        EXPECT_FALSE(fileIO.IsReadOnly("out.bin"));
        m_peer.ClearLog();
        // An empty or null path is refused before anything is sent.
        EXPECT_EQ(fileIO.CreatePath(""), ResultCode::Error);
        EXPECT_FALSE(fileIO.IsDirectory(nullptr));
        EXPECT_TRUE(m_peer.Log().empty());
    }
} // namespace NetworkFileIOTests
