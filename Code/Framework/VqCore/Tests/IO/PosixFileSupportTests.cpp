#include <VqCore/IO/CompressionBus.h>
#include <VqCore/IO/FileDescriptorCapturer.h>
#include <VqCore/IO/FileDescriptorRedirector.h>
#include <VqCore/IO/HardwareInformation.h>
#include <VqCore/IO/Posix.h>
#include <VqCore/IO/SystemFile.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    using VQ::IO::FileDescriptorCapturer;
    using VQ::IO::SystemFile;

    TEST(PosixFileSupport, StandardStreamsAreBorrowedDescriptorsWithDeviceNames)
    {
        struct Case
        {
            SystemFile (*get)();
            int descriptor;
            const char* name;
        };
        const Case cases[] = {
            { &SystemFile::GetStdin, 0, "/dev/stdin" },
            { &SystemFile::GetStdout, 1, "/dev/stdout" },
            { &SystemFile::GetStderr, 2, "/dev/stderr" },
        };
        for (const Case& c : cases)
        {
            {
                SystemFile file = c.get();
                EXPECT_EQ(file.NativeHandle(), c.descriptor);
                EXPECT_STREQ(file.Name(), c.name);
            }
            // Destroying the object must not have closed the process's stream.
            EXPECT_NE(fcntl(c.descriptor, F_GETFD), -1) << c.name;
        }
        EXPECT_STREQ(SystemFile::GetNullFilename(), "/dev/null");
    }

    TEST(PosixFileSupport, DescriptorHelpersAndPlatformFigures)
    {
        EXPECT_EQ(VQ::IO::Posix::Fileno(stderr), 2);
        const int copy = VQ::IO::PosixInternal::Dup(2);
        ASSERT_GE(copy, 0);
        EXPECT_NE(copy, 2);
        const int target = VQ::IO::PosixInternal::Dup(2);
        EXPECT_EQ(VQ::IO::PosixInternal::Dup2(copy, target), target);
        close(copy);
        close(target);

        EXPECT_EQ(VQ::IO::FileTimeToMSecsSincePosixEpoch(1), 1000u);
        EXPECT_EQ(VQ::IO::FileTimeToMSecsSincePosixEpoch(1700000000), 1700000000000u);

        VQ::IO::HardwareInformation info;
        info.m_profile = "Base-";
        EXPECT_TRUE(VQ::IO::CollectIoHardwareInformation(info, false, false));
        EXPECT_EQ(info.m_profile, "Base-Generic");
        EXPECT_EQ(info.m_memoryAlignment, 4096u);
        EXPECT_EQ(info.m_sizeAlignment, 512u);
        EXPECT_EQ(info.m_maxPageSize, 4096u);
        EXPECT_EQ(info.m_maxTransfer, 524288u);
    }

    // Sets TERM for one test and puts the old value back.
    class ScopedTerm
    {
    public:
        ScopedTerm()
        {
            if (const char* old = std::getenv("TERM"))
            {
                m_old = old;
            }
        }
        ~ScopedTerm()
        {
            if (m_old)
            {
                setenv("TERM", m_old->c_str(), 1);
            }
            else
            {
                unsetenv("TERM");
            }
        }
        void Set(const char* value) const { value ? setenv("TERM", value, 1) : unsetenv("TERM"); }

    private:
        std::optional<std::string> m_old;
    };

    TEST(PosixFileSupport, AnsiEscapesNeedATerminalAndAKnownTermName)
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        int notTerminal[2];
        ASSERT_EQ(pipe(notTerminal), 0);

        struct Case
        {
            const char* term;
            bool onTerminal;
        };
        const Case cases[] = {
            { "xterm-256color", true }, { "linux", true }, { "rxvt-unicode-256color", true }, { "screen", true },
            { "XTERM", false }, { "vt100", false }, { "xterm-", false }, { "", false }, { nullptr, false },
        };
        ScopedTerm scoped;
        for (const Case& c : cases)
        {
            scoped.Set(c.term);
            const char* shown = c.term ? c.term : "(unset)";
            EXPECT_EQ(VQ::IO::Posix::SupportsAnsiEscapes(terminal), c.onTerminal) << shown;
            EXPECT_FALSE(VQ::IO::Posix::SupportsAnsiEscapes(notTerminal[1])) << shown;
        }
        close(notTerminal[0]);
        close(notTerminal[1]);
        close(terminal);
        close(master);
    }

    // Captures a descriptor open on a temporary file, so that what is not
    // captured lands in the file and can be told apart.
    class CapturerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/VqCapturerTest.XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_root = pattern;
            m_descriptor = open((m_root + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(m_descriptor, 0);
        }
        void TearDown() override
        {
            close(m_descriptor);
            std::filesystem::remove_all(m_root);
        }

        // Writes everything; a write may be taken in part, but a refused one is a fault.
        void WriteAll(const std::string& text) const
        {
            std::size_t done = 0;
            while (done < text.size())
            {
                const ssize_t count = write(m_descriptor, text.data() + done, text.size() - done);
                ASSERT_GT(count, 0) << std::strerror(errno);
                done += static_cast<std::size_t>(count);
            }
        }
        std::string FileText() const
        {
            std::ifstream in(m_root + "/out.txt", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        struct Sink
        {
            std::mutex m_mutex;
            std::string m_text;
            std::vector<std::size_t> m_pieces;
            FileDescriptorCapturer::OutputRedirectCallback Callback()
            {
                return [this](std::span<const std::byte> bytes)
                {
                    std::lock_guard lock(m_mutex);
                    m_text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    m_pieces.push_back(bytes.size());
                };
            }
        };

        std::string m_root;
        int m_descriptor = -1;
    };

    TEST_F(CapturerTest, CapturesUntilResetThenRestoresTheDescriptor)
    {
        WriteAll("before|");
        Sink first, second;
        FileDescriptorCapturer capturer(m_descriptor);
        capturer.Start(first.Callback(), 10);
        // A second start while capturing changes nothing: the first callback keeps receiving.
        capturer.Start(second.Callback(), 10);
        WriteAll("captured");
        capturer.Flush();
        capturer.Reset();
        WriteAll("after|");
        capturer.Reset();
        WriteAll("idle");

        EXPECT_EQ(first.m_text, "captured");
        EXPECT_TRUE(second.m_text.empty());
        EXPECT_EQ(FileText(), "before|after|idle");
        EXPECT_FALSE(capturer.Flush()) << "nothing is left to hand on once idle";

        // The capturer can start again after a reset.
        capturer.Start(second.Callback(), 10);
        WriteAll("again");
        capturer.Flush();
        capturer.Stop();
        EXPECT_EQ(second.m_text, "again");
    }

    TEST_F(CapturerTest, AWriterIsHeldWhileThePipeIsFullNotRefused)
    {
        // Writers of a captured descriptor (stdio among them) do not retry a refused
        // write: a full pipe must make them wait for the reader, never lose their text.
        const std::string text(1 << 20, 'q');
        Sink sink;
        FileDescriptorCapturer capturer(m_descriptor);
        capturer.Start(sink.Callback(), 5);
        const ssize_t written = write(m_descriptor, text.data(), text.size());
        const int error = errno;
        capturer.Flush();
        capturer.Reset();
        ASSERT_EQ(written, static_cast<ssize_t>(text.size())) << std::strerror(error);
        EXPECT_EQ(sink.m_text.size(), text.size());
    }

    TEST_F(CapturerTest, LargeOutputArrivesInOrderInSeveralPieces)
    {
        std::string text(200000, '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            text[i] = static_cast<char>('a' + (i * 7) % 26);
        }
        Sink sink;
        {
            FileDescriptorCapturer capturer(m_descriptor);
            capturer.Start(sink.Callback(), 5);
            WriteAll(text);
            capturer.Flush();
        }
        EXPECT_EQ(sink.m_text, text);
        EXPECT_GE(sink.m_pieces.size(), 2u);
        for (std::size_t piece : sink.m_pieces)
        {
            EXPECT_LE(piece, 65536u);
        }
        EXPECT_TRUE(FileText().empty());
    }

    TEST_F(CapturerTest, FlushesBesideTheReaderThreadKeepTheOrder)
    {
        // The owner flushes after every write while the reader thread, woken by
        // each write, flushes too: both read the pipe, and what one has read
        // must reach the callback before what the other reads after it.
        std::string text(1 << 21, '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            text[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
        }
        Sink sink;
        {
            FileDescriptorCapturer capturer(m_descriptor);
            capturer.Start(sink.Callback(), 1);
            for (std::size_t offset = 0; offset < text.size(); offset += 4096)
            {
                WriteAll(text.substr(offset, 4096));
                capturer.Flush();
            }
            capturer.Flush();
        }
        ASSERT_EQ(sink.m_text.size(), text.size());
        EXPECT_TRUE(sink.m_text == text) << "the pieces arrived out of order";
        EXPECT_TRUE(FileText().empty());
    }

    TEST_F(CapturerTest, StopDoesNotWaitForTheReadersWaitTime)
    {
        Sink sink;
        FileDescriptorCapturer capturer(m_descriptor);
        capturer.Start(sink.Callback(), 60000);
        const auto start = std::chrono::steady_clock::now();
        capturer.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        WriteAll("restored");
        EXPECT_EQ(FileText(), "restored");
    }

    TEST_F(CapturerTest, StopDoesNotWaitWhileAnotherCopyOfTheCapturedDescriptorIsOpen)
    {
        // A child process started while capturing inherits the captured descriptor and keeps
        // the pipe open after the capture gives the descriptor back.
        Sink sink;
        FileDescriptorCapturer capturer(m_descriptor);
        capturer.Start(sink.Callback(), 20000);
        const int inherited = dup(m_descriptor);
        ASSERT_GE(inherited, 0);
        const auto start = std::chrono::steady_clock::now();
        capturer.Stop();
        const auto waited = std::chrono::steady_clock::now() - start;
        close(inherited);
        EXPECT_LT(waited, std::chrono::seconds(5));
        WriteAll("restored");
        EXPECT_EQ(FileText(), "restored");
    }

    TEST_F(CapturerTest, BypassingWritesReachThePreviousDestination)
    {
        Sink sink;
        FileDescriptorCapturer capturer(m_descriptor);
        capturer.Start(sink.Callback(), 10);
        EXPECT_EQ(capturer.WriteBypassingCapture("direct|", 7), 7);
        WriteAll("captured");
        capturer.Flush();
        capturer.Stop();
        EXPECT_EQ(capturer.WriteBypassingCapture("idle", 4), 4);
        EXPECT_EQ(sink.m_text, "captured");
        EXPECT_EQ(FileText(), "direct|idle");
    }

    TEST_F(CapturerTest, RedirectionSendsOutputToAFileUntilReset)
    {
        const std::string target = m_root + "/redirected.txt";
        auto read = [](const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        {
            VQ::IO::FileDescriptorRedirector redirector(m_descriptor);
            redirector.RedirectTo(m_root + "/missing.txt", VQ::IO::FileDescriptorRedirector::Mode::Append);
            EXPECT_FALSE(redirector.IsRedirected()) << "appending needs an existing file";
            WriteAll("one|");

            redirector.RedirectTo(target, VQ::IO::FileDescriptorRedirector::Mode::Create);
            ASSERT_TRUE(redirector.IsRedirected());
            WriteAll("into the file|");
            EXPECT_EQ(redirector.WriteBypassingRedirect("two|", 4), 4);
            // A second redirection replaces the first without losing the previous destination.
            redirector.RedirectTo(target, VQ::IO::FileDescriptorRedirector::Mode::Append);
            WriteAll("more");
            redirector.Reset();
            WriteAll("three|");
            redirector.RedirectTo(target, VQ::IO::FileDescriptorRedirector::Mode::Append);
            WriteAll("|last");
        }
        WriteAll("four");
        EXPECT_EQ(FileText(), "one|two|three|four");
        EXPECT_EQ(read(target), "into the file|more|last");

        VQ::IO::FileDescriptorRedirector none(-1);
        none.RedirectTo(target);
        EXPECT_FALSE(none.IsRedirected());
    }

    // A descriptor that is not open has no destination to take over or give back. Redirecting it
    // would open the file under its very number (the lowest free one), and the reset would leave
    // that number open on the file.
    TEST_F(CapturerTest, AClosedDescriptorIsNotRedirectedAndStaysClosed)
    {
        using VQ::IO::FileDescriptorRedirector;
        const std::string target = m_root + "/redirected.txt";
        for (const auto mode : { FileDescriptorRedirector::Mode::Create, FileDescriptorRedirector::Mode::Append })
        {
            std::ofstream(target, std::ios::binary).flush();
            const int closed = open("/dev/null", O_RDONLY);
            ASSERT_GE(closed, 0);
            close(closed);
            {
                FileDescriptorRedirector redirector(closed);
                redirector.RedirectTo(target, mode);
                EXPECT_FALSE(redirector.IsRedirected()) << static_cast<int>(mode);
                EXPECT_EQ(redirector.WriteBypassingRedirect("x", 1), -1) << "there is no previous destination to reach";
            }
            EXPECT_EQ(fcntl(closed, F_GETFD), -1) << "the closed descriptor was left open on the file";
            if (fcntl(closed, F_GETFD) != -1)
            {
                close(closed);
            }
        }
    }

    // RedirectTo and Reset in every order: one redirection or none, and the descriptor always
    // reaches the file it reached before once the redirection ends.
    TEST_F(CapturerTest, RedirectAndResetInEveryOrderLeaveOneRedirectionOrNone)
    {
        using VQ::IO::FileDescriptorRedirector;
        const std::string target = m_root + "/redirected.txt";
        const auto size = [](const std::string& path)
        {
            std::error_code error;
            const auto bytes = std::filesystem::file_size(path, error);
            return error ? std::uintmax_t{ 0 } : bytes;
        };
        VqTest::LifecycleCalls<FileDescriptorRedirector> calls;
        calls.make = [this] { return std::make_unique<FileDescriptorRedirector>(m_descriptor); };
        calls.start = [&](FileDescriptorRedirector& redirector)
        {
            redirector.RedirectTo(target, FileDescriptorRedirector::Mode::Append);
            return redirector.IsRedirected();
        };
        calls.failingStart = [this](FileDescriptorRedirector& redirector)
        {
            redirector.RedirectTo(m_root + "/missing/out.txt", FileDescriptorRedirector::Mode::Create);
            return redirector.IsRedirected();
        };
        calls.stop = [](FileDescriptorRedirector& redirector) { redirector.Reset(); };
        calls.state = [&](FileDescriptorRedirector& redirector)
        {
            const auto before = size(target);
            WriteAll("x");
            const bool reachedTarget = size(target) == before + 1;
            return std::string(redirector.IsRedirected() ? "redirected" : "not redirected") + ", writes reach " +
                (reachedTarget ? "the redirection" : "the descriptor's own file");
        };
        std::ofstream(target, std::ios::binary).flush();
        VqTest::RunLifecycleMatrix(calls);
        const std::size_t ownBefore = FileText().size();
        WriteAll("y");
        EXPECT_EQ(FileText().size(), ownBefore + 1) << "the descriptor was left redirected";
    }

    TEST_F(CapturerTest, AStartThatRunsOutOfDescriptorsLeavesTheCapturerIdleForTheNextStart)
    {
        // With no descriptor left the pipe fails; with two left the pipe opens and the saved
        // duplicate fails. Descriptors run out in a child process only, so the rest of the
        // program keeps its own.
        for (const int spare : { 0, 2 })
        {
            EXPECT_EXIT(
                {
                    // The children share the file: each starts it afresh.
                    if (ftruncate(m_descriptor, 0) != 0 || lseek(m_descriptor, 0, SEEK_SET) != 0)
                    {
                        std::_Exit(2);
                    }
                    rlimit original{};
                    getrlimit(RLIMIT_NOFILE, &original);
                    // Every descriptor below the lowest free one is taken.
                    const int lowestFree = dup(0);
                    close(lowestFree);
                    rlimit exhausted = original;
                    exhausted.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
                    // Made while descriptors are left: a sanitized build checks the dynamic type
                    // of new objects by probing memory through a pipe of its own, which would fail
                    // here and be reported as an invalid object.
                    Sink sink;
                    FileDescriptorCapturer capturer(m_descriptor);
                    setrlimit(RLIMIT_NOFILE, &exhausted);
                    capturer.Start(sink.Callback(), 10);
                    WriteAll("uncaptured|");
                    const bool flushedWhileFailed = capturer.Flush();
                    setrlimit(RLIMIT_NOFILE, &original);

                    capturer.Start(sink.Callback(), 10);
                    WriteAll("captured");
                    capturer.Flush();
                    capturer.Reset();
                    const bool ok = !flushedWhileFailed && sink.m_text == "captured" && FileText() == "uncaptured|";
                    std::_Exit(ok ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "")
                << spare << " spare descriptors";
        }
    }

    // A callback may end the capture it is called from (seen the marker it waited for):
    // on the reader thread and on a thread that flushes. The callback must outlive its own
    // call, the reader must not be joined or detached from itself, and the capturer must
    // come back idle, with the descriptor restored, ready for the next Start.
    TEST_F(CapturerTest, AResetFromInsideTheCallbackEndsTheCaptureSafely)
    {
        for (bool fromFlush : { false, true })
        {
            SCOPED_TRACE(fromFlush ? "with a flush beside the reader" : "reader thread alone");
            VqTest::RecordingTrace trace;
            // Read by the callback after its Reset through statics only, so that the check
            // touches nothing the Reset may have released.
            static std::weak_ptr<int> s_captured;
            static std::atomic<int> s_stage;
            s_stage = 0;
            auto captured = std::make_shared<int>(1);
            s_captured = captured;
            FileDescriptorCapturer capturer(m_descriptor);
            capturer.Start(
                [&capturer, captured = std::move(captured)](std::span<const std::byte>)
                {
                    if (s_stage.exchange(1) == 0)
                    {
                        capturer.Reset();
                        s_stage = s_captured.expired() ? 3 : 2;
                    }
                },
                fromFlush ? 60000 : 1);
            WriteAll("marker");
            if (fromFlush)
            {
                capturer.Flush();
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (s_stage < 2 && std::chrono::steady_clock::now() < deadline)
            {
                usleep(1000);
            }
            ASSERT_EQ(s_stage.load(), 2) << "the callback was released while it ran";
            WriteAll("after|");
            Sink sink;
            // The next Start waits for the previous capture's reader to be done, then captures.
            capturer.Start(sink.Callback(), 10);
            WriteAll("again");
            capturer.Flush();
            capturer.Reset();
            EXPECT_EQ(sink.m_text, "again");
            EXPECT_EQ(FileText(), "after|");
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            ASSERT_EQ(ftruncate(m_descriptor, 0), 0);
            ASSERT_EQ(lseek(m_descriptor, 0, SEEK_SET), 0);
        }
    }

    // A callback may flush its own capturer again, on the reader thread or inside the owner's
    // flush. The flush that runs it goes on reading the pipe, so the inner one has nothing to
    // do: it answers at once instead of waiting for the flush that called it.
    TEST_F(CapturerTest, AFlushFromInsideTheCallbackAnswersAtOnce)
    {
        for (bool fromFlush : { false, true })
        {
            SCOPED_TRACE(fromFlush ? "inside the owner's flush" : "on the reader thread");
            VqTest::Deadline deadline("a flush from inside the capture callback");
            Sink sink;
            std::atomic<int> innerFlushes{ 0 };
            std::atomic<int> innerDeliveries{ 0 };
            std::atomic<bool> ranInOwnersFlush{ false };
            const std::thread::id owner = std::this_thread::get_id();
            FileDescriptorCapturer capturer(m_descriptor);
            const auto deliver = sink.Callback();
            capturer.Start(
                [&](std::span<const std::byte> bytes)
                {
                    deliver(bytes);
                    innerDeliveries += capturer.Flush() ? 1 : 0;
                    ++innerFlushes;
                    ranInOwnersFlush = ranInOwnersFlush || std::this_thread::get_id() == owner;
                },
                fromFlush ? 60000 : 1);
            std::string written = "marker";
            WriteAll("marker");
            if (fromFlush)
            {
                // The reader wakes on data too and may take a write before the owner's flush
                // does: write again until a delivery ran inside the owner's flush.
                for (int attempt = 0; !capturer.Flush() && attempt < 1000; ++attempt)
                {
                    WriteAll("+");
                    written += "+";
                }
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return ranInOwnersFlush.load(); }));
            }
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return innerFlushes.load() > 0; }));
            capturer.Reset();
            EXPECT_EQ(sink.m_text, written);
            EXPECT_EQ(innerDeliveries.load(), 0);
            EXPECT_TRUE(FileText().empty());
        }
    }

    // A callback may also destroy the capturer it is called from, on the reader thread: the
    // reader and the callback's own state must outlive the capturer until they are done, the
    // reader must not be joined from itself, and the descriptor comes back at once.
    TEST_F(CapturerTest, DestroyingTheCapturerFromInsideItsCallbackIsSafe)
    {
        VqTest::RecordingTrace trace;
        // Read after the destruction through statics only: nothing the capturer owned.
        static std::weak_ptr<int> s_captured;
        static std::atomic<int> s_stage;
        s_stage = 0;
        auto captured = std::make_shared<int>(1);
        s_captured = captured;
        auto* capturer = new FileDescriptorCapturer(m_descriptor);
        capturer->Start(
            [capturer, captured = std::move(captured)](std::span<const std::byte>)
            {
                if (s_stage.exchange(1) == 0)
                {
                    delete capturer;
                    s_stage = s_captured.expired() ? 3 : 2;
                }
            },
            1);
        WriteAll("marker");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s_stage < 2 && std::chrono::steady_clock::now() < deadline)
        {
            usleep(1000);
        }
        ASSERT_EQ(s_stage.load(), 2) << "the callback was released while it ran";
        WriteAll("after");
        EXPECT_EQ(FileText(), "after") << "the descriptor is restored by the destruction";
        // The reader drops the callback when it has finished: only then is it safe to end the test.
        while (!s_captured.expired() && std::chrono::steady_clock::now() < deadline)
        {
            usleep(1000);
        }
        EXPECT_TRUE(s_captured.expired()) << "the reader never released the callback";
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(PosixFileSupport, CapturingNoDescriptorDoesNothing)
    {
        bool called = false;
        FileDescriptorCapturer capturer(-1);
        capturer.Start([&called](std::span<const std::byte>) { called = true; }, 10);
        EXPECT_FALSE(capturer.Flush());
        capturer.Stop();
        EXPECT_FALSE(called);
    }

    struct ArchiveHandler : VQ::IO::CompressionBus::Handler
    {
        ArchiveHandler(std::string knownFile, VQ::u64 offset)
            : m_knownFile(std::move(knownFile))
            , m_offset(offset)
        {
            BusConnect();
        }
        ~ArchiveHandler() override { BusDisconnect(); }
        void FindCompressionInfo(bool& found, VQ::IO::CompressionInfo& info, VQ::IO::PathView filePath) override
        {
            ++m_calls;
            if (!found && filePath.Native() == m_knownFile)
            {
                info.m_archiveFilename = VQ::IO::PathView("/data/archive.pak");
                info.m_offset = m_offset;
                found = true;
            }
        }
        std::string m_knownFile;
        VQ::u64 m_offset;
        int m_calls = 0;
    };

    TEST(PosixFileSupport, CompressionLookupAsksEveryHandler)
    {
        VQ::IO::CompressionInfo info;
        EXPECT_FALSE(VQ::IO::CompressionUtils::FindCompressionInfo(info, "a.txt")) << "no handler";

        ArchiveHandler first("a.txt", 11), second("b.txt", 22);
        struct Case
        {
            const char* path;
            bool found;
            VQ::u64 offset;
        };
        const Case cases[] = { { "a.txt", true, 11 }, { "b.txt", true, 22 }, { "c.txt", false, 0 } };
        for (const Case& c : cases)
        {
            VQ::IO::CompressionInfo result;
            EXPECT_EQ(VQ::IO::CompressionUtils::FindCompressionInfo(result, c.path), c.found) << c.path;
            EXPECT_EQ(result.m_offset, c.offset) << c.path;
        }
        EXPECT_EQ(first.m_calls, 3);
        EXPECT_EQ(second.m_calls, 3);
    }

    TEST(PosixFileSupport, MovingCompressionInfoEmptiesTheSourceArchiveName)
    {
        VQ::IO::CompressionInfo source;
        source.m_archiveFilename = VQ::IO::PathView("/data/archive.pak");
        source.m_decompressor = [](const VQ::IO::CompressionInfo&, const void*, VQ::u64, void*, VQ::u64) { return true; };
        source.m_offset = 5;
        source.m_compressedSize = 6;
        source.m_uncompressedSize = 7;
        source.m_searchPriority = 0;
        source.m_isCompressed = true;
        source.m_isSharedPak = true;

        const VQ::IO::CompressionInfo copy(source);
        EXPECT_STREQ(copy.m_archiveFilename.GetAbsolutePathCStr(), "/data/archive.pak");
        EXPECT_TRUE(static_cast<bool>(copy.m_decompressor));

        VQ::IO::CompressionInfo moved(std::move(source));
        EXPECT_STREQ(moved.m_archiveFilename.GetAbsolutePathCStr(), "/data/archive.pak");
        EXPECT_FALSE(source.m_archiveFilename.IsValid());
        EXPECT_STREQ(source.m_archiveFilename.GetAbsolutePathCStr(), "");
        EXPECT_TRUE(static_cast<bool>(moved.m_decompressor));
        EXPECT_EQ(moved.m_offset, 5u);
        EXPECT_EQ(moved.m_compressedSize, 6u);
        EXPECT_EQ(moved.m_uncompressedSize, 7u);
        EXPECT_EQ(moved.m_searchPriority, 0u);
        EXPECT_TRUE(moved.m_isCompressed && moved.m_isSharedPak);
    }
} // namespace
