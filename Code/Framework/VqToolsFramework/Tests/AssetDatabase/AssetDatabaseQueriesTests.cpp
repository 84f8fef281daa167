/*
 * Runs the read side of the asset database against a small file whose rows are known, and checks
 * which records reach the handler and what the query returns. Before each test the tables and rows
 * are written through a separate SQLite handle, that handle is closed, and the connection under
 * test finds the file through the location bus. A query passes its rows to a handler one by one,
 * and the handler's false ends it early. Tests that need more rows add them with the fixture's
 * Execute while the connection stays open. Return value and rows are checked apart, because
 * finding nothing is success for some queries and failure for others.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

#include "AssetDatabase/AssetDatabaseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    using namespace VqToolsFramework::AssetDatabase;
    using VqToolsFramework::AssetSystem::JobInfo;
    using VqToolsFramework::AssetSystem::JobStatus;
    using Like = AssetDatabaseConnection::LikeType;

    // The uuids are derived from names, so they are the same in every run and can be written into
    // the rows as well as compared with the results.
    const VQ::Uuid GuidA = VQ::Uuid::CreateName("a.fbx");
    const VQ::Uuid GuidB = VQ::Uuid::CreateName("a_b.png");
    const VQ::Uuid GuidC = VQ::Uuid::CreateName("xa_by.png");
    const VQ::Uuid GuidE = VQ::Uuid::CreateName("noproducts.txt");
    const VQ::Uuid Legacy = VQ::Uuid::CreateName("legacy");
    const VQ::Uuid BuilderOne = VQ::Uuid::CreateName("builder one");
    const VQ::Uuid BuilderTwo = VQ::Uuid::CreateName("builder two");

    std::string B(const VQ::Uuid& uuid) { return VqTest::AssetDatabaseFile::Blob(uuid); }

    // Two scan folders; source a.fbx with a completed pc job of two products and a failed linux job
    // of one; a texture source with one product; a source whose job has no products; a job whose
    // source is missing.
    class AssetDatabaseQueries : public ::testing::Test
    {
    protected:
        // The rows are written and the writing handle closed before the connection opens. The
        // numbers are chosen by table, sources from 10, jobs from 100, products from 1000, so an
        // id taken from the wrong column shows up at once.
        void SetUp() override
        {
            m_file.Create();
            std::string rows;
            rows += "INSERT INTO ScanFolders VALUES(1, '/proj', 'Project', 'proj', 1), (2, '/gems', 'Gems', 'gems', 0);";
            rows += "INSERT INTO Sources VALUES(10, 1, 'a.fbx', " + B(GuidA) + ", 'fpA'), (11, 1, 'a_b.png', " + B(GuidB) + ", ''),";
            rows += "(12, 1, 'xa_by.png', " + B(GuidC) + ", ''), (14, 1, 'noproducts.txt', " + B(GuidE) + ", '');";
            // The error count 4294967295 is the largest 32-bit value. It is there to show that job
            // information does not turn it into -1.
            rows += "INSERT INTO Jobs VALUES(100, 10, 'mesh', 7, 'pc', " + B(BuilderOne) +
                ", 4, 1000, -1, 0, 0, '', 0, '', 50, 'mesh.log', 2, 4294967295),";
            rows += "(101, 10, '', 8, 'linux', " + B(BuilderTwo) + ", 2, 1001, -1, 0, 5, 'f.log', 6, 'f2.log', 60, 'l.log', 0, 1),";
            rows += "(102, 14, 'txt', 9, 'pc', " + B(BuilderOne) + ", 4, 1002, -1, 0, 0, '', 0, '', 0, '', 0, 0),";
            rows += "(103, 11, 'tex', 9, 'pc', " + B(BuilderOne) + ", 4, 1003, -1, 0, 0, '', 0, '', 0, '', 0, 0),";
            // Source 99 does not exist. Lookups that go from a job to its source have to cope with
            // this row.
            rows += "(104, 99, 'orphan', 9, 'pc', " + B(BuilderOne) + ", 4, 1004, -1, 0, 0, '', 0, '', 0, '', 0, 0);";
            // Products 1000 and 1002 share sub id 1 but belong to the pc and the linux job of
            // a.fbx, so source and sub id together do not name a single product. Of the four, 1000
            // alone has a legacy guid.
            rows += "INSERT INTO Products VALUES(1000, 100, 'pc/a.azmodel', 1, " + B(BuilderOne) + ", " + B(Legacy) + ", 5, 0),";
            rows += "(1001, 100, 'pc/a_lod1.azmodel', 2, " + B(BuilderOne) + ", NULL, 6, 0),";
            rows += "(1002, 101, 'linux/a.azmodel', 1, " + B(BuilderOne) + ", NULL, 7, 0),";
            rows += "(1003, 103, 'pc/a_b.image', 0, " + B(BuilderOne) + ", NULL, 8, 0);";
            rows += "INSERT INTO LegacySubIDs VALUES(1, 1000, 11), (2, 1000, 12), (3, 1001, 21);";
            rows += "INSERT INTO Stats VALUES('ProcessJob,pc', 3, 1), ('ScanFolder', 4, 2);";
            m_file.Execute(rows);
            m_file.Close();
            ASSERT_TRUE(m_connection.OpenDatabase());
        }

        // Changes rows while the connection under test is open. The handle is closed again each
        // time so that it holds nothing on the file when the next query runs.
        void Execute(const std::string& sql)
        {
            m_file.Execute(sql);
            m_file.Close();
        }

        // Makes a handler that appends each record and returns false once the vector holds
        // stopAfter entries. With stopAfter 1 the first record is stored, 1 < 1 is false and the
        // query ends. Entries from earlier calls count too, and the vector is captured by
        // reference, so clear it between uses and keep it alive until the query returns.
        template<class Record>
        static std::function<bool(Record&)> Collect(std::vector<Record>& into, std::size_t stopAfter = ~std::size_t(0))
        {
            return [&into, stopAfter](Record& record)
            {
                into.push_back(record);
                return into.size() < stopAfter;
            };
        }

        // Sorts the ids so that tests need not depend on the order of the rows. Duplicates stay
        // in, so a product reported twice still fails the comparison.
        static std::vector<VQ::s64> ProductIDs(const std::vector<ProductDatabaseEntry>& products)
        {
            std::vector<VQ::s64> ids;
            for (const ProductDatabaseEntry& product : products)
            {
                ids.push_back(product.m_productID);
            }
            std::sort(ids.begin(), ids.end());
            return ids;
        }

        // The order matters on destruction: the connection goes first, while the file that answers
        // the location bus and the recorder still exist.
        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        AssetDatabaseConnection m_connection;
    };

    TEST_F(AssetDatabaseQueries, AQueryWithoutMatchesSucceedsAndAHandlerCanStopIt)
    {
        std::vector<SourceDatabaseEntry> sources;
        EXPECT_TRUE(m_connection.QuerySourceBySourceName("missing.fbx", Collect(sources)));
        EXPECT_TRUE(sources.empty());
        // Four sources are stored, but the handler refuses more after the first. Ending a query
        // this way counts as success, just like finding nothing.
        EXPECT_TRUE(m_connection.QuerySourcesTable(Collect(sources, 1)));
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetDatabaseQueries, JobFiltersSelectRows)
    {
        // One row of filters for the jobs table. A null uuid, a null pointer and JobStatus::Any
        // each mean that the filter is off, and m_jobs lists the expected ids in the order the
        // rows must arrive, since they are compared unsorted.
        struct Case
        {
            const char* m_name;
            VQ::Uuid m_builder;
            const char* m_jobKey;
            const char* m_platform;
            JobStatus m_status;
            std::vector<VQ::s64> m_jobs;
        };
        const Case cases[] = {
            { "no filter", VQ::Uuid(), nullptr, nullptr, JobStatus::Any, { 100, 101, 102, 103, 104 } },
            { "empty platform is none", VQ::Uuid(), nullptr, "", JobStatus::Any, { 100, 101, 102, 103, 104 } },
            { "platform", VQ::Uuid(), nullptr, "linux", JobStatus::Any, { 101 } },
            { "empty job key", VQ::Uuid(), "", nullptr, JobStatus::Any, { 101 } },
            { "job key", VQ::Uuid(), "mesh", nullptr, JobStatus::Any, { 100 } },
            { "builder", BuilderTwo, nullptr, nullptr, JobStatus::Any, { 101 } },
            { "platform and status", VQ::Uuid(), nullptr, "pc", JobStatus::Completed, { 100, 102, 103, 104 } },
            { "status", VQ::Uuid(), nullptr, nullptr, JobStatus::Failed, { 101 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::vector<JobDatabaseEntry> jobs;
            EXPECT_TRUE(m_connection.QueryJobsTable(Collect(jobs), c.m_builder, c.m_jobKey, c.m_platform, c.m_status));
            std::vector<VQ::s64> ids;
            for (const JobDatabaseEntry& job : jobs)
            {
                ids.push_back(job.m_jobID);
            }
            EXPECT_EQ(ids, c.m_jobs);
        }

        std::vector<ProductDatabaseEntry> products;
        // Source 10 has jobs 100 and 101. Only 101 failed, so the status filter, applied to the
        // job and not to the product, leaves its product 1002.
        EXPECT_TRUE(m_connection.QueryProductBySourceID(10, Collect(products), VQ::Uuid(), nullptr, nullptr, JobStatus::Failed));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1002 }));
        products.clear();
        // All four products were stored with completed or failed jobs of several keys; the filters
        // together leave job 100 and its two products.
        EXPECT_TRUE(m_connection.QueryProductsTable(Collect(products), BuilderOne, "mesh", "pc", JobStatus::Completed));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1000, 1001 }));
    }

    TEST_F(AssetDatabaseQueries, LikeSearchesEscapeUnlessRaw)
    {
        // Runs one search and returns the source names in the order found. It asserts success
        // itself, so each use checks the return value as well.
        auto names = [this](const char* term, Like like)
        {
            std::vector<SourceDatabaseEntry> sources;
            EXPECT_TRUE(m_connection.QuerySourceLikeSourceName(term, like, Collect(sources)));
            std::vector<VQStd::string> result;
            for (const SourceDatabaseEntry& source : sources)
            {
                result.push_back(source.m_sourceName);
            }
            return result;
        };
        // The underscore is taken as a plain character here. Contains finds it inside xa_by.png
        // too, while StartsWith drops that name.
        EXPECT_EQ(names("a_b", Like::Contains), (std::vector<VQStd::string>{ "a_b.png", "xa_by.png" }));
        EXPECT_EQ(names("a_b", Like::StartsWith), (std::vector<VQStd::string>{ "a_b.png" }));
        EXPECT_EQ(names("a_b.png", Like::Raw), (std::vector<VQStd::string>{ "a_b.png" }));
        // Until now no stored name could tell a literal underscore from a wildcard one. With
        // axb.png present, Raw lets the underscore match the x, and Contains still must not.
        Execute("INSERT INTO Sources VALUES(15, 1, 'axb.png', NULL, '');");
        EXPECT_EQ(names("a_b.png", Like::Raw), (std::vector<VQStd::string>{ "a_b.png", "axb.png" }));
        EXPECT_EQ(names("a_b.png", Like::Contains), (std::vector<VQStd::string>{ "a_b.png" }));
    }

    TEST_F(AssetDatabaseQueries, LikeSearchesTakeEveryCharacterOfTheTermLiterally)
    {
        // Starts from an empty table, so the names below are the complete set a search can find.
        // Ids count up from 20 in the order of the list, which is also the order the results are
        // compared in.
        std::string rows = "DELETE FROM Sources;";
        int id = 20;
        for (const char* name : { "a|b.txt", "ab.txt", "abc%def.txt", "abc|", "a_b", "a%b" })
        {
            rows += "INSERT INTO Sources VALUES(" + std::to_string(id++) + ", 1, '" + name + "', " + B(VQ::Uuid::CreateName(name)) + ", '');";
        }
        Execute(rows);
        struct Case
        {
            const char* m_term;
            Like m_like;
            std::vector<VQStd::string> m_names;
        };
        // The bar cases guard against it acting as an escape character inside the term: "||" would
        // then mean one bar and find two names, and "|%" would mean a percent sign and also find
        // two. Likewise an unescaped "%" with StartsWith would list all six names instead of none.
        const Case cases[] = {
            { "a|b", Like::Contains, { "a|b.txt" } },
            { "a|b", Like::StartsWith, { "a|b.txt" } },
            { "abc|", Like::Contains, { "abc|" } },
            { "abc|", Like::EndsWith, { "abc|" } },
            { "|", Like::Contains, { "a|b.txt", "abc|" } },
            { "||", Like::Contains, {} },
            { "|%", Like::Contains, {} },
            { "c%", Like::Contains, { "abc%def.txt" } },
            { "a%b", Like::Contains, { "a%b" } },
            { "a_b", Like::Contains, { "a_b" } },
            { "%", Like::StartsWith, {} },
            { "b", Like::EndsWith, { "a_b", "a%b" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_term);
            std::vector<SourceDatabaseEntry> sources;
            EXPECT_TRUE(m_connection.QuerySourceLikeSourceName(c.m_term, c.m_like, Collect(sources)));
            std::vector<VQStd::string> names;
            for (const SourceDatabaseEntry& source : sources)
            {
                names.push_back(source.m_sourceName);
            }
            EXPECT_EQ(names, c.m_names);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetDatabaseQueries, ReadsTheFingerprintOfOneSource)
    {
        // Starts with a wrong value to show that the output is overwritten. The second call asks
        // for scan folder 2, which has no a.fbx: it succeeds and must not leave "fpA" from the
        // first call behind.
        VQStd::string fingerprint = "stale";
        EXPECT_TRUE(m_connection.QuerySourceAnalysisFingerprint("a.fbx", 1, fingerprint));
        EXPECT_EQ(fingerprint, "fpA");
        EXPECT_TRUE(m_connection.QuerySourceAnalysisFingerprint("a.fbx", 2, fingerprint));
        EXPECT_EQ(fingerprint, "");
    }

    TEST_F(AssetDatabaseQueries, AHandlerMayRunTheSameQueryAgain)
    {
        std::vector<VQStd::string> seen;
        // The inner query uses the same prepared query with another id while the outer one is
        // still on its row. If both shared one running statement, the inner call would rebind or
        // reset the outer one. The inner name is stored first because its handler finishes before
        // the outer one goes on.
        EXPECT_TRUE(m_connection.QuerySourceBySourceID(10,
            [&](SourceDatabaseEntry& outer)
            {
                m_connection.QuerySourceBySourceID(11,
                    [&](SourceDatabaseEntry& inner)
                    {
                        seen.push_back(inner.m_sourceName);
                        return true;
                    });
                seen.push_back(outer.m_sourceName);
                return true;
            }));
        EXPECT_EQ(seen, (std::vector<VQStd::string>{ "a_b.png", "a.fbx" }));
    }

    TEST_F(AssetDatabaseQueries, AHandlerMayCloseOrReopenTheConnectionItsQueryRunsOn)
    {
        // Both rounds use the same connection, so each has to leave it open for the next.
        for (const bool reopen : { false, true })
        {
            SCOPED_TRACE(reopen ? "closed and opened again" : "closed");
            std::vector<VQStd::string> seen;
            m_connection.QuerySourcesTable(
                [&](SourceDatabaseEntry& source)
                {
                    seen.push_back(source.m_sourceName);
                    // Acts on the first row, with three of the four sources still to come, so the
                    // closing falls in the middle of the query.
                    if (seen.size() == 1)
                    {
                        m_connection.CloseDatabase();
                        if (reopen)
                        {
                            EXPECT_TRUE(m_connection.OpenDatabase());
                        }
                    }
                    return true;
                });
            // The statement the query holds outlives the closing: the rows it had still come, and nothing after
            // the query finds the connection in between.
            EXPECT_EQ(seen.size(), 4u);
            if (!reopen)
            {
                EXPECT_TRUE(m_connection.OpenDatabase());
            }
            // A fresh query shows that the connection works after the reopening and is not left
            // with statements of the closed one.
            std::vector<SourceDatabaseEntry> again;
            EXPECT_TRUE(m_connection.QuerySourceBySourceID(11, Collect(again)));
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0].m_sourceName, "a_b.png");
        }
    }

    TEST_F(AssetDatabaseQueries, LogsEachQueryWithItsParameters)
    {
        m_connection.SetQueryLogging(true);
        std::vector<SourceDatabaseEntry> sources;
        m_connection.QuerySourceBySourceNameScanFolderID("a/b.png", 3, Collect(sources));
        // Exactly one line is expected for one query: its SQL first, then each parameter by name
        // with its value in backticks, numbers included.
        EXPECT_EQ(m_trace.Printfs(),
            (std::vector<std::string>{ "SQLiteQuery: SELECT * FROM Sources WHERE SourceName = :sourcename AND ScanFolderPK = :scanfolderid; = "
                                       "Params :sourcename = `a/b.png`, :scanfolderid = `3`\n" }));
    }

    TEST_F(AssetDatabaseQueries, AProductReaderReportsAFilterColumnTheStatementLacks)
    {
        // The statement is prepared by hand and given straight to the reader. Products has no
        // JobKey column, which a normal product query with a job key filter would have to supply
        // through a join.
        m_connection.GetConnection()->AddStatement("productsOnly", "SELECT * FROM Products;");
        VqToolsFramework::SQLite::StatementAutoFinalizer statement(*m_connection.GetConnection(), "productsOnly");
        int calls = 0;
        // Asking for job key "mesh" needs the missing column, so the reader returns false before
        // any of the four products reaches the handler, instead of passing rows it could not
        // filter.
        EXPECT_FALSE(Internal::GetProductResult("productsOnly", statement.Get(),
            [&calls](ProductDatabaseEntry&)
            {
                ++calls;
                return true;
            },
            VQ::Uuid(), "mesh"));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "VqToolsFramework::SQLite: Failed to find column JobKey for query" }));
    }

    TEST_F(AssetDatabaseQueries, ProductDependenciesComeWithTheAssetIdOfTheirProduct)
    {
        // The dependency belongs to product 1001, which has sub id 2 and comes from a.fbx through
        // job 100. The owner must therefore be GuidA with 2, while GuidB is what the product
        // depends on; mixing up the two guids would fail here.
        Execute("INSERT INTO ProductDependencies(ProductPK, DependencySourceGuid, DependencySubID, Platform, UnresolvedPath) VALUES(1001, " +
            B(GuidB) + ", 0, 'pc', '');");
        std::vector<VQ::Data::AssetId> owners;
        EXPECT_TRUE(m_connection.QueryProductDependenciesTable(
            [&owners](VQ::Data::AssetId& owner, ProductDependencyDatabaseEntry& dependency)
            {
                owners.push_back(owner);
                EXPECT_EQ(dependency.m_dependencySourceGuid, GuidB);
                return true;
            }));
        EXPECT_EQ(owners, (std::vector<VQ::Data::AssetId>{ VQ::Data::AssetId(GuidA, 2) }));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetDatabaseQueries, CombinedRowsCarryOnlyTheirOwnLegacySubIds)
    {
        std::vector<CombinedDatabaseEntry> rows;
        // The last argument asks for the legacy sub ids. The platform filter leaves 1000, 1001 and
        // 1003.
        EXPECT_TRUE(m_connection.QueryCombined(Collect(rows), VQ::Uuid(), nullptr, "pc", JobStatus::Any, true));
        ASSERT_EQ(rows.size(), 3u);
        for (const CombinedDatabaseEntry& row : rows)
        {
            std::vector<VQ::u32> subIDs;
            for (const LegacySubIDsEntry& legacy : row.m_legacySubIDs)
            {
                subIDs.push_back(legacy.m_subID);
            }
            // Product 1000 has two legacy entries, 1001 has one and 1003 none. An entry list
            // carried over from the row before would give 1001 three ids and 1003 a nonempty list.
            const std::vector<VQ::u32> expected = row.m_productID == 1000 ? std::vector<VQ::u32>{ 11, 12 }
                : row.m_productID == 1001                                 ? std::vector<VQ::u32>{ 21 }
                                                                          : std::vector<VQ::u32>{};
            EXPECT_EQ(subIDs, expected) << row.m_productID;
            EXPECT_EQ(row.m_portableKey, "proj");
        }
        rows.clear();
        // Without the request the lists stay empty even for products that have entries. All four
        // products come back, the linux one included.
        EXPECT_TRUE(m_connection.QueryCombined(Collect(rows)));
        EXPECT_EQ(rows.size(), 4u);
        EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const CombinedDatabaseEntry& row) { return row.m_legacySubIDs.empty(); }));
    }

    TEST_F(AssetDatabaseQueries, CombinedQueriesFindProductsByTheirSourceOrLegacyGuid)
    {
        std::vector<CombinedDatabaseEntry> rows;
        // The first call finds 1000 through its legacy guid. The second goes by source guid, where
        // sub id 1 fits both 1000 and 1002, and the platform picks 1002. Both append to the same
        // vector, so the order of the calls sets the order checked.
        EXPECT_TRUE(m_connection.QueryCombinedBySourceGuidProductSubId(Legacy, 1, Collect(rows)));
        EXPECT_TRUE(m_connection.QueryCombinedBySourceGuidProductSubId(GuidA, 1, Collect(rows), VQ::Uuid(), nullptr, "linux"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].m_productID, 1000);
        EXPECT_EQ(rows[1].m_productID, 1002);
        rows.clear();
        EXPECT_TRUE(m_connection.QueryCombinedLikeProductName("lod", Like::Contains, Collect(rows)));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].m_sourceName, "a.fbx");
    }

    TEST_F(AssetDatabaseQueries, ScanFoldersAndSourcesThroughCombinedRows)
    {
        std::vector<ScanFolderDatabaseEntry> scanFolders;
        // Source 14 exists and has a job but no product. The folder is looked up through combined
        // rows, which need a product, so the query reports failure.
        EXPECT_FALSE(m_connection.QueryScanFolderBySourceID(14, Collect(scanFolders)));
        EXPECT_TRUE(m_connection.QueryScanFolderBySourceID(10, Collect(scanFolders)));
        // One row per product of the source: a.fbx has three, so the same folder is handed over
        // three times. A caller that wants it once has to stop the query or drop the repeats.
        EXPECT_EQ(scanFolders.size(), 3u);
        scanFolders.clear();
        EXPECT_TRUE(m_connection.QueryScanFolderBySourceID(10, Collect(scanFolders, 2)));
        EXPECT_EQ(scanFolders.size(), 2u);
        scanFolders.clear();
        EXPECT_TRUE(m_connection.QueryScanFolderByProductID(1003, Collect(scanFolders)));
        ASSERT_EQ(scanFolders.size(), 1u);
        EXPECT_EQ(scanFolders[0].m_scanFolder, "/proj");

        std::vector<SourceDatabaseEntry> sources;
        EXPECT_TRUE(m_connection.QuerySourceByJobID(100, Collect(sources)));
        // Job 999 does not exist. The call still succeeds and adds nothing, so the vector keeps
        // the single source from the call before.
        EXPECT_TRUE(m_connection.QuerySourceByJobID(999, Collect(sources)));
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].m_sourceName, "a.fbx");
    }

    TEST_F(AssetDatabaseQueries, JobInformationJoinsJobSourceAndScanFolder)
    {
        std::vector<JobInfo> infos;
        EXPECT_TRUE(m_connection.QueryJobInfoByJobID(100, Collect(infos)));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_sourceFile, "a.fbx");
        // The lookup by job id leaves the watch folder blank, unlike the lookups by run key and by
        // job key further down.
        EXPECT_EQ(infos[0].m_watchFolder, "");
        EXPECT_EQ(infos[0].m_jobRunKey, 1000u);
        EXPECT_EQ(infos[0].m_errorCount, 4294967295);
        EXPECT_EQ(infos[0].m_warningCount, 2);
        EXPECT_EQ(infos[0].m_lastLogFile, "mesh.log");
        infos.clear();
        // Job 102 exists, but its source has no products. By job id it therefore fails without
        // calling the handler, although the lookup by run key 1002 below finds the very same job.
        EXPECT_FALSE(m_connection.QueryJobInfoByJobID(102, Collect(infos)));
        EXPECT_TRUE(infos.empty());

        EXPECT_TRUE(m_connection.QueryJobInfoByJobRunKey(1002, Collect(infos)));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_watchFolder, "/proj");
        EXPECT_EQ(infos[0].m_sourceFile, "noproducts.txt");
        infos.clear();
        // Run key 1004 is the job whose source is missing. The job row alone is not enough, so
        // nothing is reported and the query fails.
        EXPECT_FALSE(m_connection.QueryJobInfoByJobRunKey(1004, Collect(infos)));
        EXPECT_TRUE(infos.empty());

        EXPECT_TRUE(m_connection.QueryJobInfoByJobKey("mesh", Collect(infos)));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_watchFolder, "/proj");
        infos.clear();
        // Key "txt" is job 102 again. This lookup needs a scan folder found through a product, so
        // it fails where the run key lookup succeeded.
        EXPECT_FALSE(m_connection.QueryJobInfoByJobKey("txt", Collect(infos)));
        EXPECT_TRUE(infos.empty());

        // a.fbx has a completed and a failed job, and the status filter leaves job 101.
        EXPECT_TRUE(m_connection.QueryJobInfoBySourceNameScanFolderId("a.fbx", 1, Collect(infos), VQ::Uuid(), nullptr, nullptr, JobStatus::Failed));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_jobID, 101);
        EXPECT_EQ(infos[0].m_status, JobStatus::Failed);
        infos.clear();
        // Found without a scan folder: the handler still sees the job.
        EXPECT_FALSE(m_connection.QueryJobInfoBySourceNameScanFolderId("noproducts.txt", 1, Collect(infos)));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_watchFolder, "");
    }

    TEST_F(AssetDatabaseQueries, JobInformationLooksUpTheSourceOfEachJob)
    {
        // A second job with the key "mesh" (whose source has no products) and a second job with the run key 1000
        // (whose source is missing), each listed after a job that has everything.
        Execute("INSERT INTO Jobs VALUES(105, 14, 'mesh', 9, 'pc', " + B(BuilderOne) + ", 4, 1005, -1, 0, 0, '', 0, '', 0, '', 0, 0),"
                "(106, 99, 'other', 9, 'pc', " + B(BuilderOne) + ", 4, 1000, -1, 0, 0, '', 0, '', 0, '', 0, 0),"
                "(107, 11, 'mesh', 9, 'pc', " + B(BuilderOne) + ", 4, 1007, -1, 0, 0, '', 0, '', 0, '', 0, 0);");
        struct Case
        {
            const char* m_query;
            std::function<bool(std::vector<JobInfo>&)> m_run;
            std::vector<VQ::s64> m_jobs;
        };
        // Key "mesh" now fits 100, 105 and 107. Job 105 is left out because its source has no
        // products, and 107 after it must still come with its own source. Run key 1000 fits 100
        // and 106, of which 106 has no source. An incomplete job beside a complete one does not
        // fail the query.
        const Case cases[] = {
            { "by job key", [&](std::vector<JobInfo>& infos) { return m_connection.QueryJobInfoByJobKey("mesh", Collect(infos)); }, { 100, 107 } },
            { "by run key", [&](std::vector<JobInfo>& infos) { return m_connection.QueryJobInfoByJobRunKey(1000, Collect(infos)); }, { 100 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_query);
            std::vector<JobInfo> infos;
            EXPECT_TRUE(c.m_run(infos));
            std::vector<VQ::s64> jobs;
            for (const JobInfo& info : infos)
            {
                jobs.push_back(info.m_jobID);
                EXPECT_FALSE(info.m_sourceFile.empty());
                EXPECT_EQ(info.m_watchFolder, "/proj");
            }
            EXPECT_EQ(jobs, c.m_jobs);
        }
    }

    TEST_F(AssetDatabaseQueries, WildcardSourceDependenciesCountAnAbsoluteMatchOnlyForAnAbsolutePattern)
    {
        struct Case
        {
            const char* m_pattern;
            bool m_reported;
        };
        // The first pattern fits the absolute path /work/project/textures/a.png but does not
        // itself start at a root, so that match is thrown away. The second is absolute and fits
        // the absolute path, and the third fits the relative path textures/a.png.
        const Case cases[] = {
            { "%/textures/%.png", false },
            { "/work/project/%.png", true },
            { "textures/%.png", true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_pattern);
            // Replaces the one dependency row in each round. Its type 4 lies within the mask 4 | 8
            // used below, so the pattern alone decides.
            Execute(std::string("DELETE FROM SourceDependency; INSERT INTO SourceDependency VALUES(1, NULL, ") + B(GuidA) + ", '" + c.m_pattern +
                "', 4, 0, '');");
            std::vector<SourceFileDependencyEntry> found;
            const bool result = m_connection.QuerySourceDependencyByDependsOnSource(GuidB, "textures/a.png", "/work/project/textures/a.png",
                static_cast<SourceFileDependencyEntry::TypeOfDependency>(4 | 8), Collect(found));
            EXPECT_EQ(found.size(), c.m_reported ? 1u : 0u);
            // When the only match is thrown away the query returns false, whereas a table without
            // any match at all returns true, as the end of this test shows.
            EXPECT_EQ(result, c.m_reported);
        }

        // Exact matches of the mask 3, a uuid one among them, are always reported.
        Execute("DELETE FROM SourceDependency; INSERT INTO SourceDependency VALUES(1, NULL, " + B(GuidA) + ", '" +
            PathOrUuid(GuidB).ToString().c_str() + "', 1, 0, ''), (2, NULL, " + B(GuidA) + ", 'textures/a.png', 2, 0, '');");
        std::vector<SourceFileDependencyEntry> found;
        // One row names its source by uuid text, the other by relative path. The search takes both
        // forms of the same file and must find each row.
        EXPECT_TRUE(m_connection.QuerySourceDependencyByDependsOnSourceWildcard(GuidB, "textures/a.png", "/x/textures/a.png", Collect(found)));
        EXPECT_EQ(found.size(), 2u);
        found.clear();
        // Narrowing the type to source-to-source keeps the row of type 1, which is the one stored
        // by uuid, and drops the row of type 2.
        EXPECT_TRUE(m_connection.QuerySourceDependencyByDependsOnSource(
            GuidB, "textures/a.png", "/x", SourceFileDependencyEntry::DEP_SourceToSource, Collect(found)));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].m_dependsOnSource.IsUuid());

        Execute("DELETE FROM SourceDependency;");
        EXPECT_TRUE(m_connection.QuerySourceDependencyByDependsOnSourceWildcard(GuidB, "textures/a.png", "/x", Collect(found)));
    }

    TEST_F(AssetDatabaseQueries, UnresolvedDependenciesMatchEverySearchPath)
    {
        // Three kinds of stored text: a pattern with a star, a plain path, and one with a leading
        // colon, which the exclusion query further down must return alone.
        Execute("INSERT INTO ProductDependencies(ProductPK, UnresolvedPath, Platform) VALUES(1000, 'a/*.png', 'pc'), (1001, 'a/b.png', 'pc'),"
                "(1002, ':exclude', 'pc');");
        std::vector<std::pair<VQ::s64, VQStd::string>> matches;
        const auto collect = [&matches](ProductDependencyDatabaseEntry& dependency, const VQStd::string& path)
        {
            matches.emplace_back(dependency.m_productPK, path);
            return true;
        };
        // With no search paths there is nothing to match, so the call succeeds and the handler is
        // not called.
        EXPECT_TRUE(m_connection.QueryProductDependenciesUnresolvedAdvanced({}, collect));
        EXPECT_TRUE(matches.empty());
        EXPECT_TRUE(m_connection.QueryProductDependenciesUnresolvedAdvanced({ "a/b.png", "a/c.png" }, collect));
        std::sort(matches.begin(), matches.end());
        // The handler is called once for each pair of dependency and matching path: the star
        // pattern fits both paths and appears twice, the plain path once. The pairs are sorted
        // first because their order is not part of the check.
        EXPECT_EQ(matches,
            (std::vector<std::pair<VQ::s64, VQStd::string>>{ { 1000, "a/b.png" }, { 1000, "a/c.png" }, { 1001, "a/b.png" } }));

        std::vector<ProductDependencyDatabaseEntry> dependencies;
        EXPECT_TRUE(m_connection.QueryProductDependencyExclusions(Collect(dependencies)));
        ASSERT_EQ(dependencies.size(), 1u);
        EXPECT_EQ(dependencies[0].m_productPK, 1002);
        dependencies.clear();
        // Unresolved means any stored path text, so the exclusion is listed here along with the
        // other two.
        EXPECT_TRUE(m_connection.QueryUnresolvedProductDependencies(Collect(dependencies)));
        EXPECT_EQ(dependencies.size(), 3u);
    }

    TEST_F(AssetDatabaseQueries, AHandlerMayRunTheUnresolvedDependencyQueryAgain)
    {
        Execute("INSERT INTO ProductDependencies(ProductPK, UnresolvedPath, Platform) VALUES(1000, 'a/*.png', 'pc');");
        std::vector<VQStd::string> outerPaths;
        std::vector<VQStd::string> innerPaths;
        bool innerSucceeded = false;
        // The stored pattern fits both a/b.png and a/c.png. If the two runs shared their search
        // paths, the inner one would also report a/b.png, or the outer one would go on to a/c.png
        // after its handler returned.
        const bool outerSucceeded = m_connection.QueryProductDependenciesUnresolvedAdvanced({ "a/b.png" },
            [&](ProductDependencyDatabaseEntry&, const VQStd::string& path)
            {
                outerPaths.push_back(path);
                innerSucceeded = m_connection.QueryProductDependenciesUnresolvedAdvanced({ "a/c.png" },
                    [&](ProductDependencyDatabaseEntry&, const VQStd::string& innerPath)
                    {
                        innerPaths.push_back(innerPath);
                        return true;
                    });
                // Bounded, so that a result that keeps growing ends the test instead of hanging it.
                return outerPaths.size() < 3;
            });
        EXPECT_TRUE(outerSucceeded);
        EXPECT_TRUE(innerSucceeded);
        EXPECT_EQ(outerPaths, std::vector<VQStd::string>{ "a/b.png" });
        EXPECT_EQ(innerPaths, std::vector<VQStd::string>{ "a/c.png" });
        // Whatever the nested run does to set up and clear away its own paths must also stay
        // quiet, without a warning about a table still in use.
        EXPECT_TRUE(m_trace.Warnings().empty());

        // Nothing of either run is left behind for the next one.
        std::vector<VQStd::string> laterPaths;
        EXPECT_TRUE(m_connection.QueryProductDependenciesUnresolvedAdvanced(
            { "a/d.png" }, [&](ProductDependencyDatabaseEntry&, const VQStd::string& path) { laterPaths.push_back(path); return true; }));
        EXPECT_EQ(laterPaths, std::vector<VQStd::string>{ "a/d.png" });
    }

    // A search made from the handler of another query cannot drop its table while that query runs: the paths it
    // leaves there must not answer the searches after it, which once reported them, and failed, for good.
    TEST_F(AssetDatabaseQueries, ASearchFromInsideAnotherQueryLeavesNoPathsForTheNext)
    {
        Execute("INSERT INTO ProductDependencies(ProductPK, UnresolvedPath, Platform) VALUES(1000, 'a/*.png', 'pc');");
        // Searches for a single path and appends every path reported, so a path left over from
        // another search shows up as an extra entry.
        const auto search = [this](const VQStd::string& path, std::vector<VQStd::string>& found)
        {
            return m_connection.QueryProductDependenciesUnresolvedAdvanced(
                { path }, [&found](ProductDependencyDatabaseEntry&, const VQStd::string& match) { found.push_back(match); return true; });
        };
        std::vector<VQStd::string> inner;
        EXPECT_TRUE(m_connection.QueryUnresolvedProductDependencies(
            [&](ProductDependencyDatabaseEntry&)
            {
                search("a/b.png", inner);
                return true;
            }));
        EXPECT_EQ(inner, std::vector<VQStd::string>{ "a/b.png" });
        // Two searches in a row, because leftovers could spoil the first and remain for the
        // second. Both paths fit the stored pattern, so an old a/b.png would be reported beside
        // them.
        for (const char* path : { "a/c.png", "a/d.png" })
        {
            std::vector<VQStd::string> later;
            EXPECT_TRUE(search(path, later)) << path;
            EXPECT_EQ(later, std::vector<VQStd::string>{ path });
        }
    }

    TEST_F(AssetDatabaseQueries, TwoThreadsSearchingUnresolvedDependenciesAtOnceEachGetTheirOwnMatches)
    {
        Execute("INSERT INTO ProductDependencies(ProductPK, UnresolvedPath, Platform) VALUES(1000, 'a/*.png', 'pc');");
        // The threads count their bad runs here and the main thread checks the sum after joining
        // them. Each run has its own result vector, so the connection and this counter are what
        // the threads share.
        std::atomic<int> wrong{ 0 };
        const auto search = [&](const char* path)
        {
            for (int run = 0; run < 100; ++run)
            {
                std::vector<VQStd::string> found;
                const bool succeeded = m_connection.QueryProductDependenciesUnresolvedAdvanced(
                    { path }, [&found](ProductDependencyDatabaseEntry&, const VQStd::string& match) { found.push_back(match); return true; });
                if (!succeeded || found != std::vector<VQStd::string>{ path })
                {
                    ++wrong;
                }
            }
        };
        std::thread first(search, "a/1.png");
        std::thread second(search, "a/2.png");
        first.join();
        second.join();
        EXPECT_EQ(wrong.load(), 0) << "runs that failed or met the other thread's path";
    }

    TEST_F(AssetDatabaseQueries, AnUnresolvedPathIsAPatternOnlyThroughItsStars)
    {
        // Each pattern holds one character that has a meaning to SQL LIKE or may serve as its
        // escape: underscore, percent sign and bar. The source guid is filled in so that no NULL
        // uuid column adds an error to the trace checked at the end.
        Execute("INSERT INTO ProductDependencies(ProductPK, UnresolvedPath, Platform, DependencySourceGuid) VALUES(1000, 'a/b_c*.png', 'pc', " +
            B(GuidA) + "), (1001, 'a/50%*', 'pc', " + B(GuidA) + "), (1002, 'a/x|*', 'pc', " + B(GuidA) + ");");
        std::vector<std::pair<VQ::s64, VQStd::string>> matches;
        const auto collect = [&matches](ProductDependencyDatabaseEntry& dependency, const VQStd::string& path)
        {
            matches.emplace_back(dependency.m_productPK, path);
            return true;
        };
        // Every pattern gets a path that fits and some that fit only if its special character is
        // misread: a/bXc1.png if the underscore is a wildcard, a/50off and a/5000 if the percent
        // sign is one, a/xy and a/x if the bar is lost.
        EXPECT_TRUE(m_connection.QueryProductDependenciesUnresolvedAdvanced(
            { "a/b_c1.png", "a/bXc1.png", "a/50%off", "a/50off", "a/5000", "a/x|y", "a/xy", "a/x" }, collect));
        std::sort(matches.begin(), matches.end());
        EXPECT_EQ(matches, (std::vector<std::pair<VQ::s64, VQStd::string>>{ { 1000, "a/b_c1.png" }, { 1001, "a/50%off" }, { 1002, "a/x|y" } }));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetDatabaseQueries, WalksTheProductDependencyGraph)
    {
        std::vector<ProductDatabaseEntry> products;
        // Product 1003 has no dependencies yet, so the walk succeeds with nothing to report.
        EXPECT_TRUE(m_connection.QueryAllProductDependencies(1003, Collect(products)));
        EXPECT_TRUE(products.empty());

        // 1001 needs sub id 1 of a.fbx (1000 and 1002), 1000 needs the texture, the texture needs 1001 again.
        Execute("INSERT INTO ProductDependencies(ProductPK, DependencySourceGuid, DependencySubID) VALUES(1001, " + B(GuidA) + ", 1), (1000, " +
            B(GuidB) + ", 0), (1003, " + B(GuidA) + ", 2);");
        // The rows form a ring: 1001 to 1000, 1000 to 1003, and 1003 back to 1001 through sub id
        // 2. The walk has to end anyway, name each product once, and leave out the product it
        // started from.
        EXPECT_TRUE(m_connection.QueryAllProductDependencies(1001, Collect(products)));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1000, 1002, 1003 }));
        products.clear();
        // One step only: 1003 is reached through 1000 and must not appear.
        EXPECT_TRUE(m_connection.QueryDirectProductDependencies(1001, Collect(products)));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1000, 1002 }));
        products.clear();
        // Looks the other way, for products that depend on sub id 1 of a.fbx. Product 1003 depends
        // on the same source but on sub id 2, so it stays out.
        EXPECT_TRUE(m_connection.QueryDirectReverseProductDependenciesBySourceGuidSubId(GuidA, 1, Collect(products)));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1001 }));
    }

    TEST_F(AssetDatabaseQueries, SubIdsAboveTheSignedRangeBindAsNegative)
    {
        // Sub ids are unsigned 32-bit in the code but stored signed. 0xFFFFFFFE has the same bits
        // as -2, so it must be bound as -2; bound as 4294967294 it would not equal the stored
        // number and the product would not be found.
        Execute("INSERT INTO ProductDependencies(ProductPK, DependencySourceGuid, DependencySubID) VALUES(1000, " + B(GuidB) + ", -2);");
        std::vector<ProductDatabaseEntry> products;
        EXPECT_TRUE(m_connection.QueryDirectReverseProductDependenciesBySourceGuidSubId(GuidB, 0xFFFFFFFEu, Collect(products)));
        EXPECT_EQ(ProductIDs(products), (std::vector<VQ::s64>{ 1000 }));
    }

    TEST_F(AssetDatabaseQueries, StatisticsFilesAndBuilders)
    {
        std::vector<StatDatabaseEntry> stats;
        // The term is used as a pattern as it stands, so a lone percent sign lists every
        // statistic.
        EXPECT_TRUE(m_connection.QueryStatLikeStatName("%", Collect(stats)));
        EXPECT_EQ(stats.size(), 2u);

        int builders = 0;
        // An empty table is a success, and the handler's counter shows that it was not called.
        EXPECT_TRUE(m_connection.QueryBuilderInfoTable([&builders](BuilderInfoEntry&&) { return ++builders > 0; }));
        EXPECT_EQ(builders, 0);
        Execute("INSERT INTO BuilderInfo VALUES(1, " + B(BuilderOne) + ", 'f1'), (2, " + B(BuilderTwo) + ", 'f2');"
            "INSERT INTO Files VALUES(1, 1, 'dir/50%_off.txt', 0, 3, 4), (2, 1, 'dir/500ff.txt', 0, 3, 4);");
        std::vector<VQStd::string> fingerprints;
        EXPECT_TRUE(m_connection.QueryBuilderInfoTable(
            [&fingerprints](BuilderInfoEntry&& entry)
            {
                fingerprints.push_back(entry.m_analysisFingerprint);
                // Stops after the first of the two builders, which still counts as success.
                return false;
            }));
        EXPECT_EQ(fingerprints, (std::vector<VQStd::string>{ "f1" }));

        std::vector<FileDatabaseEntry> files;
        // Taken literally, "0%_" occurs in 50%_off alone. As a pattern it would also fit 500ff,
        // since a zero followed by at least one more character would do.
        EXPECT_TRUE(m_connection.QueryFilesLikeFileNameAndScanFolderID("0%_", Like::Contains, 1, Collect(files)));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].m_fileName, "dir/50%_off.txt");
    }

    TEST_F(AssetDatabaseQueries, DeletingOnTheReadOnlyConnectionFailsWithAWarning)
    {
        // No row has to exist for this: the connection cannot write, so the statement itself fails
        // and the call returns false.
        EXPECT_FALSE(m_connection.DeleteMissingProductDependencyByProductId(1000));
        ASSERT_FALSE(m_trace.Warnings().empty());
        // Looks at the last warning, as others may come before it. The text has to carry the
        // statement's name, its SQL and the bound values.
        EXPECT_EQ(m_trace.Warnings().back(),
            "VqToolsFramework::AssetDatabase: Failed to execute statement VqToolsFramework::AssetDatabase::DeleteMissingProductDependencyByProductId."
            "\nQuery: DELETE FROM MissingProductDependencies WHERE ProductPK = :productId;\nParams: :productId = `1000`");
    }
} // namespace

namespace
{
    TEST_F(AssetDatabaseQueries, LoggedParametersAreWrittenAsTheyCameWhateverTheyHold)
    {
        // Names come from files on disk and from users: the log shows them, it never reads them as a format.
        m_connection.SetQueryLogging(true);
        // The cases are printf directives, a backtick and line break that imitate the log's own
        // marks, a thousand percent signs, and a name with a zero character inside. The last needs
        // its length 6 given, or the string would end after "nul".
        const std::string hostile[] = { "%s%s%s%n.png", "a`b\nc.png", std::string(1000, '%'), std::string("nul\0in", 6) };
        for (const std::string& name : hostile)
        {
            // Clears the recorder so that each round can expect exactly one logged line.
            m_trace.Clear();
            std::vector<SourceDatabaseEntry> sources;
            EXPECT_TRUE(m_connection.QuerySourceBySourceNameScanFolderID(VQStd::string(name.data(), name.size()).c_str(), -1, Collect(sources)));
            EXPECT_TRUE(sources.empty());
            // The query takes a C string, so a name ends at its first zero character. The log is
            // compared with the same shortened text: "nul" for the last case, the full name for
            // the others.
            const std::string visible(name.c_str());
            ASSERT_EQ(m_trace.Printfs().size(), 1u);
            EXPECT_EQ(m_trace.Printfs()[0], "SQLiteQuery: SELECT * FROM Sources WHERE SourceName = :sourcename AND ScanFolderPK = :scanfolderid; = "
                                            "Params :sourcename = `" + visible + "`, :scanfolderid = `-1`\n");
        }
    }
} // namespace
