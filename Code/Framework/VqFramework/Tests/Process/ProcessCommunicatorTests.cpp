/*
 * Tests the pipes between a process and its child from both ends. On the parent's side, short
 * shell scripts are launched, and their streams are read, waited for and written to. On the
 * child's side, this process plays the child itself, after its standard streams have been
 * exchanged for pipes. Those tests keep their results in locals and check them once the real
 * streams are back. Counts of open descriptors show whether a pipe end was lost on the way.
 */
#include <VqFramework/Process/ProcessCommunicator.h>
#include <VqFramework/Process/ProcessCommunicator_Linux.h>
#include <VqFramework/Process/ProcessWatcher.h>

#include <Common/RecordingTrace.h>
#include <Tests/Support/OpenDescriptors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace ProcessCommunicatorTests
{
    using VqFramework::ProcessCommunicator;
    using VqFramework::ProcessOutput;
    using VqFramework::ProcessWatcher;
    using VqFramework::ProcessLauncher::ProcessLaunchInfo;

    // The command is a list, so the script stays one argument after -c, whatever spaces or quotes
    // it holds.
    ProcessLaunchInfo Shell(const char* script)
    {
        ProcessLaunchInfo info;
        info.m_commandlineParameters = VQStd::vector<VQStd::string>{ "/bin/sh", "-c", script };
        return info;
    }

    // Launches with pipes for all three streams. The caller of LaunchProcess owns the watcher, so
    // it goes straight into a unique_ptr; tests check it before they use it.
    std::unique_ptr<ProcessWatcher> Start(const char* script)
    {
        return std::unique_ptr<ProcessWatcher>(ProcessWatcher::LaunchProcess(Shell(script), VqFramework::COMMUNICATOR_TYPE_STDINOUT));
    }

    // Copies by length, not up to a zero byte, and gives a type that the test messages can print.
    std::string Text(const VQStd::string& text)
    {
        return std::string(text.data(), text.size());
    }

    TEST(ProcessCommunicator, ReadsBothStreamsWholeWhenEachOutgrowsItsPipe)
    {
        // Each stream far beyond a pipe's buffer, the error stream in between: a reader that drains one stream
        // at a time would leave the child blocked on the other.
        std::unique_ptr<ProcessWatcher> watcher = Start(
            "head -c 100000 /dev/zero | tr '\\0' o; head -c 150000 /dev/zero | tr '\\0' e >&2; head -c 100000 /dev/zero | tr '\\0' o");
        ASSERT_TRUE(watcher);
        ProcessOutput output;
        watcher->GetCommunicator()->ReadIntoProcessOutput(output);
        // The 200000 are the two runs of 100000 around the error text, so the reader has to come
        // back to the output stream after draining the other.
        EXPECT_EQ(Text(output.outputResult), std::string(200000, 'o'));
        EXPECT_EQ(Text(output.errorResult), std::string(150000, 'e'));
        // Waited for only after reading. Before that the child could be stuck writing to a full
        // pipe and would not exit.
        EXPECT_TRUE(watcher->WaitForProcessToExit(30));
    }

    // Once both streams have ended, waiting, reading and peeking must all return at once with
    // nothing.
    TEST(ProcessCommunicator, EndedStreamsAreNoLongerReadyAndReadNothing)
    {
        std::unique_ptr<ProcessWatcher> watcher = Start("printf x");
        ASSERT_TRUE(watcher);
        ProcessCommunicator* communicator = watcher->GetCommunicator();
        ProcessOutput output;
        // Reads until both streams end, which is the state the rest of the test needs.
        communicator->ReadIntoProcessOutput(output);
        EXPECT_EQ(Text(output.outputResult), "x");

        ProcessCommunicator::OutputStatus status;
        // Set to true first, so that the false values below can only have been written by the
        // wait.
        status.outputHasData = status.errorHasData = true;
        const auto start = std::chrono::steady_clock::now();
        communicator->WaitForReadyOutputs(status);
        // The limit is generous; it is there to tell a prompt return from a wait that gives up
        // after a long time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing is left to wait for";
        EXPECT_FALSE(status.outputDeviceReady);
        EXPECT_FALSE(status.errorDeviceReady);
        EXPECT_FALSE(status.outputHasData);
        EXPECT_FALSE(status.errorHasData);
        char buffer[8];
        EXPECT_EQ(communicator->ReadOutput(buffer, sizeof(buffer)), 0u);
        EXPECT_EQ(communicator->ReadError(buffer, sizeof(buffer)), 0u);
        EXPECT_EQ(communicator->PeekOutput(), 0u);
    }

    TEST(ProcessCommunicator, BlockingWaitsLastUntilTheFirstBytesArrive)
    {
        // The output text comes after about 0.3 seconds and the error text after about 0.6. The
        // last sleep holds the streams open a little longer, so each wait ends because of bytes
        // and not because of an end.
        std::unique_ptr<ProcessWatcher> watcher = Start("sleep 0.3; printf abc; sleep 0.3; printf de >&2; sleep 0.3");
        ASSERT_TRUE(watcher);
        ProcessCommunicator* communicator = watcher->GetCommunicator();
        VQStd::string unused;
        const auto start = std::chrono::steady_clock::now();
        // The result is the number of bytes waiting, 3 for "abc"; the string argument is left
        // alone.
        EXPECT_EQ(communicator->BlockUntilOutputAvailable(unused), 3u);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_EQ(communicator->BlockUntilErrorAvailable(unused), 2u);
        // Measured from the same start as the first wait, so 450 ms covers both of the child's
        // first sleeps, with some room for timing.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
        EXPECT_TRUE(unused.empty()) << "the text is not filled";
    }

    TEST(ProcessCommunicator, WritingToAChildThatClosedItsInputGivesNothingAndKeepsThisProcess)
    {
        VqTest::RecordingTrace trace;
        // The script closes its own standard input and only then prints, so reading "closed"
        // proves that the close has happened.
        std::unique_ptr<ProcessWatcher> watcher = Start("exec 0<&-; printf closed");
        ASSERT_TRUE(watcher);
        ProcessOutput output;
        watcher->GetCommunicator()->ReadIntoProcessOutput(output);
        ASSERT_EQ(Text(output.outputResult), "closed");
        // With the child gone, no process is left that could read from the input pipe.
        ASSERT_TRUE(watcher->WaitForProcessToExit(30));
        // Without a reader the write fails with EPIPE; the signal that comes with it must not end this process.
        EXPECT_EQ(watcher->GetCommunicator()->WriteInput("abc", 3), 0u);
        // A broken pipe gives 0 without an assert, unlike a communicator that was never connected,
        // as the next test shows.
        EXPECT_EQ(watcher->GetCommunicator()->WriteInput("abc", 3), 0u) << "the handle stays broken";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // With no pipes made, each call must return 0 and name the stream that is missing.
    TEST(ProcessCommunicator, AnUnconnectedCommunicatorAssertsAndMovesNothing)
    {
        VqTest::RecordingTrace trace;
        auto communicator = std::make_unique<VqFramework::StdInOutProcessCommunicator>();
        EXPECT_FALSE(communicator->IsValid());
        char buffer[4];
        struct Case
        {
            const char* m_name;
            // Wrapped so that calls with different parameters fit in one table; each runs only
            // when the loop reaches it.
            std::function<VQ::u32()> m_call;
            std::vector<std::string> m_asserts;
        };
        const std::string output = "Output read handle is invalid, unable to read output stream";
        const std::string error = "Error read handle is invalid, unable to read error stream";
        const std::string input = "Input write handle is invalid, unable to write input stream";
        // The last entry breaks two rules at once and expects two asserts, the handle's before the
        // buffer's. The order is part of the comparison.
        const Case cases[] = {
            { "ReadOutput", [&] { return communicator->ReadOutput(buffer, sizeof(buffer)); }, { output } },
            { "PeekOutput", [&] { return communicator->PeekOutput(); }, { output } },
            { "ReadError", [&] { return communicator->ReadError(buffer, sizeof(buffer)); }, { error } },
            { "PeekError", [&] { return communicator->PeekError(); }, { error } },
            { "WriteInput", [&] { return communicator->WriteInput("abc", 3); }, { input } },
            { "WriteInput of nothing", [&] { return communicator->WriteInput(nullptr, 3); }, { input, "Write buffer is null" } },
        };
        for (const Case& c : cases)
        {
            // Without this, the asserts of earlier cases would still be in the list.
            trace.Clear();
            EXPECT_EQ(c.m_call(), 0u) << c.m_name;
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_name;
        }

        // Nothing is open, so nothing is waited for.
        ProcessCommunicator::OutputStatus status;
        // Must return although no stream can ever become ready; a wait without descriptors would
        // otherwise hang the test.
        communicator->WaitForReadyOutputs(status);
        EXPECT_FALSE(status.outputDeviceReady || status.errorDeviceReady);
        ProcessOutput nothing;
        communicator->ReadIntoProcessOutput(nothing);
        EXPECT_FALSE(nothing.HasOutput() || nothing.HasError());
    }

    // Pipes made a second time on one communicator (reused for another launch) would overwrite the first ones
    // unclosed: the first child's input would never end. The second call is refused; the first pipes still work.
    TEST(ProcessCommunicator, PipesMadeASecondTimeAreRefusedAndLoseNoDescriptor)
    {
        VqTest::RecordingTrace trace;
        // Taken before any pipe exists and compared again at the very end, when the communicator
        // and the child's ends are gone.
        const long before = VqTest::OpenDescriptors();
        VqFramework::ProcessData first;
        VqFramework::ProcessData second;
        long made = 0;
        long afterSecond = 0;
        bool refused = false;
        VQ::u32 written = 0;
        char received = 0;
        {
            VqFramework::StdInOutProcessCommunicator communicator;
            ASSERT_TRUE(communicator.CreatePipesForProcess(&first));
            // The count with one full set of pipes. The refused call must leave it exactly as it
            // is.
            made = VqTest::OpenDescriptors();
            refused = !communicator.CreatePipesForProcess(&second);
            afterSecond = VqTest::OpenDescriptors();
            // Sent after the refusal, so it shows which pipes the communicator holds now. The byte
            // has to come out at the first set's input.
            written = communicator.WriteInput("x", 1);
            // Not waited for: bytes that went into other pipes never arrive.
            fcntl(first.m_stdInFileDescriptor, F_SETFL, O_NONBLOCK);
            EXPECT_EQ(read(first.m_stdInFileDescriptor, &received, 1), 1);
            // No child is launched, so the test closes the child's three ends itself; the
            // communicator looks after its own.
            for (int* descriptor : { &first.m_stdInFileDescriptor, &first.m_stdOutFileDescriptor, &first.m_stdErrFileDescriptor })
            {
                close(*descriptor);
                *descriptor = -1;
            }
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(trace.HasAssert("Pipes for a process are already made")) << (trace.Asserts().empty() ? "" : trace.Asserts().front());
        EXPECT_EQ(afterSecond, made) << "no descriptor made or lost by the refused call";
        // The refused call must not fill in the second record: descriptors found there would look
        // like pipes ready for a launch.
        EXPECT_EQ(second.m_stdInFileDescriptor, -1);
        EXPECT_EQ(second.m_stdOutFileDescriptor, -1);
        EXPECT_EQ(second.m_stdErrFileDescriptor, -1);
        EXPECT_EQ(written, 1u);
        EXPECT_EQ(received, 'x') << "the first pipes still carry bytes";
        EXPECT_EQ(VqTest::OpenDescriptors(), before);
    }

    // A process without pipes can run, but nothing can be read from it.
    TEST(ProcessCommunicator, OnlyPipesGiveAProcessACommunicator)
    {
        VqTest::RecordingTrace trace;
        ProcessOutput output;
        // Asking for no communicator is a valid choice, so it fails to retrieve output without
        // raising an assert.
        EXPECT_FALSE(ProcessWatcher::LaunchProcessAndRetrieveOutput(Shell("printf x"), VqFramework::COMMUNICATOR_TYPE_NONE, output));
        EXPECT_FALSE(output.HasOutput());
        EXPECT_TRUE(trace.Asserts().empty());

        // An unknown type does raise the assert, but the launch goes ahead as if no communicator
        // had been asked for.
        std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(Shell("exit 0"), static_cast<VqFramework::ProcessCommunicationType>(5)));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "communicationType 5 not implemented" });
        ASSERT_TRUE(watcher) << "the child still runs, without pipes";
        EXPECT_EQ(watcher->GetCommunicator(), nullptr);
        EXPECT_TRUE(watcher->WaitForProcessToExit(30));
    }

    //! Puts pipes in place of this process's standard input, output and error while it lives; this side
    //! holds the other ends. Tests assert only after the streams are back, so that their messages are seen.
    class RedirectedStandardStreams
    {
    public:
        RedirectedStandardStreams()
        {
            for (int stream = 0; stream < 3; ++stream)
            {
                int ends[2];
                // Once false, m_ok stays false. The streams not yet reached keep -1 in m_saved and
                // m_ends, which the clean-up skips.
                m_ok = m_ok && pipe(ends) == 0;
                if (!m_ok)
                {
                    return;
                }
                // Text still held by stdio belongs to the old stream; flushed after the exchange
                // it would turn up in the pipe.
                fflush(nullptr);
                // The copy has to be made before dup2, which closes the stream it replaces.
                m_saved[stream] = dup(stream);
                // Input: this side writes what the process reads. Output and error: this side reads.
                const int processEnd = stream == 0 ? ends[0] : ends[1];
                m_ends[stream] = stream == 0 ? ends[1] : ends[0];
                m_ok = m_ok && dup2(processEnd, stream) == stream;
                // The stream's number now refers to this pipe end, so the first descriptor for it
                // is surplus. Left open, it would remain after Restore.
                close(processEnd);
                // A read of an empty pipe on this side then returns at once instead of hanging the
                // test. The end the process uses keeps its blocking mode.
                fcntl(m_ends[stream], F_SETFL, O_NONBLOCK);
            }
        }
        // Restores first, so the process has its real streams back even when a test leaves its
        // block without calling Restore.
        ~RedirectedStandardStreams()
        {
            Restore();
            for (int& end : m_ends)
            {
                CloseEnd(end);
            }
            for (FILE* file : m_files)
            {
                if (file)
                {
                    // Also closes the descriptor beneath, and a file made by tmpfile is deleted at
                    // that point.
                    fclose(file);
                }
            }
        }

        // Can be called more than once. Each stream put back is marked with -1, so the call from
        // the destructor only flushes after an earlier one.
        void Restore()
        {
            // Done while the pipes are still in place, so that text buffered during the
            // redirection does not reach the real output afterwards.
            fflush(nullptr);
            for (int stream = 0; stream < 3; ++stream)
            {
                if (m_saved[stream] != -1)
                {
                    dup2(m_saved[stream], stream);
                    close(m_saved[stream]);
                    m_saved[stream] = -1;
                }
            }
        }
        //! Sends output or error to a file instead of a pipe, as a shell's redirection does: a temporary file, or
        //! the named one (which is then not read back).
        void ToFile(int stream, const char* name = nullptr)
        {
            if (!name)
            {
                m_files[stream] = tmpfile();
            }
            // The named file if there is one, else the temporary one, or -1 when tmpfile failed;
            // the -1 then clears m_ok below.
            const int file = name ? open(name, O_WRONLY | O_CLOEXEC) : m_files[stream] ? fileno(m_files[stream]) : -1;
            fflush(nullptr);
            m_ok = m_ok && file != -1 && dup2(file, stream) == stream;
            // The opened descriptor is surplus after dup2. The temporary file's descriptor belongs
            // to m_files and must stay open, because Read uses it.
            if (name && file != -1)
            {
                close(file);
            }
            // The stream no longer leads to the pipe, so this side's end of it has nothing left to
            // read.
            CloseEnd(m_ends[stream]);
        }
        // Meant for short texts that fit into the pipe in one go; a partial write counts as a
        // failure.
        void WriteInput(const std::string& text) { m_ok = m_ok && write(m_ends[0], text.data(), text.size()) == static_cast<ssize_t>(text.size()); }
        // Closes the only writing end, so the process sees the end of its input once the bytes
        // already sent are read.
        void CloseInput() { CloseEnd(m_ends[0]); }
        // Makes one read of at most 256 bytes, which is enough for the few bytes the tests send.
        std::string Read(int stream)
        {
            char buffer[256];
            // The file is read from position 0 by pread, because its descriptor shares one offset
            // with the redirected stream, which stands behind the text just written. A plain read
            // would find nothing there.
            const ssize_t length = m_files[stream] ? pread(fileno(m_files[stream]), buffer, sizeof(buffer), 0)
                                                   : read(m_ends[stream], buffer, sizeof(buffer));
            // Both an empty pipe and an error give an empty string, as does a stream sent to a
            // named file, whose pipe end is already -1.
            return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
        }
        bool Ok() const { return m_ok; }

    private:
        // Sets the descriptor to -1, so a second call cannot close a number that has since been
        // given to something else.
        static void CloseEnd(int& end)
        {
            if (end != -1)
            {
                close(end);
                end = -1;
            }
        }

        // Gathers the failures of all steps. Tests ask for it through Ok after the streams are
        // restored.
        bool m_ok = true;
        // Copies of the real streams; -1 means that the stream is not redirected at the moment.
        int m_saved[3] = { -1, -1, -1 };
        int m_ends[3] = { -1, -1, -1 };
        FILE* m_files[3] = { nullptr, nullptr, nullptr };
    };

    TEST(ProcessCommunicatorForChildProcess, MovesBytesThroughThisProcesssOwnStreamsAndLeavesThemOpen)
    {
        VqTest::RecordingTrace trace;
        bool attached = false;
        bool valid = false;
        VQ::u32 peeked = 0;
        std::string input;
        // Starts at 1 because 0 is the expected answer, so a call that never ran would show. The
        // same goes for afterEnd.
        VQ::u32 waitedWithNothing = 1;
        VQ::u32 written = 0;
        VQ::u32 writtenToError = 0;
        VQ::u32 afterEnd = 1;
        std::string output;
        std::string error;
        bool streamsOpen = false;
        bool redirected = false;
        {
            RedirectedStandardStreams streams;
            {
                // The inner block ends the communicator while the pipes are still in place, so its
                // effect on the three streams can be looked at afterwards.
                VQStd::shared_ptr<VqFramework::ProcessCommunicatorForChildProcess> communicator =
                    ProcessWatcher::GetCommunicatorForChildProcess(VqFramework::COMMUNICATOR_TYPE_STDINOUT);
                attached = communicator != nullptr;
                if (attached)
                {
                    valid = communicator->IsValid();
                    VQStd::string unused;
                    // The input handle has no epoll descriptor: the wait does not block.
                    waitedWithNothing = communicator->BlockUntilInputAvailable(unused);
                    streams.WriteInput("ping");
                    // Peeking counts the bytes without taking them: 4 here, and the read that
                    // follows still gets all of "ping".
                    peeked = communicator->PeekInput();
                    char buffer[16] = {};
                    // The count returned by ReadInput becomes the length of the text; assign
                    // copies only after the read has filled the buffer.
                    input.assign(buffer, communicator->ReadInput(buffer, sizeof(buffer)));
                    written = communicator->WriteOutput("out", 3);
                    writtenToError = communicator->WriteError("err", 3);
                    streams.CloseInput();
                    // With the writer closed, both the read and the peek must give 0, and the sum
                    // checks the two together.
                    afterEnd = communicator->ReadInput(buffer, sizeof(buffer)) + communicator->PeekInput();
                }
            }
            // Asking for the descriptor flags fails with -1 on a closed descriptor, which makes it
            // a test for being open.
            streamsOpen = fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1;
            output = streams.Read(1);
            error = streams.Read(2);
            streams.Restore();
            redirected = streams.Ok();
        }
        // Comes first, since without a working redirection the other results mean nothing.
        ASSERT_TRUE(redirected);
        ASSERT_TRUE(attached);
        EXPECT_TRUE(valid);
        EXPECT_EQ(waitedWithNothing, 0u);
        EXPECT_EQ(peeked, 4u);
        EXPECT_EQ(input, "ping");
        EXPECT_EQ(written, 3u);
        EXPECT_EQ(writtenToError, 3u);
        EXPECT_EQ(output, "out");
        EXPECT_EQ(error, "err");
        EXPECT_EQ(afterEnd, 0u) << "the input ended";
        EXPECT_TRUE(streamsOpen) << "the communicator does not close the process's own streams";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Attaching again leaves the communicator as one attach does: the wait descriptors of the first attach are
    // replaced, not lost, and the process's own streams stay open when it goes.
    TEST(ProcessCommunicatorForChildProcess, AttachingTwiceKeepsOneSetOfDescriptors)
    {
        VqTest::RecordingTrace trace;
        bool first = false;
        bool second = false;
        long before = 0;
        long afterFirst = 0;
        long afterSecond = 0;
        long afterEnd = 0;
        VQ::u32 written = 0;
        std::string output;
        bool redirected = false;
        {
            RedirectedStandardStreams streams;
            // Counted after the exchange, so the descriptors of the redirection itself are part of
            // each count and cancel out.
            before = VqTest::OpenDescriptors();
            {
                VqFramework::StdInOutProcessCommunicatorForChildProcess communicator;
                first = communicator.AttachToExistingPipes();
                afterFirst = VqTest::OpenDescriptors();
                second = communicator.AttachToExistingPipes();
                afterSecond = VqTest::OpenDescriptors();
                written = communicator.WriteOutput("out", 3);
            }
            afterEnd = VqTest::OpenDescriptors();
            output = streams.Read(1);
            streams.Restore();
            redirected = streams.Ok();
        }
        ASSERT_TRUE(redirected);
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        // The second attach may make new descriptors, but must release as many old ones.
        EXPECT_EQ(afterSecond, afterFirst);
        // All that the attaches opened is gone with the communicator, and none of the process's
        // own streams went with it.
        EXPECT_EQ(afterEnd, before);
        EXPECT_EQ(written, 3u);
        EXPECT_EQ(output, "out");
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A child started with its output sent to a file or to /dev/null, which epoll cannot watch, still talks
    // through its streams: writes to them never need to wait.
    TEST(ProcessCommunicatorForChildProcess, OutputSentToAFileOrToNothingStillAttaches)
    {
        struct Case
        {
            const char* m_target; //!< null: a temporary file that is read back
        };
        for (const Case& c : { Case{ nullptr }, Case{ "/dev/null" } })
        {
            VqTest::RecordingTrace trace;
            bool attached = false;
            bool valid = false;
            std::string input;
            VQ::u32 written = 0;
            VQ::u32 writtenToError = 0;
            std::string output;
            std::string error;
            bool redirected = false;
            {
                RedirectedStandardStreams streams;
                // Must happen before the communicator is made, since it attaches to whatever the
                // streams are at that moment. Input stays a pipe.
                streams.ToFile(1, c.m_target);
                streams.ToFile(2, c.m_target);
                {
                    // Lives in a block of its own, so it is gone before the streams are read back
                    // and restored.
                    VQStd::shared_ptr<VqFramework::ProcessCommunicatorForChildProcess> communicator =
                        ProcessWatcher::GetCommunicatorForChildProcess(VqFramework::COMMUNICATOR_TYPE_STDINOUT);
                    attached = communicator != nullptr;
                    if (attached)
                    {
                        valid = communicator->IsValid();
                        streams.WriteInput("ping");
                        char buffer[16] = {};
                        input.assign(buffer, communicator->ReadInput(buffer, sizeof(buffer)));
                        written = communicator->WriteOutput("out", 3);
                        writtenToError = communicator->WriteError("err", 3);
                    }
                }
                output = streams.Read(1);
                error = streams.Read(2);
                streams.Restore();
                redirected = streams.Ok();
            }
            const std::string target = c.m_target ? c.m_target : "a file";
            ASSERT_TRUE(redirected) << target;
            EXPECT_TRUE(attached) << target;
            EXPECT_TRUE(valid) << target;
            EXPECT_EQ(input, "ping") << target;
            EXPECT_EQ(written, 3u) << target;
            EXPECT_EQ(writtenToError, 3u) << target;
            // What goes to /dev/null cannot be read back, so there the byte counts are the only
            // evidence of the writes.
            if (!c.m_target)
            {
                EXPECT_EQ(output, "out");
                EXPECT_EQ(error, "err");
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << target;
        }
    }

    // A child-side communicator exists only for pipes; any other type gives null and one assert.
    TEST(ProcessCommunicatorForChildProcess, OnlyPipesHaveAChildSide)
    {
        VqTest::RecordingTrace trace;
        struct Case
        {
            // Held as a plain int, so that the table can also carry a number such as 7 that the
            // function does not know.
            int m_type;
            const char* m_assert;
        };
        // The two messages tell a known type that has no child side from a number that is not
        // implemented.
        for (const Case& c : { Case{ VqFramework::COMMUNICATOR_TYPE_NONE, "No communicator for communicationType 1" },
                 Case{ 7, "communicationType 7 not implemented" } })
        {
            trace.Clear();
            EXPECT_EQ(ProcessWatcher::GetCommunicatorForChildProcess(static_cast<VqFramework::ProcessCommunicationType>(c.m_type)), nullptr);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.m_assert });
        }
    }
} // namespace ProcessCommunicatorTests
