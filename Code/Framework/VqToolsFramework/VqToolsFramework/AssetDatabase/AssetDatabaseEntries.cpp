/*
 * Defines the record types of the asset database, from scan folders, sources, jobs and products to
 * dependencies, files and statistics. A record is filled either by its constructor or through
 * GetColumns, which ties column names to the record's own fields so that fetching a row writes
 * straight into them; the record must therefore outlive the column set. Constructors without an id
 * delegate to the full one with -1 as the id. The equality operators compare content and leave out
 * the record's own row id, so a new record can be compared with a stored one. The joined records
 * at the end merge the column sets of their base records.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VqToolsFramework::AssetDatabase
{
    namespace
    {
        // Building a string from a null pointer is undefined, so the constructors that take C
        // strings pass them through here. A null becomes an empty string, which means the two can
        // no longer be told apart once the record is built.
        const char* OrEmpty(const char* text) { return text ? text : ""; }

        // The last argument turns case sensitivity off, so "Textures/A.png" and "textures/a.PNG"
        // count as equal.
        bool EqualNoCase(const VQStd::string& a, const VQStd::string& b)
        {
            return VQ::StringFunc::Equal(VQStd::string_view(a), VQStd::string_view(b), false);
        }

        // Returns a temporary string. The callers take its c_str() inside the argument list of
        // format, where the temporary lives until the whole call has finished; keeping that
        // pointer for a later statement would leave it dangling.
        VQStd::string UuidText(const VQ::Uuid& uuid) { return uuid.ToString<VQStd::string>(); }
    } // namespace

    // --- DatabaseInfoEntry -------------------------------------------------------------------

    DatabaseInfoEntry::DatabaseInfoEntry(VQ::s64 rowID, DatabaseVersion version)
        : m_rowID(rowID)
        , m_version(version)
    {
    }

    // Not const, because the set it returns is used to write into the fields. The same holds for
    // each GetColumns below. The names are those of the result columns, so renaming one here
    // without the SQL breaks the link between the two.
    SQLite::BoundColumnSet DatabaseInfoEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("rowID", m_rowID).Add("version", m_version);
        return columns;
    }

    // --- ScanFolderDatabaseEntry -------------------------------------------------------------

    ScanFolderDatabaseEntry::ScanFolderDatabaseEntry(
        VQ::s64 scanFolderID, const char* scanFolder, const char* displayName, const char* portableKey, int isRoot)
        : m_scanFolderID(scanFolderID)
        , m_scanFolder(OrEmpty(scanFolder))
        , m_displayName(OrEmpty(displayName))
        , m_portableKey(OrEmpty(portableKey))
        , m_isRoot(isRoot)
    {
    }

    // Passes -1 as the id, for a record whose row id is not known.
    ScanFolderDatabaseEntry::ScanFolderDatabaseEntry(const char* scanFolder, const char* displayName, const char* portableKey, int isRoot)
        : ScanFolderDatabaseEntry(-1, scanFolder, displayName, portableKey, isRoot)
    {
    }

    // The portable key alone decides. Two entries with the same key are equal even if their paths,
    // display names or root flags differ, for example when one folder is found at two different
    // places on disk.
    bool ScanFolderDatabaseEntry::operator==(const ScanFolderDatabaseEntry& other) const
    {
        return m_portableKey == other.m_portableKey;
    }

    // The id is cast to long to agree with %ld, since a 64-bit integer is not a long on every
    // platform. The other ToString methods do the same. The root flag is not part of the text.
    VQStd::string ScanFolderDatabaseEntry::ToString() const
    {
        return VQStd::string::format("ScanFolderDatabaseEntry id:%ld path: %s, displayname: %s, portable key: %s", static_cast<long>(m_scanFolderID),
            m_scanFolder.c_str(), m_displayName.c_str(), m_portableKey.c_str());
    }

    SQLite::BoundColumnSet ScanFolderDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        // Add returns the set itself, which is what allows the calls to be chained. A field left
        // out of such a chain keeps its old value when a row is fetched.
        columns.Add("ScanFolderID", m_scanFolderID)
            .Add("ScanFolder", m_scanFolder)
            .Add("DisplayName", m_displayName)
            .Add("PortableKey", m_portableKey)
            .Add("IsRoot", m_isRoot);
        return columns;
    }

    // --- SourceDatabaseEntry -----------------------------------------------------------------

    SourceDatabaseEntry::SourceDatabaseEntry(
        VQ::s64 sourceID, VQ::s64 scanFolderPK, const char* sourceName, VQ::Uuid sourceGuid, const char* analysisFingerprint)
        : m_sourceID(sourceID)
        , m_scanFolderPK(scanFolderPK)
        , m_sourceName(OrEmpty(sourceName))
        , m_sourceGuid(sourceGuid)
        , m_analysisFingerprint(OrEmpty(analysisFingerprint))
    {
    }

    // scanFolderPK comes first here but second in the full constructor, and both of its first two
    // values are 64-bit integers. The -1 has to stay in front, or the scan folder would be taken
    // for the source id.
    SourceDatabaseEntry::SourceDatabaseEntry(VQ::s64 scanFolderPK, const char* sourceName, VQ::Uuid sourceGuid, const char* analysisFingerprint)
        : SourceDatabaseEntry(-1, scanFolderPK, sourceName, sourceGuid, analysisFingerprint)
    {
    }

    // The analysis fingerprint is left out of the text, so two sources that differ only in it
    // print alike.
    VQStd::string SourceDatabaseEntry::ToString() const
    {
        return VQStd::string::format("SourceDatabaseEntry id:%ld scanfolderpk: %ld sourcename: %s sourceguid: %s", static_cast<long>(m_sourceID),
            static_cast<long>(m_scanFolderPK), m_sourceName.c_str(), UuidText(m_sourceGuid).c_str());
    }

    SQLite::BoundColumnSet SourceDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        // ScanFolderPK holds the id of the scan folder the source belongs to. It is named
        // differently from the ScanFolderID column so that both can appear in one joined row, as
        // in SourceAndScanFolderDatabaseEntry.
        columns.Add("SourceID", m_sourceID)
            .Add("ScanFolderPK", m_scanFolderPK)
            .Add("SourceName", m_sourceName)
            .Add("SourceGuid", m_sourceGuid)
            .Add("AnalysisFingerprint", m_analysisFingerprint);
        return columns;
    }

    // --- BuilderInfoEntry --------------------------------------------------------------------

    BuilderInfoEntry::BuilderInfoEntry(VQ::s64 builderInfoID, const VQ::Uuid& builderUuid, const char* analysisFingerprint)
        : m_builderInfoID(builderInfoID)
        , m_builderUuid(builderUuid)
        , m_analysisFingerprint(OrEmpty(analysisFingerprint))
    {
    }

    VQStd::string BuilderInfoEntry::ToString() const
    {
        return VQStd::string::format("BuilderInfoEntry id:%ld uuid: %s fingerprint: %s", static_cast<long>(m_builderInfoID),
            UuidText(m_builderUuid).c_str(), m_analysisFingerprint.c_str());
    }

    // The columns are called BuilderID and Guid, not BuilderInfoID and BuilderUuid as the fields
    // might suggest. QueryBuilderInfoTable calls this once and then fetches each row through the
    // same set.
    SQLite::BoundColumnSet BuilderInfoEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("BuilderID", m_builderInfoID).Add("Guid", m_builderUuid).Add("AnalysisFingerprint", m_analysisFingerprint);
        return columns;
    }

    // --- SourceFileDependencyEntry -----------------------------------------------------------

    SourceFileDependencyEntry::SourceFileDependencyEntry(const VQ::Uuid& builderGuid, const VQ::Uuid& sourceGuid, const PathOrUuid& dependsOnSource,
        TypeOfDependency dependencyType, bool fromAssetId, const char* subIds)
        : m_builderGuid(builderGuid)
        , m_typeOfDependency(dependencyType)
        , m_sourceGuid(sourceGuid)
        , m_dependsOnSource(dependsOnSource)
        , m_fromAssetId(fromAssetId ? 1u : 0u)
        , m_subIds(OrEmpty(subIds))
    {
        // Only the exact value DEP_Any is refused; a type with the wildcard bit passes. The
        // members have already been set when the check runs, so it reports a bad type but does not
        // replace it.
        VQ_Assert(dependencyType != DEP_Any, "You may only store actual dependency types in the database, not DEP_Any");
    }

    // The dependsOnSource part prints either a path or a uuid, depending on which of the two the
    // entry holds.
    VQStd::string SourceFileDependencyEntry::ToString() const
    {
        return VQStd::string::format(
            "SourceFileDependencyEntry id:%ld builderGuid: %s source: %s  dependsOnSource: %s type: %s fromAssetId: %u subIds: %s",
            static_cast<long>(m_sourceDependencyID), UuidText(m_builderGuid).c_str(), UuidText(m_sourceGuid).c_str(),
            m_dependsOnSource.ToString().c_str(), m_typeOfDependency == DEP_SourceToSource ? "source" : "job", m_fromAssetId, m_subIds.c_str());
    }

    // DependsOnSource is a single column for a path or a uuid, handled through PathOrUuid.
    // FromAssetId is an integer column, for which the constructor turns its bool into 1 or 0.
    SQLite::BoundColumnSet SourceFileDependencyEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("SourceDependencyID", m_sourceDependencyID)
            .Add("BuilderGuid", m_builderGuid)
            .Add("SourceGuid", m_sourceGuid)
            .Add("DependsOnSource", m_dependsOnSource)
            .Add("TypeOfDependency", m_typeOfDependency)
            .Add("FromAssetId", m_fromAssetId)
            .Add("SubIds", m_subIds);
        return columns;
    }

    // --- JobDatabaseEntry --------------------------------------------------------------------

    JobDatabaseEntry::JobDatabaseEntry(VQ::s64 jobID, VQ::s64 sourcePK, const char* jobKey, VQ::u32 fingerprint, const char* platform,
        VQ::Uuid builderGuid, AssetSystem::JobStatus status, VQ::u64 jobRunKey, VQ::s64 firstFailLogTime, const char* firstFailLogFile,
        VQ::s64 lastFailLogTime, const char* lastFailLogFile, VQ::s64 lastLogTime, const char* lastLogFile, VQ::u32 warningCount,
        VQ::u32 errorCount)
        : m_jobID(jobID)
        , m_sourcePK(sourcePK)
        , m_jobKey(OrEmpty(jobKey))
        , m_fingerprint(fingerprint)
        , m_platform(OrEmpty(platform))
        , m_builderGuid(builderGuid)
        , m_status(status)
        , m_jobRunKey(jobRunKey)
        , m_firstFailLogTime(firstFailLogTime)
        , m_firstFailLogFile(OrEmpty(firstFailLogFile))
        , m_lastFailLogTime(lastFailLogTime)
        , m_lastFailLogFile(OrEmpty(lastFailLogFile))
        , m_lastLogTime(lastLogTime)
        , m_lastLogFile(OrEmpty(lastLogFile))
        , m_errorCount(errorCount)
        , m_warningCount(warningCount)
    {
    }

    // Adds the id -1 and passes the rest on in the same order. The warning count comes before the
    // error count although the members are initialised the other way round. As both are unsigned
    // 32-bit values, a swap would go unnoticed by the compiler.
    JobDatabaseEntry::JobDatabaseEntry(VQ::s64 sourcePK, const char* jobKey, VQ::u32 fingerprint, const char* platform, VQ::Uuid builderGuid,
        AssetSystem::JobStatus status, VQ::u64 jobRunKey, VQ::s64 firstFailLogTime, const char* firstFailLogFile, VQ::s64 lastFailLogTime,
        const char* lastFailLogFile, VQ::s64 lastLogTime, const char* lastLogFile, VQ::u32 warningCount, VQ::u32 errorCount)
        : JobDatabaseEntry(-1, sourcePK, jobKey, fingerprint, platform, builderGuid, status, jobRunKey, firstFailLogTime, firstFailLogFile,
              lastFailLogTime, lastFailLogFile, lastLogTime, lastLogFile, warningCount, errorCount)
    {
    }

    // Job key, platform and log file names are compared without regard to case, so "pc" and "PC"
    // match; the numbers, times, status and builder guid must be identical. The job id and the two
    // failure cause fields take no part. As the run key and log times do count, two runs of the
    // same job are normally unequal.
    bool JobDatabaseEntry::operator==(const JobDatabaseEntry& other) const
    {
        return m_sourcePK == other.m_sourcePK && m_fingerprint == other.m_fingerprint && EqualNoCase(m_jobKey, other.m_jobKey) &&
            EqualNoCase(m_platform, other.m_platform) && m_builderGuid == other.m_builderGuid && m_status == other.m_status &&
            m_jobRunKey == other.m_jobRunKey && m_firstFailLogTime == other.m_firstFailLogTime &&
            EqualNoCase(m_firstFailLogFile, other.m_firstFailLogFile) && m_lastFailLogTime == other.m_lastFailLogTime &&
            EqualNoCase(m_lastFailLogFile, other.m_lastFailLogFile) && m_lastLogTime == other.m_lastLogTime &&
            EqualNoCase(m_lastLogFile, other.m_lastLogFile) && m_errorCount == other.m_errorCount && m_warningCount == other.m_warningCount;
    }

    // The fingerprints are unsigned but are printed through a cast to int, so large ones appear
    // negative: 4294967295 prints as -1. Keep this in mind when searching a log for a fingerprint.
    // Log files and times are not printed.
    VQStd::string JobDatabaseEntry::ToString() const
    {
        return VQStd::string::format("JobDatabaseEntry id:%ld sourcepk:%ld jobkey: %s fingerprint: %i platform: %s builderguid: %s status: %s, "
                                     "failurecausesource: %ld, failurecausefingerprint: %i, warnings: %u, errors %u",
            static_cast<long>(m_jobID), static_cast<long>(m_sourcePK), m_jobKey.c_str(), static_cast<int>(m_fingerprint), m_platform.c_str(),
            UuidText(m_builderGuid).c_str(), AssetSystem::JobStatusString(m_status), static_cast<long>(m_failureCauseSourcePK),
            static_cast<int>(m_failureCauseFingerprint), m_warningCount, m_errorCount);
    }

    // The constructors above take no failure cause, so these columns are the way its two fields
    // receive values in this code. A new job field has to be added here as well as in the
    // constructors, operator== and ToString, as nothing links the four together.
    SQLite::BoundColumnSet JobDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("JobID", m_jobID)
            .Add("SourcePK", m_sourcePK)
            .Add("JobKey", m_jobKey)
            .Add("Fingerprint", m_fingerprint)
            .Add("Platform", m_platform)
            .Add("BuilderGuid", m_builderGuid)
            .Add("Status", m_status)
            .Add("JobRunKey", m_jobRunKey)
            .Add("FailureCauseSourcePK", m_failureCauseSourcePK)
            .Add("FailureCauseFingerprint", m_failureCauseFingerprint)
            .Add("FirstFailLogTime", m_firstFailLogTime)
            .Add("FirstFailLogFile", m_firstFailLogFile)
            .Add("LastFailLogTime", m_lastFailLogTime)
            .Add("LastFailLogFile", m_lastFailLogFile)
            .Add("LastLogTime", m_lastLogTime)
            .Add("LastLogFile", m_lastLogFile)
            .Add("WarningCount", m_warningCount)
            .Add("ErrorCount", m_errorCount);
        return columns;
    }

    // --- ProductDatabaseEntry ----------------------------------------------------------------

    ProductDatabaseEntry::ProductDatabaseEntry(VQ::s64 productID, VQ::s64 jobPK, VQ::u32 subID, const char* productName, VQ::Uuid assetType,
        VQ::Uuid legacyGuid, VQ::u64 hash, VQStd::bitset<64> flags)
        : m_productID(productID)
        , m_jobPK(jobPK)
        , m_subID(subID)
        , m_productName(OrEmpty(productName))
        , m_assetType(assetType)
        , m_legacyGuid(legacyGuid)
        , m_hash(hash)
        , m_flags(flags)
    {
    }

    // Passes -1 as the id in front of jobPK, which is also a 64-bit integer; the remaining
    // arguments keep their order.
    ProductDatabaseEntry::ProductDatabaseEntry(
        VQ::s64 jobPK, VQ::u32 subID, const char* productName, VQ::Uuid assetType, VQ::Uuid legacyGuid, VQ::u64 hash, VQStd::bitset<64> flags)
        : ProductDatabaseEntry(-1, jobPK, subID, productName, assetType, legacyGuid, hash, flags)
    {
    }

    // Answers whether two records stand for the same output of the same job, whatever its content.
    // For example, job 7 with sub id 1, one asset type and the names "a.mesh" and "A.mesh" is the
    // same product even if the hashes differ, but sub id 2 makes it another one.
    bool ProductDatabaseEntry::IsSameLogicalProductAs(const ProductDatabaseEntry& other) const
    {
        return m_jobPK == other.m_jobPK && m_subID == other.m_subID && m_assetType == other.m_assetType &&
            EqualNoCase(m_productName, other.m_productName);
    }

    // Adds content to identity: a product that was built again with a different hash is still the
    // same logical product but no longer equal. The legacy guid is not compared, so a change in it
    // alone goes unnoticed here.
    bool ProductDatabaseEntry::operator==(const ProductDatabaseEntry& other) const
    {
        return IsSameLogicalProductAs(other) && m_hash == other.m_hash && m_flags == other.m_flags;
    }

    // The 64-bit hash and flags are cast to long, so a value with the top bit set can print as
    // negative. to_ullong cannot throw here, because the bitset has exactly 64 bits.
    VQStd::string ProductDatabaseEntry::ToString() const
    {
        return VQStd::string::format("ProductDatabaseEntry id:%ld jobpk: %ld subid: %i productname: %s assettype: %s hash: %ld flags: %ld",
            static_cast<long>(m_productID), static_cast<long>(m_jobPK), static_cast<int>(m_subID), m_productName.c_str(),
            UuidText(m_assetType).c_str(), static_cast<long>(m_hash), static_cast<long>(m_flags.to_ullong()));
    }

    // LegacyGuid is read like the other columns although neither comparison nor ToString uses it.
    // JobPK holds the id of the job that made the product.
    SQLite::BoundColumnSet ProductDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("ProductID", m_productID)
            .Add("JobPK", m_jobPK)
            .Add("ProductName", m_productName)
            .Add("SubID", m_subID)
            .Add("AssetType", m_assetType)
            .Add("LegacyGuid", m_legacyGuid)
            .Add("Hash", m_hash)
            .Add("Flags", m_flags);
        return columns;
    }

    // --- LegacySubIDsEntry -------------------------------------------------------------------

    LegacySubIDsEntry::LegacySubIDsEntry(VQ::s64 subIDsEntryID, VQ::s64 productPK, VQ::u32 subID)
        : m_subIDsEntryID(subIDsEntryID)
        , m_productPK(productPK)
        , m_subID(subID)
    {
    }

    // Both constructors take integers only, so the number of arguments alone selects between them:
    // two leave the id at -1, three set it.
    LegacySubIDsEntry::LegacySubIDsEntry(VQ::s64 productPK, VQ::u32 subID)
        : LegacySubIDsEntry(-1, productPK, subID)
    {
    }

    // Two entries are equal when they give the same product the same sub id, whichever rows they
    // come from.
    bool LegacySubIDsEntry::operator==(const LegacySubIDsEntry& other) const
    {
        return m_productPK == other.m_productPK && m_subID == other.m_subID;
    }

    // The names are easy to mix up: the column LegacySubID holds the id of this row, while the
    // legacy sub id itself is in the column SubID.
    SQLite::BoundColumnSet LegacySubIDsEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("LegacySubID", m_subIDsEntryID).Add("ProductPK", m_productPK).Add("SubID", m_subID);
        return columns;
    }

    // --- ProductDependencyDatabaseEntry ------------------------------------------------------

    ProductDependencyDatabaseEntry::ProductDependencyDatabaseEntry(VQ::s64 productDependencyID, VQ::s64 productPK, VQ::Uuid dependencySourceGuid,
        VQ::u32 dependencySubID, VQStd::bitset<64> dependencyFlags, const VQStd::string& platform, const VQStd::string& unresolvedPath,
        DependencyType dependencyType, VQ::u32 fromAssetId)
        : m_productDependencyID(productDependencyID)
        , m_productPK(productPK)
        , m_dependencySourceGuid(dependencySourceGuid)
        , m_dependencySubID(dependencySubID)
        , m_dependencyFlags(dependencyFlags)
        , m_unresolvedPath(unresolvedPath)
        , m_platform(platform)
        , m_dependencyType(dependencyType)
        , m_fromAssetId(fromAssetId)
    {
    }

    // The argument order differs from that of the full constructor: fromAssetId comes before
    // unresolvedPath here but last there. platform and unresolvedPath are both strings, so
    // exchanging them would compile without complaint.
    ProductDependencyDatabaseEntry::ProductDependencyDatabaseEntry(VQ::s64 productPK, VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubID,
        VQStd::bitset<64> dependencyFlags, const VQStd::string& platform, VQ::u32 fromAssetId, const VQStd::string& unresolvedPath,
        DependencyType dependencyType)
        : ProductDependencyDatabaseEntry(
              -1, productPK, dependencySourceGuid, dependencySubID, dependencyFlags, platform, unresolvedPath, dependencyType, fromAssetId)
    {
    }

    // Path and platform are compared with exact case, unlike the platform of a job. fromAssetId is
    // left out, so two dependencies that differ only in where they came from count as equal.
    bool ProductDependencyDatabaseEntry::operator==(const ProductDependencyDatabaseEntry& other) const
    {
        return m_productPK == other.m_productPK && m_dependencySourceGuid == other.m_dependencySourceGuid &&
            m_dependencySubID == other.m_dependencySubID && m_dependencyFlags == other.m_dependencyFlags &&
            m_unresolvedPath == other.m_unresolvedPath && m_dependencyType == other.m_dependencyType && m_platform == other.m_platform;
    }

    // The sub id is cast to int, so one above 2147483647 prints as negative. The platform is not
    // printed, so rows for different platforms can give the same text apart from their ids.
    VQStd::string ProductDependencyDatabaseEntry::ToString() const
    {
        return VQStd::string::format("ProductDependencyDatabaseEntry id: %ld productpk: %ld dependencysourceguid: %s dependencysubid: %i "
                                     "dependencyflags: %lu unresolvedPath: %s dependencyType: %u fromAssetId: %u",
            static_cast<long>(m_productDependencyID), static_cast<long>(m_productPK), UuidText(m_dependencySourceGuid).c_str(),
            static_cast<int>(m_dependencySubID), static_cast<unsigned long>(m_dependencyFlags.to_ullong()), m_unresolvedPath.c_str(),
            static_cast<unsigned>(m_dependencyType), m_fromAssetId);
    }

    // The field m_dependencyType is stored under the name UnresolvedDependencyType. Platform comes
    // before UnresolvedPath here, the reverse of the order in which the constructor initialises
    // them.
    SQLite::BoundColumnSet ProductDependencyDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("ProductDependencyID", m_productDependencyID)
            .Add("ProductPK", m_productPK)
            .Add("DependencySourceGuid", m_dependencySourceGuid)
            .Add("DependencySubID", m_dependencySubID)
            .Add("DependencyFlags", m_dependencyFlags)
            .Add("Platform", m_platform)
            .Add("UnresolvedPath", m_unresolvedPath)
            .Add("UnresolvedDependencyType", m_dependencyType)
            .Add("FromAssetId", m_fromAssetId);
        return columns;
    }

    // --- MissingProductDependencyDatabaseEntry -----------------------------------------------

    MissingProductDependencyDatabaseEntry::MissingProductDependencyDatabaseEntry(VQ::s64 missingProductDependencyId, VQ::s64 productPK,
        const VQStd::string& scannerId, const VQStd::string& scannerVersion, const VQStd::string& sourceFileFingerprint,
        VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubId, const VQStd::string& missingDependencyString, const VQStd::string& lastScanTime,
        VQ::u64 scanTimeSecondsSinceEpoch)
        : m_missingProductDependencyId(missingProductDependencyId)
        , m_productPK(productPK)
        , m_scannerId(scannerId)
        , m_scannerVersion(scannerVersion)
        , m_sourceFileFingerprint(sourceFileFingerprint)
        , m_dependencySourceGuid(dependencySourceGuid)
        , m_dependencySubId(dependencySubId)
        , m_missingDependencyString(missingDependencyString)
        , m_lastScanTime(lastScanTime)
        , m_scanTimeSecondsSinceEpoch(scanTimeSecondsSinceEpoch)
    {
    }

    // Puts -1 in front of productPK and passes the rest on unchanged. Several strings stand side
    // by side in this list, so the compiler will not notice if two of them trade places.
    MissingProductDependencyDatabaseEntry::MissingProductDependencyDatabaseEntry(VQ::s64 productPK, const VQStd::string& scannerId,
        const VQStd::string& scannerVersion, const VQStd::string& sourceFileFingerprint, VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubId,
        const VQStd::string& missingDependencyString, const VQStd::string& lastScanTime, VQ::u64 scanTimeSecondsSinceEpoch)
        : MissingProductDependencyDatabaseEntry(-1, productPK, scannerId, scannerVersion, sourceFileFingerprint, dependencySourceGuid,
              dependencySubId, missingDependencyString, lastScanTime, scanTimeSecondsSinceEpoch)
    {
    }

    // The scan time is part of the comparison, both as text and in seconds. The same missing
    // dependency found by two scans at different times therefore gives two unequal records. To ask
    // whether the finding is the same, compare the other fields instead.
    bool MissingProductDependencyDatabaseEntry::operator==(const MissingProductDependencyDatabaseEntry& other) const
    {
        return m_productPK == other.m_productPK && m_scannerId == other.m_scannerId && m_scannerVersion == other.m_scannerVersion &&
            m_sourceFileFingerprint == other.m_sourceFileFingerprint && m_dependencySourceGuid == other.m_dependencySourceGuid &&
            m_dependencySubId == other.m_dependencySubId && m_missingDependencyString == other.m_missingDependencyString &&
            m_lastScanTime == other.m_lastScanTime && m_scanTimeSecondsSinceEpoch == other.m_scanTimeSecondsSinceEpoch;
    }

    // Unlike in the product dependency text, the sub id is printed as unsigned, so the same number
    // can look different in the two messages: 4294967295 here, -1 there.
    VQStd::string MissingProductDependencyDatabaseEntry::ToString() const
    {
        return VQStd::string::format("MissingProductDependencyDatabaseEntry id: %ld productpk: %ld scannerid: %s scannerversion: %s "
                                     "sourceFileFingerprint: %s dependencysourceguid: %s dependencysubid: %u missingDependencyString: %s "
                                     "lastScanTime: %s scanTimeSecondsSinceEpoch %lu",
            static_cast<long>(m_missingProductDependencyId), static_cast<long>(m_productPK), m_scannerId.c_str(), m_scannerVersion.c_str(),
            m_sourceFileFingerprint.c_str(), UuidText(m_dependencySourceGuid).c_str(), m_dependencySubId, m_missingDependencyString.c_str(),
            m_lastScanTime.c_str(), static_cast<unsigned long>(m_scanTimeSecondsSinceEpoch));
    }

    // The scan time is kept in two columns, LastScanTime as text and ScanTimeSecondsSinceEpoch as
    // a number. Nothing here derives one from the other, so whoever fills the record must set
    // both.
    SQLite::BoundColumnSet MissingProductDependencyDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("MissingProductDependencyId", m_missingProductDependencyId)
            .Add("ProductPK", m_productPK)
            .Add("ScannerId", m_scannerId)
            .Add("ScannerVersion", m_scannerVersion)
            .Add("SourceFileFingerprint", m_sourceFileFingerprint)
            .Add("DependencySourceGuid", m_dependencySourceGuid)
            .Add("DependencySubId", m_dependencySubId)
            .Add("MissingDependencyString", m_missingDependencyString)
            .Add("LastScanTime", m_lastScanTime)
            .Add("ScanTimeSecondsSinceEpoch", m_scanTimeSecondsSinceEpoch);
        return columns;
    }

    // --- FileDatabaseEntry and StatDatabaseEntry ---------------------------------------------

    bool FileDatabaseEntry::operator==(const FileDatabaseEntry& other) const
    {
        // File names are compared with exact case, so "a.txt" and "A.txt" are different files
        // here, unlike the product names above. The modification time counts as well as the hash,
        // so a file that was touched but not changed is unequal.
        return m_scanFolderPK == other.m_scanFolderPK && m_fileName == other.m_fileName && m_isFolder == other.m_isFolder &&
            m_modTime == other.m_modTime && m_hash == other.m_hash;
    }

    // The folder flag is printed as a number with %i. The time and hash are unsigned and use %lu,
    // so they do not turn negative the way the product hash can.
    VQStd::string FileDatabaseEntry::ToString() const
    {
        return VQStd::string::format("FileDatabaseEntry id: %ld scanfolderpk: %ld filename: %s isfolder: %i modtime: %lu hash: %lu",
            static_cast<long>(m_fileID), static_cast<long>(m_scanFolderPK), m_fileName.c_str(), m_isFolder,
            static_cast<unsigned long>(m_modTime), static_cast<unsigned long>(m_hash));
    }

    SQLite::BoundColumnSet FileDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        // Hash is also a column name of ProductDatabaseEntry. The joined records below do not
        // include files, so the two names do not meet there; a join of files and products would
        // have to tell them apart.
        columns.Add("FileID", m_fileID)
            .Add("ScanFolderPK", m_scanFolderPK)
            .Add("FileName", m_fileName)
            .Add("IsFolder", m_isFolder)
            .Add("ModTime", m_modTime)
            .Add("Hash", m_hash);
        return columns;
    }

    // Compares every column the record has. A statistic has no row id, so the same name with a
    // newer log time is a different record, even if the value is unchanged.
    bool StatDatabaseEntry::operator==(const StatDatabaseEntry& other) const
    {
        return m_statName == other.m_statName && m_statValue == other.m_statValue && m_lastLogTime == other.m_lastLogTime;
    }

    VQStd::string StatDatabaseEntry::ToString() const
    {
        return VQStd::string::format("StatDatabaseEntry statname: %s statvalue: %ld lastlogtime: %ld", m_statName.c_str(),
            static_cast<long>(m_statValue), static_cast<long>(m_lastLogTime));
    }

    // There is no id column: a statistic is looked up by its name, as QueryStatByStatName does.
    SQLite::BoundColumnSet StatDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns;
        columns.Add("StatName", m_statName).Add("StatValue", m_statValue).Add("LastLogTime", m_lastLogTime);
        return columns;
    }

    // --- Joined records ----------------------------------------------------------------------

    SQLite::BoundColumnSet SourceAndScanFolderDatabaseEntry::GetColumns()
    {
        // The class name in front of GetColumns is required. Without it the call would find this
        // same method again and never end. The base returns columns tied to its part of this
        // object, so one fetch fills both parts.
        SQLite::BoundColumnSet columns = ScanFolderDatabaseEntry::GetColumns();
        columns.Combine(SourceDatabaseEntry::GetColumns());
        return columns;
    }

    // Builds one set for a row that joins a scan folder, a source, a job and a product: 5 + 5 + 18
    // + 8 = 36 columns.
    SQLite::BoundColumnSet CombinedDatabaseEntry::GetColumns()
    {
        SQLite::BoundColumnSet columns = ScanFolderDatabaseEntry::GetColumns();
        // The names from the four bases do not repeat: the id of a parent is called ScanFolderPK,
        // SourcePK or JobPK in the child, beside ScanFolderID, SourceID and JobID in the parent. A
        // column added to one of these bases also joins this set, so its name should be new among
        // all four, and a statement read through this set has to supply it.
        columns.Combine(SourceDatabaseEntry::GetColumns());
        columns.Combine(JobDatabaseEntry::GetColumns());
        columns.Combine(ProductDatabaseEntry::GetColumns());
        return columns;
    }
} // namespace VqToolsFramework::AssetDatabase
