/*
 * Checks how notices about database rows turn into entries of the asset browser tree. Added rows
 * are recorded in an AssetEntryChangeset, read from a small database file by Update and applied to
 * the tree by Synchronize, one call standing for one tick; removals need no read and can be
 * applied without Update. The fixture shares one tree and one connection with the changeset, and
 * tests judge the result by finding entries by name and type. Three bus handlers observe, or step
 * in, at the moment a query runs or an entry is announced.
 */
#include "AssetBrowser/EntryTreeLookup.h"
#include "AssetDatabase/AssetDatabaseFixture.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserModelBus.h>
#include <VqToolsFramework/AssetBrowser/AssetEntryChangeset.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>

#include <Common/RecordingTrace.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! Notes, for each entry announced, whether the root was in its initial-update mode.
    class AddListener : public AssetBrowserModelRequestBus::Handler
    {
    public:
        // Keeps a reference, so the root must outlive the listener.
        explicit AddListener(RootAssetBrowserEntry& root) : m_root(root) { BusConnect(); }
        ~AddListener() override { BusDisconnect(); }
        // The mode is sampled during the announcement, because it has been switched off again by
        // the time Synchronize returns.
        void BeginAddEntry(AssetBrowserEntry*) override { m_initialUpdate.push_back(m_root.IsInitialUpdate()); }

        RootAssetBrowserEntry& m_root;
        std::vector<bool> m_initialUpdate;
    };

    // A database with the scan folder "Project" (1), a root scan folder (2) and, in Project,
    // a.txt (file 10, source 100, two products) and sub/b.png (files 11 and 12, source 101).
    class AssetEntryChangesetTest : public ::testing::Test
    {
    protected:
        // Taken from the shared small project, so the entries that Fill() adds and the rows in the
        // database have the same source id.
        static inline const VQ::Uuid SourceGuid = VqTest::SmallProjectSourceGuid;
        static inline const VQ::Uuid PngGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000002}");
        static inline const VQ::Uuid RootGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000003}");

        AssetEntryChangesetTest()
        {
            m_file.Create();
            // The id as an SQL literal; the source a.txt and both its products are stored with it.
            const std::string B = VqTest::AssetDatabaseFile::Blob(SourceGuid);
            // The last column of ScanFolders marks folder 2 as a root. Source rows hold no file
            // id: source 100 belongs to file 10 because both name scan folder 1 and a.txt.
            m_file.Execute("INSERT INTO ScanFolders VALUES(1, '/engine/Project', 'Project', 'project', 0),"
                           "(2, '/engine/root', 'root', 'root', 1);"
                           "INSERT INTO Files VALUES(10, 1, 'a.txt', 0, 0, 0), (11, 1, 'sub', 1, 0, 0), (12, 1, 'sub/b.png', 0, 0, 0),"
                           "(20, 2, 'engine.txt', 0, 0, 0);"
                           "INSERT INTO Sources VALUES(100, 1, 'a.txt', " + B + ", ''), (101, 1, 'sub/b.png', " +
                           VqTest::AssetDatabaseFile::Blob(PngGuid) + ", ''), (200, 2, 'engine.txt', " +
                           VqTest::AssetDatabaseFile::Blob(RootGuid) + ", '');"
                           "INSERT INTO Jobs VALUES(300, 100, 'txt', 1, 'pc', NULL, 4, 1, -1, 0, 0, '', 0, '', 0, '', 0, 0),"
                           "(301, 200, 'txt', 1, 'pc', NULL, 4, 2, -1, 0, 0, '', 0, '', 0, '', 0, 0);"
                           "INSERT INTO Products VALUES(1000, 300, 'pc/a.txt', 0, " + B + ", NULL, 0, 0),"
                           "(1001, 300, 'pc/a_1.txt', 1, " + B + ", NULL, 0, 0),"
                           "(2000, 301, 'pc/engine.txt', 0, " + VqTest::AssetDatabaseFile::Blob(RootGuid) + ", NULL, 0, 0);");
            // The file is written and closed before the connection under test opens it.
            m_file.Close();
            // ASSERT_TRUE returns from the function and cannot be used in a constructor, hence the
            // expectation.
            EXPECT_TRUE(m_connection->OpenDatabase());
        }

        AssetEntryChangeset& Changeset()
        {
            // Made on first use, so a test can fill the tree beforehand, and can reset m_changeset
            // to get a fresh one from the next call.
            if (!m_changeset)
            {
                m_changeset = std::make_unique<AssetEntryChangeset>(m_connection, VqTest::ShareRoot(m_world));
            }
            return *m_changeset;
        }

        // The type is part of the search because a.txt is the name of both a source and a product.
        // Gives null when there is no such entry.
        AssetBrowserEntry* Find(const std::string& name, Type type) { return VqTest::FindEntry(*m_world.m_root, name, type); }

        //! What the database holds for Project, added to the tree directly.
        void Fill()
        {
            // The second product, a_1.txt, is not among these entries; tests use it as the row
            // that is still to be added.
            VqTest::FillSmallProject(m_world);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        VqTest::EntryTreeWorld m_world;
        std::shared_ptr<VqToolsFramework::AssetDatabase::AssetDatabaseConnection> m_connection =
            std::make_shared<VqToolsFramework::AssetDatabase::AssetDatabaseConnection>();
        // Declared last and so destroyed first, before the tree and the connection it works with.
        std::unique_ptr<AssetEntryChangeset> m_changeset;
    };

    TEST_F(AssetEntryChangesetTest, AFullReadIsAppliedInOneTickInTheInitialUpdateMode)
    {
        AddListener listener(*m_world.m_root);
        Changeset().PopulateEntries();
        // Update only reads. The listener has heard nothing after it, which shows that the tree is
        // left alone until Synchronize.
        Changeset().Update();
        EXPECT_TRUE(listener.m_initialUpdate.empty());
        Changeset().Synchronize();

        EXPECT_NE(Find("b.png", Type::Source), nullptr);
        EXPECT_NE(Find("a.txt", Type::Product), nullptr);
        EXPECT_NE(Find("a_1.txt", Type::Product), nullptr);
        // The root scan folder gives no entries, but its path becomes the root's.
        EXPECT_EQ(Find("engine.txt", Type::Source), nullptr);
        EXPECT_STREQ(m_world.m_root->GetEnginePath().c_str(), "/engine/root");
        // The count below would also be zero for an empty list, so there must have been
        // announcements at all.
        ASSERT_FALSE(listener.m_initialUpdate.empty());
        EXPECT_EQ(std::count(listener.m_initialUpdate.begin(), listener.m_initialUpdate.end(), false), 0);
        EXPECT_FALSE(m_world.m_root->IsInitialUpdate());
    }

    TEST_F(AssetEntryChangesetTest, IncrementalChangesApplyTwoPerTickAndFailuresGoToTheBack)
    {
        // The scan folder has to be in the tree first, as file 10 is placed below it.
        m_world.ScanFolder(1, "/engine/Project");
        // The source of a.txt before its file: it cannot be applied yet.
        Changeset().AddSource(SourceGuid);
        // Reads the source row, but its file entry is missing, so the first Synchronize warns and
        // keeps the change in the queue.
        Changeset().Update();
        Changeset().Synchronize();
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Asset Browser: Add source failed: file 10 not found, retrying later" });

        // Queue: source a.txt (fails again), two removals, file a.txt.
        Changeset().RemoveFile(99);
        // Neither 99 nor 98 is a known file. These removals do nothing but use up places: with two
        // changes per tick the queue goes from source, 99, 98, file to 98, file, source, and then
        // to source alone.
        Changeset().RemoveFile(98);
        Changeset().AddFile(10);
        Changeset().Update();

        Changeset().Synchronize(); // the source fails, one removal; the failure goes behind the rest
        AssetBrowserEntry* txt = Find("a.txt", Type::Source);
        EXPECT_EQ(txt, nullptr);

        Changeset().Synchronize(); // the other removal and the file
        txt = Find("a.txt", Type::Source);
        ASSERT_NE(txt, nullptr);
        // The file alone already gives the source entry; its source id stays at -1 until the
        // source row is applied.
        EXPECT_EQ(static_cast<SourceAssetBrowserEntry*>(txt)->GetSourceID(), -1);

        Changeset().Synchronize(); // the source at last
        EXPECT_EQ(static_cast<SourceAssetBrowserEntry*>(txt)->GetSourceID(), 100);
    }

    TEST_F(AssetEntryChangesetTest, ARemovedProductIsNotReadAndItsQueuedAdditionGoes)
    {
        Fill();
        ASSERT_EQ(Find("a_1.txt", Type::Product), nullptr);
        Changeset().AddProduct(VQ::Data::AssetId(SourceGuid, 1));
        // Arrives before Update, so the addition is withdrawn before its row is read.
        Changeset().RemoveProduct(VQ::Data::AssetId(SourceGuid, 1));
        Changeset().Update();
        // Three ticks have room for six changes, more than are queued, so a missing entry is not
        // just one that is still waiting.
        for (int tick = 0; tick < 3; ++tick)
        {
            Changeset().Synchronize();
        }
        EXPECT_EQ(Find("a_1.txt", Type::Product), nullptr);

        // A queued addition of another sub id of the same source survives a removal.
        Changeset().AddProduct(VQ::Data::AssetId(SourceGuid, 1));
        // Now the row is read before the removal comes, so the addition is already waiting in the
        // queue. Sub id 7 differs from its sub id 1, and the source id alone must not be enough to
        // drop it.
        Changeset().Update();
        Changeset().RemoveProduct(VQ::Data::AssetId(SourceGuid, 7));
        for (int tick = 0; tick < 3; ++tick)
        {
            Changeset().Synchronize();
        }
        EXPECT_NE(Find("a_1.txt", Type::Product), nullptr);

        Changeset().RemoveProduct(VQ::Data::AssetId(SourceGuid, 1));
        // No Update in between: the removal is applied by the next tick.
        Changeset().Synchronize();
        EXPECT_EQ(Find("a_1.txt", Type::Product), nullptr);
    }

    TEST_F(AssetEntryChangesetTest, FilesAndSourcesOfRootScanFoldersAreDropped)
    {
        m_world.ScanFolder(1, "/engine/Project");
        // File 20 lies in the root scan folder 2, and the product after it comes from a source
        // there. File 999 has no row at all.
        Changeset().AddFile(20);
        Changeset().AddProduct(VQ::Data::AssetId(RootGuid, 0));
        Changeset().AddFile(999);
        Changeset().Update();
        for (int tick = 0; tick < 3; ++tick)
        {
            Changeset().Synchronize();
        }
        EXPECT_EQ(Find("engine.txt", Type::Source), nullptr);
        EXPECT_EQ(Find("engine.txt", Type::Product), nullptr);
        // A change that is put back for a retry leaves a warning, so silence means that these were
        // dropped for good.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    //! Runs an action once, when the first database query is bound: the moment a worker has begun to read.
    class FirstQueryHook : public VqToolsFramework::SQLite::SQLiteQueryLogBus::Handler
    {
    public:
        explicit FirstQueryHook(std::function<void()> action) : m_action(std::move(action)) { BusConnect(); }
        ~FirstQueryHook() override { BusDisconnect(); }
        void LogQuery(const char*, const VQStd::string&) override
        {
            if (m_action)
            {
                // Moved out and cleared before it runs, so queries made during the action, or
                // later ones, do not start it again. The explicit null is needed because a
                // moved-from std::function has no specified content.
                std::function<void()> action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        }
        void LogResultId(VQ::s64) override {}

        std::function<void()> m_action;
    };

    TEST_F(AssetEntryChangesetTest, ARemovalArrivingWhileItsRowIsReadLeavesNoGhostEntry)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(AssetEntryChangeset&)> m_add;
            std::function<void(AssetEntryChangeset&)> m_remove;
            const char* m_name;
            Type m_type;
        };
        const Case cases[] = {
            { "product", [](AssetEntryChangeset& c) { c.AddProduct(VQ::Data::AssetId(SourceGuid, 1)); },
                [](AssetEntryChangeset& c) { c.RemoveProduct(VQ::Data::AssetId(SourceGuid, 1)); }, "a_1.txt", Type::Product },
            { "file", [](AssetEntryChangeset& c) { c.AddFile(10); }, [](AssetEntryChangeset& c) { c.RemoveFile(10); }, "a.txt",
                Type::Source },
        };
        // The source a.txt is already present, so the product of the first case has a parent to be
        // added to.
        Fill();
        // The product first: the file's removal takes the product's source with it.
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.m_what);
            row.m_add(Changeset());
            {
                // Runs the removal inside Update, after the addition has been taken up for reading
                // and before its result is queued. The block disconnects the hook before the ticks
                // and before the second read.
                FirstQueryHook removeWhileReading([&] { row.m_remove(Changeset()); });
                Changeset().Update();
            }
            for (int tick = 0; tick < 4; ++tick)
            {
                Changeset().Synchronize();
            }
            // The row was still in the database and may have been read, but the removal is newer
            // and has to win.
            EXPECT_EQ(Find(row.m_name, row.m_type), nullptr);

            // A later notice for the same row is read as usual.
            row.m_add(Changeset());
            // The earlier removal must not linger as a ban on this row, so this read counts again.
            Changeset().Update();
            for (int tick = 0; tick < 4; ++tick)
            {
                Changeset().Synchronize();
            }
            EXPECT_NE(Find(row.m_name, row.m_type), nullptr);
            // Also clears the way for the next case, which expects to start without this entry.
            row.m_remove(Changeset());
            for (int tick = 0; tick < 4; ++tick)
            {
                Changeset().Synchronize();
            }
            EXPECT_EQ(Find(row.m_name, row.m_type), nullptr);
        }
    }

    TEST_F(AssetEntryChangesetTest, RemovalsAreQueuedAtOnceAndApplied)
    {
        Fill();
        ASSERT_NE(Find("a.txt", Type::Product), nullptr);
        // Product and file removal together fill exactly one tick of two changes, so a single
        // Synchronize is enough.
        Changeset().RemoveProduct(VQ::Data::AssetId(SourceGuid, 0));
        Changeset().RemoveFile(12);
        Changeset().Synchronize();
        EXPECT_EQ(Find("a.txt", Type::Product), nullptr);
        EXPECT_EQ(Find("b.png", Type::Source), nullptr);
        // Removing a product takes away that entry alone and leaves its source in place.
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);
    }

    //! Records a change in the changeset when the first entry is announced to the model, as a view reacting to it may.
    class RecordOnFirstAdd : public AssetBrowserModelRequestBus::Handler
    {
    public:
        explicit RecordOnFirstAdd(std::function<void()> record) : m_record(std::move(record)) { BusConnect(); }
        ~RecordOnFirstAdd() override { BusDisconnect(); }
        void BeginAddEntry(AssetBrowserEntry*) override
        {
            if (m_record)
            {
                // Emptied before the call, so entries announced after the first one do not record
                // the change again.
                std::function<void()> record = std::move(m_record);
                m_record = nullptr;
                record();
            }
        }

        std::function<void()> m_record;
    };

    TEST_F(AssetEntryChangesetTest, AChangeRecordedByAListenerWhileApplyingIsKeptAndAppliedLater)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(AssetEntryChangeset&)> m_record;
            const char* m_gone;
            Type m_type;
        };
        const Case cases[] = {
            { "file removed", [](AssetEntryChangeset& c) { c.RemoveFile(12); }, "b.png", Type::Source },
            { "product removed", [](AssetEntryChangeset& c) { c.RemoveProduct(VQ::Data::AssetId(SourceGuid, 1)); }, "a_1.txt",
                Type::Product },
        };
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.m_what);
            // Both the changeset and the tree start afresh for each case, so the full read
            // announces its entries anew and the listener has a first one to react to.
            m_changeset.reset();
            m_world.m_root->PrepareForReset();
            Changeset().PopulateEntries();
            Changeset().Update();
            {
                // Synchronize calls the listener, which calls back into the same changeset. Should
                // that ever block, the deadline names the case that hung.
                VqTest::Deadline deadline(std::string("applying a full read whose listener records a change: ") + row.m_what);
                RecordOnFirstAdd listener([&] { row.m_record(Changeset()); });
                // The recorded change arrives in the middle of this call, while the full read is
                // being applied. It must be neither lost nor cleared along with the finished
                // batch.
                Changeset().Synchronize();
                for (int tick = 0; tick < 3; ++tick)
                {
                    Changeset().Synchronize();
                }
            }
            // The full read contains this row, so its absence shows that the removal was applied
            // after the addition.
            EXPECT_EQ(Find(row.m_gone, row.m_type), nullptr);
            EXPECT_NE(Find("a.txt", Type::Source), nullptr);
        }
    }
} // namespace
