#include <VqToolsFramework/SQLite/SQLiteConnection.h>
#include <VqToolsFramework/SQLite/SQLiteBoundColumnSet.h>

#include <VqToolsFramework/AssetDatabase/PathOrUuid.h>

#include <VqCore/Debug/Report.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace VqToolsFramework::SQLite
{
    namespace
    {
        constexpr const char* ConnectionWindow = "SQLiteConnection";

        // A writer holds the lock only for a transaction; past this the step gives up
        // instead of spinning on a database that another process keeps locked.
        constexpr auto BusyRetryLimit = std::chrono::seconds(10);

        int StepRetryingWhileBusy(sqlite3_stmt* statement)
        {
            const auto giveUpAt = std::chrono::steady_clock::now() + BusyRetryLimit;
            int result = sqlite3_step(statement);
            for (int attempt = 0; result == SQLITE_BUSY && std::chrono::steady_clock::now() < giveUpAt; ++attempt)
            {
                // The first retries are immediate; after those, yield the core to the writer.
                if (attempt >= 16)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                result = sqlite3_step(statement);
            }
            return result;
        }
    } // namespace

    // --- Statement -------------------------------------------------------------------------

    Statement::Statement(StatementPrototype* parent)
        : m_parent(parent)
    {
    }

    Statement::~Statement()
    {
        if (m_statement)
        {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }

    bool Statement::PrepareFirstTime(sqlite3* db)
    {
        if (!db)
        {
            VQ_Assert(false, "PrepareFirstTime:  Database is null!");
            return false;
        }
        const VQStd::string& sql = m_parent->GetSqlText();
        const int result = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &m_statement, nullptr);
        if (result != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::PrepareFirstTime: failed! %s ( prototype is '%s'). Error code returned is %d.", sqlite3_errmsg(db),
                sql.c_str(), result);
            m_statement = nullptr;
            return false;
        }
        return m_statement != nullptr;
    }

    Statement::SqlStatus Statement::Step()
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::Step: Statement not ready!");
            return SqlError;
        }
        const int result = StepRetryingWhileBusy(m_statement);
        if (result == SQLITE_ROW)
        {
            return SqlRow;
        }
        if (result == SQLITE_DONE)
        {
            return SqlDone;
        }
        VQ_Error(ConnectionWindow, false,
            "Statement::Step() resulted in error code %d.  This could indicate a problem with the asset database in the cache.", result);
        return SqlError;
    }

    bool Statement::Reset()
    {
        if (!m_statement)
        {
            return false;
        }
        sqlite3_reset(m_statement);
        if (sqlite3_clear_bindings(m_statement) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::sqlite3_clear_bindings: failed!");
            return false;
        }
        return true;
    }

    void Statement::Finalize()
    {
        if (m_parent)
        {
            m_parent->RetireStatement(this);
        }
        else if (m_orphaned)
        {
            delete this;
        }
    }

    int Statement::FindColumn(const char* name)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::FindColumn: Statement not ready!");
            return -1;
        }
        if (m_columnNames.empty())
        {
            const int count = sqlite3_column_count(m_statement);
            for (int i = 0; i < count; ++i)
            {
                // A later column of the same name replaces the earlier one.
                m_columnNames[sqlite3_column_name(m_statement, i)] = i;
            }
        }
        const auto found = m_columnNames.find(name ? name : "");
        return found == m_columnNames.end() ? -1 : found->second;
    }

    int Statement::GetNamedParamIdx(const char* name)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::GetNamedParamIdx: Statement not ready!");
            return 0;
        }
        const int index = sqlite3_bind_parameter_index(m_statement, name);
        if (index == 0)
        {
            VQ_Assert(false, "Parameter %s not found in statement %s!", name, m_parent ? m_parent->GetSqlText().c_str() : sqlite3_sql(m_statement));
        }
        return index;
    }

    bool Statement::BindValueText(int idx, const char* text)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueText: Statement not ready!");
            return false;
        }
        const char* value = text ? text : "";
        if (sqlite3_bind_text(m_statement, idx, value, static_cast<int>(std::strlen(value)), SQLITE_STATIC) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueText: failed to bind!");
            return false;
        }
        return true;
    }

    bool Statement::BindValueBlob(int idx, const void* data, int size)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueBlob: Statement not ready!");
            return false;
        }
        if (sqlite3_bind_blob(m_statement, idx, data, size, SQLITE_STATIC) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueBlob: failed to bind!");
            return false;
        }
        return true;
    }

    bool Statement::BindValueUuid(int idx, const VQ::Uuid& uuid)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueUuid: Statement not ready!");
            return false;
        }
        if (sqlite3_bind_blob(m_statement, idx, uuid.m_data, static_cast<int>(sizeof(uuid.m_data)), SQLITE_STATIC) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueUuid: failed to bind!");
            return false;
        }
        return true;
    }

    bool Statement::BindValuePathOrUuid(int idx, const AssetDatabase::PathOrUuid& value)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValuePathOrUuid: Statement not ready!");
            return false;
        }
        // Bound without a copy: the text lives in the caller's value until the statement is returned.
        return BindValueText(idx, value.ToString().c_str());
    }

    bool Statement::BindValueDouble(int idx, double value)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueDouble: Statement not ready!");
            return false;
        }
        if (sqlite3_bind_double(m_statement, idx, value) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueDouble: failed to bind!");
            return false;
        }
        return true;
    }

    bool Statement::BindValueInt(int idx, int value)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueInt: Statement not ready!");
            return false;
        }
        if (sqlite3_bind_int(m_statement, idx, value) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueInt: failed to bind!");
            return false;
        }
        return true;
    }

    bool Statement::BindValueInt64(int idx, VQ::s64 value)
    {
        if (!m_statement)
        {
            VQ_Assert(false, "Statement::BindValueInt64: Statement not ready!");
            return false;
        }
        if (sqlite3_bind_int64(m_statement, idx, value) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::BindValueInt64: failed to bind!");
            return false;
        }
        return true;
    }

    VQStd::string Statement::GetColumnText(int col) { return SQLite::GetColumnText(m_statement, col); }
    int Statement::GetColumnInt(int col) { return SQLite::GetColumnInt(m_statement, col); }
    VQ::s64 Statement::GetColumnInt64(int col) { return SQLite::GetColumnInt64(m_statement, col); }
    bool Statement::IsColumnInteger(int col) { return m_statement && sqlite3_column_type(m_statement, col) == SQLITE_INTEGER; }
    double Statement::GetColumnDouble(int col) { return SQLite::GetColumnDouble(m_statement, col); }
    const void* Statement::GetColumnBlob(int col) { return SQLite::GetColumnBlob(m_statement, col); }
    int Statement::GetColumnBlobBytes(int col) { return SQLite::GetColumnBlobBytes(m_statement, col); }
    VQ::Uuid Statement::GetColumnUuid(int col) { return SQLite::GetColumnUuid(m_statement, col); }

    // --- Column readers over raw handles ---------------------------------------------------

    VQStd::string GetColumnText(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnText: Statement not ready!");
            return {};
        }
        const unsigned char* text = sqlite3_column_text(statement, col);
        return text ? VQStd::string(reinterpret_cast<const char*>(text)) : VQStd::string();
    }

    int GetColumnInt(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnInt: Statement not ready!");
            return 0;
        }
        return sqlite3_column_int(statement, col);
    }

    VQ::s64 GetColumnInt64(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnInt64: Statement not ready!");
            return 0;
        }
        return sqlite3_column_int64(statement, col);
    }

    double GetColumnDouble(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnDouble: Statement not ready!");
            return 0.0;
        }
        return sqlite3_column_double(statement, col);
    }

    const void* GetColumnBlob(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnBlob: Statement not ready!");
            return nullptr;
        }
        return sqlite3_column_blob(statement, col);
    }

    int GetColumnBlobBytes(sqlite3_stmt* statement, int col)
    {
        if (!statement)
        {
            VQ_Assert(false, "Statement::GetColumnBlobBytes: Statement not ready!");
            return 0;
        }
        return sqlite3_column_bytes(statement, col);
    }

    VQ::Uuid GetColumnUuid(sqlite3_stmt* statement, int col)
    {
        // The blob is read before its size: asking for the size first may convert the value.
        const void* data = GetColumnBlob(statement, col);
        const int size = GetColumnBlobBytes(statement, col);
        VQ::Uuid uuid;
        if (data && size == static_cast<int>(sizeof(uuid.m_data)))
        {
            std::memcpy(uuid.m_data, data, sizeof(uuid.m_data));
            return uuid;
        }
        VQ_Error(ConnectionWindow, false, "GetColumnUuid: Database column %i does not contain a UUID - could be a sign of a corrupt database.",
            col);
        return VQ::Uuid();
    }

    // --- StatementPrototype ----------------------------------------------------------------

    StatementPrototype::StatementPrototype(VQStd::string sql)
        : m_sqlText(std::move(sql))
    {
    }

    StatementPrototype::~StatementPrototype()
    {
        std::lock_guard lock(m_mutex);
        for (Statement* statement : m_pool)
        {
            delete statement;
        }
        m_pool.clear();
        // A holder (a row handler that closed the connection, say) still uses these: they stay usable and are
        // destroyed when returned, instead of being returned to this prototype after it is gone.
        for (Statement* statement : m_lent)
        {
            statement->m_parent = nullptr;
            statement->m_orphaned = true;
        }
        m_lent.clear();
    }

    Statement* StatementPrototype::AcquireStatement(sqlite3* db)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_pool.empty())
            {
                Statement* statement = m_pool.back();
                m_pool.pop_back();
                m_lent.push_back(statement);
                return statement;
            }
        }
        auto* statement = new Statement(this);
        statement->PrepareFirstTime(db);
        std::lock_guard lock(m_mutex);
        m_lent.push_back(statement);
        return statement;
    }

    void StatementPrototype::RetireStatement(Statement* statement)
    {
        if (!statement)
        {
            VQ_Assert(false, "null statement");
            return;
        }
        if (statement->GetParentPrototype() != this)
        {
            VQ_Assert(false, "Invalid call to retire a statement to wrong parent.");
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            const auto lent = std::find(m_lent.begin(), m_lent.end(), statement);
            if (lent == m_lent.end())
            {
                // Already back in the pool: taking it in again would hand it to two holders and delete it twice.
                VQ_Assert(false, "Invalid call to retire a statement that is not lent out.");
                return;
            }
            m_lent.erase(lent);
        }
        if (!statement->Prepared())
        {
            // Not pooled: the next request tries to prepare the text again.
            delete statement;
            return;
        }
        sqlite3_reset(statement->m_statement);
        if (sqlite3_clear_bindings(statement->m_statement) != SQLITE_OK)
        {
            VQ_Assert(false, "Statement::sqlite3_clear_bindings: failed!");
        }
        std::lock_guard lock(m_mutex);
        m_pool.push_back(statement);
    }

    // --- Connection ------------------------------------------------------------------------

    Connection::~Connection()
    {
        Close();
        m_statementPrototypes.clear();
    }

    bool Connection::Open(const VQStd::string& path, bool readOnly)
    {
        VQ_Assert(sqlite3_libversion_number() == SQLITE_VERSION_NUMBER, "Sqlite header version number does not match library");
        VQ_Assert(std::strncmp(sqlite3_sourceid(), SQLITE_SOURCE_ID, 80) == 0, "Sqlite header source id does not match library");
        VQ_Assert(std::strcmp(sqlite3_libversion(), SQLITE_VERSION) == 0, "Sqlite header version does not match library");

        if (m_db)
        {
            VQ_Assert(false, "You have to close the database prior to opening a new one.");
            return false;
        }

        const int result = readOnly ? sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) : sqlite3_open(path.c_str(), &m_db);
        if (result == SQLITE_OK && m_db)
        {
            sqlite3_exec(m_db, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA journal_mode = wal;", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA cache_size = 160000;", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous = 0;", nullptr, nullptr, nullptr);
            return true;
        }

        VQ_Error(ConnectionWindow, false, "Unable to open sql database at %s", path.c_str());
        // The library hands back a handle even when opening fails; it must still be closed.
        if (m_db)
        {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        return false;
    }

    void Connection::Close()
    {
        if (!m_db)
        {
            return;
        }
        FinalizeAll();
        // Statements still lent out keep the library's connection until they are returned; it closes with the last.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    void Connection::FinalizeAll()
    {
        m_statementPrototypes.clear();
    }

    void Connection::AddStatement(const VQStd::string& name, const VQStd::string& sql)
    {
        if (m_statementPrototypes.find(name) != m_statementPrototypes.end())
        {
            VQ_Assert(false, "You may not register the same prototype twice.  Attempted to register %s twice!", name.c_str());
            return;
        }
        m_statementPrototypes.emplace(name, std::make_unique<StatementPrototype>(sql));
    }

    void Connection::AddStatement(const char* name, const char* sql)
    {
        AddStatement(VQStd::string(name ? name : ""), VQStd::string(sql ? sql : ""));
    }

    void Connection::RemoveStatement(const char* name)
    {
        const auto found = m_statementPrototypes.find(name ? name : "");
        if (found == m_statementPrototypes.end())
        {
            VQ_Assert(false, "Asked to remove a statement: %s : which does not currently exist\n", name ? name : "");
            return;
        }
        m_statementPrototypes.erase(found);
    }

    Statement* Connection::GetStatement(const VQStd::string& name)
    {
        const auto found = m_statementPrototypes.find(name);
        if (found == m_statementPrototypes.end())
        {
            VQ_Assert(false, "Invalid statement requested from the sql connection '%s'", name.c_str());
            return nullptr;
        }
        return found->second->AcquireStatement(m_db);
    }

    bool Connection::ExecutePlain(const char* sql, const char* closedMessage)
    {
        if (!m_db)
        {
            VQ_Assert(false, "%s", closedMessage);
            return false;
        }
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    void Connection::BeginTransaction() { ExecutePlain("BEGIN TRANSACTION;", "BeginTransaction:  Database is not open!"); }
    bool Connection::CommitTransaction() { return ExecutePlain("COMMIT TRANSACTION;", "CommitTransaction:  Database is not open!"); }
    void Connection::RollbackTransaction() { ExecutePlain("ROLLBACK;", "RollbackTransaction:  Database is not open!"); }
    void Connection::Vacuum() { ExecutePlain("VACUUM;", "Vacuum:  Database is not open!"); }

    VQ::s64 Connection::GetLastRowID()
    {
        if (!m_db)
        {
            VQ_Assert(false, "GetLastRowID:  Database is not open!");
            return 0;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    int Connection::GetNumAffectedRows()
    {
        if (!m_db)
        {
            VQ_Assert(false, "GetNumAffectedRows:  Database is not open!");
            return 0;
        }
        return sqlite3_changes(m_db);
    }

    bool Connection::ExecuteOneOffStatement(const char* name)
    {
        if (!m_db)
        {
            VQ_Assert(false, "Invalid operation - Database is not open.");
            return false;
        }
        if (!name)
        {
            VQ_Assert(false, "Invalid input - name is not valid");
            return false;
        }
        Statement* statement = GetStatement(name);
        if (!statement)
        {
            return false;
        }
        const Statement::SqlStatus status = statement->Step();
        statement->Finalize();
        return status != Statement::SqlError;
    }

    bool Connection::ExecuteRawSqlQuery(const VQStd::string& sql, const RawResultCallback& resultCallback, const RawBindCallback& bindCallback)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size() + 1), &statement, nullptr) != SQLITE_OK)
        {
            VQ_Error("Sqlite", false, "Failed to prepare statement.  Error code %d, sql: %s", sqlite3_extended_errcode(m_db), sql.c_str());
            sqlite3_finalize(statement);
            return false;
        }
        if (bindCallback)
        {
            bindCallback(statement);
        }

        bool succeeded = true;
        int result = StepRetryingWhileBusy(statement);
        if (result == SQLITE_ROW)
        {
            // Rows go to the callback while it asks for more; without one the first row ends the query.
            while (result == SQLITE_ROW && resultCallback && resultCallback(statement))
            {
                result = StepRetryingWhileBusy(statement);
            }
            if (result != SQLITE_ROW && result != SQLITE_DONE)
            {
                VQ_Error("Sqlite", false, "Failed to step statement.  Error code %d, sql: %s", sqlite3_extended_errcode(m_db), sql.c_str());
            }
        }
        else if (result != SQLITE_DONE)
        {
            VQ_Error("Sqlite", false, "Failed to step statement.  Error code %d, sql: %s", sqlite3_extended_errcode(m_db), sql.c_str());
            succeeded = false;
        }
        sqlite3_finalize(statement);
        return succeeded;
    }

    bool Connection::DoesTableExist(const char* tableName)
    {
        if (!m_db)
        {
            VQ_Assert(false, "Connection::DoesTableExist - Invalid state - Database is not open.");
            return false;
        }
        if (!tableName)
        {
            VQ_Assert(false, "Connection::DoesTableExist - Invalid input - name is nullptr");
            return false;
        }
        if (tableName[0] == '\0')
        {
            VQ_Assert(false, "Connection::DoesTableExist - Invalid input - name is empty string.");
            return false;
        }

        StatementPrototype prototype("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name=:1;");
        Statement* statement = prototype.AcquireStatement(m_db);
        bool exists = false;
        if (statement->Prepared() && statement->BindValueText(1, tableName))
        {
            if (statement->Step() != Statement::SqlError)
            {
                exists = statement->GetColumnInt(0) != 0;
            }
        }
        statement->Finalize();
        return exists;
    }

    // --- StatementAutoFinalizer and ScopedTransaction --------------------------------------

    StatementAutoFinalizer::StatementAutoFinalizer(Connection& connection, const char* statementName)
        : m_statement(connection.GetStatement(statementName ? statementName : ""))
    {
    }

    StatementAutoFinalizer::StatementAutoFinalizer(StatementAutoFinalizer&& other) noexcept
        : m_statement(other.m_statement)
    {
        other.m_statement = nullptr;
    }

    StatementAutoFinalizer& StatementAutoFinalizer::operator=(StatementAutoFinalizer&& other) noexcept
    {
        if (this != &other)
        {
            if (m_statement)
            {
                // The query layer never assigns over a held statement; return it rather than lose it.
                m_statement->Finalize();
            }
            m_statement = other.m_statement;
            other.m_statement = nullptr;
        }
        return *this;
    }

    StatementAutoFinalizer::~StatementAutoFinalizer()
    {
        if (m_statement)
        {
            m_statement->Finalize();
        }
    }

    ScopedTransaction::ScopedTransaction(Connection* connection)
        : m_connection(connection)
    {
        m_connection->BeginTransaction();
    }

    ScopedTransaction::~ScopedTransaction()
    {
        if (m_connection)
        {
            m_connection->RollbackTransaction();
        }
    }

    bool ScopedTransaction::Commit()
    {
        if (!m_connection)
        {
            return true;
        }
        Connection* connection = std::exchange(m_connection, nullptr);
        if (connection->CommitTransaction())
        {
            return true;
        }
        // A commit refused part-way (a full disk, a busy file) may leave the transaction open, and every later
        // statement of the connection inside it, never stored: it is ended here, keeping the rows stored before.
        connection->RollbackTransaction();
        return false;
    }

    // --- Query log and binding helpers -----------------------------------------------------

    namespace Internal
    {
        void LogQuery(const char* statement, const VQStd::string& params)
        {
            SQLiteQueryLogBus::Broadcast(&SQLiteQueryLogEvents::LogQuery, statement, params);
        }

        void LogResultId(VQ::s64 rowId)
        {
            SQLiteQueryLogBus::Broadcast(&SQLiteQueryLogEvents::LogResultId, rowId);
        }

        void ReportMissingColumn(const char* name)
        {
            VQ_Error("VqToolsFramework::SQLite", false, "Failed to find column %s for query", name);
        }

        bool Bind(Statement* statement, int index, const VQ::Uuid& value) { return statement->BindValueUuid(index, value); }
        bool Bind(Statement* statement, int index, const AssetDatabase::PathOrUuid& value) { return statement->BindValuePathOrUuid(index, value); }
        bool Bind(Statement* statement, int index, double value) { return statement->BindValueDouble(index, value); }
        bool Bind(Statement* statement, int index, int value) { return statement->BindValueInt(index, value); }
        bool Bind(Statement* statement, int index, unsigned int value) { return statement->BindValueInt(index, static_cast<int>(value)); }
        bool Bind(Statement* statement, int index, const char* value) { return statement->BindValueText(index, value); }
        bool Bind(Statement* statement, int index, VQ::s64 value) { return statement->BindValueInt64(index, value); }
        bool Bind(Statement* statement, int index, VQ::u64 value) { return statement->BindValueInt64(index, static_cast<VQ::s64>(value)); }
        bool Bind(Statement* statement, int index, SqlBlob value) { return statement->BindValueBlob(index, value.m_data, value.m_size); }
    } // namespace Internal
} // namespace VqToolsFramework::SQLite
