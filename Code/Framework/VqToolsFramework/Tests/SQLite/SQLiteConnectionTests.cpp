/*
 * Runs a SQLite connection wrapper against a real database file that the fixture rebuilds for
 * every test. Tests register statement text under a name, borrow prepared statements from the
 * connection's pool, bind and step them, then give them back with Finalize, by hand or through an
 * auto finalizer. What went wrong is read from a recording trace as well as from return values, so
 * the messages are part of the tested behaviour. Later tests close the connection while statements
 * are still out, roll transactions back, run raw queries with callbacks and listen on the query
 * log bus.
 */
#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include "AssetDatabase/AssetDatabaseFixture.h"

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    using VqToolsFramework::SQLite::Connection;
    using VqToolsFramework::SQLite::ScopedTransaction;
    using VqToolsFramework::SQLite::Statement;
    using VqToolsFramework::SQLite::StatementAutoFinalizer;

    class SQLiteConnectionTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // SQLite numbers the rows in insertion order, so t holds ids 1, 2 and 3 and u holds id
            // 1. The blobs are 16 bytes, 2 bytes and NULL: one that fits a UUID, one too short and
            // one absent. Many expected values below rest on these rows.
            m_file.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, num INTEGER, blob BLOB);"
                           "INSERT INTO t(name, num, blob) VALUES('one', 1, X'00112233445566778899AABBCCDDEEFF'),"
                           "('two', 2, X'0011'), (NULL, NULL, NULL);"
                           "CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO u(name) VALUES('left');");
            // The handle that wrote the tables is let go first, so the connection under test does
            // not share the file with it.
            m_file.Close();
            ASSERT_TRUE(m_connection.Open(m_file.Path().c_str(), false));
        }

        // Members are destroyed in reverse order: the connection goes first, then the file, then
        // the trace. Messages sent while the connection is torn down therefore still have a trace
        // to land in.
        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        Connection m_connection;
    };

    TEST_F(SQLiteConnectionTest, OpeningTwiceOrAMissingReadOnlyFileFails)
    {
        EXPECT_TRUE(m_connection.IsOpen());
        // The refused second Open leaves the first one in force; a caller has to Close before
        // changing files.
        EXPECT_FALSE(m_connection.Open(m_file.Path().c_str(), false));
        EXPECT_TRUE(m_trace.Saw("You have to close the database prior to opening a new one."));

        Connection missing;
        const std::string path = m_file.Path() + ".missing";
        EXPECT_FALSE(missing.Open(path.c_str(), true));
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(m_trace.Errors().back(), "SQLiteConnection: Unable to open sql database at " + path);
        // A read-only open must not leave an empty database behind, which SQLite would create for
        // a missing path if it were allowed to.
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    TEST_F(SQLiteConnectionTest, ARegisteredNameKeepsItsFirstText)
    {
        m_connection.AddStatement("pick", "SELECT name FROM t WHERE id = 1;");
        // The two texts differ only in the id, so the row read below shows which one was kept:
        // "one" belongs to id 1, "two" would mean the later text won.
        m_connection.AddStatement("pick", "SELECT name FROM t WHERE id = 2;");
        EXPECT_TRUE(m_trace.Saw("You may not register the same prototype twice.  Attempted to register pick twice!"));

        Statement* statement = m_connection.GetStatement("pick");
        ASSERT_EQ(statement->Step(), Statement::SqlRow);
        EXPECT_EQ(statement->GetColumnText(0), "one");
        statement->Finalize();

        // An unregistered name gives null, unlike a registered text that does not compile, which
        // still gives a statement object.
        EXPECT_EQ(m_connection.GetStatement("unknown"), nullptr);
        EXPECT_TRUE(m_trace.Saw("Invalid statement requested from the sql connection 'unknown'"));
    }

    TEST_F(SQLiteConnectionTest, ReturnedStatementsAreReusedLastInFirstOutWithoutTheirBindings)
    {
        m_connection.AddStatement("byNum", "SELECT name, num FROM t WHERE num = :num;");
        Statement* first = m_connection.GetStatement("byNum");
        // The first statement is still out, so the same name has to yield a second, independent
        // one; sharing would let two borrowers move each other's cursor.
        Statement* second = m_connection.GetStatement("byNum");
        EXPECT_NE(first, second);

        ASSERT_TRUE(second->BindValueInt(second->GetNamedParamIdx(":num"), 2));
        // The statement is left standing on a row with 2 bound to :num, so that giving it back has
        // both a cursor and a binding to wipe.
        ASSERT_EQ(second->Step(), Statement::SqlRow);
        EXPECT_EQ(second->FindColumn("num"), 1);
        // The order of return matters: first goes into the pool, then second on top of it, and the
        // next request takes the top one.
        first->Finalize();
        second->Finalize();

        Statement* again = m_connection.GetStatement("byNum");
        EXPECT_EQ(again, second);
        // No binding: num = NULL matches nothing, and the result starts over.
        EXPECT_EQ(again->Step(), Statement::SqlDone);
        // SQLite wants a reset between a step and a new binding, even when the step only reported
        // that there are no rows.
        again->Reset();
        ASSERT_TRUE(again->BindValueInt(1, 1));
        ASSERT_EQ(again->Step(), Statement::SqlRow);
        EXPECT_EQ(again->GetColumnText(again->FindColumn("name")), "one");
        again->Finalize();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SQLiteConnectionTest, AStatementReturnedTwiceIsPooledOnce)
    {
        m_connection.AddStatement("pick", "SELECT name FROM t WHERE id = 1;");
        Statement* statement = m_connection.GetStatement("pick");
        statement->Finalize();
        // The first Finalize already put the statement into the pool, so this one has to be
        // noticed and dropped.
        statement->Finalize();
        EXPECT_TRUE(m_trace.HasAssert("Invalid call to retire a statement that is not lent out."));

        // Pooled twice, one statement would go to two holders and be deleted twice with its prototype.
        Statement* first = m_connection.GetStatement("pick");
        Statement* second = m_connection.GetStatement("pick");
        // The pool held exactly one entry: the first request takes it, and the second finds the
        // pool empty and gets a newly prepared statement.
        EXPECT_EQ(first, statement);
        EXPECT_NE(first, second);
        first->Finalize();
        second->Finalize();
    }

    TEST_F(SQLiteConnectionTest, FindsColumnsByNameTheLaterOfTwoWinning)
    {
        m_connection.AddStatement("join", "SELECT t.id, u.id, t.name FROM t INNER JOIN u ON t.id = u.id;");
        m_connection.AddStatement("noColumns", "CREATE TEMPORARY TABLE scratch(x);");
        // Neither statement in this test is stepped, since the column names are known once a
        // statement is prepared. The scratch table is therefore never created.
        StatementAutoFinalizer join(m_connection, "join");
        // Columns 0 and 1 are both called id, and the lookup answers with the later one, 1. Lookup
        // by name also respects case, so "Name" is not found although "name" is column 2.
        EXPECT_EQ(join.Get()->FindColumn("id"), 1);
        EXPECT_EQ(join.Get()->FindColumn("name"), 2);
        EXPECT_EQ(join.Get()->FindColumn("Name"), -1);
        EXPECT_EQ(join.Get()->FindColumn("missing"), -1);
        StatementAutoFinalizer noColumns(m_connection, "noColumns");
        // A statement that yields no columns answers like a missing name, without raising an
        // assert.
        EXPECT_EQ(noColumns.Get()->FindColumn("x"), -1);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        // Zero can mean "not found" here because SQLite counts parameters from 1. Columns count
        // from 0, which is why a missing column is -1 instead.
        EXPECT_EQ(join.Get()->GetNamedParamIdx(":missing"), 0);
        EXPECT_TRUE(m_trace.Saw("Parameter :missing not found in statement SELECT t.id, u.id, t.name FROM t INNER JOIN u ON t.id = u.id;!"));
    }

    TEST_F(SQLiteConnectionTest, ReadsColumnsAndRefusesBlobsThatAreNotUuids)
    {
        m_connection.AddStatement("all", "SELECT name, num, blob FROM t ORDER BY id;");
        StatementAutoFinalizer all(m_connection, "all");
        Statement* statement = all.Get();

        ASSERT_EQ(statement->Step(), Statement::SqlRow);
        // The sixteen bytes are taken in stored order, so 00 11 22 33 at the front of the blob
        // become the first group of the UUID.
        EXPECT_EQ(statement->GetColumnUuid(2), VQ::Uuid::CreateString("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
        EXPECT_EQ(statement->GetColumnInt64(1), 1);
        EXPECT_TRUE(m_trace.Errors().empty());

        ASSERT_EQ(statement->Step(), Statement::SqlRow);
        EXPECT_TRUE(statement->GetColumnUuid(2).IsNull());
        ASSERT_EQ(statement->Step(), Statement::SqlRow);
        EXPECT_TRUE(statement->GetColumnUuid(2).IsNull());
        // NULL reads as the neutral value of the type asked for, empty text or 0, and adds no
        // error of its own.
        EXPECT_EQ(statement->GetColumnText(0), "");
        EXPECT_EQ(statement->GetColumnInt(1), 0);
        const std::string corrupt =
            "SQLiteConnection: GetColumnUuid: Database column 2 does not contain a UUID - could be a sign of a corrupt database.";
        // Two errors for three rows: the 2-byte blob and the NULL each add one, the 16-byte blob
        // adds none. A NULL blob thus counts as corrupt, not as a null UUID.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ corrupt, corrupt }));
        EXPECT_EQ(statement->Step(), Statement::SqlDone);
    }

    TEST_F(SQLiteConnectionTest, BindsEveryParameterType)
    {
        m_connection.AddStatement("echo", "SELECT :text, :int, :int64, :double, :blob, :uuid;");
        StatementAutoFinalizer echo(m_connection, "echo");
        Statement* s = echo.Get();
        const VQ::Uuid uuid = VQ::Uuid::CreateName("bound");
        // The zero byte in the middle shows that the given size counts: taken as a C string, the
        // blob would end after one byte instead of three.
        const char bytes[] = { 'a', '\0', 'b' };
        EXPECT_TRUE(s->BindValueText(1, "text"));
        EXPECT_TRUE(s->BindValueInt(2, -7));
        // This value needs more than 32 bits, so a binding or read that went through an int would
        // lose it.
        EXPECT_TRUE(s->BindValueInt64(3, 1ll << 40));
        EXPECT_TRUE(s->BindValueDouble(4, 2.5));
        EXPECT_TRUE(s->BindValueBlob(5, bytes, 3));
        EXPECT_TRUE(s->BindValueUuid(6, uuid));
        ASSERT_EQ(s->Step(), Statement::SqlRow);
        // Results are one lower than the bindings above, because parameters start at 1 and columns
        // at 0: parameter 1 comes back as column 0.
        EXPECT_EQ(s->GetColumnText(0), "text");
        EXPECT_EQ(s->GetColumnInt(1), -7);
        EXPECT_EQ(s->GetColumnInt64(2), 1ll << 40);
        EXPECT_DOUBLE_EQ(s->GetColumnDouble(3), 2.5);
        EXPECT_EQ(s->GetColumnBlobBytes(4), 3);
        EXPECT_EQ(s->GetColumnUuid(5), uuid);
        // SQLite refuses this on two grounds: index 9 lies past the six parameters, and the
        // statement has been stepped without a reset. The caller sees false and a message.
        EXPECT_FALSE(s->BindValueInt(9, 1));
        EXPECT_TRUE(m_trace.Saw("Statement::BindValueInt: failed to bind!"));
    }

    TEST_F(SQLiteConnectionTest, AStatementThatDoesNotPrepareIsNotReadyAndNotPooled)
    {
        m_connection.AddStatement("broken", "SELECT FROM nowhere;");
        Statement* statement = m_connection.GetStatement("broken");
        // The text is compiled when the statement is requested, not when it is registered, and a
        // failure still returns an object. Callers who need to know have to ask Prepared.
        ASSERT_NE(statement, nullptr);
        EXPECT_FALSE(statement->Prepared());
        // Every call on an unprepared statement falls back to its own failure value, error, -1,
        // false or a null UUID, so a caller who skipped the Prepared check is not handed made-up
        // data.
        EXPECT_EQ(statement->Step(), Statement::SqlError);
        EXPECT_EQ(statement->FindColumn("x"), -1);
        EXPECT_FALSE(statement->BindValueText(1, "x"));
        EXPECT_TRUE(statement->GetColumnUuid(0).IsNull());
        EXPECT_TRUE(m_trace.Saw("Statement::Step: Statement not ready!"));
        EXPECT_TRUE(m_trace.Saw("Statement::BindValueText: Statement not ready!"));
        // The UUID read above goes through the blob read, so the message carries that method's
        // name.
        EXPECT_TRUE(m_trace.Saw("Statement::GetColumnBlob: Statement not ready!"));
        EXPECT_TRUE(m_trace.HasAssert("Statement::PrepareFirstTime: failed!"));
        statement->Finalize(); // destroyed, not pooled: the next request prepares again
        // Without clearing, the assert recorded by the first attempt would satisfy the check below
        // even if nothing had been prepared again.
        m_trace.Clear();
        Statement* retried = m_connection.GetStatement("broken");
        EXPECT_TRUE(m_trace.HasAssert("Statement::PrepareFirstTime: failed!"));
        retried->Finalize();
    }

    TEST_F(SQLiteConnectionTest, StepWaitsOutAWriterHoldingTheLock)
    {
        // A rollback journal, so that a writer's exclusive lock keeps readers out.
        m_connection.Close();
        // Leaving write-ahead logging needs the file to itself, hence the Close before this.
        m_file.Execute("PRAGMA journal_mode = delete;");
        m_file.Close();
        Connection reader;
        ASSERT_TRUE(reader.Open(m_file.Path().c_str(), true));
        reader.AddStatement("count", "SELECT COUNT(*) FROM t;");
        StatementAutoFinalizer count(reader, "count");
        // Preparing reads the schema and would meet the lock as well. Doing it before the writer
        // starts makes Step the call that has to wait.
        ASSERT_TRUE(count.Get()->Prepared());

        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(m_file.Path().c_str(), &writer), SQLITE_OK);
        // An exclusive transaction takes the lock at once, and the insert stays uncommitted until
        // the thread below commits it.
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO t(name) VALUES('w');", nullptr, nullptr, nullptr), SQLITE_OK);
        std::atomic<bool> committed = false;
        std::thread release(
            [writer, &committed]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                // The flag is set before the commit. Set afterwards, the reader could get through
                // between the two lines and find it still false although it had waited.
                committed = true;
                sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
            });
        const Statement::SqlStatus status = count.Get()->Step();
        // Read before the join, because after it the flag is true in any case.
        const bool waited = committed;
        release.join();
        sqlite3_close(writer);
        // The first check that can leave the test comes after the join: returning with the thread
        // still joinable would end the whole program.
        ASSERT_EQ(status, Statement::SqlRow);
        EXPECT_TRUE(waited);
        // Three rows from the fixture plus the writer's one, so the count was taken after the
        // commit.
        EXPECT_EQ(count.Get()->GetColumnInt(0), 4);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SQLiteConnectionTest, ClosingEmptiesTheRegistry)
    {
        m_connection.AddStatement("pick", "SELECT 1;");
        m_connection.Close();
        EXPECT_FALSE(m_connection.IsOpen());
        // Reopening works on the same object, but the names are gone with the Close, so statements
        // have to be registered again after each Open.
        ASSERT_TRUE(m_connection.Open(m_file.Path().c_str(), true));
        EXPECT_EQ(m_connection.GetStatement("pick"), nullptr);
        EXPECT_TRUE(m_trace.Saw("Invalid statement requested from the sql connection 'pick'"));
    }

    TEST_F(SQLiteConnectionTest, AStatementLentOutWhileTheConnectionClosesFinishesAndLetsTheFileGo)
    {
        m_connection.AddStatement("all", "SELECT name FROM t ORDER BY id;");
        Statement* statement = m_connection.GetStatement("all");
        ASSERT_EQ(statement->Step(), Statement::SqlRow);
        // A row handler that closes the database it reads from, as a query's caller may do.
        m_connection.Close();
        EXPECT_FALSE(m_connection.IsOpen());
        // The cursor stood on row 1 when the connection closed and moves on to row 2, "two". A
        // statement that is out therefore has to keep the underlying database handle alive.
        EXPECT_EQ(statement->Step(), Statement::SqlRow);
        EXPECT_EQ(statement->GetColumnText(0), "two");
        // Giving back the last borrowed statement is what finally lets the file go; the pointer
        // must not be used after this.
        statement->Finalize();

        // Nothing holds the file any more: a change that needs it alone goes through.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(m_file.Path().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* mode = nullptr;
        // The mode is read back because SQLite can keep the old mode and merely report it, so
        // success of the call above does not prove the change.
        ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA journal_mode;", -1, &mode, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "delete");
        sqlite3_finalize(mode);
        sqlite3_close(other);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SQLiteConnectionTest, OpenAndCloseInEveryOrder)
    {
        // The fixture's own connection is closed so that the connections made by the matrix have
        // the file to themselves.
        m_connection.Close();
        const std::string path = m_file.Path();
        VqTest::LifecycleCalls<Connection> calls;
        calls.make = [] { return std::make_unique<Connection>(); };
        calls.start = [path](Connection& c) { return c.Open(path.c_str(), false); };
        calls.stop = [](Connection& c) { c.Close(); };
        // The state text separates three cases: "closed", "open" without the table, and "open, t"
        // for a connection that can really read the database.
        calls.state = [](Connection& c)
        {
            if (!c.IsOpen())
            {
                return std::string("closed");
            }
            return std::string("open") + (c.DoesTableExist("t") ? ", t" : "");
        };
        calls.failingStart = [path](Connection& c) { return c.Open((path + ".missing").c_str(), true); };
        // Kept outside the connections, since the statements are finished only after the matrix
        // has run.
        std::vector<Statement*> lent;
        calls.launchWork = [&lent](Connection& c)
        {
            // A statement lent out and stepped, not given back before the connection goes.
            c.AddStatement("all", "SELECT name FROM t ORDER BY id;");
            Statement* statement = c.GetStatement("all");
            ASSERT_NE(statement, nullptr);
            EXPECT_EQ(statement->Step(), Statement::SqlRow);
            lent.push_back(statement);
        };
        VqTest::RunLifecycleMatrix(calls);
        // The borrower still reads and then gives the statement back, as after a Close.
        for (Statement* statement : lent)
        {
            // Each statement was left on the first of three rows, so one more step has to find the
            // second, whatever has become of its connection.
            EXPECT_EQ(statement->Step(), Statement::SqlRow);
            statement->Finalize();
        }
    }

    TEST_F(SQLiteConnectionTest, TellsTablesFromViewsAndIndexes)
    {
        m_connection.ExecuteRawSqlQuery("CREATE VIEW v AS SELECT * FROM t;", nullptr, nullptr);
        m_connection.ExecuteRawSqlQuery("CREATE INDEX i ON t(name);", nullptr, nullptr);
        EXPECT_TRUE(m_connection.DoesTableExist("t"));
        // SQLite lists views and indexes in the same schema table as tables, so a lookup by name
        // alone would accept v and i.
        EXPECT_FALSE(m_connection.DoesTableExist("v"));
        EXPECT_FALSE(m_connection.DoesTableExist("i"));
        EXPECT_FALSE(m_connection.DoesTableExist(""));
        EXPECT_TRUE(m_trace.Saw("Connection::DoesTableExist - Invalid input - name is empty string."));
        m_connection.Close();
        // A closed connection answers false just as for an absent table; only the message tells
        // the two apart.
        EXPECT_FALSE(m_connection.DoesTableExist("t"));
        EXPECT_TRUE(m_trace.Saw("Connection::DoesTableExist - Invalid state - Database is not open."));
    }

    TEST_F(SQLiteConnectionTest, OneOffStatementsAndTransactions)
    {
        m_connection.AddStatement("rows", "SELECT * FROM t;");
        m_connection.AddStatement("insert", "INSERT INTO u(name) VALUES('added');");
        // A statement that produces rows still counts as success when nobody reads them.
        EXPECT_TRUE(m_connection.ExecuteOneOffStatement("rows"));
        EXPECT_FALSE(m_connection.ExecuteOneOffStatement("unregistered"));

        {
            // The scope ends without Commit, so the destructor rolls the insert back.
            ScopedTransaction rolledBack(&m_connection);
            EXPECT_TRUE(m_connection.ExecuteOneOffStatement("insert"));
            EXPECT_EQ(m_connection.GetNumAffectedRows(), 1);
        }
        {
            ScopedTransaction committed(&m_connection);
            EXPECT_TRUE(m_connection.ExecuteOneOffStatement("insert"));
            // u had id 1 only, the rolled back row was 2, and without AUTOINCREMENT SQLite hands
            // out the highest id plus one, so 2 comes up again. A surviving first insert would
            // give 3.
            EXPECT_EQ(m_connection.GetLastRowID(), 2);
            committed.Commit();
            // A second Commit, and the destructor after it, must neither fail nor undo the insert;
            // the count of names below confirms that.
            committed.Commit();
        }
        int names = 0;
        EXPECT_TRUE(m_connection.ExecuteRawSqlQuery(
            "SELECT name FROM u ORDER BY id;",
            [&names](sqlite3_stmt* statement)
            {
                ++names;
                // The row callback returns true to go on to the next row. Both names, "left" and
                // "added", are non-empty, so both rows are visited.
                return VqToolsFramework::SQLite::GetColumnText(statement, 0) != "";
            },
            nullptr));
        EXPECT_EQ(names, 2);

        EXPECT_FALSE(m_connection.ExecuteRawSqlQuery("SELEC nonsense", nullptr, nullptr));
        EXPECT_TRUE(m_trace.Errors().back().starts_with("Sqlite: Failed to prepare statement.  Error code 1, sql: SELEC nonsense"));

        m_connection.Close();
        // Starting a transaction returns nothing, so on a closed connection the message is the
        // only sign.
        m_connection.BeginTransaction();
        EXPECT_TRUE(m_trace.Saw("BeginTransaction:  Database is not open!"));
        EXPECT_FALSE(m_connection.ExecuteOneOffStatement("rows"));
        EXPECT_TRUE(m_trace.Saw("Invalid operation - Database is not open."));
    }

    TEST_F(SQLiteConnectionTest, RawQueriesBindThroughTheirCallback)
    {
        VQStd::string seen;
        EXPECT_TRUE(m_connection.ExecuteRawSqlQuery(
            "SELECT name FROM t WHERE num = ?;",
            [&seen](sqlite3_stmt* statement)
            {
                seen = VqToolsFramework::SQLite::GetColumnText(statement, 0);
                return true;
            },
            [](sqlite3_stmt* statement) { sqlite3_bind_int(statement, 1, 2); }));
        EXPECT_EQ(seen, "two");
    }

    TEST_F(SQLiteConnectionTest, AnAutoFinalizerOfAnUnknownNameHoldsNothing)
    {
        StatementAutoFinalizer none(m_connection, "unknown");
        EXPECT_EQ(none.Get(), nullptr);
        m_connection.AddStatement("pick", "SELECT 1;");
        StatementAutoFinalizer held(m_connection, "pick");
        Statement* statement = held.Get();
        StatementAutoFinalizer moved(std::move(held));
        // The source of a move must end up empty. Otherwise both finalizers would give the same
        // statement back, which raises the assert for a statement that is not lent out.
        EXPECT_EQ(held.Get(), nullptr);
        EXPECT_EQ(moved.Get(), statement);
    }

    // Listens from construction to destruction and keeps what arrives in order, joining text and
    // parameters with a bar so that one comparison covers both.
    class RecordingQueryLog : public VqToolsFramework::SQLite::SQLiteQueryLogBus::Handler
    {
    public:
        RecordingQueryLog() { BusConnect(); }
        ~RecordingQueryLog() override { BusDisconnect(); }
        void LogQuery(const char* statement, const VQStd::string& params) override { m_lines.push_back(VQStd::string(statement) + "|" + params); }
        void LogResultId(VQ::s64 rowId) override { m_ids.push_back(rowId); }

        std::vector<VQStd::string> m_lines;
        std::vector<VQ::s64> m_ids;
    };

    TEST(SQLiteQueryLog, ReachesEveryHandler)
    {
        // Logging without a listener has to pass quietly, and nothing is stored for later: the
        // handlers below, connected afterwards, see one line and not two.
        VqToolsFramework::SQLite::Internal::LogQuery("nobody listens", "");
        RecordingQueryLog first;
        RecordingQueryLog second;
        VqToolsFramework::SQLite::Internal::LogQuery("SELECT 1;", ":a = `1`");
        VqToolsFramework::SQLite::Internal::LogResultId(42);
        EXPECT_EQ(first.m_lines, (std::vector<VQStd::string>{ "SELECT 1;|:a = `1`" }));
        EXPECT_EQ(second.m_lines, first.m_lines);
        EXPECT_EQ(second.m_ids, (std::vector<VQ::s64>{ 42 }));
    }
} // namespace
