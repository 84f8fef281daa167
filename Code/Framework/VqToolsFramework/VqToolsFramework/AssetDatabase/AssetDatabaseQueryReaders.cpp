/*
 * Turns the rows of a prepared statement into records and passes them to a handler, reusing one
 * record object that the next fetch overwrites, so a handler that wants to keep a row must copy
 * it. Each reader binds the columns, steps, fetches and then calls the handler, which returns
 * false to stop early. A reader returns true when the rows run out or the handler stops, and false
 * when a step or a column read fails. The wildcard reader also returns false when it skipped every
 * row it got.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

namespace VqToolsFramework::AssetDatabase::Internal
{
    namespace
    {
        //! A column read on its own, its index looked up on the first row and kept for the later ones.
        template<class T>
        class SingleColumn
        {
        public:
            explicit SingleColumn(const char* name)
                : m_column(name, m_value)
            {
            }
            bool Fetch(SQLite::Statement* statement) { return m_column.Fetch(statement); }
            const T& Value() const { return m_value; }

        private:
            // Declared before the column because members are initialised in declaration order and
            // the column is bound to this value.
            T m_value{};
            SQLite::BoundColumn<T> m_column;
        };
    } // namespace

    // Leaves result untouched when there is a row, so it matters only after the loop ends: true
    // when the rows ran out, false when the step failed.
    bool StepToRow(const char* statementName, SQLite::Statement* statement, bool& result)
    {
        switch (statement->Step())
        {
        case SQLite::Statement::SqlRow:
            return true;
        case SQLite::Statement::SqlDone:
            result = true;
            return false;
        default:
            VQ_Error(LogWindow, false, "Error occurred while stepping %s", statementName);
            result = false;
            return false;
        }
    }

    // A null jobKey, a null builderGuid or the status Any switches its own test off. An empty but
    // non-null jobKey still filters, and matches only rows with an empty key.
    bool PassesJobFilters(const VQStd::string& rowJobKey, const VQ::Uuid& rowBuilderGuid, AssetSystem::JobStatus rowStatus,
        const VQ::Uuid& builderGuid, const char* jobKey, AssetSystem::JobStatus status)
    {
        if (jobKey && rowJobKey != jobKey)
        {
            return false;
        }
        if (!builderGuid.IsNull() && rowBuilderGuid != builderGuid)
        {
            return false;
        }
        return status == AssetSystem::JobStatus::Any || rowStatus == status;
    }

    // Filters after the whole record is fetched, since the filter columns are part of the job
    // record itself.
    bool GetJobResult(const char* statementName, SQLite::Statement* statement, std::function<bool(JobDatabaseEntry&)> handler,
        VQ::Uuid builderGuid, const char* jobKey, AssetSystem::JobStatus status)
    {
        JobDatabaseEntry job;
        SQLite::BoundColumnSet columns = job.GetColumns();
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement))
            {
                return false;
            }
            // The handler runs only for rows that pass, so a rejected row can't end the loop.
            if (PassesJobFilters(job.m_jobKey, job.m_builderGuid, job.m_status, builderGuid, jobKey, status) && !handler(job))
            {
                return true;
            }
        }
        return result;
    }

    // The filter columns are not part of the product record and must come from the statement. A
    // statement that returns no job columns can still be read here as long as no filter is set.
    bool GetProductResult(const char* statementName, SQLite::Statement* statement, std::function<bool(ProductDatabaseEntry&)> handler,
        VQ::Uuid builderGuid, const char* jobKey, AssetSystem::JobStatus status)
    {
        ProductDatabaseEntry product;
        SQLite::BoundColumnSet columns = product.GetColumns();
        // Rows a filter rejects cost only their filter columns.
        SingleColumn<VQStd::string> rowJobKey("JobKey");
        SingleColumn<VQ::Uuid> rowBuilderGuid("BuilderGuid");
        SingleColumn<int> rowStatus("Status");
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            // Fetched under the same condition as PassesJobFilters tests it. Without a filter the
            // value stays at its default and is not looked at.
            if (jobKey && !rowJobKey.Fetch(statement))
            {
                return false;
            }
            if (!builderGuid.IsNull() && !rowBuilderGuid.Fetch(statement))
            {
                return false;
            }
            if (status != AssetSystem::JobStatus::Any && !rowStatus.Fetch(statement))
            {
                return false;
            }
            if (!PassesJobFilters(rowJobKey.Value(), rowBuilderGuid.Value(), static_cast<AssetSystem::JobStatus>(rowStatus.Value()), builderGuid,
                    jobKey, status))
            {
                continue;
            }
            if (!columns.Fetch(statement))
            {
                return false;
            }
            if (!handler(product))
            {
                return true;
            }
        }
        return result;
    }

    bool GetCombinedDependencyResult(const char* statementName, SQLite::Statement* statement,
        std::function<bool(VQ::Data::AssetId&, ProductDependencyDatabaseEntry&)> handler)
    {
        ProductDependencyDatabaseEntry dependency;
        SQLite::BoundColumnSet columns = dependency.GetColumns();
        SingleColumn<VQ::Uuid> sourceGuid("SourceGuid");
        SingleColumn<unsigned int> subID("SubID");
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement) || !sourceGuid.Fetch(statement) || !subID.Fetch(statement))
            {
                return false;
            }
            // Built anew for each row because the handler gets it by non-const reference and may
            // change it.
            VQ::Data::AssetId assetId(sourceGuid.Value(), subID.Value());
            if (!handler(assetId, dependency))
            {
                return true;
            }
        }
        return result;
    }

    // Unlike the other readers, this one returns false when rows came back but all were skipped.
    // No rows at all still gives true.
    bool GetWildcardSourceDependencyResult(
        const char* statementName, SQLite::Statement* statement, std::function<bool(SourceFileDependencyEntry&)> handler)
    {
        SourceFileDependencyEntry dependency;
        SQLite::BoundColumnSet columns = dependency.GetColumns();
        // Computed by the wildcard statement, not stored in the table: 0 when the relative path
        // matches the stored text, otherwise 1.
        int absolutePath = 0;
        columns.Add("AbsolutePath", absolutePath);

        SQLite::Statement::SqlStatus status = statement->Step();
        // Starts true only if the first step already finds no rows. After that, a row that is not
        // skipped has to set it.
        bool result = status == SQLite::Statement::SqlDone;
        while (status == SQLite::Statement::SqlRow)
        {
            if (!columns.Fetch(statement))
            {
                return false;
            }
            // A pattern that matched only through the absolute path counts only when it is absolute itself.
            const VQStd::string& pattern = dependency.m_dependsOnSource.GetPath();
            // With relative path "a.txt" and absolute path "/proj/x/a.txt", the pattern "%x/a.txt"
            // matches only the absolute one and starts with '%', so it is skipped. "/proj/%.txt"
            // starts with a slash and reaches the handler. Uuid rows also carry a 1 and are
            // exempt.
            const bool skipped = !dependency.m_dependsOnSource.IsUuid() && absolutePath == 1 &&
                (pattern.empty() || (pattern[0] != '/' && pattern[0] != '\\'));
            if (!skipped)
            {
                result = true;
                if (!handler(dependency))
                {
                    return result;
                }
            }
            status = statement->Step();
        }
        // A failed step overrides a true result from earlier rows, although the handler has
        // already seen those.
        if (status == SQLite::Statement::SqlError)
        {
            VQ_Error(LogWindow, false, "Error occurred while stepping %s", statementName);
            return false;
        }
        return result;
    }

    // The search column comes from the temporary table joined in by the statement and tells which
    // searched path the dependency matched.
    bool GetProductDependencyAndPathResult(const char* statementName, SQLite::Statement* statement,
        std::function<bool(ProductDependencyDatabaseEntry&, const VQStd::string&)> handler)
    {
        ProductDependencyDatabaseEntry dependency;
        VQStd::string searchPath;
        SQLite::BoundColumnSet columns = dependency.GetColumns();
        columns.Add("search", searchPath);
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement))
            {
                return false;
            }
            if (!handler(dependency, searchPath))
            {
                return true;
            }
        }
        return result;
    }

    // Overwrites just the fields listed here; anything else in info keeps the value the caller
    // gave it.
    void FillJobInfo(const JobDatabaseEntry& job, AssetSystem::JobInfo& info)
    {
        info.m_platform = job.m_platform;
        info.m_builderUuid = job.m_builderGuid;
        info.m_jobKey = job.m_jobKey;
        info.m_jobRunKey = job.m_jobRunKey;
        info.m_status = job.m_status;
        info.m_firstFailLogTime = job.m_firstFailLogTime;
        info.m_firstFailLogFile = job.m_firstFailLogFile;
        info.m_lastFailLogTime = job.m_lastFailLogTime;
        info.m_lastFailLogFile = job.m_lastFailLogFile;
        info.m_lastLogTime = job.m_lastLogTime;
        info.m_lastLogFile = job.m_lastLogFile;
        info.m_jobID = job.m_jobID;
        info.m_errorCount = static_cast<VQ::s64>(job.m_errorCount);
        info.m_warningCount = static_cast<VQ::s64>(job.m_warningCount);
    }
} // namespace VqToolsFramework::AssetDatabase::Internal
