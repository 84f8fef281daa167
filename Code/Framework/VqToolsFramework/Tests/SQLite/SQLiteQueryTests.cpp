/*
 * Checks typed queries that pair a list of placeholder names with arguments of fixed types. A
 * query finds its statement by name among those registered on the connection, looks up each
 * placeholder's index and binds the argument at the same position in the list. The fixture has to
 * register "insert" first, because the query does not do so itself.
 */
#include <VqToolsFramework/SQLite/SQLiteQuery.h>

#include "AssetDatabase/AssetDatabaseFixture.h"

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::SQLite::Connection;
    using VqToolsFramework::SQLite::SqlQuery;
    using VqToolsFramework::SQLite::StatementAutoFinalizer;

    class SQLiteQueryTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_file.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, guid BLOB);");
            m_file.Close();
            ASSERT_TRUE(m_connection.Open(m_file.Path().c_str(), false));
            m_connection.AddStatement("insert", "INSERT INTO t(name, guid) VALUES(:name, :guid);");
        }

        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        Connection m_connection;
    };

    TEST_F(SQLiteQueryTest, BindsByPlaceholderNameAndWritesTheParameterText)
    {
        const SqlQuery<const char*, VQ::Uuid> insert("insert", "INSERT INTO t(name, guid) VALUES(:name, :guid);", "Test", ":guid", ":name");
        const VQ::Uuid guid = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        // Arguments follow the order of the placeholder list, not of the SQL: the first goes to
        // :guid although the text names :name first. Only text is produced here, nothing is bound.
        EXPECT_EQ(insert.ParamText("unused", guid), ":guid = `unused`, :name = `{11111111-2222-3333-4444-555555555555}`");

        // The text "sql" would not compile, yet the query works, so what runs is the text
        // registered on the connection.
        const SqlQuery<const char*, VQ::Uuid> ordered("insert", "sql", "Test", ":name", ":guid");
        EXPECT_TRUE(ordered.BindAndStep(m_connection, "first", guid));
        // An auto finalizer may start out empty and take over a statement by assignment.
        StatementAutoFinalizer check;
        m_connection.AddStatement("read", "SELECT name, guid FROM t;");
        check = StatementAutoFinalizer(m_connection, "read");
        ASSERT_EQ(check.Get()->Step(), VqToolsFramework::SQLite::Statement::SqlRow);
        EXPECT_EQ(check.Get()->GetColumnText(0), "first");
        EXPECT_EQ(check.Get()->GetColumnUuid(1), guid);
    }

    TEST_F(SQLiteQueryTest, AMissingStatementOrPlaceholderFailsTheBind)
    {
        const SqlQuery<> unknown("unknown", "SELECT 1;", "Test");
        StatementAutoFinalizer none;
        EXPECT_FALSE(unknown.Bind(m_connection, none));
        EXPECT_EQ(m_trace.Errors().back(), "Test: Could not find statement unknown");

        const SqlQuery<const char*, const char*> misspelt("insert", "sql", "Test", ":nmae", ":guid");
        StatementAutoFinalizer statement;
        EXPECT_FALSE(misspelt.Bind(m_connection, statement, "a", "b"));
        EXPECT_EQ(m_trace.Errors().back(), "Test: Could not find the index for placeholder :nmae in statement insert ");
        EXPECT_TRUE(m_trace.HasAssert("Parameter :nmae not found in statement"));
        // After a failed placeholder the finalizer still holds the statement and will give it
        // back, so the caller has nothing to clean up.
        EXPECT_NE(statement.Get(), nullptr);

        // Binding onto a finalizer that already holds a statement is a caller's error.
        const SqlQuery<const char*, const char*> insert("insert", "sql", "Test", ":name", ":guid");
        // The misuse is reported but does not fail the call: Bind still returns true.
        EXPECT_TRUE(insert.Bind(m_connection, statement, "a", "b"));
        EXPECT_TRUE(m_trace.Saw("Do not call Bind() on an autofinalizer that is already attached to a connection."));
    }
} // namespace
