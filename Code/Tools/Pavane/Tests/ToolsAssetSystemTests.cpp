// The tools' asset system against the real stand-in asset processor on a free
// loopback port: the path conversions and their cache, the asset database the
// location names, the jobs, the source-file notices, and what the tools answer
// when nobody listens or the processor dies while a caller waits.

#include "PavaneProject.h"

#include <VqToolsFramework/Asset/AssetSystemComponent.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseSchema.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Component/TickBus.h>

#include <Tests/Support/WaitFor.h>

#include <cstdio>
#include <fstream>
#include <future>

#include <signal.h>

namespace
{
    using namespace VqFramework::AssetSystem;
    namespace Tools = VqToolsFramework::AssetSystem;
    namespace fs = std::filesystem;
    using PavaneTest::PavaneProject;

    //! What reaches the notification bus, in its order.
    class NotificationRecorder : public Tools::AssetSystemNotificationBus::Handler
    {
    public:
        // Connected for the object's whole lifetime, so a test that creates the recorder before
        // its first request also sees a notice delivered too early.
        NotificationRecorder() { BusConnect(); }
        ~NotificationRecorder() override { BusDisconnect(); }
        void SourceFileChanged(VQStd::string path, VQStd::string folder, VQ::Uuid uuid) override { Add("changed", path, folder, uuid); }
        void SourceFileRemoved(VQStd::string path, VQStd::string folder, VQ::Uuid uuid) override { Add("removed", path, folder, uuid); }
        void SourceFileFailed(VQStd::string path, VQStd::string folder, VQ::Uuid uuid) override { Add("failed", path, folder, uuid); }

        // Paths are kept as std::string copies, so they compare directly with literals and gtest
        // prints them readably. The kind and the path share one text, while folder and uuid stay
        // apart for tests that check them separately.
        struct Event
        {
            std::string m_text;
            std::string m_folder;
            VQ::Uuid m_uuid;
        };
        std::vector<Event> m_events;

        // Leaves out folder and uuid, so that one vector comparison checks the kind, path, number
        // and order of the notices.
        std::vector<std::string> Texts() const
        {
            std::vector<std::string> texts;
            for (const Event& event : m_events)
            {
                texts.push_back(event.m_text);
            }
            return texts;
        }

    private:
        // Joins kind and path with one space: "removed" and "Assets/Importer/good.usda" become
        // "removed Assets/Importer/good.usda". Events are appended and not cleared here, so a
        // later comparison must list the earlier ones too.
        void Add(const char* kind, const VQStd::string& path, const VQStd::string& folder, const VQ::Uuid& uuid)
        {
            m_events.push_back({ std::string(kind) + " " + path.c_str(), folder.c_str(), uuid });
        }
    };

    //! Names the database the tools' readers open, as the editor does with the processor's answer.
    class DatabaseLocation : public VqToolsFramework::AssetDatabase::AssetDatabaseRequestsBus::Handler
    {
    public:
        // The location is stored before the bus is joined, so a request cannot reach the handler
        // while the member is still empty. The object must stay alive for as long as a reader may
        // ask where the database is.
        explicit DatabaseLocation(VQStd::string location)
            : m_location(std::move(location))
        {
            BusConnect();
        }
        ~DatabaseLocation() override { BusDisconnect(); }
        bool GetAssetDatabaseLocation(VQStd::string& location) override
        {
            location = m_location;
            return true;
        }

    private:
        VQStd::string m_location;
    };

    // Each test gets a fresh project and cache from the base fixture and its own tools component
    // on top. Requests through Ask or the request bus go past m_tools, which lets a test compare
    // the processor's present answer with what the tools have cached.
    class ToolsAssetSystemOverLoopback : public PavaneProject
    {
    protected:
        // The base goes first because the reflection below uses its m_context. The component is
        // reflected before it is initialised and activated.
        void SetUp() override
        {
            PavaneProject::SetUp();
            Tools::AssetSystemComponent::Reflect(&m_context.Get());
            m_tools.Init();
            m_tools.Activate();
        }
        // Runs in the reverse order of SetUp. The component is deactivated first, and then
        // whatever is still queued for the system tick is dropped, so that it cannot run in a
        // later test. The base is torn down last.
        void TearDown() override
        {
            m_tools.Deactivate();
            VQ::SystemTickBus::ClearQueuedEvents();
            PavaneProject::TearDown();
        }

        //! Deletes or moves a source through the processor, as the asset browser does.
        void Change(AssetChangeReportRequest::ChangeType type, const fs::path& from, const fs::path& to = {})
        {
            // Ask hands back the processor's response, so when this returns the change has been
            // answered and callers can check its effects without waiting. For a deletion the
            // destination stays empty.
            AssetChangeReportRequest request(VQStd::string(from.c_str()), VQStd::string(to.c_str()), type, false);
            EXPECT_TRUE(Ask<AssetChangeReportResponse>(request).m_success) << from;
        }

        //! True once the processor's socket holds bytes it has not read: a request is in flight.
        bool RequestWaitsAtTheProcessor() const
        {
            // Linux lists its IPv4 TCP sockets here with their queue sizes, so the processor's
            // socket can be watched without its cooperation. If the table cannot be opened the
            // loop finds no line and the answer is false.
            std::ifstream table("/proc/net/tcp");
            std::string line;
            std::getline(table, line); // the heading
            while (std::getline(table, line))
            {
                unsigned localPort = 0;
                unsigned state = 0;
                unsigned received = 0;
                // The starred fields are read and dropped, leaving three hexadecimal values: local
                // port, state and receive queue. A line "0: 0100007F:1F90 0100007F:C350 01
                // 00000000:0000002C" gives port 8080, state 1 (established) and 44 unread bytes.
                // Matching the local port picks the processor's end of the connection, since the
                // client's end has that port as its remote one, and the state leaves out the
                // listening socket.
                if (std::sscanf(line.c_str(), " %*u: %*x:%x %*x:%*x %x %*x:%x", &localPort, &state, &received) == 3 && localPort == m_port &&
                    state == 1 && received > 0)
                {
                    return true;
                }
            }
            return false;
        }

        // Canonical, because the answers are compared as text and a link in the temporary
        // directory's path would make equal folders differ.
        std::string Project() const { return fs::canonical(m_project).string(); }
        // Only the project folder is resolved, and the relative part is appended afterwards. This
        // way the path can still be built for a source that has been moved or deleted.
        std::string Source(const char* relative) const { return (fs::canonical(m_project) / relative).string(); }

        Tools::AssetSystemComponent m_tools;
    };

    TEST_F(ToolsAssetSystemOverLoopback, PathConversionsAreTheProcessorsAnswers)
    {
        // A fatal failure inside a helper only leaves the helper. The wrapper ends the test as
        // well, so that nothing below runs without a connection.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        const std::string good = Source("Assets/Importer/good.usda");
        const std::string outside = (m_root / "outside.usda").string();

        struct ProductCase
        {
            std::string m_path;
            bool m_resolved;
            std::string m_output; // a path the processor could not resolve is still its answer
        };
        for (const ProductCase& c : { ProductCase{ good, true, "assets/importer/good.usda" }, ProductCase{ outside, false, "" } })
        {
            // A value no answer could contain shows that the call wrote its output. For the
            // outside path the result must be the empty string, not this leftover.
            VQStd::string relative = "stale";
            EXPECT_EQ(m_tools.GetRelativeProductPathFromFullSourceOrProductPath(VQStd::string(c.m_path.c_str()), relative), c.m_resolved) << c.m_path;
            EXPECT_EQ(std::string(relative.c_str()), c.m_output) << c.m_path;
        }

        struct SourceCase
        {
            std::string m_path;
            bool m_resolved;
            std::string m_relative;
            std::string m_root;
        };
        // The relative source path keeps the case of the file on disk,
        // "Assets/Importer/good.usda", where the product path above is its lower-case form. The
        // root is the project folder, so root and relative path together give the input again.
        for (const SourceCase& c : { SourceCase{ good, true, "Assets/Importer/good.usda", Project() }, SourceCase{ outside, false, "", "" } })
        {
            VQStd::string relative = "stale";
            VQStd::string root = "stale";
            EXPECT_EQ(m_tools.GenerateRelativeSourcePath(VQStd::string(c.m_path.c_str()), relative, root), c.m_resolved) << c.m_path;
            EXPECT_EQ(std::string(relative.c_str()), c.m_relative) << c.m_path;
            EXPECT_EQ(std::string(root.c_str()), c.m_root) << c.m_path;
        }

        VQStd::string full = "stale";
        EXPECT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full));
        EXPECT_EQ(std::string(full.c_str()), good);
        // The output still holds the path of good.usda from the call before, so finding it empty
        // afterwards shows that a failed lookup clears it.
        EXPECT_FALSE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/missing.usda", full));
        EXPECT_TRUE(full.empty());

        // A path that does not resolve is a normal answer and must not be reported. The message
        // after << is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }

    TEST_F(ToolsAssetSystemOverLoopback, JobsAreTheRunsTheProcessorMadeOfASource)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        AssetStatus status = AssetStatus_Unknown;
        // Sent over the bus directly so that the failure itself can be checked. The status starts
        // as unknown, so a request that nobody answered would not pass for a failed compile.
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
        Compile("Assets/Importer/good.usda"); // a second run of the same job

        const auto goodJobs = m_tools.GetAssetJobsInfo("Assets/Importer/good.usda", false);
        ASSERT_TRUE(goodJobs.IsSuccess());
        // Two runs of the same source leave one job: the second run replaces the first instead of
        // adding an entry.
        ASSERT_EQ(goodJobs.GetValue().size(), 1u);
        const Tools::JobInfo& job = goodJobs.GetValue()[0];
        EXPECT_EQ(job.m_sourceFile, "Assets/Importer/good.usda");
        EXPECT_EQ(std::string(job.m_watchFolder.c_str()), Project());
        EXPECT_EQ(job.m_platform, "pc");
        EXPECT_EQ(job.m_jobKey, "Stage");
        EXPECT_EQ(job.m_status, Tools::JobStatus::Completed);
        // The run key counts runs across sources: good.usda took 1, bad.usda 2 and the second run
        // of good.usda 3. A rerun therefore gives the job a new key.
        EXPECT_EQ(job.m_jobRunKey, 3u);

        // Asked by full path here, where good.usda was asked by its path relative to the project.
        // Both forms must find the source.
        const auto badJobs = m_tools.GetAssetJobsInfo(VQStd::string(Source("Assets/Importer/bad.usda").c_str()), true);
        ASSERT_TRUE(badJobs.IsSuccess());
        ASSERT_EQ(badJobs.GetValue().size(), 1u);
        EXPECT_EQ(badJobs.GetValue()[0].m_status, Tools::JobStatus::Failed);
        EXPECT_EQ(badJobs.GetValue()[0].m_errorCount, 1);

        // The source's uuid is the guid of its product's id.
        const auto byId = m_tools.GetAssetJobsInfoByAssetID(ProductId("assets/importer/good.usda"), false, true);
        ASSERT_TRUE(byId.IsSuccess());
        ASSERT_EQ(byId.GetValue().size(), 1u);
        // The count alone would also be right for the job of bad.usda. The equal hash shows that
        // the id led to the same job as the path did.
        EXPECT_EQ(byId.GetValue()[0].GetHash(), job.GetHash());

        const auto byKey = m_tools.GetAssetJobsInfoByJobKey("Stage", false);
        ASSERT_TRUE(byKey.IsSuccess());
        // One job for each compiled source; the two runs of good.usda count once.
        EXPECT_EQ(byKey.GetValue().size(), 2u);
        const auto folded = m_tools.GetAssetJobsStatusByJobKey("Stage", false);
        ASSERT_TRUE(folded.IsSuccess());
        // The key covers one completed and one failed job, and a single failure decides the status
        // given for all of them.
        EXPECT_EQ(folded.GetValue(), Tools::JobStatus::Failed);

        // A stage of the project no one asked for has no job yet; a path outside it is no source at all.
        const auto later = m_tools.GetAssetJobsInfo("Assets/Importer/later.usda", false);
        // Success with an empty list means a known source without jobs, and a failed outcome means
        // the question could not be answered. Callers must keep the two apart.
        ASSERT_TRUE(later.IsSuccess());
        EXPECT_TRUE(later.GetValue().empty());
        EXPECT_FALSE(m_tools.GetAssetJobsInfo(VQStd::string((m_root / "outside.usda").c_str()), false).IsSuccess());
        EXPECT_FALSE(m_tools.GetAssetJobsInfoByAssetID(VQ::Data::AssetId(), false, true).IsSuccess());
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    TEST_F(ToolsAssetSystemOverLoopback, TheDatabaseTheLocationNamesHoldsTheJobsAndProductsTheProcessorReports)
    {
        namespace Db = VqToolsFramework::AssetDatabase;
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda");
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));

        VQStd::string location;
        ASSERT_TRUE(m_tools.GetAbsoluteAssetDatabaseLocation(location));
        // The answer is absolute even if the cache was given as a relative path, so the expected
        // side is made absolute before comparing.
        EXPECT_EQ(fs::path(location.c_str()), fs::absolute(m_cache) / "assetdb.sqlite");
        // Must exist before the database is opened, because the connection learns its file from
        // this handler. It is a named variable because a temporary would leave the bus at the end
        // of the statement.
        const DatabaseLocation named(location);
        Db::AssetDatabaseConnection database;
        ASSERT_TRUE(database.OpenDatabase()) << (m_trace.Errors().empty() ? "" : m_trace.Errors().front());

        // The project is the one scan folder, shown by its folder's name.
        std::vector<std::string> displayNames;
        // Returning true asks for the next row. A second scan folder would therefore appear as a
        // second name and fail the comparison.
        EXPECT_TRUE(database.QueryScanFoldersTable([&](Db::ScanFolderDatabaseEntry& entry) { displayNames.push_back(entry.m_displayName.c_str()); return true; }));
        EXPECT_EQ(displayNames, std::vector<std::string>{ fs::path(Project()).filename().string() });

        // Every job the processor answers with is the job its database holds.
        const auto jobs = m_tools.GetAssetJobsInfoByJobKey("Stage", false);
        ASSERT_TRUE(jobs.IsSuccess());
        ASSERT_EQ(jobs.GetValue().size(), 2u);
        for (const Tools::JobInfo& answered : jobs.GetValue())
        {
            std::vector<Tools::JobInfo> stored;
            // The run key from the answer is the link to the stored row, so it is not compared
            // again below. Exactly one row must match, and the assertion on the count also guards
            // the access to stored[0].
            EXPECT_TRUE(database.QueryJobInfoByJobRunKey(answered.m_jobRunKey, [&](Tools::JobInfo& job) { stored.push_back(job); return true; }));
            ASSERT_EQ(stored.size(), 1u) << answered.m_sourceFile.c_str();
            EXPECT_EQ(stored[0].m_sourceFile, answered.m_sourceFile);
            EXPECT_EQ(stored[0].m_watchFolder, answered.m_watchFolder);
            EXPECT_EQ(stored[0].m_platform, answered.m_platform);
            EXPECT_EQ(stored[0].m_builderUuid, answered.m_builderUuid);
            EXPECT_EQ(stored[0].m_jobKey, answered.m_jobKey);
            EXPECT_EQ(stored[0].m_status, answered.m_status);
            EXPECT_EQ(stored[0].m_jobID, answered.m_jobID);
            EXPECT_EQ(stored[0].m_errorCount, answered.m_errorCount);
        }

        // Only the stage that compiled has a product, named under its platform, with its source's uuid.
        const auto productsOf = [&](const char* source)
        {
            std::vector<std::string> names;
            // The expectations in the callback run once for each row found. A source without a
            // product yields no rows and so an empty list, which is the result expected for
            // bad.usda.
            database.QueryCombinedBySourceName(source,
                [&](Db::CombinedDatabaseEntry& entry)
                {
                    EXPECT_EQ(entry.m_sourceGuid, ProductId("assets/importer/good.usda").m_guid);
                    EXPECT_EQ(std::string(entry.m_scanFolder.c_str()), Project());
                    names.push_back(entry.m_productName.c_str());
                    return true;
                });
            return names;
        };
        // The stored name is the platform, a slash and the product path: "pc/" before
        // "assets/importer/good.usda". ProductId takes the path without the platform.
        EXPECT_EQ(productsOf("Assets/Importer/good.usda"), std::vector<std::string>{ "pc/assets/importer/good.usda" });
        EXPECT_TRUE(productsOf("Assets/Importer/bad.usda").empty());

        // A deleted source has left the database by the time the processor answers.
        Change(AssetChangeReportRequest::ChangeType::Delete, m_project / "Assets/Importer/good.usda");
        std::vector<std::string> sources;
        // Read through the connection opened before the deletion, which must see what the
        // processor has written since. The source that failed to compile keeps its row although it
        // has no product.
        EXPECT_TRUE(database.QuerySourcesTable([&](Db::SourceDatabaseEntry& entry) { sources.push_back(entry.m_sourceName.c_str()); return true; }));
        EXPECT_EQ(sources, std::vector<std::string>{ "Assets/Importer/bad.usda" });
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(ToolsAssetSystemOverLoopback, AFileAtTheDatabasesPlaceThatIsNoneOfOursIsLeftAndNoLocationIsGiven)
    {
        const std::string foreign = "not a database, but somebody's file";
        fs::create_directories(m_cache);
        // Written before the processor is connected, so that it finds the foreign file in place
        // when it looks for its database.
        Write(m_cache / "assetdb.sqlite", foreign.c_str());
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda"); // served all the same

        VQStd::string location = "stale";
        EXPECT_FALSE(m_tools.GetAbsoluteAssetDatabaseLocation(location));
        EXPECT_TRUE(location.empty());
        // The full content is compared, because a file that was emptied, extended or replaced
        // would still exist under the same name.
        EXPECT_EQ(Read(m_cache / "assetdb.sqlite"), foreign);
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    TEST_F(ToolsAssetSystemOverLoopback, ALinkAtTheDatabasesPlaceIsLeftAndNothingIsMadeWhereItPoints)
    {
        fs::create_directories(m_cache);
        fs::create_directories(m_root / "outside");
        // The link's target does not exist but its folder does. Opening through the link would
        // therefore create the file, and its absence below shows that the link was not followed.
        fs::create_symlink(m_root / "outside/made.sqlite", m_cache / "assetdb.sqlite");
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda"); // served all the same

        VQStd::string location = "stale";
        EXPECT_FALSE(m_tools.GetAbsoluteAssetDatabaseLocation(location));
        EXPECT_FALSE(fs::exists(m_root / "outside/made.sqlite"));
        // Looks at the link itself and not at its target, so it holds for a link that points at
        // nothing.
        EXPECT_TRUE(fs::is_symlink(m_cache / "assetdb.sqlite"));
    }

    TEST_F(ToolsAssetSystemOverLoopback, AJobWhoseProductCannotBeWrittenHasFailed)
    {
        // The cache root's folder for the product links out of the cache, so no product can be written.
        fs::create_directories(m_cache / "pc/assets");
        // The folder has to exist, or a write through the link would fail by itself and the last
        // check would prove nothing.
        fs::create_directories(m_root / "outside");
        fs::create_directory_symlink(m_root / "outside", m_cache / "pc/assets/importer");
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
        const auto jobs = m_tools.GetAssetJobsInfo("Assets/Importer/good.usda", false);
        ASSERT_TRUE(jobs.IsSuccess());
        // A run that fails while storing its product still leaves a job, and its status agrees
        // with the answer given to the compile request.
        ASSERT_EQ(jobs.GetValue().size(), 1u);
        EXPECT_EQ(jobs.GetValue()[0].m_status, Tools::JobStatus::Failed);
        EXPECT_FALSE(fs::exists(m_root / "outside/good.usda"));
    }

    TEST_F(ToolsAssetSystemOverLoopback, ADatabaseItCannotEmptyOfAnEarlierRunsRowsIsGivenUpAndNoLocationIsGiven)
    {
        namespace Db = VqToolsFramework::AssetDatabase;
        // A database of the tools' version from an earlier run, whose layout reads but whose many source rows
        // lie on pages that were damaged after it was closed.
        const fs::path file = m_cache / "assetdb.sqlite";
        fs::create_directories(m_cache);
        {
            VqToolsFramework::SQLite::Connection earlier;
            ASSERT_TRUE(earlier.Open(VQStd::string(file.c_str()), false));
            for (const char* table : Db::AssetDatabaseTables)
            {
                // The tables come from the tools' own schema statements, so the layout is the one
                // they expect and the damage below is the only thing wrong with the file.
                ASSERT_TRUE(earlier.ExecuteRawSqlQuery(table, {}, {})) << table;
            }
            // With the current version recorded, the file cannot be turned away as one of another
            // version before its rows are touched.
            const std::string version =
                "INSERT INTO dbinfo(version) VALUES(" + std::to_string(static_cast<int>(Db::DatabaseVersion::CurrentVersion)) + ")";
            ASSERT_TRUE(earlier.ExecuteRawSqlQuery(version.c_str(), {}, {}));
            // The recursive query counts x from 1 to 2000 and inserts one source for each, named
            // with four padded digits such as "Assets/an-earlier-source-0001.usda". At 34
            // characters a name, the names alone take 68,000 bytes, more than the 65,536 the size
            // check asks for.
            ASSERT_TRUE(earlier.ExecuteRawSqlQuery("INSERT INTO Sources(ScanFolderPK, SourceName) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                                   "SELECT x + 1 FROM n WHERE x < 2000) SELECT 1, printf('Assets/an-earlier-source-%04d.usda', x) FROM n",
                {}, {}));
            earlier.Close();
        }
        const std::uintmax_t size = fs::file_size(file);
        // Counted in pages of 4096 bytes, SQLite's default size. With more than sixteen pages,
        // overwriting the last eight leaves at least the first eight whole, and the start of the
        // file holds the layout.
        ASSERT_GT(size, 16u * 4096u);
        {
            // Opening for both reading and writing keeps the existing content; with output alone
            // the file would be truncated. The block closes the stream, so the damage is written
            // out before the processor starts.
            std::fstream damaged(file, std::ios::in | std::ios::out | std::ios::binary);
            damaged.seekp(static_cast<std::streamoff>(size - 8u * 4096u));
            // No SQLite table or index page can begin with 0xFF. Exactly the last 32,768 bytes are
            // replaced, so the file keeps its length.
            const std::string garbage(8u * 4096u, '\xFF');
            damaged.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }

        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        Compile("Assets/Importer/good.usda"); // served all the same
        // The rows it could not remove are not this run's: the peer is not sent to them.
        VQStd::string location = "stale";
        EXPECT_FALSE(m_tools.GetAbsoluteAssetDatabaseLocation(location));
        EXPECT_TRUE(location.empty());
    }

    TEST_F(ToolsAssetSystemOverLoopback, SourceNoticesOfTheProcessorReachTheBusOnTheNextTick)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        NotificationRecorder recorder;
        Compile("Assets/Importer/good.usda");
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));
        // The notices came before the answers, and wait on the bus for the main thread's tick.
        EXPECT_TRUE(recorder.m_events.empty());
        // Called by hand in place of the application's tick, so the test decides when the waiting
        // notices are delivered, and they arrive on this thread.
        m_tools.OnSystemTick();
        EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{ "changed Assets/Importer/good.usda", "failed Assets/Importer/bad.usda" }));

        Change(AssetChangeReportRequest::ChangeType::Delete, m_project / "Assets/Importer/good.usda");
        m_tools.OnSystemTick();
        // The recorder keeps the first two events, so the removal comes third. This is an
        // assertion because the indices used below need three entries.
        ASSERT_EQ(recorder.Texts(), (std::vector<std::string>{ "changed Assets/Importer/good.usda", "failed Assets/Importer/bad.usda",
                                        "removed Assets/Importer/good.usda" }));
        for (const NotificationRecorder::Event& event : recorder.m_events)
        {
            EXPECT_EQ(event.m_folder, Project()) << event.m_text;
        }
        EXPECT_EQ(recorder.m_events[0].m_uuid, ProductId("assets/importer/good.usda").m_guid);
        EXPECT_EQ(recorder.m_events[2].m_uuid, ProductId("assets/importer/good.usda").m_guid);
        // The source that failed has no product, yet its notice carries the guid that its
        // product's id would have.
        EXPECT_EQ(recorder.m_events[1].m_uuid, ProductId("assets/importer/bad.usda").m_guid);
        // The deleted source's job went with it.
        const auto jobs = m_tools.GetAssetJobsInfoByJobKey("Stage", false);
        ASSERT_TRUE(jobs.IsSuccess());
        ASSERT_EQ(jobs.GetValue().size(), 1u);
        EXPECT_EQ(jobs.GetValue()[0].m_sourceFile, "Assets/Importer/bad.usda");
    }

    TEST_F(ToolsAssetSystemOverLoopback, AResolvedSourcePathAnswersFromTheCacheUntilItsRemovalNoticeIsTicked)
    {
        // A lower-case source: its relative path is its product path, the key the cache keeps.
        fs::create_directories(m_project / "props");
        Write(m_project / "props/crate.usda", "#usda 1.0\n");
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQStd::string full;
        // This first lookup goes to the processor and puts the answer in the cache, which the rest
        // of the test depends on.
        ASSERT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("props/crate.usda", full));
        EXPECT_EQ(std::string(full.c_str()), Source("props/crate.usda"));

        Change(AssetChangeReportRequest::ChangeType::Move, m_project / "props/crate.usda", m_project / "props/box.usda");
        // Asks the processor directly, past the tools' cache. Its refusal shows that the answer
        // the tools give next can only come from the cache.
        EXPECT_FALSE(Ask<GetFullSourcePathFromRelativeProductPathResponse>(GetFullSourcePathFromRelativeProductPathRequest("props/crate.usda")).m_resolved);
        // Emptied so that the path found afterwards must have been written by the next call.
        full.clear();
        EXPECT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("props/crate.usda", full)); // the processor now answers otherwise
        EXPECT_EQ(std::string(full.c_str()), Source("props/crate.usda"));

        // The tick delivers the removal notice, which drops the cached entry. The next lookup
        // reaches the processor again and gets its present answer.
        m_tools.OnSystemTick();
        EXPECT_FALSE(m_tools.GetFullSourcePathFromRelativeProductPath("props/crate.usda", full));
        EXPECT_TRUE(full.empty());
        EXPECT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("props/box.usda", full));
        EXPECT_EQ(std::string(full.c_str()), Source("props/box.usda"));
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    TEST_F(ToolsAssetSystemOverLoopback, ASourceNamedInMixedCaseLeavesTheCacheWhenItsRemovalIsTicked)
    {
        // Its product path, the cache's key, is the lower-case form of the path the removal notice names.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQStd::string full;
        ASSERT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full));
        Change(AssetChangeReportRequest::ChangeType::Delete, m_project / "Assets/Importer/good.usda");
        EXPECT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full)) << "until the tick";
        m_tools.OnSystemTick();
        // If the entry were looked up by the notice's own spelling, "Assets/Importer/good.usda",
        // the lower-case key would stay and this call would still succeed.
        EXPECT_FALSE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full));
        EXPECT_TRUE(full.empty());
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    //! Every request operation when the tools find no connected processor: what
    //! each hands back, and that none reports anything.
    void ExpectNotConnectedAnswers(Tools::AssetSystemComponent& tools, const VqTest::RecordingTrace& trace)
    {
        VQStd::string relative = "stale";
        EXPECT_FALSE(tools.GetRelativeProductPathFromFullSourceOrProductPath("/project/a.usda", relative));
        // Without a connection the input is handed back as the product path. This differs from a
        // connected processor's refusal, which leaves the output empty.
        EXPECT_EQ(relative, "/project/a.usda");
        VQStd::string root = "kept";
        EXPECT_FALSE(tools.GenerateRelativeSourcePath("/project/a.usda", relative, root));
        EXPECT_EQ(relative, "/project/a.usda");
        // The root keeps the caller's value, so callers must go by the returned bool and not by an
        // empty string.
        EXPECT_EQ(root, "kept");
        VQStd::string full = "stale";
        // The path must be one that was not resolved earlier, because a cached path is answered
        // even without a connection.
        EXPECT_FALSE(tools.GetFullSourcePathFromRelativeProductPath("uncached.usda", full));
        EXPECT_TRUE(full.empty());
        VQStd::string location = "stale";
        EXPECT_FALSE(tools.GetAbsoluteAssetDatabaseLocation(location));
        EXPECT_TRUE(location.empty());
        EXPECT_FALSE(tools.GetAssetJobsInfo("a.usda", false).IsSuccess());
        EXPECT_FALSE(tools.GetAssetJobsInfoByJobKey("Stage", false).IsSuccess());
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    TEST_F(ToolsAssetSystemOverLoopback, NobodyListeningLeavesEveryRequestUnconnectedAndUnreported)
    {
        ConnectionSettings settings = Settings();
        // A port that was just found free has no listener, so the attempt has nothing to connect
        // to. With launching turned off no processor is started to fill the gap, and the
        // half-second timeout keeps the wait short.
        settings.processorPort = VqFrameworkTest::FreeLoopbackPort();
        settings.assetPlatform = "pc";
        settings.launchOnFailedConnect = false;
        settings.connectTimeout = 0.5f;
        ASSERT_FALSE(m_component.EstablishDazazIredizireConnection(settings));
        m_trace.Clear(); // what the failed connect itself reported is the framework's
        ExpectNotConnectedAnswers(m_tools, m_trace);
    }

    TEST_F(ToolsAssetSystemOverLoopback, AProcessorDyingWhileACallerWaitsReleasesItWithTheOperationsError)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQStd::string full;
        // Fills the cache while the processor still lives; the last check of the test needs this
        // entry.
        ASSERT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full));

        // The processor stops reading, a request goes out, and the processor dies with it unanswered.
        ASSERT_EQ(kill(m_pavane, SIGSTOP), 0);
        const std::string source = Source("Assets/Importer/good.usda");
        // The async policy forces a thread of its own. A deferred call would start only when its
        // result is fetched, and no request would be in flight when the processor dies.
        auto waiting = std::async(std::launch::async,
            [&]()
            {
                VQStd::string relative;
                const bool resolved = m_tools.GetRelativeProductPathFromFullSourceOrProductPath(VQStd::string(source.c_str()), relative);
                return std::make_pair(resolved, std::string(relative.c_str()));
            });
        // The result is kept and asserted only after the kill. Returning here would destroy the
        // future, which waits for its thread, and that thread would be waiting on a stopped
        // processor.
        const bool inFlight = VqFrameworkTest::WaitFor([&]() { return RequestWaitsAtTheProcessor(); });
        ASSERT_EQ(kill(m_pavane, SIGKILL), 0);
        ASSERT_TRUE(inFlight) << "the request never reached the processor's socket";
        // A time limit turns a caller that is not released into a failed assertion at this point.
        ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto [resolved, relative] = waiting.get();
        EXPECT_FALSE(resolved);
        EXPECT_EQ(relative, source); // the input handed back
        // Comparing the whole list requires exactly one error, which names the request and the
        // path, and rules out further reports about the lost connection.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Editor: Failed to send GetAssetId request for " + source });
        VQ::u32 exitCode = 0;
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(m_pavane, &exitCode); }));
        // The client notices the loss in its own time. The checks below need it to be known, since
        // a request sent before then could fail as a send and report an error.
        EXPECT_TRUE(VqFrameworkTest::WaitFor([]() { return !VqFramework::SocketConnection::GetInstance()->IsConnected(); }));

        // The connection is gone: requests are refused as unconnected, and a resolved path still answers from the cache.
        m_trace.Clear();
        ExpectNotConnectedAnswers(m_tools, m_trace);
        EXPECT_TRUE(m_tools.GetFullSourcePathFromRelativeProductPath("assets/importer/good.usda", full));
        EXPECT_EQ(std::string(full.c_str()), Source("Assets/Importer/good.usda"));
    }
} // namespace
