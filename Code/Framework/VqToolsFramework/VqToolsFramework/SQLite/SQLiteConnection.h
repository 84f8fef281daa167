#pragma once
// A thin object layer over SQLite 3 through which the tools read the asset
// processor's database: a connection with a registry of named statement
// prototypes, each lending prepared statements from a pool and taking them back
// for reuse. Programming errors are asserts through the trace and the call
// yields its fallback; nothing throws.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace VqToolsFramework::AssetDatabase
{
    class PathOrUuid;
}

namespace VqToolsFramework::SQLite
{
    class Connection;
    class StatementPrototype;

    //! One prepared statement; either in its prototype's pool or lent to one holder.
    class Statement
    {
    public:
        enum SqlStatus
        {
            SqlError = 0,
            SqlRow = 1,
            SqlDone = 2,
        };

        explicit Statement(StatementPrototype* parent);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        bool PrepareFirstTime(sqlite3* db);
        bool Prepared() const { return m_statement != nullptr; }
        StatementPrototype* GetParentPrototype() const { return m_parent; }

        SqlStatus Step();
        bool Reset();
        //! Hands the statement back to its prototype's pool; the handle stays prepared. A statement whose
        //! prototype was destroyed while it was lent out is destroyed instead (its handle finalized).
        void Finalize();

        int FindColumn(const char* name);
        int GetNamedParamIdx(const char* name);

        bool BindValueText(int idx, const char* text);
        bool BindValueBlob(int idx, const void* data, int size);
        bool BindValueUuid(int idx, const VQ::Uuid& uuid);
        bool BindValuePathOrUuid(int idx, const AssetDatabase::PathOrUuid& value);
        bool BindValueDouble(int idx, double value);
        bool BindValueInt(int idx, int value);
        bool BindValueInt64(int idx, VQ::s64 value);

        VQStd::string GetColumnText(int col);
        int GetColumnInt(int col);
        VQ::s64 GetColumnInt64(int col);
        //! Whether the value is stored as an integer: a text such as "40abc" or a real such as 40.5
        //! would read as 40 through GetColumnInt64.
        bool IsColumnInteger(int col);
        double GetColumnDouble(int col);
        const void* GetColumnBlob(int col);
        int GetColumnBlobBytes(int col);
        VQ::Uuid GetColumnUuid(int col);

    private:
        friend class StatementPrototype;
        sqlite3_stmt* m_statement = nullptr;
        StatementPrototype* m_parent = nullptr;
        //! Its prototype was destroyed while the statement was lent out: returning it destroys it.
        bool m_orphaned = false;
        VQStd::unordered_map<VQStd::string, int> m_columnNames;
    };

    //! The SQL text of one registered name and its pool of ready statements.
    class StatementPrototype
    {
    public:
        explicit StatementPrototype(VQStd::string sql);
        ~StatementPrototype();
        StatementPrototype(const StatementPrototype&) = delete;
        StatementPrototype& operator=(const StatementPrototype&) = delete;

        Statement* AcquireStatement(sqlite3* db);
        void RetireStatement(Statement* statement);
        const VQStd::string& GetSqlText() const { return m_sqlText; }

    private:
        VQStd::string m_sqlText;
        VQStd::vector<Statement*> m_pool;
        //! Statements handed out and not yet returned; orphaned when the prototype goes first.
        VQStd::vector<Statement*> m_lent;
        std::recursive_mutex m_mutex;
    };

    class Connection
    {
    public:
        using RawResultCallback = std::function<bool(sqlite3_stmt*)>;
        using RawBindCallback = std::function<void(sqlite3_stmt*)>;

        Connection() = default;
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        bool Open(const VQStd::string& path, bool readOnly);
        void Close();
        bool IsOpen() const { return m_db != nullptr; }

        void FinalizeAll();
        void AddStatement(const VQStd::string& name, const VQStd::string& sql);
        void AddStatement(const char* name, const char* sql);
        void RemoveStatement(const char* name);
        Statement* GetStatement(const VQStd::string& name);

        void BeginTransaction();
        //! False when the transaction could not be committed (a full disk): nothing of it is stored then.
        bool CommitTransaction();
        void RollbackTransaction();
        void Vacuum();

        VQ::s64 GetLastRowID();
        int GetNumAffectedRows();

        bool ExecuteOneOffStatement(const char* name);
        bool ExecuteRawSqlQuery(const VQStd::string& sql, const RawResultCallback& resultCallback, const RawBindCallback& bindCallback);
        bool DoesTableExist(const char* tableName);

    private:
        bool ExecutePlain(const char* sql, const char* closedMessage);

        sqlite3* m_db = nullptr;
        VQStd::unordered_map<VQStd::string, std::unique_ptr<StatementPrototype>> m_statementPrototypes;
    };

    //! Holds one lent statement and hands it back when it goes.
    class StatementAutoFinalizer
    {
    public:
        StatementAutoFinalizer() = default;
        StatementAutoFinalizer(Connection& connection, const char* statementName);
        StatementAutoFinalizer(StatementAutoFinalizer&& other) noexcept;
        StatementAutoFinalizer& operator=(StatementAutoFinalizer&& other) noexcept;
        StatementAutoFinalizer(const StatementAutoFinalizer&) = delete;
        StatementAutoFinalizer& operator=(const StatementAutoFinalizer&) = delete;
        ~StatementAutoFinalizer();

        Statement* Get() const { return m_statement; }

    private:
        Statement* m_statement = nullptr;
    };

    //! Rolls the transaction back unless it was committed.
    class ScopedTransaction
    {
    public:
        explicit ScopedTransaction(Connection* connection);
        ~ScopedTransaction();
        ScopedTransaction(const ScopedTransaction&) = delete;
        ScopedTransaction& operator=(const ScopedTransaction&) = delete;

        //! False when the commit failed; the transaction is rolled back then, leaving what was stored before.
        bool Commit();

    private:
        Connection* m_connection = nullptr;
    };

    struct SqlBlob
    {
        const void* m_data = nullptr;
        VQ::s32 m_size = 0;
    };

    class SQLiteQueryLogEvents : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        virtual ~SQLiteQueryLogEvents() = default;

        virtual void LogQuery(const char* statement, const VQStd::string& params) = 0;
        virtual void LogResultId(VQ::s64 rowId) = 0;
    };
    using SQLiteQueryLogBus = VQ::EBus<SQLiteQueryLogEvents>;

    //! The readers of raw statement handles, for raw-query callbacks; they report as the members do.
    VQStd::string GetColumnText(sqlite3_stmt* statement, int col);
    int GetColumnInt(sqlite3_stmt* statement, int col);
    VQ::s64 GetColumnInt64(sqlite3_stmt* statement, int col);
    double GetColumnDouble(sqlite3_stmt* statement, int col);
    const void* GetColumnBlob(sqlite3_stmt* statement, int col);
    int GetColumnBlobBytes(sqlite3_stmt* statement, int col);
    VQ::Uuid GetColumnUuid(sqlite3_stmt* statement, int col);

    namespace Internal
    {
        void LogQuery(const char* statement, const VQStd::string& params);
        void LogResultId(VQ::s64 rowId);

        bool Bind(Statement* statement, int index, const VQ::Uuid& value);
        bool Bind(Statement* statement, int index, const AssetDatabase::PathOrUuid& value);
        bool Bind(Statement* statement, int index, double value);
        bool Bind(Statement* statement, int index, int value);
        bool Bind(Statement* statement, int index, unsigned int value);
        bool Bind(Statement* statement, int index, const char* value);
        bool Bind(Statement* statement, int index, VQ::s64 value);
        bool Bind(Statement* statement, int index, VQ::u64 value);
        bool Bind(Statement* statement, int index, SqlBlob value);
    } // namespace Internal
} // namespace VqToolsFramework::SQLite
