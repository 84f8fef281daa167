#pragma once
// The tables of the asset database in the layout of the version the tools
// read, one statement each, as the asset processor creates them. The tools
// never run these: they check that the tables exist and select from them.
// Whatever writes a database for them (the stand-in asset processor, test
// fixtures) creates its tables from this one list.

namespace VqToolsFramework::AssetDatabase
{
    inline constexpr const char* AssetDatabaseTables[] = {
        "CREATE TABLE dbinfo(rowID INTEGER PRIMARY KEY, version INTEGER NOT NULL)",
        "CREATE TABLE ScanFolders(ScanFolderID INTEGER PRIMARY KEY, ScanFolder TEXT, DisplayName TEXT, PortableKey TEXT, IsRoot INTEGER)",
        "CREATE TABLE Sources(SourceID INTEGER PRIMARY KEY, ScanFolderPK INTEGER, SourceName TEXT, SourceGuid BLOB, AnalysisFingerprint TEXT)",
        "CREATE TABLE BuilderInfo(BuilderID INTEGER PRIMARY KEY, Guid BLOB, AnalysisFingerprint TEXT)",
        "CREATE TABLE SourceDependency(SourceDependencyID INTEGER PRIMARY KEY, BuilderGuid BLOB, SourceGuid BLOB, DependsOnSource TEXT, TypeOfDependency INTEGER, FromAssetId INTEGER, SubIds TEXT)",
        "CREATE TABLE Jobs(JobID INTEGER PRIMARY KEY, SourcePK INTEGER, JobKey TEXT, Fingerprint INTEGER, Platform TEXT, BuilderGuid BLOB, Status INTEGER, JobRunKey INTEGER, FailureCauseSourcePK INTEGER, FailureCauseFingerprint INTEGER, FirstFailLogTime INTEGER, FirstFailLogFile TEXT, LastFailLogTime INTEGER, LastFailLogFile TEXT, LastLogTime INTEGER, LastLogFile TEXT, WarningCount INTEGER, ErrorCount INTEGER)",
        "CREATE TABLE Products(ProductID INTEGER PRIMARY KEY, JobPK INTEGER, ProductName TEXT, SubID INTEGER, AssetType BLOB, LegacyGuid BLOB, Hash INTEGER, Flags INTEGER)",
        "CREATE TABLE LegacySubIDs(LegacySubID INTEGER PRIMARY KEY, ProductPK INTEGER, SubID INTEGER)",
        "CREATE TABLE ProductDependencies(ProductDependencyID INTEGER PRIMARY KEY, ProductPK INTEGER, DependencySourceGuid BLOB, DependencySubID INTEGER, DependencyFlags INTEGER, Platform TEXT, UnresolvedPath TEXT, UnresolvedDependencyType INTEGER, FromAssetId INTEGER)",
        "CREATE TABLE MissingProductDependencies(MissingProductDependencyId INTEGER PRIMARY KEY, ProductPK INTEGER, ScannerId TEXT, ScannerVersion TEXT, SourceFileFingerprint TEXT, DependencySourceGuid BLOB, DependencySubId INTEGER, MissingDependencyString TEXT, LastScanTime TEXT, ScanTimeSecondsSinceEpoch INTEGER)",
        "CREATE TABLE Files(FileID INTEGER PRIMARY KEY, ScanFolderPK INTEGER, FileName TEXT, IsFolder INTEGER, ModTime INTEGER, Hash INTEGER)",
        "CREATE TABLE Stats(StatName TEXT PRIMARY KEY, StatValue INTEGER, LastLogTime INTEGER)",
    };
} // namespace VqToolsFramework::AssetDatabase
