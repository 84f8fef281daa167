/*
 * Exercises the read side of the asset database: opening the file with its checks for existence,
 * version and tables, running the registered statements, building search patterns, logging, and
 * opening and closing in different orders. A helper writes the database file through its own
 * handle, which the tests close before the connection under test reads. Tests that need an open
 * database share a fixture, while the ones about opening build their own file and connection.
 * Messages are compared with the recorded trace word for word, so a change of wording in the
 * connection has to be made here too.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseStatements.h>

#include "AssetDatabase/AssetDatabaseFixture.h"
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetDatabase;
    using VqToolsFramework::SQLite::Statement;
    using VqToolsFramework::SQLite::StatementAutoFinalizer;

    TEST(AssetDatabaseConnection, WithoutALocationTheFileIsInTheWorkingFolder)
    {
        AssetDatabaseConnection connection;
        // No helper sets a location in this test, so the bare file name remains, which resolves
        // against the working folder.
        EXPECT_EQ(connection.GetAssetDatabaseFilePath(), "assetdb.sqlite");
    }

    TEST(AssetDatabaseConnection, AMissingFileIsReportedAndNotCreated)
    {
        VqTest::RecordingTrace trace;
        // Sets the location without making the file; that takes a call to Create().
        VqTest::AssetDatabaseFile file;
        AssetDatabaseConnection connection;
        EXPECT_FALSE(connection.OpenDatabase());
        EXPECT_EQ(trace.Errors().back(),
            "Connection: There is no asset data base in the cache folder.  Cannot open the database.  Make sure Dazaz Iredizire is running.");
        EXPECT_FALSE(std::filesystem::exists(file.Path()));
        // A failed open leaves no connection object behind, so callers can take a null pointer as
        // closed.
        EXPECT_EQ(connection.GetConnection(), nullptr);
    }

    TEST(AssetDatabaseConnection, ADatabasePathThatIsNoRegularFileIsRefused)
    {
        VqTest::RecordingTrace trace;
        VqTest::AssetDatabaseFile file;
        AssetDatabaseConnection connection;
        // Opening a FIFO for reading normally blocks until a writer comes, so a path like that is
        // to be turned down without waiting on it.
        EXPECT_FALSE(VqTest::ReadBesideFifo(file.Path(), [&connection] { return connection.OpenDatabase(); }));
        // Fatal, because back() on an empty list would be undefined.
        ASSERT_FALSE(trace.Warnings().empty());
        EXPECT_EQ(trace.Warnings().back(), "Connection: Unable to open the asset database at " + file.Path() + "\n");
        EXPECT_EQ(connection.GetConnection(), nullptr);
    }

    TEST(AssetDatabaseConnection, RefusesAnotherVersionOrAMissingTable)
    {
        // One way for a database to be unacceptable, with the exact error it must give.
        struct Case
        {
            // Wider than 32 bits, so that a version whose low half looks right can be stored.
            long long m_version;
            // Name of the table to leave out of the file; empty keeps the schema complete.
            std::string m_withoutTable;
            std::string m_error;
        };
        // 39 and 41 are the neighbours of the accepted 40. The fourth row stores 4294967336, which
        // would pass as 40 if cut to 32 bits; it is reported as -1, the value for a version that
        // cannot be read. The last row has the right version, so its refusal comes from the
        // missing table.
        const Case cases[] = {
            { 39, "", "VqToolsFramework::AssetDatabase: Unable to open database - invalid version - database has 39 and we want 40\n" },
            { 41, "", "VqToolsFramework::AssetDatabase: Unable to open database - invalid version - database has 41 and we want 40\n" },
            { -1, "", "VqToolsFramework::AssetDatabase: Unable to open database - invalid version - database has -1 and we want 40\n" },
            // A version that only agrees in its low 32 bits is another version, not 40.
            { 40 + (1ll << 32), "", "VqToolsFramework::AssetDatabase: Unable to open database - invalid version - database has -1 and we want 40\n" },
            { 40, "Stats",
                "VqToolsFramework::AssetDatabase: The asset database in the Cache folder appears to be from a newer version of Dazaz "
                "Iredizire.  The Dazaz Iredizire will close, to prevent data loss.\n" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_error);
            VqTest::RecordingTrace trace;
            VqTest::AssetDatabaseFile file;
            file.Create(c.m_version, c.m_withoutTable);
            // The helper lets go of the file before the connection opens it, so the two handles do
            // not overlap.
            file.Close();
            AssetDatabaseConnection connection;
            EXPECT_FALSE(connection.OpenDatabase());
            EXPECT_EQ(trace.Errors().back(), c.m_error);
            EXPECT_EQ(connection.GetConnection(), nullptr);

            // Closed again after the refusal, so it may be opened once the file is fixed.
            file.Execute(c.m_withoutTable.empty() ? "DELETE FROM dbinfo; INSERT INTO dbinfo(version) VALUES(40);"
                                                  : "CREATE TABLE Stats(StatName TEXT, StatValue INTEGER, LastLogTime INTEGER);");
            file.Close();
            // The same connection object is used again, over a file whose version row was
            // rewritten to 40 or whose Stats table was added. A half-open state left from the
            // refusal would make this fail.
            EXPECT_TRUE(connection.OpenDatabase());
        }
    }

    // A stored version that is no integer names no version: it is not read as the number it starts with.
    TEST(AssetDatabaseConnection, RefusesAVersionThatIsNoInteger)
    {
        // SQL literals of three storage types: a text, a real and a one-byte blob. SQLite's plain
        // integer read turns the text and the real into 40, which would be accepted, so the stored
        // type has to be looked at before the value.
        for (const char* stored : { "'40abc'", "40.5", "x'28'" })
        {
            SCOPED_TRACE(stored);
            VqTest::RecordingTrace trace;
            VqTest::AssetDatabaseFile file;
            file.Create();
            file.Execute(std::string("DELETE FROM dbinfo; INSERT INTO dbinfo(version) VALUES(") + stored + ");");
            file.Close();
            AssetDatabaseConnection connection;
            EXPECT_FALSE(connection.OpenDatabase());
            ASSERT_FALSE(trace.Errors().empty());
            EXPECT_EQ(trace.Errors().back(),
                "VqToolsFramework::AssetDatabase: Unable to open database - invalid version - database has -1 and we want 40\n");
        }
    }

    // Starts each test with a complete database file, already open on the connection under test.
    class OpenAssetDatabase : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_file.Create();
            m_file.Close();
            // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
            // connection without checking it again.
            ASSERT_TRUE(m_connection.OpenDatabase());
        }

        // Members are destroyed in reverse order: the connection closes before the helper for its
        // file goes, and the trace, built first, outlives both and records their messages.
        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        AssetDatabaseConnection m_connection;
    };

    TEST_F(OpenAssetDatabase, EveryRegisteredStatementPrepares)
    {
        EXPECT_EQ(m_connection.QueryDatabaseVersion(), DatabaseVersion::CurrentVersion);
        VqToolsFramework::SQLite::Connection& sql = *m_connection.GetConnection();
        // Collects the names so that the count below reveals two definitions sharing one, which a
        // lookup by name could not tell apart.
        std::set<std::string> names;
        for (const StatementDefinition* definition : AllStatements)
        {
            names.insert(definition->m_name);
            // Compared by address, since the list holds pointers to the definitions. SQLite
            // resolves table names when it prepares, so these two would fail before their table
            // exists.
            if (definition == &Statements::InsertProductDependencyTempTableValues ||
                definition == &Statements::GetUnresolvedProductDependenciesUsingTempTable)
            {
                continue; // prepared once the temporary table exists, below
            }
            StatementAutoFinalizer statement(sql, definition->m_name);
            ASSERT_NE(statement.Get(), nullptr) << definition->m_name;
            EXPECT_TRUE(statement.Get()->Prepared()) << definition->m_name;
        }
        // A set drops duplicates, so an equal count means that the names are distinct.
        EXPECT_EQ(names.size(), StatementCount);

        // The temporary table works on the read-only connection, in create, insert, select order.
        EXPECT_TRUE(sql.ExecuteOneOffStatement(Statements::CreateUnresolvedProductDependenciesTempTable.m_name));
        // SQLite keeps temporary tables in a separate database that stays writable even when the
        // main file is opened read-only. The table made by the line above has to exist before this
        // statement can be prepared.
        StatementAutoFinalizer insert(sql, Statements::InsertProductDependencyTempTableValues.m_name);
        ASSERT_TRUE(insert.Get()->BindValueText(insert.Get()->GetNamedParamIdx(":filename"), "a.png"));
        EXPECT_EQ(insert.Get()->Step(), Statement::SqlDone);
        StatementAutoFinalizer select(sql, Statements::GetUnresolvedProductDependenciesUsingTempTable.m_name);
        EXPECT_TRUE(select.Get()->Prepared());
        // Done at the first step means that no row came back; the fixture's file holds no sources
        // or dependencies at this point.
        EXPECT_EQ(select.Get()->Step(), Statement::SqlDone);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OpenAssetDatabase, TheStatementsJoinAndNameTheirColumnsAsTheReadersExpect)
    {
        const VQ::Uuid source = VQ::Uuid::CreateName("source");
        const VQ::Uuid legacy = VQ::Uuid::CreateName("legacy");
        const std::string sourceBlob = VqTest::AssetDatabaseFile::Blob(source);
        std::string rows = "INSERT INTO ScanFolders VALUES(1, '/proj', 'Project', 'key', 1);";
        // The rows form a chain by key: scan folder 1, source 2 in it, job 3 of that source, then
        // products 4 and 5 of that job with sub ids 7 and 8. Joins that follow the wrong key would
        // lose the rows looked up below.
        rows += "INSERT INTO Sources VALUES(2, 1, 'a.fbx', " + sourceBlob + ", 'fp');";
        rows += "INSERT INTO Jobs(JobID, SourcePK, JobKey, Platform, Status) VALUES(3, 2, 'k', 'pc', 4);";
        rows += "INSERT INTO Products(ProductID, JobPK, ProductName, SubID, LegacyGuid) VALUES(4, 3, 'a.bin', 7, " +
            VqTest::AssetDatabaseFile::Blob(legacy) + ");";
        // Product 5 gets no legacy guid, so a search by that guid can find product 4 alone.
        rows += "INSERT INTO Products(ProductID, JobPK, ProductName, SubID) VALUES(5, 3, 'b.bin', 8);";
        // Product 4 needs product 5 and product 5 needs product 4.
        rows += "INSERT INTO ProductDependencies(ProductPK, DependencySourceGuid, DependencySubID) VALUES(4, " + sourceBlob + ", 8), (5, " +
            sourceBlob + ", 7);";
        // The percent sign is part of the stored value: here the pattern is in the table and the
        // path to match comes from the query.
        rows += "INSERT INTO SourceDependency(SourceGuid, DependsOnSource, TypeOfDependency) VALUES(NULL, 'tex/%.png', 4);";
        // Written through the helper's own handle while the connection is already open; the
        // queries below read the committed rows without reopening.
        m_file.Execute(rows);
        m_file.Close();
        VqToolsFramework::SQLite::Connection& sql = *m_connection.GetConnection();

        StatementAutoFinalizer fingerprint(sql, Statements::QuerySourceFingerprint.m_name);
        // Bound by position, which SQLite counts from 1: the source name, then scan folder 1.
        fingerprint.Get()->BindValueText(1, "a.fbx");
        fingerprint.Get()->BindValueInt64(2, 1);
        ASSERT_EQ(fingerprint.Get()->Step(), Statement::SqlRow);
        EXPECT_EQ(fingerprint.Get()->GetColumnText(0), "fp");
        // The statement returns the fingerprint without the source's name, and a column missing
        // from the result is reported as -1 instead of an index.
        EXPECT_EQ(fingerprint.Get()->FindColumn("SourceName"), -1);

        // By source guid and sub id, a product also matches through its legacy guid.
        StatementAutoFinalizer byGuid(sql, Statements::QueryCombinedBySourceGuidProductSubID.m_name);
        byGuid.Get()->BindValueInt(byGuid.Get()->GetNamedParamIdx(":productsubid"), 7);
        // Binds the legacy guid, not the source's own, so a row can come only through the
        // product's legacy column.
        byGuid.Get()->BindValueUuid(byGuid.Get()->GetNamedParamIdx(":sourceguid"), legacy);
        ASSERT_EQ(byGuid.Get()->Step(), Statement::SqlRow);
        CombinedDatabaseEntry combined;
        EXPECT_TRUE(combined.GetColumns().Fetch(byGuid.Get()));
        // Sub id 7 belongs to product 4. The portable key comes from the scan folder, so the row
        // was joined along the whole chain.
        EXPECT_EQ(combined.m_productID, 4);
        EXPECT_EQ(combined.m_portableKey, "key");

        StatementAutoFinalizer wildcard(sql, Statements::QuerySourceDependencyByDependsOnSourceWildcard.m_name);
        Statement* w = wildcard.Get();
        w->BindValueText(w->GetNamedParamIdx(":relativepath"), "tex/a.png");
        w->BindValueText(w->GetNamedParamIdx(":absolutepath"), "/proj/tex/a.png");
        w->BindValueText(w->GetNamedParamIdx(":uuid"), "");
        w->BindValueInt(w->GetNamedParamIdx(":typeOfDependency"), 1);
        // The stored dependency has type 4, so it is this wildcard type and not the ordinary type
        // 1 that lets it match.
        w->BindValueInt(w->GetNamedParamIdx(":wildCardDependency"), 4);
        ASSERT_EQ(w->Step(), Statement::SqlRow);
        // The stored pattern tex/%.png fits tex/a.png with the percent sign standing for a. LIKE
        // compares whole strings, so /proj/tex/a.png does not fit, and the column reads 0.
        EXPECT_EQ(w->GetColumnInt(w->FindColumn("AbsolutePath")), 0);

        // A cycle of two products: the other comes back once, the starting product not at all.
        StatementAutoFinalizer all(sql, Statements::QueryAllProductDependencies.m_name);
        // From product 4 the dependency on sub id 8 leads to 5, and the one on sub id 7 leads back
        // to 4. The query has to notice that it has been there, or the loop below would not end.
        all.Get()->BindValueInt64(1, 4);
        std::vector<VQ::s64> ids;
        while (all.Get()->Step() == Statement::SqlRow)
        {
            ids.push_back(all.Get()->GetColumnInt64(all.Get()->FindColumn("ProductID")));
        }
        EXPECT_EQ(ids, (std::vector<VQ::s64>{ 5 }));
    }

    TEST_F(OpenAssetDatabase, ValidatesTablesOncePerOpen)
    {
        EXPECT_TRUE(m_connection.ValidateDatabaseTable("test", "Jobs"));
        EXPECT_FALSE(m_connection.ValidateDatabaseTable("test", "NoSuchTable"));
        m_connection.CloseDatabase();
        EXPECT_FALSE(m_connection.ValidateDatabaseTable("Caller", "Jobs"));
        // The error carries the caller's name that was passed in, so the log tells who used the
        // closed connection.
        EXPECT_EQ(m_trace.Errors().back(),
            "VqToolsFramework::AssetDatabase: Fatal: attempt to work on a database connection that doesn't exist: Caller");
        EXPECT_FALSE(m_connection.QueryDatabaseInfoTable([](DatabaseInfoEntry&) { return true; }));
    }

    TEST_F(OpenAssetDatabase, OpeningAgainWhileOpenIsRefused)
    {
        EXPECT_FALSE(m_connection.OpenDatabase());
        EXPECT_TRUE(m_trace.Saw("Already open!"));
        // Unlike a failed first open, this refusal leaves the existing connection in place and
        // usable.
        EXPECT_NE(m_connection.GetConnection(), nullptr);
    }

    TEST(AssetDatabaseConnection, TurnsSearchTermsIntoEscapedLikePatterns)
    {
        using Like = AssetDatabaseConnection::LikeType;
        // The pipe is the escape character: in 50%_off the percent sign becomes |% and the
        // underscore |_, so both match literally. The unescaped percent sign added at the end, the
        // start or both makes the pattern open there.
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("50%_off", Like::StartsWith), "50|%|_off%");
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("50%_off", Like::Contains), "%50|%|_off%");
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("50%_off", Like::EndsWith), "%50|%|_off");
        // Raw text passes unchanged, so its wildcards keep their meaning for the caller.
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("50%_off", Like::Raw), "50%_off");
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("a|b", Like::Contains), "%a||b%");
        // The pipe is doubled to ||, the percent sign becomes |%, and the open end adds a last %,
        // which gives |||%%. Escaping the pipe after the percent sign would double the escape just
        // added.
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("|%", Like::StartsWith), "|||%%");
        EXPECT_EQ(AssetDatabaseConnection::GetLikeActualSearchTerm("a|b", Like::Raw), "a|b");
    }

    TEST_F(OpenAssetDatabase, LogsQueriesOnlyFromTheInfoLevel)
    {
        m_connection.SetQueryLogging(true);
        // Logging is on, but level 2 is below the one at which queries are printed, so the switch
        // alone is not enough.
        m_trace.SetTraceLogLevel(2);
        m_connection.QueryDatabaseVersion();
        EXPECT_TRUE(m_trace.Printfs().empty());
        m_trace.SetTraceLogLevel(3);
        m_connection.QueryDatabaseVersion();
        // Exactly one line, from the call at level 3. The list of parameters is empty because this
        // statement binds none.
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "SQLiteQuery: SELECT * from dbinfo; = Params \n" }));
        m_connection.SetQueryLogging(false);
        m_connection.QueryDatabaseVersion();
        // The level is still 3, so the unchanged count shows that the switch alone silences the
        // queries.
        EXPECT_EQ(m_trace.Printfs().size(), 1u);
    }

    TEST(AssetDatabaseConnection, LogsTheWholeRowIdOfAnInsert)
    {
        VqTest::RecordingTrace trace;
        trace.SetTraceLogLevel(3);
        AssetDatabaseConnection connection;
        // 4294967301 is 2 to the power of 32 plus 5 and would be logged as 5 if cut to 32 bits.
        // The lowest 64-bit value is written as a subtraction because its positive digits do not
        // fit a signed literal.
        for (const VQ::s64 rowId : { VQ::s64{ 7 }, VQ::s64{ 4294967301 }, VQ::s64{ -9223372036854775807 - 1 } })
        {
            connection.LogResultId(rowId);
            EXPECT_EQ(trace.Printfs().back(), "SQLiteQuery: Last Insert Row Id: " + std::to_string(rowId) + "\n");
        }
    }

    TEST(AssetDatabaseConnection, OpeningAndClosingHoldsInEveryOrder)
    {
        VqTest::RecordingTrace trace;
        VqTest::AssetDatabaseFile file;
        file.Create();
        // One scan folder with one source gives the state below something to list, so an open
        // connection that cannot read shows up as different.
        file.Execute("INSERT INTO ScanFolders VALUES(1, '/proj', 'Project', 'key', 1);"
                     "INSERT INTO Sources VALUES(2, 1, 'a.fbx', " + VqTest::AssetDatabaseFile::Blob(VQ::Uuid::CreateName("a")) + ", 'fp');");
        file.Close();
        VqTest::LifecycleCalls<AssetDatabaseConnection> calls;
        calls.make = [] { return std::make_unique<AssetDatabaseConnection>(); };
        calls.start = [](AssetDatabaseConnection& connection) { return connection.OpenDatabase(); };
        calls.stop = [](AssetDatabaseConnection& connection) { connection.CloseDatabase(); };
        // What a reader gets: the connection, the version and the sources it lists, and whether a table checks out.
        calls.state = [](AssetDatabaseConnection& connection)
        {
            // Everything a reader can observe goes into one string, so that states compare as
            // text. An open connection gives "open version 40 sources a.fbx jobs table".
            std::string sources;
            const bool listed = connection.QuerySourcesTable(
                [&sources](SourceDatabaseEntry& entry)
                {
                    sources += " " + std::string(entry.m_sourceName.c_str());
                    // Returning true asks for the next row, so the listing covers the whole table.
                    return true;
                });
            return std::string(connection.GetConnection() ? "open" : "closed") + " version " +
                std::to_string(static_cast<int>(connection.QueryDatabaseVersion())) + (listed ? " sources" : " no sources") + sources +
                (connection.ValidateDatabaseTable("state", "Jobs") ? " jobs table" : " no jobs table");
        };
        // The file is gone for the moment: a read-only connection refuses to make one.
        calls.failingStart = [&file](AssetDatabaseConnection& connection)
        {
            const std::string aside = file.Path() + ".aside";
            // The file is moved away for this one open and put back before the result is returned,
            // so later starts in the same sequence find it again.
            std::filesystem::rename(file.Path(), aside);
            const bool opened = connection.OpenDatabase();
            std::filesystem::rename(aside, file.Path());
            return opened;
        };
        // Queries leave nothing a reader could see (the logging switch is the caller's, kept over a close), so the
        // row of a restart after use has nothing to compare and is left out.
        VqTest::RunLifecycleMatrix(calls);
        // Refused as opens of an open connection: the two second starts, and the failing one on a started connection.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(3, "Already open!"));
    }
} // namespace
