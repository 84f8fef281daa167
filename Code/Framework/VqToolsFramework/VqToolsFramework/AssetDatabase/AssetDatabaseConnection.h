#pragma once
// The tools side's read-only connection to the asset processor's database:
// finds the file, checks its version and tables, registers the named statements
// the queries run, and can echo every query into the trace.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>
#include <VqToolsFramework/SQLite/SQLiteQuery.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <functional>
#include <memory>

namespace VqToolsFramework::AssetDatabase
{
    class AssetDatabaseConnection : public SQLite::SQLiteQueryLogBus::Handler
    {
    public:
        enum class LikeType
        {
            Raw = 0,
            StartsWith = 1,
            EndsWith = 2,
            Contains = 3,
        };

        using DatabaseInfoHandler = std::function<bool(DatabaseInfoEntry& entry)>;

        AssetDatabaseConnection() = default;
        ~AssetDatabaseConnection() override;

        // SQLiteQueryLogEvents
        void LogQuery(const char* statement, const VQStd::string& params) override;
        void LogResultId(VQ::s64 rowId) override;

        virtual bool IsReadOnly() const { return true; }
        virtual bool PostOpenDatabase(bool ignoreFutureAssetDBVersionError);
        virtual DatabaseVersion GetExpectedDatabaseVersion() const { return DatabaseVersion::CurrentVersion; }
        virtual void CreateStatements();
        virtual VQStd::string GetAssetDatabaseFilePath();

        bool OpenDatabase(bool ignoreFutureAssetDBVersionError = false);
        void CloseDatabase();

        DatabaseVersion QueryDatabaseVersion();
        bool ValidateDatabaseTable(const char* callerName, const char* tableName);
        static VQStd::string GetLikeActualSearchTerm(const char* searchTerm, LikeType likeType);

        bool QueryDatabaseInfoTable(const DatabaseInfoHandler& handler);

        void SetQueryLogging(bool enableLogging);

        //! The open SQLite connection, or null while closed; the queries run its named statements.
        SQLite::Connection* GetConnection() const { return m_databaseConnection.get(); }

    protected:
        //! Binds a named query on the open connection; a closed one has no statements to find.
        template<class... Params>
        bool BindQuery(const SQLite::SqlQuery<Params...>& query, SQLite::StatementAutoFinalizer& autoFinalizer, const Params&... values)
        {
            if (!m_databaseConnection)
            {
                VQ_Error("VqToolsFramework::AssetDatabase", false, "Could not find statement %s", query.GetStatementName());
                return false;
            }
            return query.Bind(*m_databaseConnection, autoFinalizer, values...);
        }

    private:
        std::unique_ptr<SQLite::Connection> m_databaseConnection;
        VQStd::unordered_set<VQStd::string> m_validatedTables;
    };
} // namespace VqToolsFramework::AssetDatabase
