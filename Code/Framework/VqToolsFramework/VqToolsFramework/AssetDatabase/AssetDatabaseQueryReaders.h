#pragma once
// The row readers the asset database queries share: step the statement, read
// each row into one reused record and hand it to the caller's handler until the
// handler or the rows stop. Only the query sources include this.

#include <VqToolsFramework/Asset/AssetJobInfo.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseStatements.h>
#include <VqToolsFramework/SQLite/SQLiteBoundColumnSet.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>
#include <VqToolsFramework/SQLite/SQLiteQuery.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Debug/Report.h>

#include <functional>

namespace VqToolsFramework::AssetDatabase::Internal
{
    inline constexpr const char* LogWindow = "VqToolsFramework::AssetDatabase";

    //! The named query of one registered statement.
    template<class... Params, class... Names>
    SQLite::SqlQuery<Params...> MakeQuery(const StatementDefinition& statement, Names... placeholders)
    {
        return SQLite::SqlQuery<Params...>(statement.m_name, statement.m_sql, LogWindow, placeholders...);
    }

    //! Steps to the next row; reports a failed step. False means stop with the returned result.
    bool StepToRow(const char* statementName, SQLite::Statement* statement, bool& result);

    //! Whether a row passes the job filters that are tested in the reader, in this order.
    bool PassesJobFilters(const VQStd::string& rowJobKey, const VQ::Uuid& rowBuilderGuid, AssetSystem::JobStatus rowStatus,
        const VQ::Uuid& builderGuid, const char* jobKey, AssetSystem::JobStatus status);

    //! A null or empty platform runs the statement without the platform parameter.
    inline bool HasPlatform(const char* platform) { return platform && platform[0] != '\0'; }

    template<class Record>
    bool GetResult(const char* statementName, SQLite::Statement* statement, std::function<bool(Record&)> handler, Record record = Record())
    {
        SQLite::BoundColumnSet columns = record.GetColumns();
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement))
            {
                return false;
            }
            if (!handler(record))
            {
                return true;
            }
        }
        return result;
    }

    bool GetJobResult(const char* statementName, SQLite::Statement* statement, std::function<bool(JobDatabaseEntry&)> handler,
        VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, AssetSystem::JobStatus status = AssetSystem::JobStatus::Any);

    bool GetProductResult(const char* statementName, SQLite::Statement* statement, std::function<bool(ProductDatabaseEntry&)> handler,
        VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, AssetSystem::JobStatus status = AssetSystem::JobStatus::Any);

    bool GetCombinedDependencyResult(const char* statementName, SQLite::Statement* statement,
        std::function<bool(VQ::Data::AssetId&, ProductDependencyDatabaseEntry&)> handler);

    bool GetWildcardSourceDependencyResult(
        const char* statementName, SQLite::Statement* statement, std::function<bool(SourceFileDependencyEntry&)> handler);

    bool GetProductDependencyAndPathResult(const char* statementName, SQLite::Statement* statement,
        std::function<bool(ProductDependencyDatabaseEntry&, const VQStd::string&)> handler);

    // Readers bound to their handler and filters, for AssetDatabaseConnection::RunQuery.
    template<class Record, class Handler>
    auto PlainReader(const Handler& handler)
    {
        return [&handler](const char* name, SQLite::Statement* statement) { return GetResult<Record>(name, statement, handler); };
    }

    template<class Handler>
    auto JobReader(const Handler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
        AssetSystem::JobStatus status = AssetSystem::JobStatus::Any)
    {
        return [&handler, builderGuid, jobKey, status](const char* name, SQLite::Statement* statement)
        { return GetJobResult(name, statement, handler, builderGuid, jobKey, status); };
    }

    template<class Handler>
    auto ProductReader(const Handler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
        AssetSystem::JobStatus status = AssetSystem::JobStatus::Any)
    {
        return [&handler, builderGuid, jobKey, status](const char* name, SQLite::Statement* statement)
        { return GetProductResult(name, statement, handler, builderGuid, jobKey, status); };
    }

    //! Fills a job record's fields into a job information record.
    void FillJobInfo(const JobDatabaseEntry& job, AssetSystem::JobInfo& info);
} // namespace VqToolsFramework::AssetDatabase::Internal
