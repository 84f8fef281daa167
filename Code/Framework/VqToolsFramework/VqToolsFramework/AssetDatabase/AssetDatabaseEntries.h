/*
 * Holds one database row per object in plain public fields, and gives each entry a GetColumns that
 * supplies the column set its rows are read with. Entries refer to each other by number: a product
 * leads through m_jobPK to its job, the job through m_sourcePK to its source, and the source
 * through m_scanFolderPK to its scan folder. Row ids and these parent keys start at -1, which
 * marks an entry not tied to a row. The two joined types at the end inherit several single-table
 * entries, so one fetched row can fill them together.
 */
#pragma once
// The records rows of the asset processor's database are read into. The tables
// belong to the asset processor; this side only reads them, by column name.

#include <VqToolsFramework/Asset/AssetJobInfo.h>
#include <VqToolsFramework/AssetDatabase/PathOrUuid.h>
#include <VqToolsFramework/SQLite/SQLiteBoundColumnSet.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetDatabase
{
    //! Database versions are written by the asset processor; this side reads only the current one.
    enum class DatabaseVersion : int
    {
        // Default of a DatabaseInfoEntry that no row was read into. It differs from
        // CurrentVersion, so an unread entry cannot pass for a matching version.
        None = -1,
        CurrentVersion = 40,
    };

    // The scoped enum does not convert to int by itself, so comparing m_version with a raw number
    // needs a cast. Because the underlying type is int, a stored number without an enumerator,
    // such as 39, can still be held and compared.
    struct DatabaseInfoEntry
    {
        DatabaseInfoEntry() = default;
        DatabaseInfoEntry(VQ::s64 rowID, DatabaseVersion version);

        // Not const, here and in the other entries, so a caller needs a modifiable entry to get
        // its columns.
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_rowID = -1;
        DatabaseVersion m_version = DatabaseVersion::None;
    };

    struct ScanFolderDatabaseEntry
    {
        ScanFolderDatabaseEntry() = default;
        ScanFolderDatabaseEntry(VQ::s64 scanFolderID, const char* scanFolder, const char* displayName, const char* portableKey, int isRoot = 0);
        // For a folder whose row id is not known. The three strings share one type, so the
        // compiler does not notice a swapped display name and portable key, and equality rests on
        // the key.
        ScanFolderDatabaseEntry(const char* scanFolder, const char* displayName, const char* portableKey, int isRoot = 0);

        //! Scan folders are the same folder when their portable keys are.
        bool operator==(const ScanFolderDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_scanFolderID = -1;
        VQStd::string m_scanFolder;
        VQStd::string m_displayName;
        VQStd::string m_portableKey;
        int m_isRoot = 0;
    };

    // Declares no operator==, so two sources are compared by a chosen field such as m_sourceID or
    // m_sourceGuid.
    struct SourceDatabaseEntry
    {
        SourceDatabaseEntry() = default;
        SourceDatabaseEntry(VQ::s64 sourceID, VQ::s64 scanFolderPK, const char* sourceName, VQ::Uuid sourceGuid, const char* analysisFingerprint = "");
        SourceDatabaseEntry(VQ::s64 scanFolderPK, const char* sourceName, VQ::Uuid sourceGuid, const char* analysisFingerprint = "");

        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_sourceID = -1;
        // Refers to ScanFolderDatabaseEntry::m_scanFolderID. The fingerprint lookup takes this id
        // together with the source name.
        VQ::s64 m_scanFolderPK = -1;
        VQStd::string m_sourceName;
        VQ::Uuid m_sourceGuid;
        VQStd::string m_analysisFingerprint;
    };

    // Jobs and source dependencies carry a builder GUID, not m_builderInfoID, so m_builderUuid is
    // the value to match them on.
    struct BuilderInfoEntry
    {
        BuilderInfoEntry() = default;
        BuilderInfoEntry(VQ::s64 builderInfoID, const VQ::Uuid& builderUuid, const char* analysisFingerprint);

        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_builderInfoID = -1;
        VQ::Uuid m_builderUuid;
        VQStd::string m_analysisFingerprint;
    };

    // One dependency edge, running from m_sourceGuid to m_dependsOnSource. The constructor has no
    // parameter for m_sourceDependencyID.
    struct SourceFileDependencyEntry
    {
        // Single bits, so that kinds combine into a mask. DEP_SourceOrJob is 1 | 2 = 3; masking
        // DEP_SourceLikeMatch (4) with it gives 0, while DEP_Any keeps the 4. A further kind needs
        // a free bit, the next being 8.
        enum TypeOfDependency : VQ::u32
        {
            DEP_SourceToSource = 1 << 0,
            DEP_JobToJob = 1 << 1,
            DEP_SourceLikeMatch = 1 << 2, //!< a wildcard pattern in DependsOnSource
            DEP_SourceOrJob = DEP_SourceToSource | DEP_JobToJob,
            DEP_Any = 0xFFFFFFFF, //!< a query filter only, never stored
        };

        SourceFileDependencyEntry() = default;
        SourceFileDependencyEntry(const VQ::Uuid& builderGuid, const VQ::Uuid& sourceGuid, const PathOrUuid& dependsOnSource,
            TypeOfDependency dependencyType, bool fromAssetId, const char* subIds);

        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_sourceDependencyID = -1;
        VQ::Uuid m_builderGuid;
        TypeOfDependency m_typeOfDependency = DEP_SourceToSource;
        VQ::Uuid m_sourceGuid;
        PathOrUuid m_dependsOnSource;
        // The constructor takes this as a bool, while the field is a number; true converts to 1.
        VQ::u32 m_fromAssetId = 0;
        VQStd::string m_subIds;
    };

    struct JobDatabaseEntry
    {
        JobDatabaseEntry() = default;
        // The warning count comes before the error count here, but the fields are declared the
        // other way round. Both are VQ::u32, so a swap compiles without complaint. The log file
        // names default to null, not to an empty string.
        JobDatabaseEntry(VQ::s64 jobID, VQ::s64 sourcePK, const char* jobKey, VQ::u32 fingerprint, const char* platform, VQ::Uuid builderGuid,
            AssetSystem::JobStatus status, VQ::u64 jobRunKey, VQ::s64 firstFailLogTime = 0, const char* firstFailLogFile = nullptr,
            VQ::s64 lastFailLogTime = 0, const char* lastFailLogFile = nullptr, VQ::s64 lastLogTime = 0, const char* lastLogFile = nullptr,
            VQ::u32 warningCount = 0, VQ::u32 errorCount = 0);
        JobDatabaseEntry(VQ::s64 sourcePK, const char* jobKey, VQ::u32 fingerprint, const char* platform, VQ::Uuid builderGuid,
            AssetSystem::JobStatus status, VQ::u64 jobRunKey, VQ::s64 firstFailLogTime = 0, const char* firstFailLogFile = nullptr,
            VQ::s64 lastFailLogTime = 0, const char* lastFailLogFile = nullptr, VQ::s64 lastLogTime = 0, const char* lastLogFile = nullptr,
            VQ::u32 warningCount = 0, VQ::u32 errorCount = 0);

        bool operator==(const JobDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_jobID = -1;
        VQ::s64 m_sourcePK = -1;
        VQStd::string m_jobKey;
        VQ::u32 m_fingerprint = 0;
        VQStd::string m_platform;
        VQ::Uuid m_builderGuid;
        AssetSystem::JobStatus m_status = AssetSystem::JobStatus::Queued;
        VQ::u64 m_jobRunKey = 0;
        // Not a constructor parameter, and neither is the fingerprint below: both have to be set
        // on the finished entry. The -1 default names no source as the cause of a failure.
        VQ::s64 m_failureCauseSourcePK = -1;
        VQ::u32 m_failureCauseFingerprint = 0;
        VQ::s64 m_firstFailLogTime = 0;
        VQStd::string m_firstFailLogFile;
        VQ::s64 m_lastFailLogTime = 0;
        VQStd::string m_lastFailLogFile;
        VQ::s64 m_lastLogTime = 0;
        VQStd::string m_lastLogFile;
        VQ::u32 m_errorCount = 0;
        VQ::u32 m_warningCount = 0;
    };

    struct ProductDatabaseEntry
    {
        ProductDatabaseEntry() = default;
        ProductDatabaseEntry(VQ::s64 productID, VQ::s64 jobPK, VQ::u32 subID, const char* productName, VQ::Uuid assetType,
            VQ::Uuid legacyGuid = VQ::Uuid(), VQ::u64 hash = 0, VQStd::bitset<64> flags = {});
        // Same as above without the row id, so the first number is now the job. Integers convert
        // silently between these types, which makes the position of jobPK and subID worth checking
        // at each call.
        ProductDatabaseEntry(VQ::s64 jobPK, VQ::u32 subID, const char* productName, VQ::Uuid assetType, VQ::Uuid legacyGuid = VQ::Uuid(),
            VQ::u64 hash = 0, VQStd::bitset<64> flags = {});

        bool operator==(const ProductDatabaseEntry& other) const;
        //! The same product of the same job, whatever its content hash and flags.
        bool IsSameLogicalProductAs(const ProductDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_productID = -1;
        VQ::s64 m_jobPK = -1;
        // Identifies a product only together with its job, which is why QueryProductByJobIDSubID
        // takes both.
        VQ::u32 m_subID = 0;
        VQStd::string m_productName;
        VQ::Uuid m_assetType;
        VQ::Uuid m_legacyGuid;
        VQ::u64 m_hash = 0;
        VQStd::bitset<64> m_flags;
    };

    // A further sub id of one product. A product can have several, so they are rows of their own,
    // and CombinedDatabaseEntry gathers them in a vector.
    struct LegacySubIDsEntry
    {
        LegacySubIDsEntry() = default;
        LegacySubIDsEntry(VQ::s64 subIDsEntryID, VQ::s64 productPK, VQ::u32 subID);
        // Told apart from the constructor above only by its argument count: two numbers are
        // product and sub id, three start with the row id.
        LegacySubIDsEntry(VQ::s64 productPK, VQ::u32 subID);

        bool operator==(const LegacySubIDsEntry& other) const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_subIDsEntryID = -1;
        VQ::s64 m_productPK = -1;
        VQ::u32 m_subID = 0;
    };

    // The target is named by source GUID and sub id, not by a product row id, so the entry does
    // not depend on the target's m_productID. m_productPK is the product that has the dependency.
    struct ProductDependencyDatabaseEntry
    {
        //! Carried through as the asset processor writes it.
        enum class DependencyType : VQ::u32
        {
            // The following values count up from here, 1 for ExclusionDependency and 2 for
            // UnresolvedProductDependency. They have to stay equal to the stored numbers, so
            // inserting an enumerator in between would change the meaning of rows already written.
            ProductDep = 0,
            ExclusionDependency,
            UnresolvedProductDependency,
        };

        ProductDependencyDatabaseEntry() = default;
        ProductDependencyDatabaseEntry(VQ::s64 productDependencyID, VQ::s64 productPK, VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubID,
            VQStd::bitset<64> dependencyFlags, const VQStd::string& platform, const VQStd::string& unresolvedPath,
            DependencyType dependencyType, VQ::u32 fromAssetId);
        // Not just the constructor above without its id: fromAssetId moves ahead of the path so
        // that the path and type can have defaults. In both, platform comes before unresolvedPath,
        // the reverse of the field order, and the two strings can be swapped unnoticed.
        ProductDependencyDatabaseEntry(VQ::s64 productPK, VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubID,
            VQStd::bitset<64> dependencyFlags, const VQStd::string& platform, VQ::u32 fromAssetId, const VQStd::string& unresolvedPath = "",
            DependencyType dependencyType = DependencyType::ProductDep);

        bool operator==(const ProductDependencyDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_productDependencyID = -1;
        VQ::s64 m_productPK = -1;
        VQ::Uuid m_dependencySourceGuid;
        VQ::u32 m_dependencySubID = 0;
        VQStd::bitset<64> m_dependencyFlags;
        VQStd::string m_unresolvedPath;
        VQStd::string m_platform;
        DependencyType m_dependencyType = DependencyType::ProductDep;
        VQ::u32 m_fromAssetId = 0;
    };

    struct MissingProductDependencyDatabaseEntry
    {
        MissingProductDependencyDatabaseEntry() = default;
        // Several neighbouring parameters are strings, so only their order tells scanner id,
        // scanner version and file fingerprint apart.
        MissingProductDependencyDatabaseEntry(VQ::s64 missingProductDependencyId, VQ::s64 productPK, const VQStd::string& scannerId,
            const VQStd::string& scannerVersion, const VQStd::string& sourceFileFingerprint, VQ::Uuid dependencySourceGuid,
            VQ::u32 dependencySubId, const VQStd::string& missingDependencyString, const VQStd::string& lastScanTime,
            VQ::u64 scanTimeSecondsSinceEpoch);
        MissingProductDependencyDatabaseEntry(VQ::s64 productPK, const VQStd::string& scannerId, const VQStd::string& scannerVersion,
            const VQStd::string& sourceFileFingerprint, VQ::Uuid dependencySourceGuid, VQ::u32 dependencySubId,
            const VQStd::string& missingDependencyString, const VQStd::string& lastScanTime, VQ::u64 scanTimeSecondsSinceEpoch);

        bool operator==(const MissingProductDependencyDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_missingProductDependencyId = -1;
        VQ::s64 m_productPK = -1;
        VQStd::string m_scannerId;
        VQStd::string m_scannerVersion;
        VQStd::string m_sourceFileFingerprint;
        VQ::Uuid m_dependencySourceGuid;
        VQ::u32 m_dependencySubId = 0;
        VQStd::string m_missingDependencyString;
        // The scan time is held twice, as text here and as a count of seconds below. The number is
        // the one to use for ordering or arithmetic.
        VQStd::string m_lastScanTime;
        VQ::u64 m_scanTimeSecondsSinceEpoch = 0;
    };

    // Declares no constructor, so it can be filled with a braced list in field order. Reordering
    // the fields would change what such a list means.
    struct FileDatabaseEntry
    {
        bool operator==(const FileDatabaseEntry& other) const;
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQ::s64 m_fileID = -1;
        VQ::s64 m_scanFolderPK = -1;
        VQStd::string m_fileName;
        int m_isFolder = 0;
        VQ::u64 m_modTime = 0;
        VQ::u64 m_hash = 0;
    };

    // Has no numeric row id; m_statName is what tells one statistic from another. Like
    // FileDatabaseEntry it has no constructor and depends on field order in braced lists.
    struct StatDatabaseEntry
    {
        bool operator==(const StatDatabaseEntry& other) const;
        bool operator!=(const StatDatabaseEntry& other) const { return !(*this == other); }
        VQStd::string ToString() const;
        SQLite::BoundColumnSet GetColumns();

        VQStd::string m_statName;
        VQ::s64 m_statValue = 0;
        VQ::s64 m_lastLogTime = 0;
    };

    //! A source row joined with its scan folder.
    struct SourceAndScanFolderDatabaseEntry
        : ScanFolderDatabaseEntry
        , SourceDatabaseEntry
    {
        // Declared here because both bases have a GetColumns and an unqualified call would be
        // ambiguous. Only the scan folder base has operator==, so == on two of these compares
        // portable keys and says nothing about the sources.
        SQLite::BoundColumnSet GetColumns();
    };

    //! One product with its job, source and scan folder.
    struct CombinedDatabaseEntry
        : ScanFolderDatabaseEntry
        , SourceDatabaseEntry
        , JobDatabaseEntry
        , ProductDatabaseEntry
    {
        //! Filled by the combined queries only when asked; not read by the column set.
        VQStd::vector<LegacySubIDsEntry> m_legacySubIDs;

        // Hides the four GetColumns of the bases, which would be ambiguous otherwise. ToString is
        // not redeclared, so a call has to name its base, as in
        // entry.ProductDatabaseEntry::ToString(). The same goes for operator==, which three of the
        // bases declare.
        SQLite::BoundColumnSet GetColumns();
    };
} // namespace VqToolsFramework::AssetDatabase
