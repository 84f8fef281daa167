/*
 * Gives callers one object through which to open the database and run typed queries, with rows
 * delivered to callbacks instead of returned in containers. A query built on RunQuery binds its
 * values to a named statement, passes that statement to a reader, and reports success as a bool.
 * OpenDatabase has to succeed first, because without a connection BindQuery fails before any
 * reader is called. Subclasses adjust the opening through virtual hooks for the path, access mode,
 * statements, expected version and final checks. Ownership of the connection stays in this class,
 * and closing it ends the use of pointers obtained from GetConnection.
 */
#pragma once
// The tools side's read-only connection to the asset processor's database:
// finds the file, checks its version and tables, registers the named statements
// the queries run, and can echo every query into the trace.

#include <VqToolsFramework/Asset/AssetJobInfo.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>
#include <VqToolsFramework/SQLite/SQLiteQuery.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <functional>
#include <type_traits>
#include <memory>

namespace VqToolsFramework::AssetDatabase
{
    // Being a handler of the query log bus is what lets the object receive logged queries, but it
    // joins that bus only through SetQueryLogging(true). The unique_ptr member makes the class
    // non-copyable, so share it by reference or pointer.
    class AssetDatabaseConnection : public SQLite::SQLiteQueryLogBus::Handler
    {
    public:
        // Tells GetLikeActualSearchTerm where to put the "%" wildcard and whether to escape the
        // term at all.
        enum class LikeType
        {
            // The caller writes the pattern: "%" and "_" keep their LIKE meaning, and a literal
            // one must be escaped with '|' by the caller.
            Raw = 0,
            StartsWith = 1,
            EndsWith = 2,
            Contains = 3,
        };

        using DatabaseInfoHandler = std::function<bool(DatabaseInfoEntry& entry)>;
        using ScanFolderHandler = std::function<bool(ScanFolderDatabaseEntry& entry)>;
        using SourceHandler = std::function<bool(SourceDatabaseEntry& entry)>;
        using SourceAndScanFolderHandler = std::function<bool(SourceAndScanFolderDatabaseEntry& entry)>;
        using jobHandler = std::function<bool(JobDatabaseEntry& entry)>;
        using productHandler = std::function<bool(ProductDatabaseEntry& entry)>;
        using combinedHandler = std::function<bool(CombinedDatabaseEntry& entry)>;
        using combinedProductDependencyHandler = std::function<bool(VQ::Data::AssetId& assetId, ProductDependencyDatabaseEntry& entry)>;
        using LegacySubIDsHandler = std::function<bool(LegacySubIDsEntry& entry)>;
        using FileHandler = std::function<bool(FileDatabaseEntry& entry)>;
        using StatHandler = std::function<bool(StatDatabaseEntry& entry)>;
        using JobInfoHandler = std::function<bool(AssetSystem::JobInfo& jobInfo)>;
        using sourceFileDependencyHandler = std::function<bool(SourceFileDependencyEntry& entry)>;
        using ProductDependencyHandler = std::function<bool(ProductDependencyDatabaseEntry& entry)>;
        using MissingProductDependencyHandler = std::function<bool(MissingProductDependencyDatabaseEntry& entry)>;
        using productDependencyAndPathHandler = std::function<bool(ProductDependencyDatabaseEntry& entry, const VQStd::string& path)>;
        using BuilderInfoHandler = std::function<bool(BuilderInfoEntry&& entry)>;
        using JobStatus = AssetSystem::JobStatus;

        // Starts closed, with no connection and no validated tables; OpenDatabase does the work
        // that can fail.
        AssetDatabaseConnection() = default;
        ~AssetDatabaseConnection() override;

        // SQLiteQueryLogEvents
        void LogQuery(const char* statement, const VQStd::string& params) override;
        // Like LogQuery, this is reached through the bus and prints only when the trace level is
        // high enough.
        void LogResultId(VQ::s64 rowId) override;

        // OpenDatabase consults this for the missing-file test, for the writability test and for
        // the mode passed to SQLite. An override returning false therefore changes which files are
        // accepted as well as how they are opened.
        virtual bool IsReadOnly() const { return true; }
        // Runs last in OpenDatabase, with the connection open and the statements registered, so an
        // override may run queries. Returning false closes the connection and makes the open fail.
        virtual bool PostOpenDatabase(bool ignoreFutureAssetDBVersionError);
        // Compared for equality with the stored version, so an override accepts exactly one
        // version, not a minimum.
        virtual DatabaseVersion GetExpectedDatabaseVersion() const { return DatabaseVersion::CurrentVersion; }
        // Called by OpenDatabase on each successful connection, before PostOpenDatabase. An
        // override that adds statements should also call this one, or the version query will lack
        // the statement it names.
        virtual void CreateStatements();
        // An override can point the connection at another file. OpenDatabase calls it once per
        // attempt and creates the folder part of the result if there is one.
        virtual VQStd::string GetAssetDatabaseFilePath();

        // Check the result: on false, no new connection is kept. The flag is handed on to
        // PostOpenDatabase, so its effect is decided by the implementation of that hook.
        bool OpenDatabase(bool ignoreFutureAssetDBVersionError = false);
        void CloseDatabase();

        // Reads the stored version through the connection on each call instead of caching it. None
        // stands for a version that could not be read.
        DatabaseVersion QueryDatabaseVersion();
        // Answers from the set of known names when it can, and asks SQLite otherwise. callerName
        // appears only in error messages.
        bool ValidateDatabaseTable(const char* callerName, const char* tableName);
        // Static, so a pattern can be prepared without an open database. The result is meant to be
        // bound to a LIKE statement that declares '|' as its escape character.
        static VQStd::string GetLikeActualSearchTerm(const char* searchTerm, LikeType likeType);

        bool QueryDatabaseInfoTable(const DatabaseInfoHandler& handler);

        // Affects this object only and may be called before opening, since bus membership does not
        // depend on the connection.
        void SetQueryLogging(bool enableLogging);

        // Whole tables and rows by id or name. The four trailing job filters are builder guid
        // (null: any), job key (null: any), platform (null or empty: any) and status (Any: any).
        bool QueryScanFoldersTable(const ScanFolderHandler& handler);
        // The row arrives as a non-const reference, so a handler can move fields out of it. Copy
        // or move what must outlive the callback instead of keeping its address.
        bool QuerySourcesTable(const SourceHandler& handler);
        // The filters are positional. To select by platform alone, pass VQ::Uuid() and nullptr
        // first, as in QueryJobsTable(handler, VQ::Uuid(), nullptr, "pc"); the status then stays
        // Any.
        bool QueryJobsTable(const jobHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
            const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductsTable(const productHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
            const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductDependenciesTable(const combinedProductDependencyHandler& handler);
        bool QueryFilesTable(const FileHandler& handler);
        bool QueryStatsTable(const StatHandler& handler);

        bool QueryScanFolderByScanFolderID(long long scanFolderID, const ScanFolderHandler& handler);
        bool QueryScanFolderByDisplayName(const char* displayName, const ScanFolderHandler& handler);
        bool QueryScanFolderByPortableKey(const char* portableKey, const ScanFolderHandler& handler);

        // Ids in these queries are plain integers, so the compiler will not notice a source id
        // given where a scan folder or job id is expected.
        bool QuerySourceBySourceID(long long sourceID, const SourceHandler& handler);
        bool QuerySourceByScanFolderID(long long scanFolderID, const SourceHandler& handler);
        bool QuerySourceBySourceGuid(VQ::Uuid sourceGuid, const SourceHandler& handler);
        bool QuerySourceBySourceName(const char* sourceName, const SourceHandler& handler);
        bool QuerySourceBySourceNameScanFolderID(const char* sourceName, long long scanFolderID, const SourceHandler& handler);
        bool QuerySourceLikeSourceName(const char* likeSourceName, LikeType likeType, const SourceHandler& handler);
        // Here the scan folder comes before the LikeType, while
        // QueryFilesLikeFileNameAndScanFolderID has them the other way round. Since LikeType is a
        // scoped enum, swapping the two does not compile.
        bool QuerySourceLikeSourceNameScanFolderID(const char* likeSourceName, long long scanFolderID, LikeType likeType, const SourceHandler& handler);
        bool QuerySourceAndScanfolder(const SourceAndScanFolderHandler& handler);
        // Has no handler: the result comes back through outFingerprint, so check the returned bool
        // before using the string.
        bool QuerySourceAnalysisFingerprint(const char* sourceName, long long scanFolderID, VQStd::string& outFingerprint);

        bool QueryJobByJobID(long long jobID, const jobHandler& handler);
        // The job key is the search value here and is taken as a string object, unlike the
        // optional jobKey filter elsewhere, where null means any.
        bool QueryJobByJobKey(VQStd::string jobKey, const jobHandler& handler);
        // The run key is unsigned while the job id is signed, yet the two convert silently, so
        // take care which of them is being passed.
        bool QueryJobByJobRunKey(unsigned long long jobRunKey, const jobHandler& handler);
        bool QueryJobByProductID(long long productID, const jobHandler& handler);
        bool QueryJobBySourceID(long long sourceID, const jobHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
            const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryJobsByFailureCauseSourceID(long long sourceID, const jobHandler& handler);

        bool QueryProductByProductID(long long productID, const productHandler& handler);
        bool QueryProductByJobID(long long jobID, const productHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductBySourceID(long long sourceID, const productHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        // Takes no job filters, so a caller that wants one platform or builder has to narrow the
        // rows in its handler.
        bool QueryProductBySourceGuidSubID(VQ::Uuid sourceGuid, unsigned int productSubID, const productHandler& handler);
        bool QueryProductByProductName(const char* productName, const productHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductLikeProductName(const char* likeProductName, LikeType likeType, const productHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductBySourceName(const char* sourceName, const productHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductBySourceNameScanFolderID(const char* sourceName, long long scanFolderID, const productHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductLikeSourceName(const char* likeSourceName, LikeType likeType, const productHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryProductByJobIDSubID(long long jobID, unsigned int subID, const productHandler& handler);
        bool QueryLegacySubIdsByProductID(long long productID, const LegacySubIDsHandler& handler);

        // One product with its job, source and scan folder per row.
        bool QueryCombined(const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr,
            const char* platform = nullptr, JobStatus status = JobStatus::Any, bool includeLegacySubIDs = false);
        // Only QueryCombined offers the legacy sub id switch; the narrower combined queries from
        // here on have no such parameter.
        bool QueryCombinedBySourceID(long long sourceID, const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedByJobID(long long jobID, const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedByProductID(long long productID, const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedBySourceGuidProductSubId(VQ::Uuid sourceGuid, unsigned int productSubID, const combinedHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedBySourceName(const char* sourceName, const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedLikeSourceName(const char* likeSourceName, LikeType likeType, const combinedHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedByProductName(const char* productName, const combinedHandler& handler, VQ::Uuid builderGuid = VQ::Uuid(),
            const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);
        bool QueryCombinedLikeProductName(const char* likeProductName, LikeType likeType, const combinedHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);

        bool QueryScanFolderBySourceID(long long sourceID, const ScanFolderHandler& handler);
        bool QueryScanFolderByJobID(long long jobID, const ScanFolderHandler& handler);
        bool QueryScanFolderByProductID(long long productID, const ScanFolderHandler& handler);
        bool QuerySourceByJobID(long long jobID, const SourceHandler& handler);
        bool QuerySourceByProductID(long long productID, const SourceHandler& handler);

        bool QueryJobInfoByJobID(long long jobID, const JobInfoHandler& handler);
        bool QueryJobInfoByJobRunKey(unsigned long long jobRunKey, const JobInfoHandler& handler);
        bool QueryJobInfoByJobKey(VQStd::string jobKey, const JobInfoHandler& handler);
        bool QueryJobInfoBySourceNameScanFolderId(const char* sourceName, long long scanFolderID, const JobInfoHandler& handler,
            VQ::Uuid builderGuid = VQ::Uuid(), const char* jobKey = nullptr, const char* platform = nullptr, JobStatus status = JobStatus::Any);

        // Dependencies, files, statistics and builders.
        bool QuerySourceDependencies(const sourceFileDependencyHandler& handler);
        bool QuerySourceDependencyBySourceDependencyId(long long sourceDependencyID, const sourceFileDependencyHandler& handler);
        bool QuerySourceDependencyByDependsOnSource(VQ::Uuid sourceGuid, const char* sourceName, const char* absolutePath,
            SourceFileDependencyEntry::TypeOfDependency dependencyType, const sourceFileDependencyHandler& handler);
        // Has no dependency type parameter, unlike QuerySourceDependencyByDependsOnSource, so a
        // caller interested in one type must check the entry.
        bool QuerySourceDependencyByDependsOnSourceWildcard(
            VQ::Uuid sourceGuid, const char* sourceName, const char* absolutePath, const sourceFileDependencyHandler& handler);
        bool QueryDependsOnSourceBySourceDependency(
            VQ::Uuid sourceGuid, SourceFileDependencyEntry::TypeOfDependency dependencyType, const sourceFileDependencyHandler& handler);
        bool QueryProductDependenciesThatDependOnProductBySourceId(long long sourceID, const ProductDependencyHandler& handler);
        bool QueryProductDependencyByProductDependencyId(long long productDependencyID, const ProductDependencyHandler& handler);
        bool QueryUnresolvedProductDependencies(const ProductDependencyHandler& handler);
        bool QueryProductDependencyExclusions(const ProductDependencyHandler& handler);
        // The handler receives a path string next to each dependency entry, in addition to the
        // list of search paths supplied by the caller.
        bool QueryProductDependenciesUnresolvedAdvanced(
            const VQStd::vector<VQStd::string>& searchPaths, const productDependencyAndPathHandler& handler);
        bool QueryProductDependencyByProductId(long long productID, const ProductDependencyHandler& handler);
        // The platform is a required string here, not the optional pointer filter of the job
        // queries, so null cannot be used for "any".
        bool QueryProductDependencyBySourceGuidSubId(
            VQ::Uuid sourceGuid, unsigned int subID, const VQStd::string& platform, const ProductDependencyHandler& handler);
        bool QueryMissingProductDependencyByProductId(long long productID, const MissingProductDependencyHandler& handler);
        bool QueryMissingProductDependencyByMissingProductDependencyId(
            long long missingProductDependencyID, const MissingProductDependencyHandler& handler);
        bool DeleteMissingProductDependencyByProductId(long long productID);
        bool QueryDirectProductDependencies(long long productID, const productHandler& handler);
        bool QueryDirectReverseProductDependenciesBySourceGuidSubId(VQ::Uuid sourceGuid, unsigned int subID, const productHandler& handler);
        bool QueryDirectReverseProductDependenciesBySourceGuidAllPlatforms(VQ::Uuid sourceGuid, const ProductDependencyHandler& handler);
        bool QueryAllProductDependencies(long long productID, const productHandler& handler);
        bool QueryFileByFileID(long long fileID, const FileHandler& handler);
        bool QueryFilesByFileNameAndScanFolderID(const char* fileName, long long scanFolderID, const FileHandler& handler);
        bool QueryFilesLikeFileNameAndScanFolderID(const char* likeFileName, LikeType likeType, long long scanFolderID, const FileHandler& handler);
        bool QueryFilesByScanFolderID(long long scanFolderID, const FileHandler& handler);
        bool QueryFileByFileNameScanFolderID(const char* fileName, long long scanFolderID, const FileHandler& handler);
        bool QueryStatByStatName(const char* statName, const StatHandler& handler);
        // Unlike the other Like queries in this class, it takes no LikeType, so the caller cannot
        // choose the position of the wildcard.
        bool QueryStatLikeStatName(const char* statName, const StatHandler& handler);
        // The entry is passed as an rvalue, so the handler may take it over by moving. A callable
        // whose parameter is a non-const lvalue reference will not convert to this handler type.
        bool QueryBuilderInfoTable(const BuilderInfoHandler& handler);

        //! The open SQLite connection, or null while closed; the queries run its named statements.
        SQLite::Connection* GetConnection() const { return m_databaseConnection.get(); }

    protected:
        //! Reads combined rows through the job key, builder guid and status filters.
        bool GetCombinedResult(const char* statementName, SQLite::Statement* statement, const combinedHandler& handler, VQ::Uuid builderGuid,
            const char* jobKey, JobStatus status, bool includeLegacySubIDs);
        //! GetCombinedResult without legacy sub ids, as the combined queries read their rows.
        auto GetCombinedResultAsLambda()
        {
            // Fixes includeLegacySubIDs to false, giving a callable with one parameter fewer. It
            // captures this by pointer and must not outlive the connection object.
            return [this](const char* statementName, SQLite::Statement* statement, const combinedHandler& handler, VQ::Uuid builderGuid,
                       const char* jobKey, JobStatus status)
            { return GetCombinedResult(statementName, statement, handler, builderGuid, jobKey, status, false); };
        }

        //! Binds a named query and hands its statement to the reader; the statement goes back when the query is done.
        template<class... Params, class Reader>
        bool RunQuery(const SQLite::SqlQuery<Params...>& query, Reader&& reader, const std::type_identity_t<Params>&... values)
        {
            // Declared in this scope so that the statement stays held while the reader steps
            // through it and is released on both return paths.
            SQLite::StatementAutoFinalizer autoFinalizer;
            // The type_identity_t in the signature keeps values out of template deduction: Params
            // comes from the query alone and the arguments convert to it. An int passed for a
            // 64-bit parameter thus compiles, and the values reach BindQuery with the exact types
            // it deduces.
            if (!BindQuery(query, autoFinalizer, values...))
            {
                return false;
            }
            // The reader's result becomes the query's result, so false can come from a failed bind
            // or from the reader.
            return reader(query.GetStatementName(), autoFinalizer.Get());
        }

        //! Binds a named query on the open connection; a closed one has no statements to find.
        template<class... Params>
        bool BindQuery(const SQLite::SqlQuery<Params...>& query, SQLite::StatementAutoFinalizer& autoFinalizer, const Params&... values)
        {
            // Must come before the dereference below; it turns a query on a closed object into an
            // error and a false result.
            if (!m_databaseConnection)
            {
                VQ_Error("VqToolsFramework::AssetDatabase", false, "Could not find statement %s", query.GetStatementName());
                return false;
            }
            return query.Bind(*m_databaseConnection, autoFinalizer, values...);
        }

    private:
        // Null means closed, and the open, close, validation and bind paths all test it. It is
        // reset when opening or the later checks fail, so a half-opened connection is not left
        // behind.
        std::unique_ptr<SQLite::Connection> m_databaseConnection;
        // Names confirmed to exist in the currently open file. Cleared on open and on close,
        // because an entry from an earlier file would let ValidateDatabaseTable approve a table
        // without looking for it.
        VQStd::unordered_set<VQStd::string> m_validatedTables;
    };
} // namespace VqToolsFramework::AssetDatabase
