/*
 * Exercises ArchiveComponent through ArchiveCommandsBus against real files in a temporary folder.
 * Requests that write or unpack return a future and work on a thread of their own, while listing
 * answers directly; the fixture's helpers wait for the future, so most tests read as plain calls.
 * The later tests are about lifetime: they deactivate or destroy the component while operations
 * run, from inside an error report or from another thread. Tests that need another component on
 * the bus, or another file IO, first deactivate the fixture's component and activate it again
 * before they end.
 */
#include <VqToolsFramework/Archive/ArchiveComponent.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/ReadBesideFifo.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VqToolsFramework::ArchiveCommands;
    using VqToolsFramework::ArchiveCommandsBus;

    class ArchiveComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The file IO and the archive are in place before the component is activated, and
            // TearDown goes the other way round. Deactivate waits for running operations, so none
            // of them is left when the services are withdrawn.
            VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO);
            VQ::Interface<VQ::IO::IArchive>::Register(&m_archive);
            m_component.Activate();
        }
        void TearDown() override
        {
            m_component.Deactivate();
            VQ::Interface<VQ::IO::IArchive>::Unregister(&m_archive);
            VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        }

        std::string Path(const std::string& relative) const { return m_temp.Path(relative); }
        void Write(const std::string& relative, const std::string& text) const { m_temp.Write(relative, text); }
        static std::string Read(const std::string& path)
        {
            // Binary mode keeps line endings as they are on disk. A file that cannot be opened
            // reads as an empty string, so comparing with some text also proves that the file
            // exists.
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        // Sorts the names so that expectations need not follow the order inside the archive. A
        // refused listing is recorded as a failure and gives an empty list, so a test that expects
        // no entries cannot pass by mistake.
        std::vector<std::string> Entries(const std::string& archive)
        {
            VQStd::vector<VQStd::string> entries;
            bool listed = false;
            ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string(archive.c_str()), entries);
            EXPECT_TRUE(listed) << archive;
            std::vector<std::string> result;
            for (const VQStd::string& entry : entries)
            {
                result.push_back(entry.c_str());
            }
            std::sort(result.begin(), result.end());
            return result;
        }

        // Callers spell out Args because the requests take references: deduced from the strings it
        // would be the plain string type, which conflicts with the reference type in the member
        // pointer.
        template<class... Args>
        bool Run(std::future<bool> (ArchiveCommands::*request)(const VQStd::string&, Args...), const std::string& archive, const Args&... args)
        {
            std::future<bool> result;
            ArchiveCommandsBus::BroadcastResult(result, request, VQStd::string(archive.c_str()), args...);
            EXPECT_TRUE(result.valid());
            // Blocks until the operation has ended. The future is invalid when no component
            // answered, and get() on such a future is undefined, so valid() is asked first.
            return result.valid() && result.get();
        }

        bool Create(const std::string& archive, const std::string& folder)
        {
            return Run<const VQStd::string&>(&ArchiveCommands::CreateArchive, archive, VQStd::string(folder.c_str()));
        }
        bool Extract(const std::string& archive, const std::string& destination)
        {
            return Run<const VQStd::string&>(&ArchiveCommands::ExtractArchive, archive, VQStd::string(destination.c_str()));
        }
        bool ExtractOne(const std::string& archive, const std::string& file, const std::string& destination)
        {
            return Run<const VQStd::string&, const VQStd::string&>(
                &ArchiveCommands::ExtractFile, archive, VQStd::string(file.c_str()), VQStd::string(destination.c_str()));
        }
        bool AddOne(const std::string& archive, const std::string& working, const std::string& file)
        {
            return Run<const VQStd::string&, const VQStd::string&>(
                &ArchiveCommands::AddFileToArchive, archive, VQStd::string(working.c_str()), VQStd::string(file.c_str()));
        }
        bool AddList(const std::string& archive, const std::string& working, const std::string& list)
        {
            return Run<const VQStd::string&, const VQStd::string&>(
                &ArchiveCommands::AddFilesToArchive, archive, VQStd::string(working.c_str()), VQStd::string(list.c_str()));
        }

        // Members are destroyed in reverse order: the component goes first, then the archive and
        // file IO, and the folder goes after everything that may still hold a file in it.
        VqTest::SettingsTempFolder m_temp;
        VqTest::RecordingTrace m_trace;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::Archive m_archive;
        VqToolsFramework::ArchiveComponent m_component;
    };

    //! Hears the component's error reports, on the thread that makes them, in place of the fixture's trace while
    //! it lives; the test puts the fixture's trace back.
    struct ReportListener : VQ::Debug::ITrace
    {
        // Must be set before a report can arrive, since calling an empty std::function throws.
        // Operations on different threads may call it at the same time, so the callable does its
        // own locking.
        std::function<void()> m_heard;
        void Error(const char*, int, const char*, const char* window, const char*, ...) override
        {
            if (std::string(window) == "ArchiveComponent")
            {
                m_heard();
            }
        }
    };

    //! Room for a component that a test destroys itself: once destroyed it is overwritten with garbage, so
    //! that any later use of it goes wrong at once instead of finding its old values still there.
    class PoisonedOnDestruction
    {
    public:
        ~PoisonedOnDestruction() { Destroy(); }
        VqToolsFramework::ArchiveComponent& Make()
        {
            // Ends an earlier component first, because the new one is built in the same bytes.
            Destroy();
            m_component = ::new (m_bytes) VqToolsFramework::ArchiveComponent();
            return *m_component;
        }
        void Destroy()
        {
            // Makes a second call harmless: when a listener has already destroyed the component,
            // the destructor of this holder finds null and does nothing.
            if (m_component)
            {
                m_component->~ArchiveComponent();
                // Cleared only once the component's destructor has returned, so Destroyed() being
                // true means that the destruction is complete and not merely begun.
                m_component = nullptr;
                std::memset(m_bytes, 0xA5, sizeof(m_bytes));
            }
        }
        bool Destroyed() const { return m_component == nullptr; }
        // Needs a living component: before Make or after Destroy the pointer is null.
        VqToolsFramework::ArchiveComponent& Get() { return *m_component; }

    private:
        // A byte array on its own is aligned to one byte only, which is not enough for placement
        // new of the component.
        alignas(VqToolsFramework::ArchiveComponent) unsigned char m_bytes[sizeof(VqToolsFramework::ArchiveComponent)];
        VqToolsFramework::ArchiveComponent* m_component = nullptr;
    };

    TEST_F(ArchiveComponentTest, ArchivesATreeUnderItsRelativePathsAndExtractsItAgain)
    {
        Write("dir/a.txt", "alpha");
        Write("dir/sub/b.txt", std::string(5000, 'b'));
        ASSERT_TRUE(Create(Path("tree.pak"), Path("dir")));
        EXPECT_EQ(Entries(Path("tree.pak")), (std::vector<std::string>{ "a.txt", "sub/b.txt" }));

        // The old file is longer than the new content on purpose. Written over without being cut,
        // it would read "alpha and longer" afterwards.
        Write("unpacked/a.txt", "stale and longer");
        ASSERT_TRUE(Extract(Path("tree.pak"), Path("unpacked")));
        EXPECT_EQ(Read(Path("unpacked/a.txt")), "alpha");
        EXPECT_EQ(Read(Path("unpacked/sub/b.txt")), std::string(5000, 'b'));

        // The entry keeps its folder below the destination: it arrives as one/sub/b.txt, not as
        // one/b.txt.
        ASSERT_TRUE(ExtractOne(Path("tree.pak"), "sub/b.txt", Path("one")));
        EXPECT_EQ(Read(Path("one/sub/b.txt")), std::string(5000, 'b'));
        EXPECT_FALSE(ExtractOne(Path("tree.pak"), "missing.txt", Path("none")));
        EXPECT_TRUE(std::filesystem::is_directory(Path("none"))) << "the check creates the destination first";
        EXPECT_TRUE(m_trace.Errors().back().ends_with("File 'missing.txt' does not exist inside archive '" + Path("tree.pak") + "'"));
    }

    TEST_F(ArchiveComponentTest, RefusesToCreateOverAnExistingFileOrFromAMissingFolder)
    {
        // Any existing file blocks the creation, whether or not it is an archive, and its content
        // must survive the refusal.
        Write("existing.pak", "not a zip");
        std::filesystem::create_directories(Path("dir"));
        EXPECT_FALSE(Create(Path("existing.pak"), Path("dir")));
        EXPECT_EQ(Read(Path("existing.pak")), "not a zip");
        EXPECT_EQ(m_trace.Errors().back(),
            "ArchiveComponent: Archive file '" + Path("existing.pak") + "' already exists, cannot create a new archive there!");
        EXPECT_FALSE(Create(Path("new.pak"), Path("nowhere")));
        EXPECT_EQ(m_trace.Errors().back(), "ArchiveComponent: Directory '" + Path("nowhere") + "' is not a directory or doesn't exist!");

        // An empty folder gives an archive without entries.
        EXPECT_TRUE(Create(Path("empty.pak"), Path("dir")));
        EXPECT_TRUE(Entries(Path("empty.pak")).empty());
        EXPECT_TRUE(Extract(Path("empty.pak"), Path("from-empty")));
    }

    TEST_F(ArchiveComponentTest, AZeroByteFileIsUnreadableButTheOthersAreAdded)
    {
        Write("dir/full.txt", "content");
        Write("dir/empty.txt", "");
        // False means that some file was left out, not that there is no archive: tree.pak exists
        // and holds full.txt.
        EXPECT_FALSE(Create(Path("tree.pak"), Path("dir")));
        EXPECT_EQ(Entries(Path("tree.pak")), (std::vector<std::string>{ "full.txt" }));
        EXPECT_TRUE(m_trace.Errors().back().starts_with("ArchiveComponent: Error encountered while reading '" + Path("dir/empty.txt")));
        // Adding the empty file by itself fails as well and leaves the entries already in the
        // archive untouched.
        EXPECT_FALSE(AddOne(Path("tree.pak"), Path("dir"), "empty.txt"));
        EXPECT_EQ(Entries(Path("tree.pak")), (std::vector<std::string>{ "full.txt" }));
    }

    // A file's size is the file IO's answer, the asset processor's when it serves the files: one that no buffer can
    // hold is a file that cannot be read, not the end of the program, and the next operation reads as before.
    TEST_F(ArchiveComponentTest, AFileWhoseSizeNoBufferHoldsIsReportedUnreadable)
    {
        // Reports every open file as 2^62 bytes long, which is the 4611686018427387904 in the
        // message expected below. The using declaration keeps the other Size overloads visible,
        // since overriding one of them would hide the rest.
        class AbsurdSizeFileIO : public VQ::IO::LocalFileIO
        {
        public:
            using LocalFileIO::Size;
            VQ::IO::Result Size(VQ::IO::HandleType, VQ::u64& size) override
            {
                size = VQ::u64(1) << 62;
                return VQ::IO::ResultCode::Success;
            }
        };
        Write("dir/a.txt", "alpha");
        ASSERT_TRUE(Create(Path("tree.pak"), Path("dir")));
        Write("dir/b.txt", "beta");

        AbsurdSizeFileIO absurd;
        // The component takes up its services when activated, so the file IO is exchanged while it
        // is inactive. Exchanged under an active component, the new one might not be used.
        m_component.Deactivate();
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&absurd);
        m_component.Activate();
        const std::string held = "ArchiveComponent: File " + Path("dir/b.txt") + " failed read - 4611686018427387904 bytes cannot be held";
        EXPECT_FALSE(AddOne(Path("tree.pak"), Path("dir"), "b.txt"));
        // The size report need not be the last error of the request, so it is looked for among all
        // of them.
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), held), errors.end());
        EXPECT_FALSE(Create(Path("other.pak"), Path("dir")));
        EXPECT_TRUE(m_trace.Errors().back().starts_with("ArchiveComponent: Error encountered while reading '"));

        // The substitute is a local of this test and TearDown runs after it is gone, so the
        // component must let go of it here and return to the fixture's file IO.
        m_component.Deactivate();
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO);
        m_component.Activate();
        // The failed addition left the archive as it was; b.txt goes in only now that its real
        // size is reported.
        EXPECT_EQ(Entries(Path("tree.pak")), (std::vector<std::string>{ "a.txt" }));
        EXPECT_TRUE(AddOne(Path("tree.pak"), Path("dir"), "b.txt"));
        EXPECT_EQ(Entries(Path("tree.pak")), (std::vector<std::string>{ "a.txt", "b.txt" }));
    }

    // An operation's only outside code is its reports, made on the operation's thread: a listener there may ask
    // the component again, question it, deactivate it (an application that stops on an error) or destroy it.
    TEST_F(ArchiveComponentTest, AListenerToAnOperationsReportMayAskAgainOrDeactivateTheComponent)
    {
        Write("dir/full.txt", "content");
        Write("dir/empty.txt", "");
        enum class Inside
        {
            TheSameRequestAgain,
            AQuestion,
            Deactivate,
            Destroy,
        };
        const struct Row
        {
            const char* m_what;
            Inside m_inside;
        } rows[] = {
            { "the same request again", Inside::TheSameRequestAgain },
            { "a question to the component", Inside::AQuestion },
            { "deactivating it", Inside::Deactivate },
            { "destroying it", Inside::Destroy },
        };
        int pak = 0;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            VqTest::Deadline deadline(row.m_what);
            // A new name for each row, report0.pak to report3.pak, because creating over an
            // existing file is refused.
            const std::string archive = Path("report" + std::to_string(pak++) + ".pak");
            // Guards again, which is filled on the operation's thread and read on the test's
            // thread.
            std::mutex mutex;
            std::vector<std::future<bool>> again;
            PoisonedOnDestruction destroyed;
            // This row uses a component of its own, since the fixture's member cannot be destroyed
            // early. The fixture's is taken off the bus first, so that a single component answers.
            if (row.m_inside == Inside::Destroy)
            {
                m_component.Deactivate();
                destroyed.Make().Activate();
            }
            ReportListener listener;
            // Limits act to the first report of a row. The repeated request fails on the same
            // empty file, so without this limit its report would ask again, and so on without end.
            std::once_flag once;
            const auto act = [&]
            {
                switch (row.m_inside)
                {
                case Inside::TheSameRequestAgain:
                {
                    std::future<bool> created;
                    ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive,
                        VQStd::string((archive + ".again").c_str()), VQStd::string(Path("dir").c_str()));
                    // The future is stored and not waited for here. The new operation's own report
                    // blocks in call_once until act returns, so a get() at this point would leave
                    // the two waiting for each other.
                    const std::lock_guard<std::mutex> lock(mutex);
                    again.push_back(std::move(created));
                    break;
                }
                case Inside::AQuestion:
                {
                    VQStd::vector<VQStd::string> entries;
                    bool listed = false; // the archive is still being written: either answer will do, as long as one comes
                    ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string(archive.c_str()), entries);
                    break;
                }
                // Runs on the very thread that Deactivate would otherwise wait for, as the
                // destruction in the next case does; neither may wait for its own operation.
                case Inside::Deactivate: m_component.Deactivate(); break;
                case Inside::Destroy: destroyed.Destroy(); break;
                }
            };
            listener.m_heard = [&] { std::call_once(once, act); };
            // Comes back when the operation has ended, so its reports, and with them act, are over
            // before the checks below.
            EXPECT_FALSE(Create(archive, Path("dir"))) << "the empty file is not added";
            {
                const std::lock_guard<std::mutex> lock(mutex);
                for (std::future<bool>& created : again)
                {
                    ASSERT_TRUE(created.valid());
                    EXPECT_FALSE(created.get());
                }
                // Exactly one repetition in the first row shows that the listener was heard, and
                // that it acted once.
                EXPECT_EQ(again.size(), row.m_inside == Inside::TheSameRequestAgain ? 1u : 0u);
            }
            const bool gone = row.m_inside == Inside::Deactivate || row.m_inside == Inside::Destroy;
            EXPECT_EQ(ArchiveCommandsBus::HasHandlers(), !gone);
            if (row.m_inside == Inside::Destroy)
            {
                EXPECT_TRUE(destroyed.Destroyed()) << "the listener destroyed the component";
            }
            // Brings every row to the same end: the fixture's component active. In the last two
            // rows it is inactive already, so this relies on a repeated Deactivate being harmless.
            m_component.Deactivate();
            m_component.Activate();
            const std::vector<std::string> entries = Entries(archive);
            if (gone)
            {
                // Deactivated part way, the operation lost its services: it fails what was left, and says so.
                EXPECT_LE(entries.size(), 1u);
            }
            else
            {
                EXPECT_EQ(entries, (std::vector<std::string>{ "full.txt" })) << "the operation finished whole";
            }
        }
        // The listeners are gone by now, so the fixture's trace is put back for the rest of the
        // test. Once after the loop is enough, because each row brings a listener of its own.
        VQ::Debug::ITrace::s_tracer.store(&m_trace, std::memory_order_release);
    }

    // Two requests failing at once in an application that stops on an error: each operation's listener
    // deactivates the component while the other operation runs. Neither may wait for the other for good.
    TEST_F(ArchiveComponentTest, TwoOperationsWhoseReportsEachDeactivateTheComponentBothEnd)
    {
        Write("dir/full.txt", "content");
        Write("dir/empty.txt", "");
        VqTest::Deadline deadline("two deactivations from inside operations");
        std::mutex mutex;
        std::condition_variable heard;
        std::set<std::thread::id> reporters;
        ReportListener listener;
        listener.m_heard = [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            // insert reports false for a thread that is in the set already, so a later report of
            // the same operation returns at once instead of deactivating again.
            if (!reporters.insert(std::this_thread::get_id()).second)
            {
                return; // each operation deactivates once, on its first report
            }
            heard.notify_all();
            // Both have reported before either deactivates, so each deactivation finds the other operation running.
            heard.wait(lock, [&] { return reporters.size() == 2; });
            // Released before deactivating: the other listener needs this mutex to leave its wait,
            // and holding it while waiting for that operation could block both.
            lock.unlock();
            m_component.Deactivate();
        };
        std::future<bool> created[2];
        // Both requests are made before either result is asked for. Waiting for the first one here
        // would never end, because its listener waits until a second operation has reported.
        for (int i = 0; i < 2; ++i)
        {
            ArchiveCommandsBus::BroadcastResult(created[i], &ArchiveCommands::CreateArchive,
                VQStd::string(Path("both" + std::to_string(i) + ".pak").c_str()), VQStd::string(Path("dir").c_str()));
        }
        for (std::future<bool>& result : created)
        {
            ASSERT_TRUE(result.valid());
            EXPECT_FALSE(result.get()) << "the empty file is not added";
        }
        // Off the bus after two deactivations; the trace and the component are then restored for
        // TearDown.
        EXPECT_FALSE(ArchiveCommandsBus::HasHandlers());
        VQ::Debug::ITrace::s_tracer.store(&m_trace, std::memory_order_release);
        m_component.Activate();
    }

    TEST_F(ArchiveComponentTest, AddsFilesOneByOneAndFromAList)
    {
        Write("work/a.txt", "a");
        Write("work/b.txt", "b");
        Write("work/sub/c.txt", "c");
        ASSERT_TRUE(AddOne(Path("new.pak"), Path("work"), "sub/c.txt")) << "a missing archive is created";
        Write("work/sub/c.txt", "c2");
        // The listing shows a single entry; that it holds the new content "c2" is seen after the
        // extraction further down.
        ASSERT_TRUE(AddOne(Path("new.pak"), Path("work"), "sub/c.txt")) << "an entry of the same name is replaced";
        EXPECT_EQ(Entries(Path("new.pak")), (std::vector<std::string>{ "sub/c.txt" }));

        // Blank lines are skipped; a missing file is reported and skipped without failing the request.
        Write("list.txt", "a.txt\n\n   \nmissing.txt\nb.txt\n");
        // Of the five lines two name existing files, which together with sub/c.txt from before
        // makes three entries.
        EXPECT_TRUE(AddList(Path("new.pak"), Path("work"), Path("list.txt")));
        EXPECT_EQ(Entries(Path("new.pak")), (std::vector<std::string>{ "a.txt", "b.txt", "sub/c.txt" }));
        EXPECT_TRUE(m_trace.Errors().back().starts_with("ArchiveComponent: Error encountered while reading 'missing.txt'"));

        ASSERT_TRUE(Extract(Path("new.pak"), Path("check")));
        EXPECT_EQ(Read(Path("check/sub/c.txt")), "c2");

        Write("blank.txt", "");
        // A list without lines succeeds with nothing to add. The next request shows that the
        // working directory is checked all the same, even when no file would be read from it.
        EXPECT_TRUE(AddList(Path("other.pak"), Path("work"), Path("blank.txt")));
        EXPECT_FALSE(AddList(Path("other.pak"), Path("nowhere"), Path("blank.txt")));
        EXPECT_EQ(m_trace.Errors().back(), "ArchiveComponent: Working directory '" + Path("nowhere") + "' is not a directory or doesn't exist!");
        // Asked for by itself, a missing file fails the request, whereas a missing line in a list
        // is only reported.
        EXPECT_FALSE(AddOne(Path("other.pak"), Path("work"), "absent.txt"));
        EXPECT_EQ(m_trace.Errors().back(), "ArchiveComponent: File list '" + Path("work/absent.txt") + "' is a directory or doesn't exist!");
    }

    TEST_F(ArchiveComponentTest, AFifoWhereAFileOrAnArchiveIsReadIsRefusedInsteadOfWaitedOn)
    {
        // Opened, a FIFO would hold the operation's thread, and every deactivation after it, until another
        // program opened its other end.
        Write("work/a.txt", "a");
        Write("tree/a.txt", "a");
        Write("fifo.list", "pipe\na.txt\n");
        // The expected results differ by request. AddList answers true even when a line, or the
        // list itself, is a FIFO, while creating from a tree answers false yet still archives the
        // regular file beside it.
        const struct
        {
            const char* m_name;
            std::string m_fifo;
            std::function<bool()> m_run;
            bool m_result;
            std::string m_archiveWithA; // an archive that holds the one regular file afterwards
        } cases[] = {
            { "one file", Path("work/pipe"), [&] { return AddOne(Path("one.pak"), Path("work"), "pipe"); }, false, "" },
            { "a line of a list", Path("work/pipe"), [&] { return AddList(Path("line.pak"), Path("work"), Path("fifo.list")); }, true,
                Path("line.pak") },
            { "the list itself", Path("pipe.list"), [&] { return AddList(Path("list.pak"), Path("work"), Path("pipe.list")); }, true, "" },
            { "a file of a tree", Path("tree/pipe"), [&] { return Create(Path("tree.pak"), Path("tree")); }, false, Path("tree.pak") },
            { "the archive to extract", Path("pipe.pak"), [&] { return Extract(Path("pipe.pak"), Path("out")); }, false, "" },
            { "the archive to list", Path("pipe.pak"),
                [&]
                {
                    VQStd::vector<VQStd::string> entries;
                    bool listed = false;
                    // Asks the bus directly, because Entries() would record the refused listing as
                    // a test failure.
                    ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string(Path("pipe.pak").c_str()), entries);
                    return listed;
                },
                false, "" },
        };
        for (const auto& entry : cases)
        {
            EXPECT_EQ(VqTest::ReadBesideFifo(entry.m_fifo, entry.m_run), entry.m_result) << entry.m_name;
            // Rows share paths: work/pipe serves the first two and pipe.pak the last two. Removing
            // the FIFO lets each row begin without one left over.
            std::filesystem::remove(entry.m_fifo);
            if (!entry.m_archiveWithA.empty())
            {
                EXPECT_EQ(Entries(entry.m_archiveWithA), (std::vector<std::string>{ "a.txt" })) << entry.m_name;
            }
        }
    }

    TEST_F(ArchiveComponentTest, EntriesThatWouldLeaveTheDestinationAreNeverWritten)
    {
        // Unpacked into dest, "../escaped.txt" would land beside dest, and so would
        // "a/../../up.txt": one step back leaves a, the second leaves dest. Those two places are
        // checked below.
        Write("evil.pak", VqTest::BuildZip({ { "../escaped.txt", "x" }, { "inside/ok.txt", "ok" }, { "a/../../up.txt", "y" } }));
        // The archive layer does not list names that climb out of the archive.
        EXPECT_EQ(Entries(Path("evil.pak")), (std::vector<std::string>{ "inside/ok.txt" }));
        // Succeeds because the two climbing names are not listed and so are not counted as
        // failures.
        EXPECT_TRUE(Extract(Path("evil.pak"), Path("dest")));
        EXPECT_EQ(Read(Path("dest/inside/ok.txt")), "ok");
        EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));
        EXPECT_FALSE(std::filesystem::exists(Path("up.txt")));
        // Naming the entry outright does not get round the listing: the request fails and writes
        // nothing.
        EXPECT_FALSE(ExtractOne(Path("evil.pak"), "../escaped.txt", Path("dest")));
        EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));
    }

    TEST_F(ArchiveComponentTest, SymbolicLinksInTheDestinationAreNeverWrittenThrough)
    {
        Write("outside/kept.txt", "kept");
        // One entry for each case: a path that runs through a linked folder, a name that is itself
        // a link, and an ordinary file that must still arrive.
        Write("links.pak", VqTest::BuildZip({ { "link/escaped.txt", "x" }, { "file", "replaced" }, { "inside/ok.txt", "ok" } }));
        std::filesystem::create_directories(Path("dest"));
        std::filesystem::create_directory_symlink(Path("outside"), Path("dest/link"));
        std::filesystem::create_symlink(Path("outside/kept.txt"), Path("dest/file"));

        // The refusal of one entry makes the whole result false but does not stop the others, as
        // the checks on file and inside/ok.txt show.
        EXPECT_FALSE(Extract(Path("links.pak"), Path("dest"))) << "an entry through a link is refused";
        EXPECT_FALSE(std::filesystem::exists(Path("outside/escaped.txt")));
        EXPECT_EQ(Read(Path("outside/kept.txt")), "kept") << "a link at an entry's own name is replaced, not written through";
        EXPECT_FALSE(std::filesystem::is_symlink(Path("dest/file")));
        EXPECT_EQ(Read(Path("dest/file")), "replaced");
        EXPECT_EQ(Read(Path("dest/inside/ok.txt")), "ok");
        const std::vector<std::string> errors = m_trace.Errors();
        // Searched for among all errors, so the test does not depend on the order in which entries
        // are unpacked.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [&](const std::string& error) { return error.find("symbolic link '" + Path("dest") + "/link'") != std::string::npos; }));

        // The link is still in place after the full extraction, so extracting the one entry meets
        // it again and must refuse it too.
        EXPECT_FALSE(ExtractOne(Path("links.pak"), "link/escaped.txt", Path("dest")));
        EXPECT_FALSE(std::filesystem::exists(Path("outside/escaped.txt")));
    }

    TEST_F(ArchiveComponentTest, ListingAMissingArchiveLeavesTheCallersList)
    {
        VQStd::vector<VQStd::string> entries{ "kept" };
        // Starts as true so that a false afterwards must come from the component; without a
        // handler the value would stay as it was.
        bool listed = true;
        ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string(Path("missing.pak").c_str()), entries);
        EXPECT_FALSE(listed);
        EXPECT_EQ(entries, (VQStd::vector<VQStd::string>{ "kept" }));
        EXPECT_EQ(m_trace.Errors().back(), "ArchiveComponent: Archive '" + Path("missing.pak") + "' does not exist!");
    }

    TEST_F(ArchiveComponentTest, WithoutTheComponentOnTheBusTheFutureStaysInvalid)
    {
        // With nobody on the bus the broadcast leaves the future as constructed. Callers therefore
        // have to ask valid() before get().
        m_component.Deactivate();
        std::future<bool> result;
        ArchiveCommandsBus::BroadcastResult(result, &ArchiveCommands::CreateArchive, VQStd::string("x.pak"), VQStd::string("dir"));
        EXPECT_FALSE(result.valid());
        m_component.Activate();
    }

    // An operation runs on a thread of its own with the component's services;
    // deactivating while it runs waits for it, so it ends with the services it
    // began with instead of finding them gone halfway.
    TEST_F(ArchiveComponentTest, DeactivatingWhileOperationsRunWaitsForThemToFinishWhole)
    {
        constexpr int Files = 60;
        std::vector<std::string> names;
        for (int i = 0; i < Files; ++i)
        {
            // Counting from 100 keeps the numbers three digits long, f100 to f159, so names is
            // already in the sorted order that Entries returns. Plain numbers would put f10 before
            // f2.
            names.push_back("f" + std::to_string(100 + i) + ".txt");
            Write("many/" + names.back(), std::string(4000, static_cast<char>('a' + i % 26)));
        }
        std::future<bool> created;
        ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive, VQStd::string(Path("many.pak").c_str()),
            VQStd::string(Path("many").c_str()));
        ASSERT_TRUE(created.valid());
        // Called while the operation may still be in the middle of the sixty files. Were the
        // services withdrawn without waiting, the remaining files would fail and the result below
        // would be false.
        m_component.Deactivate();
        EXPECT_TRUE(created.get()) << "every file was added with the services the operation began with";

        m_component.Activate();
        EXPECT_EQ(Entries(Path("many.pak")), names);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Components are normally deactivated before they go, but one destroyed while active, with an archive
    // being written for a caller, must neither stay on the bus nor leave the writing thread on freed memory.
    TEST_F(ArchiveComponentTest, ActivateAndDeactivateInEveryOrderLeaveOneComponentOnTheBusOrNone)
    {
        // Taken off the bus so that the handler counts below show only the components made by the
        // matrix.
        m_component.Deactivate();
        Write("tree/a.txt", std::string(20000, 'a'));
        Write("tree/b.txt", std::string(20000, 'b'));
        std::vector<std::future<bool>> inFlight;

        VqTest::LifecycleCalls<VqToolsFramework::ArchiveComponent> calls;
        calls.make = [] { return std::make_unique<VqToolsFramework::ArchiveComponent>(); };
        calls.start = [](VqToolsFramework::ArchiveComponent& component)
        {
            component.Activate();
            return ArchiveCommandsBus::HasHandlers();
        };
        calls.stop = [](VqToolsFramework::ArchiveComponent& component) { component.Deactivate(); };
        // Sums up what can be seen from outside as text, for example "1 on the bus, 0 asserts". A
        // component registered twice would show up as a higher count, and a bus call on a dead one
        // would go wrong here.
        calls.state = [this](VqToolsFramework::ArchiveComponent&)
        {
            std::size_t handlers = 0;
            // Returning true goes on to the next handler, which the count needs.
            ArchiveCommandsBus::EnumerateHandlers([&handlers](ArchiveCommands*) { ++handlers; return true; });
            VQStd::vector<VQStd::string> entries;
            bool listed = false;
            ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string("missing.pak"), entries);
            return std::to_string(handlers) + " on the bus" + (listed ? ", lists a missing archive" : "") + ", " +
                std::to_string(m_trace.Asserts().size()) + " asserts";
        };
        // The future is kept outside the component, so its result can still be read after the
        // component is gone. The number of earlier launches names the archive, which makes the
        // first one flight0.pak.
        calls.launchWork = [this, &inFlight](VqToolsFramework::ArchiveComponent&)
        {
            std::future<bool> created;
            ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive,
                VQStd::string(Path("flight" + std::to_string(inFlight.size()) + ".pak").c_str()), VQStd::string(Path("tree").c_str()));
            ASSERT_TRUE(created.valid());
            inFlight.push_back(std::move(created));
        };
        VqTest::RunLifecycleMatrix(calls);

        EXPECT_FALSE(ArchiveCommandsBus::HasHandlers()) << "a component destroyed while active stayed on the bus";
        // The message calls front() only when the check fails, that is, when there is an assert to
        // show.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        ASSERT_EQ(inFlight.size(), 1u);
        // The component that began this archive no longer exists, yet the result has to arrive and
        // be true.
        EXPECT_TRUE(inFlight.front().get()) << "the archive being written when its component went was written whole";
        m_component.Activate();
        EXPECT_EQ(Entries(Path("flight0.pak")), (std::vector<std::string>{ "a.txt", "b.txt" }));
    }
    // One thread deactivates the component and is held inside, taking it off the bus while a request is still being
    // answered on a third thread (its report holds it); meanwhile the component is destroyed on another thread. The
    // destruction must wait for that deactivation: gone before it, the component would leave the bus only after its
    // parts were destroyed, under the request still inside it, and the deactivating thread would finish on freed
    // memory. Runs in a child process, where such a use ends the child instead of the test program.
    TEST_F(ArchiveComponentTest, DestroyedWhileAnotherThreadIsInsideItsDeactivateItWaitsForThatThread)
    {
        // Done before the child starts, so that the component made inside it is the only one on
        // its bus.
        m_component.Deactivate();
        const auto run = [&]()
        {
            // Ends the child with code 3 after twenty seconds, so that threads waiting for each
            // other show up as a failed test and not as one that hangs.
            std::thread([]() {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::_Exit(3);
            }).detach();
            // Counts asserts besides hearing the errors, because the verdict at the end also
            // requires that none was made.
            struct Listener : ReportListener
            {
                std::atomic<int> m_asserts{ 0 };
                void Assert(const char*, int, const char*, const char*, ...) override { ++m_asserts; }
            };
            PoisonedOnDestruction component;
            component.Make().Activate();
            std::mutex mutex;
            std::condition_variable changed;
            bool heard = false;
            bool release = false;
            Listener listener;
            // Holds the asking thread inside its request: it announces that it got there, then
            // waits until release is set. The request thus stays in progress on the bus for as
            // long as the test needs.
            listener.m_heard = [&]
            {
                std::unique_lock<std::mutex> lock(mutex);
                heard = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            };
            std::atomic<bool> listed{ true };
            std::thread asking([&]() {
                VQStd::vector<VQStd::string> entries;
                // Both flags start as true, so only an actual refusal by the component can turn
                // listed to false.
                bool result = true;
                ArchiveCommandsBus::BroadcastResult(result, &ArchiveCommands::ListFilesInArchive, VQStd::string(Path("missing.pak").c_str()), entries);
                listed = result;
            });
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Goes on only when the request is known to be inside the component; deactivating
                // earlier might find the bus free.
                changed.wait(lock, [&] { return heard; });
            }
            // Taken before the destroying thread starts, because the holder clears its own pointer
            // while the other thread is still at work.
            VqToolsFramework::ArchiveComponent* const live = &component.Get();
            std::thread inside([live]() { live->Deactivate(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // inside waits for the bus the request holds
            std::thread destroying([&]() { component.Destroy(); });
            // Nothing signals that a thread has begun to wait, so each one is given 50
            // milliseconds to get there.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Lets the request finish first; then the deactivation can complete, and only
                // after that the destruction.
                release = true;
                changed.notify_all();
            }
            // All three threads are joined before the verdict, so the values it reads no longer
            // change.
            asking.join();
            inside.join();
            destroying.join();
            const bool sound = !listed && component.Destroyed() && !ArchiveCommandsBus::HasHandlers() && listener.m_asserts == 0;
            // Leaves at once, without running destructors or exit handlers in the child. Code 0
            // means sound, 4 a wrong final state, and 3 comes from the timer above.
            std::_Exit(sound ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: destroyed on the bus; a signal: freed memory was used";
        // The child worked on its own copy of the process, so here only the fixture's component
        // has to be activated again.
        m_component.Activate();
    }
} // namespace
