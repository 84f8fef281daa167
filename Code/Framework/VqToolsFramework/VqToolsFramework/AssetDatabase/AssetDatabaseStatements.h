/*
 * Holds pairs of a name and an SQL text as compile-time constants. MakeQuery builds a typed query
 * from a pair and a list of placeholder names, and the row readers pick values out of the result
 * by column name, so a renamed placeholder or output column breaks its users without a compile
 * error. Many lookups exist twice, with and without a :platform condition. The three statements
 * around the temporary table build on each other: create it, fill it, then join against it.
 */
#pragma once
// The named statements the asset database connection registers after opening,
// in registration order. Names and texts are the read side's contract with the
// database file the asset processor writes: which tables join on which keys,
// which columns come back under which names, which parameters exist.

#include <cstddef>

namespace VqToolsFramework::SQLite
{
    // A forward declaration is enough, because the connection is only named by reference below.
    class Connection;
}

namespace VqToolsFramework::AssetDatabase
{
    // Holds plain pointers and owns nothing. The definitions below point at string literals, which
    // live as long as the program.
    struct StatementDefinition
    {
        // Identifies the statement. MakeQuery passes it on together with the text, and the readers
        // print the name they are given when a step fails, so it should stay unique.
        const char* m_name;
        const char* m_sql;
    };

    namespace Statements
    {
        inline constexpr StatementDefinition QueryDatabaseInfoTable{
            "VqToolsFramework::AssetDatabase::QueryDatabaseInfoTable",
            "SELECT * from dbinfo;"};
        inline constexpr StatementDefinition QueryScanFoldersTable{
            "VqToolsFramework::AssetDatabase::QueryScanFoldersTable",
            "SELECT * from ScanFolders;"};
        inline constexpr StatementDefinition QuerySourcesTable{
            "VqToolsFramework::AssetDatabase::QuerySourcesTable",
            "SELECT * from Sources;"};
        inline constexpr StatementDefinition QueryJobsTable{
            "VqToolsFramework::AssetDatabase::QueryJobsTable",
            "SELECT * from Jobs;"};
        // Platform is compared with =, so the match is exact and case-sensitive under SQLite's
        // default collation.
        inline constexpr StatementDefinition QueryJobsTablePlatform{
            "VqToolsFramework::AssetDatabase::QueryJobsTablePlatform",
            "SELECT * from Jobs WHERE Platform = :platform;"};
        // The join adds the job columns to each product, which lets GetProductResult filter on
        // JobKey, BuilderGuid and Status. A product whose job row is gone is not returned.
        inline constexpr StatementDefinition QueryProductsTable{
            "VqToolsFramework::AssetDatabase::QueryProductsTable",
            "SELECT * from Products INNER JOIN Jobs ON Products.JobPK = Jobs.JobID;"};
        inline constexpr StatementDefinition QueryProductsTablePlatform{
            "VqToolsFramework::AssetDatabase::QueryProductsTablePlatform",
            "SELECT * from Products INNER JOIN Jobs ON Products.JobPK = Jobs.JobID WHERE Jobs.Platform = :platform;"};
        // The placeholder is spelled :productId here and :productid in many other statements.
        // SQLite compares parameter names case-sensitively, so the name given to the query must
        // match this text exactly.
        inline constexpr StatementDefinition QueryLegacySubIDsByProductID{
            "VqToolsFramework::AssetDatabase::QueryLegacySubIDsByProductID",
            "SELECT * from LegacySubIDs  WHERE    LegacySubIDs.ProductPK = :productId;"};
        // The two additional columns identify the product that has the dependency, while
        // DependencySourceGuid and DependencySubID identify what it depends on.
        // GetCombinedDependencyResult builds its asset id from such a SourceGuid and SubID pair.
        inline constexpr StatementDefinition QueryProductDependencies{
            "VqToolsFramework::AssetDatabase::QueryProductDependencies",
            "SELECT ProductDependencies.*, SourceGUID, SubID FROM ProductDependencies INNER JOIN Products ON ProductPK = ProductID INNER JOIN Jobs ON JobPK = JobID INNER JOIN Sources ON SourcePK = SourceID;"};
        inline constexpr StatementDefinition QueryFilesTable{
            "VqToolsFramework::AssetDatabase::QueryFilesTable",
            "SELECT * from Files;"};
        inline constexpr StatementDefinition QueryStatsTable{
            "VqToolsFramework::AssetDatabase::QueryStatsTable",
            "SELECT * from Stats;"};
        // ScanFolderID is the primary key, so this gives one row or none.
        inline constexpr StatementDefinition QueryScanfolderByScanfolderID{
            "VqToolsFramework::AssetDatabase::QueryScanfolderByScanfolderID",
            "SELECT * FROM ScanFolders WHERE ScanFolderID = :scanfolderid;"};
        // The table does not force DisplayName to be unique, so a caller must be ready for several
        // rows. The same goes for PortableKey in the next statement.
        inline constexpr StatementDefinition QueryScanfolderByDisplayName{
            "VqToolsFramework::AssetDatabase::QueryScanfolderByDisplayName",
            "SELECT * FROM ScanFolders WHERE DisplayName = :displayname;"};
        inline constexpr StatementDefinition QueryScanfolderByPortableKey{
            "VqToolsFramework::AssetDatabase::QueryScanfolderByPortableKey",
            "SELECT * FROM ScanFolders WHERE PortableKey = :portablekey;"};
        inline constexpr StatementDefinition QuerySourceBySourceID{
            "VqToolsFramework::AssetDatabase::QuerySourceBySourceID",
            "SELECT * FROM Sources WHERE SourceID = :sourceid;"};
        // The parameter is a ScanFolderID value, compared with the column by which a source refers
        // to its scan folder.
        inline constexpr StatementDefinition QuerySourceByScanFolderID{
            "VqToolsFramework::AssetDatabase::QuerySourceByScanFolderID",
            "SELECT * FROM Sources WHERE ScanFolderPK = :scanfolderid;"};
        inline constexpr StatementDefinition QuerySourceBySourceGuid{
            "VqToolsFramework::AssetDatabase::QuerySourceBySourceGuid",
            "SELECT * FROM Sources WHERE SourceGuid = :sourceguid;"};
        // The same relative name can exist under several scan folders, and each gives a row.
        // Adding the scan folder, as the next statement does, narrows it down.
        inline constexpr StatementDefinition QuerySourceBySourceName{
            "VqToolsFramework::AssetDatabase::QuerySourceBySourceName",
            "SELECT * FROM Sources WHERE SourceName = :sourcename;"};
        inline constexpr StatementDefinition QuerySourceBySourceNameScanFolderID{
            "VqToolsFramework::AssetDatabase::QuerySourceBySourceNameScanFolderID",
            "SELECT * FROM Sources WHERE SourceName = :sourcename AND ScanFolderPK = :scanfolderid;"};
        // The caller supplies the wildcards and must put '|' before a '%', '_' or '|' that is
        // meant literally. For example "a|_b%" matches "a_b.txt" but not "axb.txt". LIKE ignores
        // the case of ASCII letters by default, unlike the = lookups.
        inline constexpr StatementDefinition QuerySourceLikeSourceName{
            "VqToolsFramework::AssetDatabase::QuerySourceLikeSourceName",
            "SELECT * FROM Sources WHERE SourceName LIKE :sourcename ESCAPE '|';"};
        // The placeholder is :scanfolder here, not :scanfolderid as in the exact lookup by name
        // and scan folder.
        inline constexpr StatementDefinition QuerySourceLikeSourceNameScanfolder{
            "VqToolsFramework::AssetDatabase::QuerySourceLikeSourceNameScanfolder",
            "SELECT * FROM Sources WHERE SourceName LIKE :sourcename ESCAPE '|' AND ScanFolderPK = :scanfolder "};
        // Returns a single column, so it can't be read into a full source record.
        inline constexpr StatementDefinition QuerySourceFingerprint{
            "VqToolsFramework::AssetDatabase::QuerySourceFingerprint",
            "SELECT AnalysisFingerprint FROM Sources WHERE SourceName = :sourcename AND ScanFolderPK = :scanfolderid;"};
        // The outer join keeps a source whose scan folder row does not exist; its scan folder
        // columns then come back as NULL.
        inline constexpr StatementDefinition QuerySourcesAndScanfolders{
            "VqToolsFramework::AssetDatabase::QuerySourcesAndScanfolders",
            "SELECT * FROM Sources LEFT OUTER JOIN ScanFolders ON ScanFolderPK = ScanFolderID;"};
        inline constexpr StatementDefinition QueryJobByJobID{
            "VqToolsFramework::AssetDatabase::QueryJobByJobID",
            "SELECT * FROM Jobs WHERE JobID = :jobid;"};
        // Job keys are not unique in the table, so jobs of different sources and platforms can all
        // match.
        inline constexpr StatementDefinition QueryJobByJobKey{
            "VqToolsFramework::AssetDatabase::QueryJobByJobKey",
            "SELECT * FROM Jobs WHERE JobKey = :jobKey;"};
        inline constexpr StatementDefinition QueryJobByJobRunKey{
            "VqToolsFramework::AssetDatabase::QueryJobByJobRunKey",
            "SELECT * FROM Jobs WHERE JobRunKey = :jobrunkey;"};
        // Selecting Jobs.* keeps the product columns out of the result. There is at most one row,
        // because a product refers to a single job.
        inline constexpr StatementDefinition QueryJobByProductID{
            "VqToolsFramework::AssetDatabase::QueryJobByProductID",
            "SELECT Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.ProductID = :productid;"};
        inline constexpr StatementDefinition QueryJobBySourceID{
            "VqToolsFramework::AssetDatabase::QueryJobBySourceID",
            "SELECT * FROM Jobs WHERE SourcePK = :sourceid;"};
        inline constexpr StatementDefinition QueryJobBySourceIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryJobBySourceIDPlatform",
            "SELECT * FROM Jobs WHERE SourcePK = :sourceid AND Platform = :platform;"};
        // Finds the jobs that record the given source as the cause of their failure, which need
        // not be jobs of that source.
        inline constexpr StatementDefinition QueryJobByFailureCauseSourceID{
            "VqToolsFramework::AssetDatabase::QueryJobByFailureCauseSourceID",
            "SELECT * FROM Jobs WHERE FailureCauseSourcePK = :sourceid;"};
        // Returns the product columns first and the job columns after them, so the result can fill
        // a product record and also serve the job filters.
        inline constexpr StatementDefinition QueryProductByProductID{
            "VqToolsFramework::AssetDatabase::QueryProductByProductID",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.ProductID = :productid;"};
        // The condition on Products.JobPK removes the row that the left join makes for a job
        // without products, so such a job returns nothing.
        inline constexpr StatementDefinition QueryProductByJobID{
            "VqToolsFramework::AssetDatabase::QueryProductByJobID",
            "SELECT Products.*, Jobs.* FROM Jobs LEFT JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.JobPK = :jobid;"};
        inline constexpr StatementDefinition QueryProductByJobIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryProductByJobIDPlatform",
            "SELECT Products.*, Jobs.* FROM Jobs LEFT JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.JobPK = :jobid AND Jobs.Platform = :platform;"};
        inline constexpr StatementDefinition QueryProductBySourceID{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceID",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.SourcePK = :sourceid;"};
        // Platform needs no table name here, because of the two joined tables only Jobs has such a
        // column.
        inline constexpr StatementDefinition QueryProductBySourceIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceIDPlatform",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.SourcePK = :sourceid AND Platform = :platform;"};
        // One product name can match several rows, for instance one for each platform it was built
        // for. The platform variant below limits that.
        inline constexpr StatementDefinition QueryProductByProductName{
            "VqToolsFramework::AssetDatabase::QueryProductByProductName",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.ProductName = :productname;"};
        inline constexpr StatementDefinition QueryProductByProductNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryProductByProductNamePlatform",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Products.ProductName = :productname;"};
        // Follows the same rule as the source name search: wildcards come from the caller and '|'
        // escapes a literal one.
        inline constexpr StatementDefinition QueryProductLikeProductName{
            "VqToolsFramework::AssetDatabase::QueryProductLikeProductName",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Products.ProductName LIKE :productname ESCAPE '|';"};
        inline constexpr StatementDefinition QueryProductLikeProductNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryProductLikeProductNamePlatform",
            "SELECT Products.*, Jobs.* FROM Jobs INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Products.ProductName LIKE :productname ESCAPE '|';"};
        // Goes from the source name through its jobs to their products. The left join keeps a
        // source without jobs for a moment, but the inner join to Products then drops it, so each
        // row has a real product.
        inline constexpr StatementDefinition QueryProductBySourceName{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceName",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceName = :sourcename;"};
        // Needed when the same source name exists in more than one scan folder, since the name
        // alone would mix their products.
        inline constexpr StatementDefinition QueryProductBySourceNameScanFolderID{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceNameScanFolderID",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceName = :sourcename AND Sources.ScanFolderPK = :scanfolderid;"};
        inline constexpr StatementDefinition QueryProductBySourceNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceNamePlatform",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Sources.SourceName = :sourcename;"};
        // All three conditions must hold at once. Sources and jobs are filtered separately, so a
        // known source with no job on this platform gives no rows.
        inline constexpr StatementDefinition QueryProductBySourceNameScanFolderIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceNameScanFolderIDPlatform",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Sources.SourceName = :sourcename AND Sources.ScanFolderPK = :scanfolderid;"};
        // A single pattern can cover many sources, and each product of each matching source comes
        // back as its own row.
        inline constexpr StatementDefinition QueryProductLikeSourceName{
            "VqToolsFramework::AssetDatabase::QueryProductLikeSourceName",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceName LIKE :sourcename ESCAPE '|';"};
        inline constexpr StatementDefinition QueryProductLikeSourceNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryProductLikeSourceNamePlatform",
            "SELECT Products.*, Jobs.* FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Sources.SourceName LIKE :sourcename ESCAPE '|';"};
        // Reads Products alone, so no job columns come back and the result can't be used with a
        // job key, builder or status filter.
        inline constexpr StatementDefinition QueryProductByJobIDSubID{
            "VqToolsFramework::AssetDatabase::QueryProductByJobIDSubID",
            "SELECT * FROM Products WHERE JobPK = :jobpk AND SubID = :subid;"};
        // A SubID says which product of a source is meant and is not unique by itself, hence the
        // guid beside it. A source built for two platforms can give two rows, as the platform is
        // not tested. No job columns are returned.
        inline constexpr StatementDefinition QueryProductBySourceGuidSubid{
            "VqToolsFramework::AssetDatabase::QueryProductBySourceGuidSubid",
            "SELECT Sources.SourceGuid, Products.* FROM Sources INNER JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceGuid = :sourceguid AND Products.SubID = :productsubid;"};
        // The inner joins return a row only where the whole chain from scan folder through source
        // and job to product exists. The four tables share no column name, so reading the wide row
        // by name is unambiguous; a new column that repeats a name would change that.
        inline constexpr StatementDefinition QueryCombined{
            "VqToolsFramework::AssetDatabase::QueryCombined",
            "SELECT * FROM ScanFolders INNER JOIN Sources ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK;"};
        // Starts from Jobs with a left join, but the inner join on Sources.ScanFolderPK drops any
        // job whose source is missing. The rows are therefore those of the full chain, limited to
        // one platform.
        inline constexpr StatementDefinition QueryCombinedByPlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedByPlatform",
            "SELECT * FROM Jobs LEFT JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform;"};
        // A source with several jobs or products gives one row for each product, with the scan
        // folder and source columns repeated.
        inline constexpr StatementDefinition QueryCombinedBySourceID{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceID",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceID = :sourceid;"};
        inline constexpr StatementDefinition QueryCombinedBySourceIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceIDPlatform",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceID = :sourceid AND Jobs.Platform = :platform;"};
        // Gives one row per product of the job. A job that produced nothing gives no row, although
        // the job itself exists.
        inline constexpr StatementDefinition QueryCombinedByJobID{
            "VqToolsFramework::AssetDatabase::QueryCombinedByJobID",
            "SELECT * FROM Jobs LEFT JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.JobID = :jobid;"};
        inline constexpr StatementDefinition QueryCombinedByJobIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedByJobIDPlatform",
            "SELECT * FROM Jobs LEFT JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.JobID = :jobid AND Jobs.Platform = :platform;"};
        // At most one row, because every join here leads from the product to a primary key.
        inline constexpr StatementDefinition QueryCombinedByProcductID{
            "VqToolsFramework::AssetDatabase::QueryCombinedByProcductID",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.ProductID = :productid;"};
        // The product ID already fixes the row, so the platform can only confirm it or turn the
        // result into none.
        inline constexpr StatementDefinition QueryCombinedByProductIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedByProductIDPlatform",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.ProductID = :productid AND Jobs.Platform = :platform;"};
        // Finds a product by its source guid or by its legacy guid. Both comparisons use one
        // parameter, so :sourceguid is bound once. The parentheses are needed because AND binds
        // tighter than OR: without them a matching LegacyGuid would be accepted with any SubID.
        inline constexpr StatementDefinition QueryCombinedBySourceGuidProductSubID{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceGuidProductSubID",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.SubID = :productsubid AND (Sources.SourceGuid = :sourceguid OR Products.LegacyGuid = :sourceguid);"};
        // The platform condition stands outside the parentheses and so applies to both kinds of
        // guid match.
        inline constexpr StatementDefinition QueryCombinedBySourceGuidProductSubIDPlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceGuidProductSubIDPlatform",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK  WHERE Products.SubID = :productsubid AND (Sources.SourceGuid = :sourceguid OR Products.LegacyGuid = :sourceguid) AND Jobs.Platform = :platform;"};
        // Does not test the scan folder, so equally named sources from different folders are all
        // returned and are told apart by their scan folder columns.
        inline constexpr StatementDefinition QueryCombinedBySourceName{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceName",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Sources.SourceName = :sourcename;"};
        inline constexpr StatementDefinition QueryCombinedBySourceNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedBySourceNamePlatform",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK INNER JOIN Products ON Jobs.JobID = Products.JobPK WHERE Jobs.Platform = :platform AND Sources.SourceName = :sourcename;"};
        // Joins Products before ScanFolders, the other way round from the exact lookup. With these
        // joins that changes the order of the columns under SELECT *, not the rows found, and
        // readers go by name.
        inline constexpr StatementDefinition QueryCombinedLikeSourceName{
            "VqToolsFramework::AssetDatabase::QueryCombinedLikeSourceName",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Sources.SourceName LIKE :sourcename ESCAPE '|';"};
        inline constexpr StatementDefinition QueryCombinedLikeSourceNamePlatform{
            "VqToolsFramework::AssetDatabase::QueryCombinedLikeSourceNamePlatform",
            "SELECT * FROM Sources LEFT JOIN Jobs ON Sources.SourceID = Jobs.SourcePK INNER JOIN Products ON Jobs.JobID = Products.JobPK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Jobs.Platform = :platform AND Sources.SourceName LIKE :sourcename ESCAPE '|';"};
        // Uses outer joins all the way, so a product is returned even if its job, source or scan
        // folder row is missing, with NULL in those columns. The LIKE search by product name below
        // uses inner joins and drops such products.
        inline constexpr StatementDefinition QueryCombinedByProductName{
            "VqToolsFramework::AssetDatabase::QueryCombinedByProductName",
            "SELECT * FROM Products LEFT OUTER JOIN Jobs ON Jobs.JobID = Products.JobPK LEFT OUTER JOIN Sources ON Sources.SourceID = Jobs.SourcePK LEFT OUTER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.ProductName = :productname;"};
        // A product without a job drops out here despite the outer joins, because comparing a NULL
        // platform with = is not true.
        inline constexpr StatementDefinition QueryCombinedByProductNamePlatorm{
            "VqToolsFramework::AssetDatabase::QueryCombinedByProductNamePlatorm",
            "SELECT * FROM Products LEFT OUTER JOIN Jobs ON Jobs.JobID = Products.JobPK LEFT OUTER JOIN Sources ON Sources.SourceID = Jobs.SourcePK LEFT OUTER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.ProductName = :productname AND Jobs.Platform = :platform;"};
        // Returns only products whose job, source and scan folder all exist, so a pattern without
        // wildcards can find fewer rows than the exact lookup.
        inline constexpr StatementDefinition QueryCombinedLikeProductName{
            "VqToolsFramework::AssetDatabase::QueryCombinedLikeProductName",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Products.ProductName LIKE :productname ESCAPE '|';"};
        inline constexpr StatementDefinition QueryCombinedLikeProductNamePlatorm{
            "VqToolsFramework::AssetDatabase::QueryCombinedLikeProductNamePlatorm",
            "SELECT * FROM Products LEFT JOIN Jobs ON Jobs.JobID = Products.JobPK INNER JOIN Sources ON Sources.SourceID = Jobs.SourcePK INNER JOIN ScanFolders ON ScanFolders.ScanFolderID = Sources.ScanFolderPK WHERE Jobs.Platform = :platform AND Products.ProductName LIKE :productname ESCAPE '|';"};
        inline constexpr StatementDefinition QuerySourceDependency{
            "VqToolsFramework::AssetDatabase::QuerySourceDependency",
            "SELECT * FROM SourceDependency"};
        // The placeholder is written :sourceDependencyid, with a capital D in the middle only.
        inline constexpr StatementDefinition QuerySourceDependencyBySourceDependencyID{
            "VqToolsFramework::AssetDatabase::QuerySourceDependencyBySourceDependencyID",
            "SELECT * FROM SourceDependency WHERE SourceDependencyID = :sourceDependencyid;"};
        // The stored text may be a relative path, an absolute path or a uuid, so all three forms
        // of the same file are tried. The type parameter is a bit mask: 5 accepts rows of type 1
        // or 4 but not 2, and 0 accepts none.
        inline constexpr StatementDefinition QuerySourceDependencyByDependsOnSource{
            "VqToolsFramework::AssetDatabase::QuerySourceDependencyByDependsOnSource",
            "SELECT * from SourceDependency WHERE DependsOnSource IN (:relativepath, :absolutepath, :uuid) AND TypeOfDependency & :typeOfDependency;"};
        // Here the stored DependsOnSource is the pattern and the given path is the text. Exact
        // matches go through the type mask, while pattern matches need a type equal to
        // :wildCardDependency. AbsolutePath is 0 if the relative path matches and 1 otherwise,
        // also for rows found by uuid, and GetWildcardSourceDependencyResult uses it to skip rows.
        // There is no ESCAPE, so '%' and '_' in the stored text act as wildcards.
        inline constexpr StatementDefinition QuerySourceDependencyByDependsOnSourceWildcard{
            "VqToolsFramework::AssetDatabase::QuerySourceDependencyByDependsOnSourceWildcard",
            "SELECT *, CASE WHEN :relativepath LIKE DependsOnSource THEN 0 ELSE 1 END as AbsolutePath from SourceDependency WHERE (TypeOfDependency & :typeOfDependency AND DependsOnSource IN (:relativepath, :absolutepath, :uuid)) OR (TypeOfDependency = :wildCardDependency AND (:relativepath LIKE DependsOnSource OR :absolutepath LIKE DependsOnSource));"};
        // Looks the other way from the two statements above: it lists what the given source
        // depends on, filtered by the same kind of type mask.
        inline constexpr StatementDefinition QueryDependsOnSourceBySource{
            "VqToolsFramework::AssetDatabase::QueryDependsOnSourceBySource",
            "SELECT * from SourceDependency WHERE SourceGuid = :source AND TypeOfDependency & :typeOfDependency;"};
        inline constexpr StatementDefinition QueryProductDependencyByProductDependencyID{
            "VqToolsFramework::AssetDatabase::QueryProductDependencyByProductDependencyID",
            "SELECT * FROM ProductDependencies WHERE ProductDependencyID = :productdependencyid;"};
        // Lists the dependencies a product has, not the products that depend on it.
        inline constexpr StatementDefinition QueryProductDependencyByProductID{
            "VqToolsFramework::AssetDatabase::QueryProductDependencyByProductID",
            "SELECT * FROM ProductDependencies WHERE ProductPK = :productid;"};
        // Finds the product by source guid, SubID and platform, then returns its dependencies. The
        // platform tested is that of the job, not the Platform column of the dependency row. The
        // lower-case table names work because SQLite ignores case in identifiers.
        inline constexpr StatementDefinition QueryProductDependencyBySourceGuidSubId{
            "VqToolsFramework::AssetDatabase::QueryProductDependencyBySourceGuidSubId",
            "select ProductDependencies.* from sources inner join jobs on jobs.SourcePK = sources.SourceID and jobs.Platform = :platform inner join products on products.JobPK = jobs.JobID and SubId = :subid inner join ProductDependencies on ProductDependencies.ProductPK = products.ProductID where sources.SourceGuid = :uuid;"};
        // Finds dependencies that point at the source's guid, on whichever of its products, since
        // DependencySubID is not compared. The remaining joins add no columns; they drop
        // dependencies whose owning product, job or source row no longer exists.
        inline constexpr StatementDefinition QueryProductDependenciesThatDependOnProductBySourceId{
            "VqToolsFramework::AssetDatabase::QueryProductDependenciesThatDependOnProductBySourceId",
            "select ProductDependencies.* from Sources A inner join ProductDependencies on A.SourceGuid = DependencySourceGuid inner join products on productpk = ProductID inner join jobs on jobid = JobPK inner join sources B on B.SourceID = sourcepk where A.sourceid = :sourceid;"};
        inline constexpr StatementDefinition QueryMissingProductDependencyByProductId{
            "VqToolsFramework::AssetDatabase::QueryMissingProductDependencyByProductId",
            "SELECT * FROM MissingProductDependencies WHERE ProductPK = :productId;"};
        inline constexpr StatementDefinition QueryMissingProductDependencyByMissingProductDependencyId{
            "VqToolsFramework::AssetDatabase::QueryMissingProductDependencyByMissingProductDependencyId",
            "SELECT * FROM MissingProductDependencies WHERE MissingProductDependencyId = :missingProductDependencyId;"};
        // Changes the database, so it needs a connection that may write. It removes all rows of
        // the product at once, and a product that has none is not an error.
        inline constexpr StatementDefinition DeleteMissingProductDependencyByProductId{
            "VqToolsFramework::AssetDatabase::DeleteMissingProductDependencyByProductId",
            "DELETE FROM MissingProductDependencies WHERE ProductPK = :productId;"};
        // Returns the products the given one depends on directly, matched by source guid and SubID
        // together. Platforms are not compared, so a dependency can match the same product once
        // per platform. Jobs and ProductDependencies both have a Platform column, so that name
        // appears twice in the result.
        inline constexpr StatementDefinition QueryDirectProductDependencies{
            "VqToolsFramework::AssetDatabase::QueryDirectProductDependencies",
            "SELECT * FROM Products LEFT OUTER JOIN Jobs ON Jobs.JobID = Products.JobPK LEFT OUTER JOIN Sources ON Sources.SourceID = Jobs.SourcePK LEFT OUTER JOIN ProductDependencies   ON Sources.SourceGuid = ProductDependencies.DependencySourceGuid   AND Products.SubID = ProductDependencies.DependencySubID WHERE ProductDependencies.ProductPK = :productid;"};
        // The reverse direction: products that depend on the given guid and SubID. A product
        // appears once for each of its matching dependency rows.
        inline constexpr StatementDefinition QueryDirectReverseProductDependenciesBySourceGuidSubId{
            "VqToolsFramework::AssetDatabase::QueryDirectReverseProductDependenciesBySourceGuidSubId",
            "SELECT * FROM Products LEFT OUTER JOIN ProductDependencies    ON ProductDependencies.ProductPK = Products.ProductID WHERE ProductDependencies.DependencySourceGuid = :dependencySourceGuid    AND ProductDependencies.DependencySubID = :dependencySubId;"};
        // Leaves the SubID out, so it covers dependencies on any product of the source. It returns
        // the dependency rows themselves, not the products that own them.
        inline constexpr StatementDefinition QueryDirectReverseProductDependenciesBySourceGuid{
            "VqToolsFramework::AssetDatabase::QueryDirectReverseProductDependenciesBySourceGuid",
            "SELECT * FROM ProductDependencies WHERE DependencySourceGuid = :dependencySourceGuid"};
        // Follows dependencies from product to product. UNION drops rows already found, which also
        // ends cycles. LIMIT -1 sets no limit, and OFFSET 1 leaves the starting product out of the
        // result while its dependencies are still followed. If 1 depends on 2, 2 on 3 and 3 on 1,
        // starting at 1 returns 2 and 3. Platforms are not compared on the way.
        inline constexpr StatementDefinition QueryAllProductDependencies{
            "VqToolsFramework::AssetDatabase::QueryAllProductDependencies",
            "WITH RECURSIVE   allProductDeps AS (      SELECT * FROM Products     WHERE ProductID = :productid     UNION     SELECT P.* FROM Products P, allProductDeps    LEFT OUTER JOIN Jobs ON Jobs.JobID = P.JobPK     LEFT OUTER JOIN Sources ON Sources.SourceID = Jobs.SourcePK     LEFT OUTER JOIN ProductDependencies    ON Sources.SourceGuid = ProductDependencies.DependencySourceGuid     AND P.SubID = ProductDependencies.DependencySubID     WHERE ProductDependencies.ProductPK = allProductDeps.ProductID     LIMIT -1 OFFSET 1   ) SELECT * FROM allProductDeps;"};
        // Rows whose UnresolvedPath is NULL are left out as well, because a comparison with NULL
        // is not true.
        inline constexpr StatementDefinition GetUnresolvedProductDependencies{
            "DazazIredizire::GetUnresolvedProductDependencies",
            "SELECT * FROM ProductDependencies where UnresolvedPath != ''"};
        // Selects paths whose first character is a colon: ":a/b" matches and "a:b" does not.
        // SQLite reads the double-quoted pattern as a string because no column has that name.
        inline constexpr StatementDefinition GetProductDependencyExclusions{
            "DazazIredizire::GetProductDependencyExclusions",
            "SELECT * FROM ProductDependencies WHERE UnresolvedPath LIKE \":%\""};
        // Must run before the insert and the join below. A temporary table is visible only to the
        // connection that made it and disappears when that closes. There is no IF NOT EXISTS, so
        // running it again while the table exists fails.
        inline constexpr StatementDefinition CreateUnresolvedProductDependenciesTempTable{
            "DazazIredizire::CreateUnresolvedProductDependenciesTempTable",
            "CREATE TEMPORARY TABLE QueryProductDependenciesUnresolvedAdvanced(search)"};
        // Adds one path per run. Nothing prevents duplicates, and a path inserted twice returns
        // its matching dependencies twice.
        inline constexpr StatementDefinition InsertProductDependencyTempTableValues{
            "DazazIredizire::InsertProductDependencyTempTableValues",
            "INSERT INTO QueryProductDependenciesUnresolvedAdvanced VALUES (:filename)"};
        inline constexpr StatementDefinition GetUnresolvedProductDependenciesUsingTempTable{
            "DazazIredizire::GetUnresolvedProductDependenciesUsingTempTable",
            // Only '*' in a stored path is a wildcard: '%', '_' and the escape character '|' stand for themselves.
            "SELECT * FROM ProductDependencies INNER JOIN QueryProductDependenciesUnresolvedAdvanced ON (UnresolvedPath LIKE \"%*%\" AND search LIKE "
            "REPLACE(REPLACE(REPLACE(REPLACE(UnresolvedPath, '|', '||'), '%', '|%'), '_', '|_'), '*', '%') ESCAPE '|') OR search = UnresolvedPath"};
        inline constexpr StatementDefinition QueryFileByFileID{
            "VqToolsFramework::AssetDatabase::QueryFileByFileID",
            "SELECT * FROM Files WHERE FileID = :fileid;"};
        // Asks the same question as the later lookup by file name and scan folder, but the
        // placeholder is :scanfolderpk here and :scanfolderid there, so the two are not
        // interchangeable for a caller.
        inline constexpr StatementDefinition QueryFilesByFileNameAndScanFolderID{
            "VqToolsFramework::AssetDatabase::QueryFilesByFileNameAndScanFolderID",
            "SELECT * FROM Files WHERE ScanFolderPK = :scanfolderpk AND FileName = :filename;"};
        // The pattern applies to the file name within one scan folder, with '|' as the escape
        // character.
        inline constexpr StatementDefinition QueryFilesLikeFileNameScanFolderID{
            "VqToolsFramework::AssetDatabase::QueryFilesLikeFileNameScanFolderID",
            "SELECT * FROM Files WHERE FileName LIKE :filename ESCAPE '|' AND ScanFolderPK = :scanfolderid;"};
        // Returns folders as well as files, since the table holds both and IsFolder is not tested.
        inline constexpr StatementDefinition QueryFilesByScanFolderID{
            "VqToolsFramework::AssetDatabase::QueryFilesByScanFolderID",
            "SELECT * FROM Files WHERE ScanFolderPK = :scanfolderid;"};
        inline constexpr StatementDefinition QueryFileByFileNameScanFolderID{
            "VqToolsFramework::AssetDatabase::QueryFileByFileNameScanFolderID",
            "SELECT * FROM Files WHERE ScanFolderPK = :scanfolderid AND FileName = :filename;"};
        // StatName is the primary key, so there is one row or none.
        inline constexpr StatementDefinition QueryStatByStatName{
            "VqToolsFramework::AssetDatabase::QueryStatByStatName",
            "SELECT * FROM Stats WHERE StatName = :statname;"};
        // Has no ESCAPE clause, unlike the other name searches. A '%' or '_' in the parameter is a
        // wildcard here, and putting '|' before it does not change that.
        inline constexpr StatementDefinition QueryStatLikeStatName{
            "VqToolsFramework::AssetDatabase::QueryStatLikeStatName",
            "SELECT * FROM Stats WHERE StatName LIKE :statname ;"};
        inline constexpr StatementDefinition QueryBuilderInfo{
            "VqToolsFramework::AssetDatabase::QueryBuilderInfo",
            "SELECT * from BuilderInfo;"};
    } // namespace Statements

    // Equals the number of definitions above and must grow with them. An array initialised with
    // more entries than this does not compile, while one with fewer compiles and leaves null
    // pointers at the end.
    inline constexpr std::size_t StatementCount = 94;
    //! Every statement, in the order they are registered.
    extern const StatementDefinition* const AllStatements[StatementCount];

    void RegisterAssetDatabaseStatements(SQLite::Connection& connection);
} // namespace VqToolsFramework::AssetDatabase
