// The queries over source and product dependencies, the dependency graph of
// products, files in scan folders, statistics and builder information.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

#include <sqlite3.h>

#include <mutex>

namespace VqToolsFramework::AssetDatabase
{
    using namespace Internal;
    namespace S = Statements;

    namespace
    {
        using ll = long long;
        using text = const char*;

        // Bit 4 of a dependency type asks for wildcard matching; the wildcard form matches source and job types with mask 3.
        constexpr unsigned int WildcardDependencyType = SourceFileDependencyEntry::DEP_SourceLikeMatch;
        // The wildcard query binds this mask whatever type its caller asked for, so source and job
        // dependencies are both considered there.
        constexpr unsigned int SourceOrJobDependencyMask = SourceFileDependencyEntry::DEP_SourceOrJob;

        // The template arguments give the C++ types of the bound values and the strings give their
        // parameter names, in the same order. A RunQuery call below must pass its values in that
        // order too, so a change to one of these lines has to be matched at its call site.
        const auto s_sourceDependencies = MakeQuery<>(S::QuerySourceDependency);
        const auto s_sourceDependencyByID = MakeQuery<ll>(S::QuerySourceDependencyBySourceDependencyID, ":sourceDependencyid");
        // The uuid is bound as text here, not as VQ::Uuid, because the column it is compared with
        // holds either a path or a uuid in text form. DependsOnSourceText produces that form.
        const auto s_sourceDependencyByDependsOnSource = MakeQuery<text, text, text, unsigned int>(
            S::QuerySourceDependencyByDependsOnSource, ":uuid", ":relativepath", ":absolutepath", ":typeOfDependency");
        // The last two values are both unsigned int, so swapping them at the call site would still
        // compile. The mask comes first, then the wildcard bit.
        const auto s_sourceDependencyByDependsOnSourceWildcard = MakeQuery<text, text, text, unsigned int, unsigned int>(
            S::QuerySourceDependencyByDependsOnSourceWildcard, ":uuid", ":relativepath", ":absolutepath", ":typeOfDependency", ":wildCardDependency");
        const auto s_dependsOnSourceBySource = MakeQuery<VQ::Uuid, unsigned int>(S::QueryDependsOnSourceBySource, ":source", ":typeOfDependency");
        const auto s_productDependenciesOnSource = MakeQuery<ll>(S::QueryProductDependenciesThatDependOnProductBySourceId, ":sourceid");
        const auto s_productDependencyByID = MakeQuery<ll>(S::QueryProductDependencyByProductDependencyID, ":productdependencyid");
        const auto s_unresolvedProductDependencies = MakeQuery<>(S::GetUnresolvedProductDependencies);
        const auto s_productDependencyExclusions = MakeQuery<>(S::GetProductDependencyExclusions);
        // This statement, the insert and the select after it work on one temporary table and are
        // used together by QueryProductDependenciesUnresolvedAdvanced.
        const auto s_createUnresolvedTempTable = MakeQuery<>(S::CreateUnresolvedProductDependenciesTempTable);
        const auto s_insertUnresolvedTempValue = MakeQuery<text>(S::InsertProductDependencyTempTableValues, ":filename");
        const auto s_unresolvedUsingTempTable = MakeQuery<>(S::GetUnresolvedProductDependenciesUsingTempTable);
        const auto s_productDependencyByProductID = MakeQuery<ll>(S::QueryProductDependencyByProductID, ":productid");
        const auto s_productDependencyBySourceGuidSubID =
            MakeQuery<VQ::Uuid, unsigned int, text>(S::QueryProductDependencyBySourceGuidSubId, ":uuid", ":subid", ":platform");
        const auto s_missingByProductID = MakeQuery<ll>(S::QueryMissingProductDependencyByProductId, ":productId");
        const auto s_missingByID =
            MakeQuery<ll>(S::QueryMissingProductDependencyByMissingProductDependencyId, ":missingProductDependencyId");
        const auto s_deleteMissingByProductID = MakeQuery<ll>(S::DeleteMissingProductDependencyByProductId, ":productId");
        const auto s_directProductDependencies = MakeQuery<ll>(S::QueryDirectProductDependencies, ":productid");
        // The sub id is declared int, while s_productDependencyBySourceGuidSubID above takes
        // unsigned int. The caller has to cast to match.
        const auto s_directReverseBySourceGuidSubID = MakeQuery<VQ::Uuid, int>(
            S::QueryDirectReverseProductDependenciesBySourceGuidSubId, ":dependencySourceGuid", ":dependencySubId");
        const auto s_directReverseBySourceGuid =
            MakeQuery<VQ::Uuid>(S::QueryDirectReverseProductDependenciesBySourceGuid, ":dependencySourceGuid");
        const auto s_allProductDependencies = MakeQuery<ll>(S::QueryAllProductDependencies, ":productid");
        const auto s_fileByID = MakeQuery<ll>(S::QueryFileByFileID, ":fileid");
        // The value order is not uniform among the file queries: this one and
        // s_fileByNameScanFolder take the scan folder first, while the LIKE form between them
        // takes the name first.
        const auto s_filesByNameAndScanFolder = MakeQuery<ll, text>(S::QueryFilesByFileNameAndScanFolderID, ":scanfolderpk", ":filename");
        const auto s_filesLikeNameAndScanFolder = MakeQuery<text, ll>(S::QueryFilesLikeFileNameScanFolderID, ":filename", ":scanfolderid");
        const auto s_filesByScanFolder = MakeQuery<ll>(S::QueryFilesByScanFolderID, ":scanfolderid");
        const auto s_fileByNameScanFolder = MakeQuery<ll, text>(S::QueryFileByFileNameScanFolderID, ":scanfolderid", ":filename");
        const auto s_statByName = MakeQuery<text>(S::QueryStatByStatName, ":statname");
        const auto s_statLikeName = MakeQuery<text>(S::QueryStatLikeStatName, ":statname");
        const auto s_builderInfo = MakeQuery<>(S::QueryBuilderInfo);

        //! A uuid as DependsOnSource stores it: its 32 digits without braces or dashes.
        VQStd::string DependsOnSourceText(const VQ::Uuid& uuid) { return PathOrUuid(uuid).ToString(); }
    } // namespace

    bool AssetDatabaseConnection::QuerySourceDependencies(const sourceFileDependencyHandler& handler)
    {
        return RunQuery(s_sourceDependencies, PlainReader<SourceFileDependencyEntry>(handler));
    }

    bool AssetDatabaseConnection::QuerySourceDependencyBySourceDependencyId(long long sourceDependencyID, const sourceFileDependencyHandler& handler)
    {
        return RunQuery(s_sourceDependencyByID, PlainReader<SourceFileDependencyEntry>(handler), sourceDependencyID);
    }

    // Looks for rows by what they depend on, which may be stored as a uuid, a relative path or an
    // absolute path, so all three are bound. A type with the wildcard bit set goes to the wildcard
    // query instead: type 5 (4 + 1) gives 5 & 4 = 4, which is not zero, while type 1 or 2 gives 0
    // and stays here.
    bool AssetDatabaseConnection::QuerySourceDependencyByDependsOnSource(VQ::Uuid sourceGuid, const char* sourceName, const char* absolutePath,
        SourceFileDependencyEntry::TypeOfDependency dependencyType, const sourceFileDependencyHandler& handler)
    {
        if (dependencyType & WildcardDependencyType)
        {
            // The dependency type is not passed on, so the other bits that came with the wildcard
            // bit have no effect on the result.
            return QuerySourceDependencyByDependsOnSourceWildcard(sourceGuid, sourceName, absolutePath, handler);
        }
        // The named string owns the buffer whose pointer is bound below, and it lives until
        // RunQuery has returned.
        const VQStd::string uuidText = DependsOnSourceText(sourceGuid);
        return RunQuery(s_sourceDependencyByDependsOnSource, PlainReader<SourceFileDependencyEntry>(handler), uuidText.c_str(), sourceName,
            absolutePath, static_cast<unsigned int>(dependencyType));
    }

    // Can be called directly or reached through QuerySourceDependencyByDependsOnSource. It uses
    // its own result function rather than PlainReader, and that function also receives the
    // statement name. The lambda holds the handler by reference, so it must not be kept beyond
    // this call.
    bool AssetDatabaseConnection::QuerySourceDependencyByDependsOnSourceWildcard(
        VQ::Uuid sourceGuid, const char* sourceName, const char* absolutePath, const sourceFileDependencyHandler& handler)
    {
        const VQStd::string uuidText = DependsOnSourceText(sourceGuid);
        return RunQuery(
            s_sourceDependencyByDependsOnSourceWildcard,
            [&handler](const char* name, SQLite::Statement* statement) { return GetWildcardSourceDependencyResult(name, statement, handler); },
            uuidText.c_str(), sourceName, absolutePath, SourceOrJobDependencyMask, WildcardDependencyType);
    }

    // Goes the opposite way to QuerySourceDependencyByDependsOnSource: it starts from the source
    // that has the dependencies. That source is identified by uuid alone, so the uuid is bound as
    // a VQ::Uuid and not as text. The type is passed on as it is, with no detour for the wildcard
    // bit.
    bool AssetDatabaseConnection::QueryDependsOnSourceBySourceDependency(
        VQ::Uuid sourceGuid, SourceFileDependencyEntry::TypeOfDependency dependencyType, const sourceFileDependencyHandler& handler)
    {
        return RunQuery(
            s_dependsOnSourceBySource, PlainReader<SourceFileDependencyEntry>(handler), sourceGuid, static_cast<unsigned int>(dependencyType));
    }

    bool AssetDatabaseConnection::QueryProductDependenciesThatDependOnProductBySourceId(long long sourceID, const ProductDependencyHandler& handler)
    {
        return RunQuery(s_productDependenciesOnSource, PlainReader<ProductDependencyDatabaseEntry>(handler), sourceID);
    }

    bool AssetDatabaseConnection::QueryProductDependencyByProductDependencyId(long long productDependencyID, const ProductDependencyHandler& handler)
    {
        return RunQuery(s_productDependencyByID, PlainReader<ProductDependencyDatabaseEntry>(handler), productDependencyID);
    }

    bool AssetDatabaseConnection::QueryUnresolvedProductDependencies(const ProductDependencyHandler& handler)
    {
        return RunQuery(s_unresolvedProductDependencies, PlainReader<ProductDependencyDatabaseEntry>(handler));
    }

    bool AssetDatabaseConnection::QueryProductDependencyExclusions(const ProductDependencyHandler& handler)
    {
        return RunQuery(s_productDependencyExclusions, PlainReader<ProductDependencyDatabaseEntry>(handler));
    }

    // Finds the unresolved product dependencies that match a list of paths and hands each one over
    // with its path. It works in two phases: under a lock it fills the temporary table, selects
    // and copies the matches, then it calls the handler with the lock released. The return value
    // tells whether the database steps worked; a handler that stops early does not make it false.
    bool AssetDatabaseConnection::QueryProductDependenciesUnresolvedAdvanced(
        const VQStd::vector<VQStd::string>& searchPaths, const productDependencyAndPathHandler& handler)
    {
        // The connection is needed here directly, for the raw SQL and the transaction, so it is
        // checked before any of that starts.
        SQLite::Connection* connection = GetConnection();
        if (!connection)
        {
            VQ_Error(LogWindow, false, "Could not find statement %s", s_createUnresolvedTempTable.GetStatementName());
            return false;
        }

        // One statement matches every path through a temporary table, inside one transaction. The matches are
        // handed over once the table is gone: a handler that runs this query again would otherwise share the
        // one table and add rows to the very result it is being called from, without end.
        VQStd::vector<std::pair<ProductDependencyDatabaseEntry, VQStd::string>> matches;
        bool succeeded = true;
        {
            // The table has one name on the connection: two threads searching at once would fill, read and drop the
            // same table. One search at a time owns it; the handler runs after, so it may search again.
            static std::mutex tableMutex;
            // The mutex is static, so it is shared by all connections in the process, and it is
            // not recursive: nothing inside this block may start the same search again. As the
            // lock is declared before the transaction, it is released only after the transaction
            // object has been destroyed.
            std::lock_guard tableLock(tableMutex);
            SQLite::ScopedTransaction transaction(connection);
            // SQLite drops no table while another statement of the connection is running: a search made from
            // the handler of another query leaves its table behind, paths and all. Those paths are an earlier
            // search's and no answer to this one; the table is emptied and used again instead of being made.
            bool leftBehind = false;
            // COUNT(*) gives one row even when no such table exists, so the callback gets a 0 or a
            // 1 to read. If no row arrives, leftBehind stays false and the table is created as
            // usual.
            connection->ExecuteRawSqlQuery(
                "SELECT COUNT(*) FROM sqlite_temp_schema WHERE type='table' AND name='QueryProductDependenciesUnresolvedAdvanced'",
                [&leftBehind](sqlite3_stmt* row)
                {
                    leftBehind = sqlite3_column_int(row, 0) != 0;
                    return false;
                },
                nullptr);
            // The table must be empty before the inserts. If an earlier search for "a" left its
            // row behind, a search for "b" would otherwise return the matches of both. This line
            // sets the first real value of succeeded, and the steps below can only turn it to
            // false.
            succeeded = leftBehind ? connection->ExecuteRawSqlQuery("DELETE FROM QueryProductDependenciesUnresolvedAdvanced", nullptr, nullptr)
                                   : s_createUnresolvedTempTable.BindAndStep(*connection);
            for (const VQStd::string& path : searchPaths)
            {
                // The step stands to the left of && so that it runs even after an earlier one has
                // failed. Written the other way round, one failed insert would skip all the paths
                // after it. The statements below follow the same pattern.
                succeeded = s_insertUnresolvedTempValue.BindAndStep(*connection, path.c_str()) && succeeded;
            }
            // Stands in for the caller's handler while the lock is held. It copies each row,
            // because the row has to outlive the statement that produced it, and it returns true
            // so that the whole result is gathered, even if the caller's handler will later stop
            // at the first match.
            const productDependencyAndPathHandler collect = [&matches](ProductDependencyDatabaseEntry& dependency, const VQStd::string& path)
            {
                matches.emplace_back(dependency, path);
                return true;
            };
            succeeded = RunQuery(s_unresolvedUsingTempTable,
                            [&collect](const char* name, SQLite::Statement* statement)
                            { return GetProductDependencyAndPathResult(name, statement, collect); }) &&
                succeeded;
            // The drop comes after the select has finished reading the table, and it is tried even
            // when an insert or the select has failed, so that a failure does not by itself leave
            // the table behind.
            succeeded = connection->ExecuteRawSqlQuery("DROP TABLE QueryProductDependenciesUnresolvedAdvanced", nullptr, nullptr) && succeeded;
            // Reached whether or not the steps above succeeded. What this transaction wrote is the
            // temporary table and its rows, not asset records.
            transaction.Commit();
        }
        // The elements are taken by non-const reference because the handler may change the entry
        // it is given. Such a change affects only the copy in matches.
        for (auto& [dependency, path] : matches)
        {
            // A handler that returns false ends the loop, and the matches that remain are
            // discarded.
            if (!handler(dependency, path))
            {
                break;
            }
        }
        return succeeded;
    }

    bool AssetDatabaseConnection::QueryProductDependencyByProductId(long long productID, const ProductDependencyHandler& handler)
    {
        return RunQuery(s_productDependencyByProductID, PlainReader<ProductDependencyDatabaseEntry>(handler), productID);
    }

    // Unlike the reverse lookup further down, this one binds the sub id as unsigned and also
    // limits the rows to one platform.
    bool AssetDatabaseConnection::QueryProductDependencyBySourceGuidSubId(
        VQ::Uuid sourceGuid, unsigned int subID, const VQStd::string& platform, const ProductDependencyHandler& handler)
    {
        return RunQuery(
            s_productDependencyBySourceGuidSubID, PlainReader<ProductDependencyDatabaseEntry>(handler), sourceGuid, subID, platform.c_str());
    }

    bool AssetDatabaseConnection::QueryMissingProductDependencyByProductId(long long productID, const MissingProductDependencyHandler& handler)
    {
        return RunQuery(s_missingByProductID, PlainReader<MissingProductDependencyDatabaseEntry>(handler), productID);
    }

    bool AssetDatabaseConnection::QueryMissingProductDependencyByMissingProductDependencyId(
        long long missingProductDependencyID, const MissingProductDependencyHandler& handler)
    {
        return RunQuery(s_missingByID, PlainReader<MissingProductDependencyDatabaseEntry>(handler), missingProductDependencyID);
    }

    // There are no rows to read, so this goes through BindAndStep rather than RunQuery with a
    // reader. That is why it has to fetch the connection and report a missing one itself.
    bool AssetDatabaseConnection::DeleteMissingProductDependencyByProductId(long long productID)
    {
        SQLite::Connection* connection = GetConnection();
        if (!connection)
        {
            VQ_Error(LogWindow, false, "Could not find statement %s", s_deleteMissingByProductID.GetStatementName());
            return false;
        }
        return s_deleteMissingByProductID.BindAndStep(*connection, productID);
    }

    // The queries that yield products use ProductReader, and those that yield dependency rows use
    // PlainReader. The reader has to suit the handler's type and the columns of the statement.
    bool AssetDatabaseConnection::QueryDirectProductDependencies(long long productID, const productHandler& handler)
    {
        return RunQuery(s_directProductDependencies, ProductReader(handler), productID);
    }

    // The cast keeps the bits of the sub id but not its value at the upper end: 5 stays 5, while
    // 4294967295 is bound as -1. Other code that compares with the same column has to use the same
    // signed form.
    bool AssetDatabaseConnection::QueryDirectReverseProductDependenciesBySourceGuidSubId(
        VQ::Uuid sourceGuid, unsigned int subID, const productHandler& handler)
    {
        // The statement compares the sub id as a signed 32-bit value.
        return RunQuery(s_directReverseBySourceGuidSubID, ProductReader(handler), sourceGuid, static_cast<int>(subID));
    }

    // Binds neither a sub id nor a platform, and it hands over the dependency rows themselves, not
    // the products that own them as the query above does.
    bool AssetDatabaseConnection::QueryDirectReverseProductDependenciesBySourceGuidAllPlatforms(
        VQ::Uuid sourceGuid, const ProductDependencyHandler& handler)
    {
        return RunQuery(s_directReverseBySourceGuid, PlainReader<ProductDependencyDatabaseEntry>(handler), sourceGuid);
    }

    // There is no walk over the dependency graph in C++: a single statement delivers the complete
    // set. The direct form above takes the same argument and handler but runs a different
    // statement.
    bool AssetDatabaseConnection::QueryAllProductDependencies(long long productID, const productHandler& handler)
    {
        return RunQuery(s_allProductDependencies, ProductReader(handler), productID);
    }

    bool AssetDatabaseConnection::QueryFileByFileID(long long fileID, const FileHandler& handler)
    {
        return RunQuery(s_fileByID, PlainReader<FileDatabaseEntry>(handler), fileID);
    }

    // The arguments swap places on their way to the statement, which wants the scan folder first.
    bool AssetDatabaseConnection::QueryFilesByFileNameAndScanFolderID(const char* fileName, long long scanFolderID, const FileHandler& handler)
    {
        return RunQuery(s_filesByNameAndScanFolder, PlainReader<FileDatabaseEntry>(handler), scanFolderID, fileName);
    }

    bool AssetDatabaseConnection::QueryFilesLikeFileNameAndScanFolderID(
        const char* likeFileName, LikeType likeType, long long scanFolderID, const FileHandler& handler)
    {
        // GetLikeActualSearchTerm builds the LIKE pattern from the name and likeType, so callers
        // pass the plain name. The local string keeps the pattern alive while the query runs.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeFileName, likeType);
        return RunQuery(s_filesLikeNameAndScanFolder, PlainReader<FileDatabaseEntry>(handler), pattern.c_str(), scanFolderID);
    }

    bool AssetDatabaseConnection::QueryFilesByScanFolderID(long long scanFolderID, const FileHandler& handler)
    {
        return RunQuery(s_filesByScanFolder, PlainReader<FileDatabaseEntry>(handler), scanFolderID);
    }

    // Takes the same values in the same order as QueryFilesByFileNameAndScanFolderID but runs its
    // own statement, so the two are not interchangeable without comparing the SQL.
    bool AssetDatabaseConnection::QueryFileByFileNameScanFolderID(const char* fileName, long long scanFolderID, const FileHandler& handler)
    {
        return RunQuery(s_fileByNameScanFolder, PlainReader<FileDatabaseEntry>(handler), scanFolderID, fileName);
    }

    bool AssetDatabaseConnection::QueryStatByStatName(const char* statName, const StatHandler& handler)
    {
        return RunQuery(s_statByName, PlainReader<StatDatabaseEntry>(handler), statName);
    }

    // The name is bound just as it comes, without the GetLikeActualSearchTerm step used for files.
    // Wildcard characters must therefore already be part of statName.
    bool AssetDatabaseConnection::QueryStatLikeStatName(const char* statName, const StatHandler& handler)
    {
        return RunQuery(s_statLikeName, PlainReader<StatDatabaseEntry>(handler), statName);
    }

    // Reads its rows with a loop of its own in place of PlainReader. It returns true when the
    // table is empty, when all rows were delivered or when the handler stopped early, and false on
    // an SQL error or a failed fetch.
    bool AssetDatabaseConnection::QueryBuilderInfoTable(const BuilderInfoHandler& handler)
    {
        return RunQuery(s_builderInfo,
            [&handler](const char*, SQLite::Statement* statement)
            {
                // The first step is taken before the loop so that an error on starting the
                // statement can be told apart from an empty result.
                SQLite::Statement::SqlStatus status = statement->Step();
                if (status == SQLite::Statement::SqlError)
                {
                    VQ_Error(LogWindow, false, "SqlError occurred!");
                    return false;
                }
                BuilderInfoEntry entry;
                // The column set writes into the fields of entry, so entry must be declared first
                // and outlive it. The one set serves every row, and each Fetch overwrites the row
                // before.
                SQLite::BoundColumnSet columns = entry.GetColumns();
                while (status == SQLite::Statement::SqlRow)
                {
                    if (!columns.Fetch(statement))
                    {
                        return false;
                    }
                    // The handler gets a temporary copy. It may move from it or change it without
                    // disturbing the entry that the columns are bound to.
                    if (!handler(BuilderInfoEntry(entry)))
                    {
                        return true;
                    }
                    status = statement->Step();
                }
                // The loop also ends when a later step fails. The rows before that point have
                // already reached the handler, so a false result does not mean that nothing was
                // delivered.
                if (status == SQLite::Statement::SqlError)
                {
                    VQ_Warning(LogWindow, false, "SqlError occurred!");
                    return false;
                }
                return true;
            });
    }
} // namespace VqToolsFramework::AssetDatabase
