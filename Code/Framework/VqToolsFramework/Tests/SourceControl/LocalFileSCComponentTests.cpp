/*
 * Tests a source control provider that works on plain files, with permissions and existence as its
 * only state. Requests are broadcast on SourceControlCommandBus, and their answers arrive later as
 * queued events of the tick bus. Single and Bulk turn this into a blocking call: they send the
 * request, then run the queue until the callback has stored its result. LocalFileSCTest supplies
 * the job manager, job context and active provider that this needs, and its lifecycle tests swap
 * that provider for their own. WildcardTest calls the static path functions directly, so it needs
 * just files on disk.
 */
#include <VqToolsFramework/SourceControl/LocalFileSCComponent.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerDesc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace LocalFileSCComponentTests
{
    using namespace VqToolsFramework;
    namespace fs = std::filesystem;

    constexpr VQ::u32 TrackedOnly = 0x80;
    // Also the answer for a path that doesn't exist: nothing is tracked there, and a file could be
    // written.
    constexpr VQ::u32 WriteableOnly = 0x02;
    // The two values above make 0x82, and the remaining 0x40 is the part for a file opened by the
    // user.
    constexpr VQ::u32 CheckedOut = 0xC2; // tracked, open by the user, writeable

    // Two workers let requests that are sent back to back run beside each other, as the tests with
    // several pending answers do.
    VQ::JobManagerDesc TwoWorkers()
    {
        VQ::JobManagerDesc desc;
        desc.m_workerThreads.resize(2);
        return desc;
    }

    class LocalFileSCTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The job context and the queuing of tick functions are set up before the provider
            // becomes active, so the first request finds both.
            VQ::JobContext::SetGlobalContext(&m_context);
            VQ::TickBus::AllowFunctionQueuing(true);
            m_component.Activate();
        }
        void TearDown() override
        {
            // The provider leaves the buses first, so no new request can reach it. Callbacks still
            // queued are then dropped, since they refer to variables of a test that has ended. The
            // global context is reset last, because m_context dies with the fixture.
            m_component.Deactivate();
            VQ::TickBus::ClearQueuedEvents();
            VQ::JobContext::SetGlobalContext(nullptr);
        }

        std::string Path(const std::string& relative) const { return m_temp.Path(relative); }
        void Write(const std::string& relative, const std::string& text = "x") const { m_temp.Write(relative, text); }
        void MakeReadOnly(const std::string& relative) const
        {
            // Removes the write bits of owner, group and others and leaves the rest of the
            // permissions as they are.
            fs::permissions(Path(relative), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        }

        //! Runs the tick until the answer arrives; the answer never comes inside the request.
        template<class Answer>
        void WaitFor(const std::optional<Answer>& answer)
        {
            // Callers may rely on the callback not running before their request returns, so an
            // answer that is already here counts as an error.
            EXPECT_FALSE(answer.has_value()) << "answered inside the request";
            // The limit of ten seconds ends a test whose answer is lost. A normal run leaves the
            // loop as soon as the answer is there.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!answer && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The queue is run on the test's own thread, so the callback writes the optional
                // on the thread that reads it, and no lock is needed.
                VQ::TickBus::ExecuteQueuedEvents();
            }
            ASSERT_TRUE(answer.has_value()) << "no answer";
        }

        using One = std::pair<bool, SourceControlFileInfo>;
        using Many = std::pair<bool, VQStd::vector<SourceControlFileInfo>>;

        // Takes a function that sends the request with the callback it is given, so one helper
        // serves requests with different arguments.
        One Single(const std::function<void(const SourceControlResponseCallback&)>& request)
        {
            std::optional<One> answer;
            request([&answer](bool success, SourceControlFileInfo info) { answer.emplace(success, info); });
            WaitFor(answer);
            // The assertion in WaitFor ends that function alone. Without an answer this returns a
            // pair with false, and the caller's expectations fail instead of reading an empty
            // optional.
            return answer.value_or(One{});
        }

        Many Bulk(const std::function<void(const SourceControlResponseCallbackBulk&)>& request)
        {
            std::optional<Many> answer;
            request([&answer](bool success, VQStd::vector<SourceControlFileInfo> infos) { answer.emplace(success, infos); });
            WaitFor(answer);
            return answer.value_or(Many{});
        }

        // Sorted, so the tests don't depend on the order in which a bulk answer lists its files.
        static std::vector<std::string> Paths(const VQStd::vector<SourceControlFileInfo>& infos)
        {
            std::vector<std::string> paths;
            for (const SourceControlFileInfo& info : infos)
            {
                paths.push_back(info.m_filePath.c_str());
            }
            std::sort(paths.begin(), paths.end());
            return paths;
        }

        VqTest::SettingsTempFolder m_temp;
        VqTest::RecordingTrace m_trace;
        // The order of these members matters: the context refers to the manager, and the
        // component, declared last, is destroyed before both.
        VQ::JobManager m_manager{ TwoWorkers() };
        VQ::JobContext m_context{ m_manager };
        LocalFileSCComponent m_component;
    };

    TEST(SourceControlFileInfo, ARecordNobodyAnsweredIsUnavailable)
    {
        const SourceControlFileInfo info("/some/file.txt");
        EXPECT_EQ(info.m_status, SourceControlStatus::Unavailable);
        // Pins the number behind the status as well as its name, so reordering the enumeration is
        // noticed.
        EXPECT_EQ(static_cast<int>(info.m_status), 3);
        EXPECT_EQ(info.m_flags, 0u);
        EXPECT_EQ(SourceControlSettingInfo().m_status, SourceControlSettingStatus::Invalid);
    }

    TEST_F(LocalFileSCTest, FileStatesComeFromTheFileSystem)
    {
        Write("writable.txt");
        struct Case
        {
            const char* m_file;
            VQ::u32 m_flags;
        };
        // A missing file is no error here. It is answered with success and status Ok, and just its
        // flags differ from those of an existing file.
        for (const Case& c : { Case{ "missing.txt", WriteableOnly }, Case{ "writable.txt", CheckedOut } })
        {
            SCOPED_TRACE(c.m_file);
            const std::string path = Path(c.m_file);
            // The three requests have the same signature, so one loop covers them. Without a
            // server there is nothing to revert or fetch, and the answer is the file's current
            // state.
            for (auto request : { &SourceControlCommands::GetFileInfo, &SourceControlCommands::RequestRevert, &SourceControlCommands::RequestLatest })
            {
                const One answer = Single([&](const auto& callback) { SourceControlCommandBus::Broadcast(request, path.c_str(), callback); });
                EXPECT_TRUE(answer.first);
                EXPECT_EQ(answer.second.m_status, SourceControlStatus::Ok);
                EXPECT_EQ(answer.second.m_flags, c.m_flags);
                EXPECT_EQ(answer.second.m_filePath, path.c_str());
            }
        }
    }

    // The file system's permissions decide; the super-user may write every file.
    bool MayWriteReadOnlyFiles() { return ::geteuid() == 0; }

    TEST_F(LocalFileSCTest, AReadOnlyFileIsTrackedAndCheckingItOutMakesItWritable)
    {
        if (MayWriteReadOnlyFiles())
        {
            GTEST_SKIP() << "run as the super-user, who may write read-only files";
        }
        Write("readonly.txt");
        MakeReadOnly("readonly.txt");
        const One status = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, Path("readonly.txt").c_str(), callback); });
        EXPECT_EQ(status.second.m_flags, TrackedOnly);

        // With true as the third argument the read-only source is left where it is. The call as a
        // whole succeeds, while the file's own record says Failed and carries no flags, so a
        // caller has to look at both.
        const One skipped = Single([&](const auto& callback)
            {
                SourceControlCommandBus::Broadcast(
                    &SourceControlCommands::RequestRenameExtended, Path("readonly.txt").c_str(), Path("moved.txt").c_str(), true, callback);
            });
        EXPECT_TRUE(skipped.first);
        EXPECT_EQ(skipped.second.m_status, SourceControlStatus::Failed);
        EXPECT_EQ(skipped.second.m_flags, 0u);
        EXPECT_TRUE(fs::exists(Path("readonly.txt")));

        const One edit = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, Path("readonly.txt").c_str(), false, callback); });
        EXPECT_TRUE(edit.first);
        EXPECT_EQ(edit.second.m_flags, CheckedOut);
        // The flags could be right by calculation alone, so the permission on disk is checked too.
        EXPECT_TRUE((fs::status(Path("readonly.txt")).permissions() & fs::perms::owner_write) != fs::perms::none);
    }

    TEST_F(LocalFileSCTest, CheckingOutAMissingFileCreatesNothing)
    {
        const One missing = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, Path("missing.txt").c_str(), false, callback); });
        EXPECT_TRUE(missing.first);
        // The request succeeds and describes the path as a missing file.
        EXPECT_EQ(missing.second.m_flags, WriteableOnly);
        EXPECT_FALSE(fs::exists(Path("missing.txt")));

        // The bulk form never expands wildcards.
        const Many bulk = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEditBulk, VQStd::unordered_set<VQStd::string>{ Path("*.txt").c_str() }, false, callback); });
        // A single answer whose path still holds the '*' shows that the pattern was taken as a
        // file name. The size is asserted first because the next line reads element 0.
        ASSERT_EQ(bulk.second.size(), 1u);
        EXPECT_EQ(bulk.second[0].m_filePath, Path("*.txt").c_str());
    }

    TEST_F(LocalFileSCTest, DeletesAndReportsEachFileOfAWildcard)
    {
        Write("a.txt");
        const One single =
            Single([&](const auto& callback) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestDelete, Path("a.txt").c_str(), callback); });
        EXPECT_TRUE(single.first);
        // After the deletion the answer describes the path as it is now, which is the state of a
        // missing file.
        EXPECT_EQ(single.second.m_flags, WriteableOnly);
        EXPECT_FALSE(fs::exists(Path("a.txt")));
        const One again =
            Single([&](const auto& callback) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestDelete, Path("a.txt").c_str(), callback); });
        // The boolean tells whether the deletion happened, the status whether the file's state
        // could be told. Deleting a file that is already gone fails in the first sense and is
        // still Ok in the second.
        EXPECT_FALSE(again.first);
        EXPECT_EQ(again.second.m_status, SourceControlStatus::Ok);

        Write("dir/one.txt");
        Write("dir/two.txt");
        MakeReadOnly("dir/two.txt"); // made writable first, or deleted outright by the super-user
        // Lies in the same folder but doesn't match "*.txt", so it must still be there afterwards.
        Write("dir/keep.bin");
        const Many bulk = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestDeleteBulk, Path("dir/*.txt").c_str(), callback); });
        EXPECT_TRUE(bulk.first);
        EXPECT_EQ(Paths(bulk.second), (std::vector<std::string>{ Path("dir/one.txt"), Path("dir/two.txt") }));
        EXPECT_TRUE(std::all_of(bulk.second.begin(), bulk.second.end(), [](const auto& info) { return info.m_status == SourceControlStatus::Ok; }));
        EXPECT_FALSE(fs::exists(Path("dir/two.txt"))) << "a read-only file is made writable before it is deleted";
        EXPECT_TRUE(fs::exists(Path("dir/keep.bin")));
    }

    TEST_F(LocalFileSCTest, RenamesOneFileOrEveryFileOfAPattern)
    {
        Write("src/a.txt", "a");
        const One moved = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, Path("src/a.txt").c_str(), Path("src/b.txt").c_str(), callback); });
        EXPECT_TRUE(moved.first);
        // A rename answers with the path of the destination, not with the one that was asked for.
        EXPECT_EQ(moved.second.m_filePath, Path("src/b.txt").c_str());
        EXPECT_EQ(moved.second.m_flags, CheckedOut);

        // A single rename creates no folder.
        const One noFolder = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, Path("src/b.txt").c_str(), Path("none/b.txt").c_str(), callback); });
        EXPECT_FALSE(noFolder.first);
        EXPECT_EQ(noFolder.second.m_status, SourceControlStatus::Failed);

        // The '*' of the source is filled per file and put into the destination: for data/x.txt it
        // is "x", which gives backup/new/x.bak.
        Write("data/x.txt");
        Write("data/y.txt");
        const Many bulk = Bulk([&](const auto& callback)
            {
                SourceControlCommandBus::Broadcast(
                    &SourceControlCommands::RequestRenameBulk, Path("data/*.txt").c_str(), Path("backup/new/*.bak").c_str(), callback);
            });
        EXPECT_TRUE(bulk.first);
        EXPECT_EQ(Paths(bulk.second), (std::vector<std::string>{ Path("backup/new/x.bak"), Path("backup/new/y.bak") }));
        EXPECT_TRUE(fs::exists(Path("backup/new/x.bak"))) << "the bulk form creates the destination's folders";

        // One wildcard in the source and two in the destination can't be paired. The request is
        // refused as a whole with no file records, and the files stay where they are.
        const Many mismatched = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRenameBulk, Path("backup/new/*.bak").c_str(), Path("*/*.txt").c_str(), callback); });
        EXPECT_FALSE(mismatched.first);
        EXPECT_TRUE(mismatched.second.empty());
        EXPECT_EQ(m_trace.Errors().back(), "LocalFileSCComponent: Source and destination paths must have the same number of wildcards.");
        EXPECT_TRUE(fs::exists(Path("backup/new/x.bak")));
    }

    TEST_F(LocalFileSCTest, ARenameNeverReplacesAFileAtItsDestination)
    {
        const auto contents = [this](const char* name) { return m_temp.Read(name); };
        // The files get different contents, so a replaced destination would be noticed even though
        // both paths still existed.
        Write("src/a.txt", "moving");
        Write("src/b.txt", "kept");
        const One single = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, Path("src/a.txt").c_str(), Path("src/b.txt").c_str(), callback); });
        EXPECT_FALSE(single.first);
        EXPECT_EQ(single.second.m_status, SourceControlStatus::Failed);
        EXPECT_EQ(contents("src/b.txt"), "kept");
        EXPECT_EQ(contents("src/a.txt"), "moving");

        // Of the two files just x.txt finds its destination taken. It must fail alone while y.txt
        // is moved.
        Write("data/x.txt", "new x");
        Write("data/y.txt", "new y");
        Write("out/x.txt", "old x");
        const Many bulk = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRenameBulk, Path("data/*.txt").c_str(), Path("out/*.txt").c_str(), callback); });
        ASSERT_EQ(bulk.second.size(), 2u);
        for (const SourceControlFileInfo& info : bulk.second)
        {
            // The record of the failed file is also named by its destination: were it data/x.txt,
            // this would be false and the comparison below would expect Ok.
            const bool taken = std::string(info.m_filePath.c_str()) == Path("out/x.txt");
            EXPECT_EQ(info.m_status, taken ? SourceControlStatus::Failed : SourceControlStatus::Ok) << info.m_filePath.c_str();
        }
        EXPECT_EQ(contents("out/x.txt"), "old x");
        EXPECT_EQ(contents("data/x.txt"), "new x");
        EXPECT_EQ(contents("out/y.txt"), "new y");
    }

    TEST_F(LocalFileSCTest, ABulkRenameMovesFilesWhoseNamesHoldABackslash)
    {
        // A backslash is a legal character of a name found on disk, not a separator of it.
        Write("data/a\\b.txt", "a");
        Write("data/c.txt", "c");
        const Many bulk = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRenameBulk, Path("data/*.txt").c_str(), Path("out/*.bak").c_str(), callback); });
        EXPECT_TRUE(bulk.first);
        // The '*' takes the whole of "a\b" as one piece of a name, and it arrives unchanged in
        // front of the new extension.
        EXPECT_EQ(Paths(bulk.second), (std::vector<std::string>{ Path("out/a\\b.bak"), Path("out/c.bak") }));
        EXPECT_TRUE(std::all_of(bulk.second.begin(), bulk.second.end(), [](const auto& info) { return info.m_status == SourceControlStatus::Ok; }));
        EXPECT_TRUE(fs::exists(Path("out/a\\b.bak")));
        EXPECT_FALSE(fs::exists(Path("data/a\\b.txt")));
        EXPECT_FALSE(fs::exists(Path("out/a"))) << "no folder is made from the part before the backslash";
    }

    TEST_F(LocalFileSCTest, WithoutAProviderNoCallbackIsCalledAndSettingsAreNeverAnswered)
    {
        bool called = false;
        // The provider is active at this point, so this shows that it leaves the question
        // unanswered, not that nobody heard it.
        m_component.GetConnectionSetting("port", [&called](const SourceControlSettingInfo&) { called = true; });
        EXPECT_FALSE(m_component.IsActive());
        EXPECT_EQ(m_component.GetSourceControlState(), SourceControlState::Disabled);
        // From here on no handler is on the command bus, and the broadcast goes nowhere.
        m_component.Deactivate();
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, Path("x").c_str(), [&called](bool, SourceControlFileInfo) { called = true; });
        // A short wait followed by one run of the queue gives a wrongly sent answer the chance to
        // arrive. Without it the check would pass too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(called);
        // Restores the state that the fixture had set up, which TearDown ends with its own
        // Deactivate.
        m_component.Activate();
    }

    // A provider destroyed while active, a file query of its still running, goes off the buses without a report
    // and the answer still reaches its caller.
    TEST_F(LocalFileSCTest, ActivateAndDeactivateInEveryOrderLeaveOneProviderOnTheBusesOrNone)
    {
        // The fixture's provider would keep the buses occupied and falsify the state check, so it
        // is taken off while the matrix runs providers of its own.
        m_component.Deactivate();
        Write("asked.txt");
        int answers = 0;

        VqTest::LifecycleCalls<LocalFileSCComponent> calls;
        calls.make = [] { return std::make_unique<LocalFileSCComponent>(); };
        calls.start = [](LocalFileSCComponent& component)
        {
            component.Activate();
            // Reports whether a provider is now on the command bus, which is how a start is judged
            // here.
            return SourceControlCommandBus::HasHandlers();
        };
        calls.stop = [](LocalFileSCComponent& component) { component.Deactivate(); };
        calls.state = [this](LocalFileSCComponent&)
        {
            // With a provider on both buses this reads "commands connection, 0 asserts", without
            // one "- -, 0 asserts". Counting the asserts in the state makes a report show up in
            // the step that caused it.
            return std::string(SourceControlCommandBus::HasHandlers() ? "commands" : "-") + " " +
                (SourceControlConnectionRequestBus::HasHandlers() ? "connection" : "-") + ", " + std::to_string(m_trace.Asserts().size()) +
                " asserts";
        };
        // Starts a file query whose answer is counted in a variable of the test, so it can still
        // be delivered once the provider is gone.
        calls.launchWork = [this, &answers](LocalFileSCComponent&)
        {
            SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, Path("asked.txt").c_str(),
                [&answers](bool success, SourceControlFileInfo) { answers += success ? 1 : 0; });
        };
        VqTest::RunLifecycleMatrix(calls);

        EXPECT_FALSE(SourceControlCommandBus::HasHandlers());
        EXPECT_FALSE(SourceControlConnectionRequestBus::HasHandlers());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        // No provider exists at this point. The queue is run here until the query it left behind
        // has been answered.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answers == 0 && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            VQ::TickBus::ExecuteQueuedEvents();
        }
        // Exactly one answer: the query is neither lost with its provider nor delivered twice.
        EXPECT_EQ(answers, 1);
        m_component.Activate();
    }

    TEST_F(LocalFileSCTest, ACompletionMayAskAgainDeactivateOrDestroyTheProviderAndQueuedAnswersStillArrive)
    {
        m_component.Deactivate();
        Write("asked.txt");
        // What the first answer's callback does while it is still running inside the provider's
        // delivery.
        enum class Inside
        {
            TheSameRequestAgain,
            AQuestionToTheProvider,
            Deactivate,
            Destroy,
        };
        const struct Row
        {
            const char* m_what;
            Inside m_inside;
        } rows[] = {
            { "the same request again", Inside::TheSameRequestAgain },
            { "a question to the provider", Inside::AQuestionToTheProvider },
            { "deactivating it", Inside::Deactivate },
            { "destroying it", Inside::Destroy },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            // Each row has a provider of its own, held by a pointer so that the callback can
            // destroy it.
            auto provider = std::make_unique<LocalFileSCComponent>();
            provider->Activate();
            const std::string path = Path("asked.txt");
            int answers = 0;
            int queuedAnswers = 0;
            SourceControlResponseCallback counted = [&queuedAnswers](bool, SourceControlFileInfo) { ++queuedAnswers; };
            // Captures itself by reference, which lets it send the same request with itself as the
            // callback. It is declared in the loop body and outlives the wait below. The row is
            // captured by value.
            SourceControlResponseCallback first = [&, row](bool success, SourceControlFileInfo info)
            {
                answers += success && info.m_filePath == path.c_str() ? 1 : 0;
                // Acts on the first good answer alone. In the row that asks again, the second
                // answer raises the count to 2 and returns here, which ends the chain.
                if (answers != 1)
                {
                    return;
                }
                switch (row.m_inside)
                {
                case Inside::TheSameRequestAgain:
                    SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, path.c_str(), first);
                    break;
                case Inside::AQuestionToTheProvider:
                    EXPECT_FALSE(provider->IsActive());
                    break;
                case Inside::Deactivate: provider->Deactivate(); break;
                // Destroys the provider during its own answer. Delivering the remaining answers
                // must therefore not need the provider any more.
                case Inside::Destroy: provider.reset(); break;
                }
            };
            // Two more requests whose answers may still be queued when the first answer acts.
            SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, path.c_str(), first);
            SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, path.c_str(), counted);
            // An edit next to a query, so that two kinds of request are pending. Both share the
            // counter, which has to reach 2 in each row.
            SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, path.c_str(), true, counted);

            // Asking again brings a second answer to the same callback. The other actions bring
            // none.
            const int expected = row.m_inside == Inside::TheSameRequestAgain ? 2 : 1;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Waits for both counters, since the first answer may act before, between or after the
            // counted ones.
            while ((answers < expected || queuedAnswers < 2) && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                VQ::TickBus::ExecuteQueuedEvents();
            }
            EXPECT_EQ(answers, expected);
            EXPECT_EQ(queuedAnswers, 2) << "an answer queued before the provider went was lost";
            // Asking again or asking a question leaves the provider active, while the other two
            // actions have taken it off the bus.
            const bool onTheBus = row.m_inside == Inside::TheSameRequestAgain || row.m_inside == Inside::AQuestionToTheProvider;
            EXPECT_EQ(SourceControlCommandBus::HasHandlers(), onTheBus);
            // In the first two rows this destroys a provider that is still active, and the
            // destructor has to take it off the bus. After Destroy the pointer is already empty
            // and nothing happens.
            provider.reset();
            EXPECT_FALSE(SourceControlCommandBus::HasHandlers());
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        m_component.Activate();
    }

    class WildcardTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The set has an extension in capitals, files one and two folders deep, a hidden file,
            // and the folder "abc" whose name starts like the file "a.txt". Each serves a pattern
            // below.
            for (const char* file : { "a.txt", "b.TXT", "c.bin", "sub/x.txt", "sub/deep/y.txt", "abc/z.txt", "other/x.txt", ".hidden" })
            {
                m_temp.Write(std::string("data/") + file, "x");
            }
        }
        std::vector<std::string> Files(const std::string& pattern) const
        {
            std::vector<std::string> files;
            for (const QString& file : LocalFileSCComponent::GetFiles(QString::fromStdString(m_temp.Path(pattern))))
            {
                // Cuts off the temporary folder and "data/", so expectations can be written as
                // short relative paths. Patterns must therefore start with "data/".
                files.push_back(file.toStdString().substr(m_temp.Path("data/").size()));
            }
            std::sort(files.begin(), files.end());
            return files;
        }
        VqTest::SettingsTempFolder m_temp;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(WildcardTest, ExpandsStarsPerLevelAndThreeDotsBelow)
    {
        // The files in the folders are not listed, because '*' stays within one level.
        EXPECT_EQ(Files("data/*.txt"), (std::vector<std::string>{ "a.txt", "b.TXT" })) << "names match whatever their case";
        // Here '*' stands for exactly one folder: both files named x.txt are found, each directly
        // in a folder below data.
        EXPECT_EQ(Files("data/*/x.txt"), (std::vector<std::string>{ "other/x.txt", "sub/x.txt" }));
        // Three dots take each file at any depth, the hidden one included.
        EXPECT_EQ(Files("data/..."),
            (std::vector<std::string>{ ".hidden", "a.txt", "abc/z.txt", "b.TXT", "c.bin", "other/x.txt", "sub/deep/y.txt", "sub/x.txt" }));
        // The dots continue the name begun by "a" and may cross a folder: they stand for ".txt" in
        // one result and for "bc/z.txt" in the other.
        EXPECT_EQ(Files("data/a..."), (std::vector<std::string>{ "a.txt", "abc/z.txt" }));
        // A path without wildcards yields itself if the file exists, and nothing otherwise.
        EXPECT_EQ(Files("data/c.bin"), (std::vector<std::string>{ "c.bin" }));
        EXPECT_TRUE(Files("data/missing.bin").empty());

        QString folder, level, remainder;
        // Cuts at the first level that holds a wildcard: the fixed folder with its slash, that
        // level, and the rest. The rest may hold wildcards of its own, so expansion can repeat the
        // split level by level.
        ASSERT_TRUE(LocalFileSCComponent::SplitWildcardPath("/data/a*/b/*.txt", folder, level, remainder));
        EXPECT_EQ(folder, "/data/");
        EXPECT_EQ(level, "a*");
        EXPECT_EQ(remainder, "b/*.txt");
        // False tells the caller that there is no wildcard to expand.
        EXPECT_FALSE(LocalFileSCComponent::SplitWildcardPath("/data/plain.txt", folder, level, remainder));
    }

    TEST_F(WildcardTest, OnlyStarsAndThreeDotsAreWildcards)
    {
        // Each special name has a neighbour that would be caught if its characters were pattern
        // syntax: "[1]" as a set would match a1x.txt, and '?' as a single character would match
        // aXbz.txt.
        for (const char* file : { "q/a[1]x.txt", "q/a1x.txt", "q/a?bz.txt", "q/aXbz.txt", "q/]z.txt" })
        {
            m_temp.Write(std::string("data/") + file, "x");
        }
        EXPECT_EQ(Files("data/q/a[1]*"), (std::vector<std::string>{ "q/a[1]x.txt" }));
        EXPECT_EQ(Files("data/q/a?b*"), (std::vector<std::string>{ "q/a?bz.txt" }));
        EXPECT_EQ(Files("data/q/]*"), (std::vector<std::string>{ "q/]z.txt" }));
        EXPECT_EQ(Files("data/q/a[1]..."), (std::vector<std::string>{ "q/a[1]x.txt" }));
        // With '?' taken literally, "a?b*" leaves "z.txt" for the '*', and that is all the
        // destination takes over.
        EXPECT_EQ(LocalFileSCComponent::ResolveWildcardDestination(m_temp.Path("data/q/a?bz.txt").c_str(),
                      m_temp.Path("data/q/a?b*").c_str(), m_temp.Path("data/r/*").c_str()),
            m_temp.Path("data/r/z.txt").c_str()) << "each file found has a destination";
    }

    TEST_F(WildcardTest, ResolvesWhereARenameMovesEachFile)
    {
        struct Case
        {
            const char* m_file;
            const char* m_source;
            const char* m_destination;
            const char* m_expected;
        };
        // Traced by row: '*' carries "x" to the new folder; "..." carries "a/b.txt" with its
        // folder; letters match in either case, but "X" keeps its spelling; parentheses are plain
        // characters, and a destination without an extension gets none; a source without wildcards
        // yields the destination as it stands.
        const Case cases[] = {
            { "/data/a/x.txt", "/data/a/*.txt", "/data/b/*.bak", "/data/b/x.bak" },
            { "/data/a/b.txt", "/data/...", "/backup/...", "/backup/a/b.txt" },
            { "/data/A/X.TXT", "/data/a/*.txt", "/d/*.bak", "/d/X.bak" },
            { "/data/(1)/x.txt", "/data/(1)/*.txt", "/d/*", "/d/x" },
            { "/data/plain.txt", "/data/plain.txt", "/data/other.txt", "/data/other.txt" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(LocalFileSCComponent::ResolveWildcardDestination(c.m_file, c.m_source, c.m_destination), c.m_expected) << c.m_file;
        }
        // A combination that can't be resolved gives an empty path and an error. A caller has to
        // check for the empty path before renaming. Just the start of the message is compared.
        EXPECT_EQ(LocalFileSCComponent::ResolveWildcardDestination("/data/ab/c/d.txt", "/data/a*/...", "/x/*/..."), "");
        EXPECT_TRUE(m_trace.Errors().back().starts_with("LocalFileSCComponent: Wildcard cannot match across directory levels."));
    }

    TEST_F(WildcardTest, AFileFoundWhateverTheCaseOfItsLettersHasADestination)
    {
        // The listing ignores the case of every letter, not only of ASCII ones; a file it finds that the
        // destination could not be worked out for would be renamed to a name holding a literal '*'.
        m_temp.Write("data/u/\xC3\x84" "b.txt", "x"); // "Äb.txt"
        m_temp.Write("data/u/\xC3\xA9t\xC3\xA9/f.txt", "x"); // "été/f.txt"
        // The literal is split before "b.txt" because 'b' is a hexadecimal digit and would
        // otherwise be read as part of the escape. In "\xC3\xA9t" no split is needed, as 't' is
        // not one.
        EXPECT_EQ(Files("data/u/\xC3\xA4*.txt"), (std::vector<std::string>{ "u/\xC3\x84" "b.txt" })); // "ä*.txt"
        EXPECT_EQ(Files("data/u/\xC3\x89*/*.txt"), (std::vector<std::string>{ "u/\xC3\xA9t\xC3\xA9/f.txt" })); // "É*/*.txt"
        // Holds paths relative to the temporary folder. The loop completes all four, the expected
        // one included.
        struct Case
        {
            std::string m_file;
            std::string m_source;
            std::string m_destination;
            std::string m_expected;
        };
        // In the first row "ä" matches "Ä" and the '*' holds just "b", giving b.bak. In the second
        // "É" matches the first letter of "été", so the '*' holds "té" with its own spelling, and
        // the file's '*' holds "f".
        const Case cases[] = {
            { "data/u/\xC3\x84" "b.txt", "data/u/\xC3\xA4*.txt", "data/r/*.bak", "data/r/b.bak" },
            { "data/u/\xC3\xA9t\xC3\xA9/f.txt", "data/u/\xC3\x89*/*.txt", "data/r/*/*.bak", "data/r/t\xC3\xA9/f.bak" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(std::string(LocalFileSCComponent::ResolveWildcardDestination(
                                      m_temp.Path(c.m_file).c_str(), m_temp.Path(c.m_source).c_str(), m_temp.Path(c.m_destination).c_str())
                                      .c_str()),
                m_temp.Path(c.m_expected))
                << c.m_file;
        }
    }

    TEST_F(WildcardTest, NamesFoundOnDiskAreTakenAsTheyAre)
    {
        // '*', "..." and '\\' are legal in names here; a folder found by one level is not a pattern for the next.
        for (const char* file : { "*/x.txt", ".../x.txt", "b\\s/x.txt" })
        {
            m_temp.Write(std::string("data/") + file, "x");
        }
        // Each file appears once. If the folder named "*" were expanded again as a pattern, the
        // files of its neighbours would be listed a second time.
        EXPECT_EQ(Files("data/*/x.txt"), (std::vector<std::string>{ "*/x.txt", ".../x.txt", "b\\s/x.txt", "other/x.txt", "sub/x.txt" }));
        // The dots find the same five files, the folder that is itself named "..." included.
        EXPECT_EQ(Files("data/.../x.txt"), (std::vector<std::string>{ "*/x.txt", ".../x.txt", "b\\s/x.txt", "other/x.txt", "sub/x.txt" }));
        // The first '*' holds "a*b" and the second "c". Filling the destination by searching for
        // the next '*' in the text already filled would hit the one in "a*b" and put "c" there.
        EXPECT_EQ(LocalFileSCComponent::ResolveWildcardDestination("/d/a*b_c.txt", "/d/*_*.txt", "/e/*-*.bak"), "/e/a*b-c.bak")
            << "a '*' taken from the file's name is not the next wildcard of the destination";
    }
} // namespace LocalFileSCComponentTests

namespace LocalFileSCComponentTests
{
    //! A link whose target is gone is still an entry at the destination: a rename onto it would lose the link.
    TEST_F(LocalFileSCTest, ARenameNeverReplacesALinkAtItsDestination)
    {
        Write("src/a.txt", "moving");
        Write("data/x.txt", "new x");
        fs::create_directories(Path("out"));
        // The target doesn't exist, and a plain existence check follows the link and reports no
        // file. The provider has to look at the entry itself to see that the destination is taken.
        fs::create_symlink(Path("gone/a.txt"), Path("src/link.txt"));
        fs::create_symlink(Path("gone/x.txt"), Path("out/x.txt"));
        const One single = Single([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, Path("src/a.txt").c_str(), Path("src/link.txt").c_str(), callback); });
        EXPECT_FALSE(single.first);
        EXPECT_EQ(single.second.m_status, SourceControlStatus::Failed);
        const Many bulk = Bulk([&](const auto& callback)
            { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRenameBulk, Path("data/*.txt").c_str(), Path("out/*.txt").c_str(), callback); });
        ASSERT_EQ(bulk.second.size(), 1u);
        EXPECT_EQ(bulk.second[0].m_status, SourceControlStatus::Failed);
        for (const char* link : { "src/link.txt", "out/x.txt" })
        {
            // symlink_status looks at the link without following it, so this holds for a dangling
            // link and would fail if a moved file had taken its place.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path(link)))) << link;
        }
        // The sources must also be left in place with their contents, so a refused rename loses
        // nothing on either side.
        EXPECT_EQ(m_temp.Read("src/a.txt"), "moving");
        EXPECT_EQ(m_temp.Read("data/x.txt"), "new x");
    }
} // namespace LocalFileSCComponentTests
