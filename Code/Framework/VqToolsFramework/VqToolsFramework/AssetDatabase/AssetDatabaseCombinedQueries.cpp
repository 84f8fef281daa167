// Combined rows (a product with its job, source and scan folder), the queries
// answered through them, and the job-information queries.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

namespace VqToolsFramework::AssetDatabase
{
    using namespace Internal;
    namespace S = Statements;

    namespace
    {
        using ll = long long;

        // Each entry ties a statement to the types and names of the parameters it binds. RunQuery
        // takes its values in that same order, so an entry and its calls must change together. The
        // combined queries come in pairs, one plain and one that also binds ":platform"; the query
        // methods below pick between them with HasPlatform.
        const auto s_combined = MakeQuery<>(S::QueryCombined);
        const auto s_combinedByPlatform = MakeQuery<const char*>(S::QueryCombinedByPlatform, ":platform");
        const auto s_combinedBySourceID = MakeQuery<ll>(S::QueryCombinedBySourceID, ":sourceid");
        const auto s_combinedBySourceIDPlatform = MakeQuery<ll, const char*>(S::QueryCombinedBySourceIDPlatform, ":sourceid", ":platform");
        const auto s_combinedByJobID = MakeQuery<ll>(S::QueryCombinedByJobID, ":jobid");
        const auto s_combinedByJobIDPlatform = MakeQuery<ll, const char*>(S::QueryCombinedByJobIDPlatform, ":jobid", ":platform");
        const auto s_combinedByProductID = MakeQuery<ll>(S::QueryCombinedByProcductID, ":productid");
        const auto s_combinedByProductIDPlatform =
            MakeQuery<ll, const char*>(S::QueryCombinedByProductIDPlatform, ":productid", ":platform");
        // The sub ID is bound before the Guid, the reverse of the argument order of
        // QueryCombinedBySourceGuidProductSubId.
        const auto s_combinedBySourceGuidSubID =
            MakeQuery<unsigned int, VQ::Uuid>(S::QueryCombinedBySourceGuidProductSubID, ":productsubid", ":sourceguid");
        const auto s_combinedBySourceGuidSubIDPlatform = MakeQuery<unsigned int, VQ::Uuid, const char*>(
            S::QueryCombinedBySourceGuidProductSubIDPlatform, ":productsubid", ":sourceguid", ":platform");
        const auto s_combinedBySourceName = MakeQuery<const char*>(S::QueryCombinedBySourceName, ":sourcename");
        // Here the platform comes first, unlike in the other platform variants. Both values are
        // const char*, so swapping them in the call would still compile and would search for a
        // source named after the platform.
        const auto s_combinedBySourceNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryCombinedBySourceNamePlatform, ":platform", ":sourcename");
        const auto s_combinedLikeSourceName = MakeQuery<const char*>(S::QueryCombinedLikeSourceName, ":sourcename");
        const auto s_combinedLikeSourceNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryCombinedLikeSourceNamePlatform, ":sourcename", ":platform");
        const auto s_combinedByProductName = MakeQuery<const char*>(S::QueryCombinedByProductName, ":productname");
        const auto s_combinedByProductNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryCombinedByProductNamePlatorm, ":productname", ":platform");
        const auto s_combinedLikeProductName = MakeQuery<const char*>(S::QueryCombinedLikeProductName, ":productname");
        const auto s_combinedLikeProductNamePlatform =
            MakeQuery<const char*, const char*>(S::QueryCombinedLikeProductNamePlatorm, ":productname", ":platform");
        // SQLite matches parameter names by exact spelling, case included, so ":productId" here
        // and ":productid" above are different names; each has to match its own statement text.
        const auto s_legacySubIDsByProductID = MakeQuery<ll>(S::QueryLegacySubIDsByProductID, ":productId");
    } // namespace

    namespace
    {
        //! Reads combined rows without filters.
        template<class Read>
        auto UnfilteredCombinedReader(Read read, const AssetDatabaseConnection::combinedHandler& onRow)
        {
            // The handler is captured by reference, so the caller must keep onRow in a named
            // variable until RunQuery returns. The default Uuid, null job key and JobStatus::Any
            // stand for no filter on builder, key and status.
            return [read, &onRow](const char* name, SQLite::Statement* statement)
            { return read(name, statement, onRow, VQ::Uuid(), nullptr, AssetSystem::JobStatus::Any); };
        }

        //! Hands each row's scan folder to the handler and notes that a row came.
        AssetDatabaseConnection::combinedHandler ScanFolderOfEachRow(const AssetDatabaseConnection::ScanFolderHandler& handler, bool& found)
        {
            // Both captures are references and must outlive the query. The handler runs once per
            // combined row, so when several products share a scan folder it may be given the same
            // folder several times, until it answers false.
            return [&handler, &found](CombinedDatabaseEntry& combined)
            {
                // Set before the handler runs, so a handler that stops at the first row still
                // counts as having found one.
                found = true;
                // A copy of the scan folder part of the row; what the handler does to it leaves
                // the combined row untouched.
                ScanFolderDatabaseEntry scanFolder = combined;
                return handler(scanFolder);
            };
        }

        //! Hands the first row's source to the handler and stops, whatever the handler answers.
        AssetDatabaseConnection::combinedHandler SourceOfFirstRow(const AssetDatabaseConnection::SourceHandler& handler)
        {
            return [&handler](CombinedDatabaseEntry& combined)
            {
                SourceDatabaseEntry source = combined;
                handler(source);
                // Answering false makes GetCombinedResult stop and report success, so one row is
                // read even if the job has many products.
                return false;
            };
        }

        //! Keeps the first source delivered and stops.
        AssetDatabaseConnection::SourceHandler KeepFirstSource(SourceDatabaseEntry& kept, bool& found)
        {
            // When no source is delivered, neither variable is written. The caller therefore has
            // to start found at false and test it before using kept.
            return [&kept, &found](SourceDatabaseEntry& source)
            {
                kept = source;
                found = true;
                return false;
            };
        }

        //! Takes the first scan folder as the job's watch folder and stops.
        AssetDatabaseConnection::ScanFolderHandler KeepWatchFolder(AssetSystem::JobInfo& info, bool& found)
        {
            // Used with QueryScanFolderBySourceID, the false answer travels through
            // ScanFolderOfEachRow to GetCombinedResult. For a source with four combined rows, the
            // folder is taken from the first and the other three are not read.
            return [&info, &found](ScanFolderDatabaseEntry& scanFolder)
            {
                found = true;
                info.m_watchFolder = scanFolder.m_scanFolder;
                return false;
            };
        }
    } // namespace

    // Steps through the statement, fills one entry per row, filters it by builder, job key and
    // status, and hands what passes to the handler. The platform is not checked here; it is part
    // of the statement the query method chose. True means that reading went well, not that a row
    // came: callers that need a row keep their own found flag.
    bool AssetDatabaseConnection::GetCombinedResult(const char* statementName, SQLite::Statement* statement, const combinedHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, JobStatus status, bool includeLegacySubIDs)
    {
        // One entry serves all rows: its columns are fetched into it again at every step. The
        // reference given to the handler thus holds the current row only during that call, and a
        // handler that wants to keep the data must copy it.
        CombinedDatabaseEntry combined;
        SQLite::BoundColumnSet columns = combined.GetColumns();
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement))
            {
                // A row that cannot be read ends the query as failed, even though earlier rows may
                // already have reached the handler.
                return false;
            }
            // A rejected row costs neither a handler call nor the legacy sub ID lookup, and
            // reading goes on with the next row.
            if (PassesJobFilters(combined.m_jobKey, combined.m_builderGuid, combined.m_status, builderGuid, jobKey, status))
            {
                if (includeLegacySubIDs)
                {
                    // A second query, run while the outer statement is still between rows. It must
                    // finish before the handler is called, so that the handler sees the full list:
                    // a product with two legacy entries arrives with both in m_legacySubIDs.
                    RunQuery(
                        s_legacySubIDsByProductID,
                        PlainReader<LegacySubIDsEntry>(LegacySubIDsHandler(
                            [&combined](LegacySubIDsEntry& entry)
                            {
                                combined.m_legacySubIDs.push_back(entry);
                                return true;
                            })),
                        combined.m_productID);
                }
                if (!handler(combined))
                {
                    // The handler asked to stop, which is not a failure; false is kept for errors.
                    return true;
                }
            }
            // Never carried over to the next row's product.
            combined.m_legacySubIDs.clear();
        }
        // Carries the outcome StepToRow left behind; it starts as true, so a query without rows is
        // not in itself a failure.
        return result;
    }

    bool AssetDatabaseConnection::QueryCombined(
        const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status, bool includeLegacySubIDs)
    {
        // Calls GetCombinedResult directly, because the callable from GetCombinedResultAsLambda,
        // as used by the other queries, takes no argument for the legacy sub IDs.
        const auto reader = [&](const char* name, SQLite::Statement* statement)
        { return GetCombinedResult(name, statement, handler, builderGuid, jobKey, status, includeLegacySubIDs); };
        return HasPlatform(platform) ? RunQuery(s_combinedByPlatform, reader, platform) : RunQuery(s_combined, reader);
    }

    bool AssetDatabaseConnection::QueryCombinedBySourceID(
        long long sourceID, const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // Everything but read is captured by reference. That holds because the reader is only used
        // by the RunQuery call below, before the arguments go out of scope.
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        // The platform narrows the rows inside the statement, while builder, job key and status
        // are tested on each fetched row. With a platform of "pc", for example, the second
        // statement is run with "pc" bound to ":platform".
        return HasPlatform(platform) ? RunQuery(s_combinedBySourceIDPlatform, reader, sourceID, platform) : RunQuery(s_combinedBySourceID, reader, sourceID);
    }

    bool AssetDatabaseConnection::QueryCombinedByJobID(
        long long jobID, const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        return HasPlatform(platform) ? RunQuery(s_combinedByJobIDPlatform, reader, jobID, platform) : RunQuery(s_combinedByJobID, reader, jobID);
    }

    bool AssetDatabaseConnection::QueryCombinedByProductID(
        long long productID, const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        return HasPlatform(platform) ? RunQuery(s_combinedByProductIDPlatform, reader, productID, platform) : RunQuery(s_combinedByProductID, reader, productID);
    }

    bool AssetDatabaseConnection::QueryCombinedBySourceGuidProductSubId(VQ::Uuid sourceGuid, unsigned int productSubID, const combinedHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        // The values follow the order of the statement's parameters, sub ID first, not that of
        // this method's arguments.
        return HasPlatform(platform) ? RunQuery(s_combinedBySourceGuidSubIDPlatform, reader, productSubID, sourceGuid, platform) : RunQuery(s_combinedBySourceGuidSubID, reader, productSubID, sourceGuid);
    }

    bool AssetDatabaseConnection::QueryCombinedBySourceName(
        const char* sourceName, const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        // The platform variant binds the platform before the source name, so the order here
        // differs from that of QueryCombinedByProductName.
        return HasPlatform(platform) ? RunQuery(s_combinedBySourceNamePlatform, reader, platform, sourceName) : RunQuery(s_combinedBySourceName, reader, sourceName);
    }

    bool AssetDatabaseConnection::QueryCombinedByProductName(
        const char* productName, const combinedHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        return HasPlatform(platform) ? RunQuery(s_combinedByProductNamePlatform, reader, productName, platform) : RunQuery(s_combinedByProductName, reader, productName);
    }

    bool AssetDatabaseConnection::QueryCombinedLikeSourceName(const char* likeSourceName, LikeType likeType, const combinedHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // Held in a local because the statements bind the pointer from c_str(); the string has to
        // live until RunQuery has returned. A temporary made inside a helper would leave that
        // pointer dangling.
        const VQStd::string pattern = GetLikeActualSearchTerm(likeSourceName, likeType);
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        return HasPlatform(platform) ? RunQuery(s_combinedLikeSourceNamePlatform, reader, pattern.c_str(), platform)
                                     : RunQuery(s_combinedLikeSourceName, reader, pattern.c_str());
    }

    bool AssetDatabaseConnection::QueryCombinedLikeProductName(const char* likeProductName, LikeType likeType, const combinedHandler& handler,
        VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        const VQStd::string pattern = GetLikeActualSearchTerm(likeProductName, likeType);
        const auto reader = [&, read = GetCombinedResultAsLambda()](const char* name, SQLite::Statement* statement)
        { return read(name, statement, handler, builderGuid, jobKey, status); };
        return HasPlatform(platform) ? RunQuery(s_combinedLikeProductNamePlatform, reader, pattern.c_str(), platform)
                                     : RunQuery(s_combinedLikeProductName, reader, pattern.c_str());
    }

    bool AssetDatabaseConnection::QueryScanFolderBySourceID(long long sourceID, const ScanFolderHandler& handler)
    {
        bool found = false;
        const combinedHandler onRow = ScanFolderOfEachRow(handler, found);
        // The && reads found only after RunQuery has delivered its rows; written the other way
        // round, it would always see false. The result is true only if the query succeeded and at
        // least one row came, so an unknown source gives false without a handler call.
        return RunQuery(s_combinedBySourceID, UnfilteredCombinedReader(GetCombinedResultAsLambda(), onRow), sourceID) && found;
    }

    bool AssetDatabaseConnection::QueryScanFolderByJobID(long long jobID, const ScanFolderHandler& handler)
    {
        bool found = false;
        // Named rather than passed as a temporary, since the reader keeps a reference to it.
        const combinedHandler onRow = ScanFolderOfEachRow(handler, found);
        return RunQuery(s_combinedByJobID, UnfilteredCombinedReader(GetCombinedResultAsLambda(), onRow), jobID) && found;
    }

    bool AssetDatabaseConnection::QueryScanFolderByProductID(long long productID, const ScanFolderHandler& handler)
    {
        bool found = false;
        const combinedHandler onRow = ScanFolderOfEachRow(handler, found);
        return RunQuery(s_combinedByProductID, UnfilteredCombinedReader(GetCombinedResultAsLambda(), onRow), productID) && found;
    }

    bool AssetDatabaseConnection::QuerySourceByJobID(long long jobID, const SourceHandler& handler)
    {
        // The first row's source only; the handler's answer does not matter.
        const combinedHandler onRow = SourceOfFirstRow(handler);
        // No found flag here, unlike the scan folder queries: a job without combined rows does not
        // by itself make this false. Callers learn whether a source came from their own handler,
        // as QueryJobInfoByJobID does.
        return RunQuery(s_combinedByJobID, UnfilteredCombinedReader(GetCombinedResultAsLambda(), onRow), jobID);
    }

    bool AssetDatabaseConnection::QuerySourceByProductID(long long productID, const SourceHandler& handler)
    {
        const combinedHandler onRow = SourceOfFirstRow(handler);
        return RunQuery(s_combinedByProductID, UnfilteredCombinedReader(GetCombinedResultAsLambda(), onRow), productID);
    }

    bool AssetDatabaseConnection::QueryJobInfoByJobID(long long jobID, const JobInfoHandler& handler)
    {
        // The source is looked up first and kept here, since the job callback below needs its
        // name. It goes through the combined rows, so a job for which that query yields no row
        // ends here and the handler is not called.
        SourceDatabaseEntry source;
        bool sourceFound = false;
        const bool sourceQueried = QuerySourceByJobID(jobID, KeepFirstSource(source, sourceFound));
        if (!sourceQueried || !sourceFound)
        {
            return false;
        }

        bool found = false;
        const bool succeeded = QueryJobByJobID(jobID,
            [&](JobDatabaseEntry& job)
            {
                // Set as soon as a job arrives, whatever the handler then answers, so stopping
                // early is still reported as found.
                found = true;
                AssetSystem::JobInfo info;
                info.m_sourceFile = source.m_sourceName;
                FillJobInfo(job, info);
                return handler(info);
            });
        return succeeded && found;
    }

    bool AssetDatabaseConnection::QueryJobInfoByJobRunKey(unsigned long long jobRunKey, const JobInfoHandler& handler)
    {
        // Whether a job's source was found is decided for each job: one job with a source must not let
        // the next one through without its own.
        bool found = false;
        const bool succeeded = QueryJobByJobRunKey(jobRunKey,
            [&](JobDatabaseEntry& job)
            {
                // Made afresh for each job, so no file name or watch folder of an earlier job can
                // show up in the next one.
                AssetSystem::JobInfo info;
                VQ::s64 scanFolderPK = -1;
                bool sourceFound = false;
                const bool sourceQueried = QuerySourceBySourceID(job.m_sourcePK,
                    [&](SourceDatabaseEntry& source)
                    {
                        sourceFound = true;
                        info.m_sourceFile = source.m_sourceName;
                        scanFolderPK = source.m_scanFolderPK;
                        return true;
                    });
                // The scan folder key is only meaningful once a source has filled it in; until
                // then it is -1. The folder does not decide whether the job is reported: if none
                // is delivered, the job still goes to the handler, with m_watchFolder left as it
                // was.
                if (sourceQueried && sourceFound)
                {
                    QueryScanFolderByScanFolderID(scanFolderPK,
                        [&](ScanFolderDatabaseEntry& scanFolder)
                        {
                            info.m_watchFolder = scanFolder.m_scanFolder;
                            return true;
                        });
                }
                if (!sourceFound)
                {
                    // True skips this job but keeps the query going. If the second of three jobs
                    // has no source, the handler gets the first and the third, and the result is
                    // still true.
                    return true;
                }
                found = true;
                FillJobInfo(job, info);
                return handler(info);
            });
        return succeeded && found;
    }

    bool AssetDatabaseConnection::QueryJobInfoByJobKey(VQStd::string jobKey, const JobInfoHandler& handler)
    {
        // As by run key: each job needs its own scan folder; a job key is shared by the jobs of many sources.
        bool found = false;
        const bool succeeded = QueryJobByJobKey(jobKey,
            [&](JobDatabaseEntry& job)
            {
                AssetSystem::JobInfo info;
                // Declared inside the callback so that it starts at false for every job.
                bool scanFolderFound = false;
                QuerySourceBySourceID(job.m_sourcePK,
                    [&](SourceDatabaseEntry& source)
                    {
                        info.m_sourceFile = source.m_sourceName;
                        // This reaches the folder through the source's combined rows, while
                        // QueryJobInfoByJobRunKey uses the source's scan folder key. A source for
                        // which the combined query yields no row therefore has no folder here, and
                        // its job is passed over.
                        QueryScanFolderBySourceID(source.m_sourceID,
                            KeepWatchFolder(info, scanFolderFound));
                        return true;
                    });
                if (!scanFolderFound)
                {
                    return true;
                }
                // Only a job that goes on to the handler counts; if all were passed over, the
                // method returns false even though the job query succeeded.
                found = true;
                FillJobInfo(job, info);
                return handler(info);
            });
        return succeeded && found;
    }

    bool AssetDatabaseConnection::QueryJobInfoBySourceNameScanFolderId(const char* sourceName, long long scanFolderID,
        const JobInfoHandler& handler, VQ::Uuid builderGuid, const char* jobKey, const char* platform, JobStatus status)
    {
        // The name and scan folder together select one source, of which a copy is kept for all the
        // jobs below. Without it the method returns false before any job is queried.
        SourceDatabaseEntry source;
        bool sourceFound = false;
        const bool sourceQueried = QuerySourceBySourceNameScanFolderID(sourceName, scanFolderID, KeepFirstSource(source, sourceFound));
        if (!sourceQueried || !sourceFound)
        {
            return false;
        }

        bool found = false;
        // Builder, job key, platform and status are handed on to the job query, so the callback
        // does no filtering of its own.
        const bool succeeded = QueryJobBySourceID(
            source.m_sourceID,
            [&](JobDatabaseEntry& job)
            {
                AssetSystem::JobInfo info;
                info.m_sourceFile = source.m_sourceName;
                // Here found is set by the folder lookup, not by the arrival of a job. The method
                // thus returns true only if a job came and a watch folder was found for its
                // source; a source without matching jobs gives false.
                QueryScanFolderBySourceID(source.m_sourceID,
                    KeepWatchFolder(info, found));
                FillJobInfo(job, info);
                return handler(info);
            },
            builderGuid, jobKey, platform, status);
        return succeeded && found;
    }
} // namespace VqToolsFramework::AssetDatabase
