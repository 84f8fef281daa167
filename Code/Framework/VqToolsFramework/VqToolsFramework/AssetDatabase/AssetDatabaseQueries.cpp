// The queries over scan folders, sources, jobs, products, legacy sub ids and the
// whole-table queries: each binds one named statement and reads its rows.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

namespace VqToolsFramework::AssetDatabase
{
    using namespace Internal;
    namespace S = Statements;

    namespace
    {
        using ll = long long;
        using ull = unsigned long long;

        // Each constant ties a statement to the names and types of its parameters; an empty type
        // list means there is nothing to bind. The constants are const and shared by all
        // connections, so the bound values travel as RunQuery arguments and are not kept here.
        const auto s_scanFoldersTable = MakeQuery<>(S::QueryScanFoldersTable);
        const auto s_sourcesTable = MakeQuery<>(S::QuerySourcesTable);
        const auto s_jobsTable = MakeQuery<>(S::QueryJobsTable);
        // A statement of its own, because the plain jobs statement has no :platform parameter to
        // bind.
        const auto s_jobsTablePlatform = MakeQuery<const char*>(S::QueryJobsTablePlatform, ":platform");
        const auto s_productsTable = MakeQuery<>(S::QueryProductsTable);
        const auto s_productsTablePlatform = MakeQuery<const char*>(S::QueryProductsTablePlatform, ":platform");
        const auto s_productDependencies = MakeQuery<>(S::QueryProductDependencies);
        const auto s_filesTable = MakeQuery<>(S::QueryFilesTable);
        const auto s_statsTable = MakeQuery<>(S::QueryStatsTable);

        const auto s_scanFolderByID = MakeQuery<ll>(S::QueryScanfolderByScanfolderID, ":scanfolderid");
        const auto s_scanFolderByDisplayName = MakeQuery<const char*>(S::QueryScanfolderByDisplayName, ":displayname");
        const auto s_scanFolderByPortableKey = MakeQuery<const char*>(S::QueryScanfolderByPortableKey, ":portablekey");

        const auto s_sourceByID = MakeQuery<ll>(S::QuerySourceBySourceID, ":sourceid");
        const auto s_sourceByScanFolderID = MakeQuery<ll>(S::QuerySourceByScanFolderID, ":scanfolderid");
        const auto s_sourceByGuid = MakeQuery<VQ::Uuid>(S::QuerySourceBySourceGuid, ":sourceguid");
        const auto s_sourceByName = MakeQuery<const char*>(S::QuerySourceBySourceName, ":sourcename");
        // Types and names pair up by position: const char* goes with :sourcename, ll with
        // :scanfolderid. The RunQuery call has to pass its values in this same order.
        const auto s_sourceByNameScanFolder =
            MakeQuery<const char*, ll>(S::QuerySourceBySourceNameScanFolderID, ":sourcename", ":scanfolderid");
        const auto s_sourceLikeName = MakeQuery<const char*>(S::QuerySourceLikeSourceName, ":sourcename");
        // The second parameter is :scanfolder here, not :scanfolderid as above. SQLite matches
        // parameter names exactly, so each name has to be spelled as in the statement's text.
        const auto s_sourceLikeNameScanFolder =
            MakeQuery<const char*, ll>(S::QuerySourceLikeSourceNameScanfolder, ":sourcename", ":scanfolder");
        const auto s_sourcesAndScanFolders = MakeQuery<>(S::QuerySourcesAndScanfolders);
        // Its result is read by hand in QuerySourceAnalysisFingerprint, not through an entry type.
        const auto s_sourceFingerprint = MakeQuery<const char*, ll>(S::QuerySourceFingerprint, ":sourcename", ":scanfolderid");

        const auto s_jobByID = MakeQuery<ll>(S::QueryJobByJobID, ":jobid");
        const auto s_jobByKey = MakeQuery<const char*>(S::QueryJobByJobKey, ":jobKey");
        // Unsigned, unlike the row ids, to match JobDatabaseEntry::m_jobRunKey.
        const auto s_jobByRunKey = MakeQuery<ull>(S::QueryJobByJobRunKey, ":jobrunkey");
        const auto s_jobByProductID = MakeQuery<ll>(S::QueryJobByProductID, ":productid");
        const auto s_jobBySourceID = MakeQuery<ll>(S::QueryJobBySourceID, ":sourceid");
        const auto s_jobBySourceIDPlatform = MakeQuery<ll, const char*>(S::QueryJobBySourceIDPlatform, ":sourceid", ":platform");
        // Uses the name :sourceid like s_jobBySourceID, but for another relation: the source that
        // caused a failure, not the source the job belongs to.
        const auto s_jobByFailureCause = MakeQuery<ll>(S::QueryJobByFailureCauseSourceID, ":sourceid");

        const auto s_productByID = MakeQuery<ll>(S::QueryProductByProductID, ":productid");
        const auto s_productByJobID = MakeQuery<ll>(S::QueryProductByJobID, ":jobid");
        const auto s_productByJobIDPlatform = MakeQuery<ll, const char*>(S::QueryProductByJobIDPlatform, ":jobid", ":platform");
        const auto s_productBySourceID = MakeQuery<ll>(S::QueryProductBySourceID, ":sourceid");
        const auto s_productBySourceIDPlatform = MakeQuery<ll, const char*>(S::QueryProductBySourceIDPlatform, ":sourceid", ":platform");
        const auto s_productBySourceGuidSubID =
            MakeQuery<VQ::Uuid, unsigned int>(S::QueryProductBySourceGuidSubid, ":sourceguid", ":productsubid");
        const auto s_productByName = MakeQuery<const char*>(S::QueryProductByProductName, ":productname");
        // Both parameters are const char*, so a swapped name and platform would compile and simply
        // look for the wrong rows.
        const auto s_productByNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryProductByProductNamePlatform, ":productname", ":platform");
        const auto s_productLikeName = MakeQuery<const char*>(S::QueryProductLikeProductName, ":productname");
        const auto s_productLikeNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryProductLikeProductNamePlatform, ":productname", ":platform");
        const auto s_productBySourceName = MakeQuery<const char*>(S::QueryProductBySourceName, ":sourcename");
        const auto s_productBySourceNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryProductBySourceNamePlatform, ":sourcename", ":platform");
        const auto s_productBySourceNameScanFolder =
            MakeQuery<const char*, ll>(S::QueryProductBySourceNameScanFolderID, ":sourcename", ":scanfolderid");
        // The platform sits between the name and the scan folder id, so the id is second in the
        // statement without a platform and third in this one.
        const auto s_productBySourceNameScanFolderPlatform = MakeQuery<const char*, const char*, ll>(
            S::QueryProductBySourceNameScanFolderIDPlatform, ":sourcename", ":platform", ":scanfolderid");
        const auto s_productLikeSourceName = MakeQuery<const char*>(S::QueryProductLikeSourceName, ":sourcename");
        const auto s_productLikeSourceNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryProductLikeSourceNamePlatform, ":sourcename", ":platform");
        const auto s_productByJobIDSubID = MakeQuery<ll, unsigned int>(S::QueryProductByJobIDSubID, ":jobpk", ":subid");
        // Written with a capital I, unlike the :productid of the other statements. The case counts
        // when SQLite looks a parameter up.
        const auto s_legacySubIDsByProductID = MakeQuery<ll>(S::QueryLegacySubIDsByProductID, ":productId");
    } // namespace

    bool AssetDatabaseConnection::QueryScanFoldersTable(const ScanFolderHandler& handler)
    {
        // The entry type given to PlainReader has to fit the columns of the statement, since the
        // row is read into that type before the handler gets it.
        return RunQuery(s_scanFoldersTable, PlainReader<ScanFolderDatabaseEntry>(handler));
    }

    bool AssetDatabaseConnection::QuerySourcesTable(const SourceHandler& handler)
    {
        return RunQuery(s_sourcesTable, PlainReader<SourceDatabaseEntry>(handler));
    }

    bool AssetDatabaseConnection::QueryJobsTable(
        const jobHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // Builder, job key and status go to the reader and are not bound, so the statement cannot
        // narrow its rows by them. Only the platform is a matter for the SQL.
        const auto reader = JobReader(handler, builderGuid, jobKey, status);
        // Both branches share the one reader, so the choice of statement changes nothing in how
        // the other three conditions are treated. If HasPlatform turns the argument down, platform
        // is not passed on at all.
        return HasPlatform(platform) ? RunQuery(s_jobsTablePlatform, reader, platform) : RunQuery(s_jobsTable, reader);
    }

    bool AssetDatabaseConnection::QueryProductsTable(
        const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // A product row is filtered by properties of its job: builder, job key and status are
        // fields of JobDatabaseEntry, not of ProductDatabaseEntry.
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productsTablePlatform, reader, platform) : RunQuery(s_productsTable, reader);
    }

    bool AssetDatabaseConnection::QueryProductDependenciesTable(const combinedProductDependencyHandler& handler)
    {
        // The lambda gives GetCombinedDependencyResult the two-argument shape RunQuery calls a
        // reader with, and adds the handler. The handler is captured by reference, which relies on
        // the reader being run before RunQuery returns.
        return RunQuery(s_productDependencies,
            [&handler](const char* name, SQLite::Statement* statement) { return GetCombinedDependencyResult(name, statement, handler); });
    }

    bool AssetDatabaseConnection::QueryFilesTable(const FileHandler& handler)
    {
        return RunQuery(s_filesTable, PlainReader<FileDatabaseEntry>(handler));
    }

    bool AssetDatabaseConnection::QueryStatsTable(const StatHandler& handler)
    {
        // Statistics have no row id, so the handler tells the entries apart by m_statName.
        return RunQuery(s_statsTable, PlainReader<StatDatabaseEntry>(handler));
    }

    bool AssetDatabaseConnection::QueryScanFolderByScanFolderID(long long scanFolderID, const ScanFolderHandler& handler)
    {
        return RunQuery(s_scanFolderByID, PlainReader<ScanFolderDatabaseEntry>(handler), scanFolderID);
    }

    bool AssetDatabaseConnection::QueryScanFolderByDisplayName(const char* displayName, const ScanFolderHandler& handler)
    {
        // The caller's pointer is passed straight on, so the text must stay valid until this call
        // returns. That holds for the other const char* arguments in these queries too.
        return RunQuery(s_scanFolderByDisplayName, PlainReader<ScanFolderDatabaseEntry>(handler), displayName);
    }

    // The portable key is what ScanFolderDatabaseEntry::operator== goes by, which makes this the
    // lookup that agrees with equality. A display name carries no such meaning.
    bool AssetDatabaseConnection::QueryScanFolderByPortableKey(const char* portableKey, const ScanFolderHandler& handler)
    {
        return RunQuery(s_scanFolderByPortableKey, PlainReader<ScanFolderDatabaseEntry>(handler), portableKey);
    }

    bool AssetDatabaseConnection::QuerySourceBySourceID(long long sourceID, const SourceHandler& handler)
    {
        return RunQuery(s_sourceByID, PlainReader<SourceDatabaseEntry>(handler), sourceID);
    }

    bool AssetDatabaseConnection::QuerySourceByScanFolderID(long long scanFolderID, const SourceHandler& handler)
    {
        // Yields the sources of one folder, so the handler has to expect many rows, unlike a
        // lookup by source id.
        return RunQuery(s_sourceByScanFolderID, PlainReader<SourceDatabaseEntry>(handler), scanFolderID);
    }

    bool AssetDatabaseConnection::QuerySourceBySourceGuid(VQ::Uuid sourceGuid, const SourceHandler& handler)
    {
        return RunQuery(s_sourceByGuid, PlainReader<SourceDatabaseEntry>(handler), sourceGuid);
    }

    // The name alone does not say which scan folder is meant. Use
    // QuerySourceBySourceNameScanFolderID when the handler must not see a source of the same name
    // from another folder.
    bool AssetDatabaseConnection::QuerySourceBySourceName(const char* sourceName, const SourceHandler& handler)
    {
        return RunQuery(s_sourceByName, PlainReader<SourceDatabaseEntry>(handler), sourceName);
    }

    bool AssetDatabaseConnection::QuerySourceBySourceNameScanFolderID(const char* sourceName, long long scanFolderID, const SourceHandler& handler)
    {
        return RunQuery(s_sourceByNameScanFolder, PlainReader<SourceDatabaseEntry>(handler), sourceName, scanFolderID);
    }

    bool AssetDatabaseConnection::QuerySourceLikeSourceName(const char* likeSourceName, LikeType likeType, const SourceHandler& handler)
    {
        // Bound without a copy: the pattern lives until the query returns.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeSourceName, likeType);
        // The pattern is a named local, not a temporary made on an earlier line, because c_str()
        // points into it and would dangle once the string was destroyed.
        return RunQuery(s_sourceLikeName, PlainReader<SourceDatabaseEntry>(handler), pattern.c_str());
    }

    bool AssetDatabaseConnection::QuerySourceLikeSourceNameScanFolderID(
        const char* likeSourceName, long long scanFolderID, LikeType likeType, const SourceHandler& handler)
    {
        // Only the name is turned into a pattern; the scan folder id is bound as it is and has to
        // match as a number.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeSourceName, likeType);
        return RunQuery(s_sourceLikeNameScanFolder, PlainReader<SourceDatabaseEntry>(handler), pattern.c_str(), scanFolderID);
    }

    bool AssetDatabaseConnection::QuerySourceAndScanfolder(const SourceAndScanFolderHandler& handler)
    {
        // The joined entry needs the columns of both tables in one row, which this statement
        // supplies; the plain sources statement would not do.
        return RunQuery(s_sourcesAndScanFolders, PlainReader<SourceAndScanFolderDatabaseEntry>(handler));
    }

    // Returns true with an empty string when no source matches, so true alone does not mean the
    // source was found. A stored fingerprint that is empty gives the same result; a caller who
    // must tell the two apart has to query the source itself.
    bool AssetDatabaseConnection::QuerySourceAnalysisFingerprint(const char* sourceName, long long scanFolderID, VQStd::string& outFingerprint)
    {
        // Cleared before the query, since the reader writes only when it gets a row. Without this,
        // a value from an earlier call would survive a lookup that found nothing or failed.
        outFingerprint.clear();
        return RunQuery(
            s_sourceFingerprint,
            [&outFingerprint](const char*, SQLite::Statement* statement)
            {
                // Only the first matching row is read.
                switch (statement->Step())
                {
                case SQLite::Statement::SqlRow:
                    // Column indexes start at 0, so the fingerprint has to stay the first column
                    // the statement selects. The text is stored in the caller's string while the
                    // statement is still on its row.
                    outFingerprint = statement->GetColumnText(0);
                    return true;
                // Finding no row is a normal outcome and not an error.
                case SQLite::Statement::SqlDone:
                    return true;
                // Any step result other than a row or the end counts as failure, and the output
                // string stays empty.
                default:
                    return false;
                }
            },
            sourceName, scanFolderID);
    }

    bool AssetDatabaseConnection::QueryJobByJobID(long long jobID, const jobHandler& handler)
    {
        // Without further arguments the reader gets no builder, key or status from the caller, so
        // the id is the only condition given here.
        return RunQuery(s_jobByID, JobReader(handler), jobID);
    }

    bool AssetDatabaseConnection::QueryJobByJobKey(VQStd::string jobKey, const jobHandler& handler)
    {
        // jobKey is a by-value parameter and lives until the method returns, so the pointer from
        // c_str() stays valid for the whole query.
        return RunQuery(s_jobByKey, JobReader(handler), jobKey.c_str());
    }

    bool AssetDatabaseConnection::QueryJobByJobRunKey(unsigned long long jobRunKey, const jobHandler& handler)
    {
        // A run key is not a row id: it is matched with m_jobRunKey, and passing an m_jobID would
        // compile but look for something else.
        return RunQuery(s_jobByRunKey, JobReader(handler), jobRunKey);
    }

    bool AssetDatabaseConnection::QueryJobByProductID(long long productID, const jobHandler& handler)
    {
        // Goes from a product id straight to its job, which spares the caller reading the product
        // first to get m_jobPK.
        return RunQuery(s_jobByProductID, JobReader(handler), productID);
    }

    bool AssetDatabaseConnection::QueryJobBySourceID(
        long long sourceID, const jobHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = JobReader(handler, builderGuid, jobKey, status);
        // One source can have a job for each platform, key and builder. With an accepted platform
        // the arguments are bound as source id, then platform, the order in which
        // s_jobBySourceIDPlatform lists them.
        return HasPlatform(platform) ? RunQuery(s_jobBySourceIDPlatform, reader, sourceID, platform) : RunQuery(s_jobBySourceID, reader, sourceID);
    }

    // Finds the jobs whose failure is put down to this source. They may belong to other sources,
    // so m_sourcePK of a result need not equal sourceID.
    bool AssetDatabaseConnection::QueryJobsByFailureCauseSourceID(long long sourceID, const jobHandler& handler)
    {
        return RunQuery(s_jobByFailureCause, JobReader(handler), sourceID);
    }

    bool AssetDatabaseConnection::QueryProductByProductID(long long productID, const productHandler& handler)
    {
        return RunQuery(s_productByID, ProductReader(handler), productID);
    }

    bool AssetDatabaseConnection::QueryProductByJobID(
        long long jobID, const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // The job id already fixes the job, so builder, key and status can only confirm or reject
        // it; they cannot bring in products of another job.
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productByJobIDPlatform, reader, jobID, platform) : RunQuery(s_productByJobID, reader, jobID);
    }

    bool AssetDatabaseConnection::QueryProductBySourceID(
        long long sourceID, const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // Here the conditions do select: a source can have several jobs, and the reader gets the
        // builder, key and status meant to pick among them.
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productBySourceIDPlatform, reader, sourceID, platform)
                                     : RunQuery(s_productBySourceID, reader, sourceID);
    }

    // No platform is bound and the reader gets no conditions, so the handler should be ready for
    // more than one product, for instance the same sub id built for two platforms.
    bool AssetDatabaseConnection::QueryProductBySourceGuidSubID(VQ::Uuid sourceGuid, unsigned int productSubID, const productHandler& handler)
    {
        return RunQuery(s_productBySourceGuidSubID, ProductReader(handler), sourceGuid, productSubID);
    }

    bool AssetDatabaseConnection::QueryProductByProductName(
        const char* productName, const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        // Name first, then platform, as s_productByNamePlatform declares them. The compiler cannot
        // check this, as both are const char*.
        return HasPlatform(platform) ? RunQuery(s_productByNamePlatform, reader, productName, platform)
                                     : RunQuery(s_productByName, reader, productName);
    }

    bool AssetDatabaseConnection::QueryProductLikeProductName(const char* likeProductName, LikeType likeType, const productHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // Built before either branch runs, so both statements are given the same pattern and it
        // outlives whichever one is chosen.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeProductName, likeType);
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productLikeNamePlatform, reader, pattern.c_str(), platform)
                                     : RunQuery(s_productLikeName, reader, pattern.c_str());
    }

    bool AssetDatabaseConnection::QueryProductBySourceName(
        const char* sourceName, const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // sourceName is matched in the SQL and is not one of the reader's conditions, because a
        // product entry carries its own name but not that of its source.
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productBySourceNamePlatform, reader, sourceName, platform)
                                     : RunQuery(s_productBySourceName, reader, sourceName);
    }

    bool AssetDatabaseConnection::QueryProductBySourceNameScanFolderID(const char* sourceName, long long scanFolderID,
        const productHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        // The two branches order their arguments differently: name, platform, id with a platform,
        // and name, id without one. Neither follows the order of this method's own parameters, so
        // a change here has to be checked against the two constants.
        return HasPlatform(platform) ? RunQuery(s_productBySourceNameScanFolderPlatform, reader, sourceName, platform, scanFolderID)
                                     : RunQuery(s_productBySourceNameScanFolder, reader, sourceName, scanFolderID);
    }

    bool AssetDatabaseConnection::QueryProductLikeSourceName(const char* likeSourceName, LikeType likeType, const productHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // The pattern applies to the name of the source, not to the name of the product as in
        // QueryProductLikeProductName, though both return products.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeSourceName, likeType);
        const auto reader = ProductReader(handler, builderGuid, jobKey, status);
        return HasPlatform(platform) ? RunQuery(s_productLikeSourceNamePlatform, reader, pattern.c_str(), platform)
                                     : RunQuery(s_productLikeSourceName, reader, pattern.c_str());
    }

    bool AssetDatabaseConnection::QueryProductByJobIDSubID(long long jobID, unsigned int subID, const productHandler& handler)
    {
        // The sub id is meaningful only within its job, so both are bound. A caller who has the
        // source GUID and no job id uses QueryProductBySourceGuidSubID.
        return RunQuery(s_productByJobIDSubID, ProductReader(handler), jobID, subID);
    }

    bool AssetDatabaseConnection::QueryLegacySubIdsByProductID(long long productID, const LegacySubIDsHandler& handler)
    {
        // Reads only the extra sub ids; the product's current one is ProductDatabaseEntry::m_subID
        // and needs a product query. These are the entries that CombinedDatabaseEntry can hold in
        // m_legacySubIDs.
        return RunQuery(s_legacySubIDsByProductID, PlainReader<LegacySubIDsEntry>(handler), productID);
    }
} // namespace VqToolsFramework::AssetDatabase
