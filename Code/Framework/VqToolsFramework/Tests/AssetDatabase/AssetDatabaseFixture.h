#pragma once
// A database file in the layout the asset processor writes, built in a temporary
// folder: the twelve tables the read side checks, a version row, and helpers
// to insert rows. The location bus names the file for the connection under test.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace VqTest
{
    inline constexpr const char* AssetDatabaseSchema = R"(
CREATE TABLE dbinfo(rowID INTEGER PRIMARY KEY, version INTEGER NOT NULL);
CREATE TABLE ScanFolders(ScanFolderID INTEGER PRIMARY KEY, ScanFolder TEXT, DisplayName TEXT, PortableKey TEXT, IsRoot INTEGER);
CREATE TABLE Sources(SourceID INTEGER PRIMARY KEY, ScanFolderPK INTEGER, SourceName TEXT, SourceGuid BLOB, AnalysisFingerprint TEXT);
CREATE TABLE BuilderInfo(BuilderID INTEGER PRIMARY KEY, Guid BLOB, AnalysisFingerprint TEXT);
CREATE TABLE SourceDependency(SourceDependencyID INTEGER PRIMARY KEY, BuilderGuid BLOB, SourceGuid BLOB, DependsOnSource TEXT,
    TypeOfDependency INTEGER, FromAssetId INTEGER, SubIds TEXT);
CREATE TABLE Jobs(JobID INTEGER PRIMARY KEY, SourcePK INTEGER, JobKey TEXT, Fingerprint INTEGER, Platform TEXT, BuilderGuid BLOB,
    Status INTEGER, JobRunKey INTEGER, FailureCauseSourcePK INTEGER, FailureCauseFingerprint INTEGER, FirstFailLogTime INTEGER,
    FirstFailLogFile TEXT, LastFailLogTime INTEGER, LastFailLogFile TEXT, LastLogTime INTEGER, LastLogFile TEXT,
    WarningCount INTEGER, ErrorCount INTEGER);
CREATE TABLE Products(ProductID INTEGER PRIMARY KEY, JobPK INTEGER, ProductName TEXT, SubID INTEGER, AssetType BLOB,
    LegacyGuid BLOB, Hash INTEGER, Flags INTEGER);
CREATE TABLE LegacySubIDs(LegacySubID INTEGER PRIMARY KEY, ProductPK INTEGER, SubID INTEGER);
CREATE TABLE ProductDependencies(ProductDependencyID INTEGER PRIMARY KEY, ProductPK INTEGER, DependencySourceGuid BLOB,
    DependencySubID INTEGER, DependencyFlags INTEGER, Platform TEXT, UnresolvedPath TEXT, UnresolvedDependencyType INTEGER,
    FromAssetId INTEGER);
CREATE TABLE MissingProductDependencies(MissingProductDependencyId INTEGER PRIMARY KEY, ProductPK INTEGER, ScannerId TEXT,
    ScannerVersion TEXT, SourceFileFingerprint TEXT, DependencySourceGuid BLOB, DependencySubId INTEGER,
    MissingDependencyString TEXT, LastScanTime TEXT, ScanTimeSecondsSinceEpoch INTEGER);
CREATE TABLE Files(FileID INTEGER PRIMARY KEY, ScanFolderPK INTEGER, FileName TEXT, IsFolder INTEGER, ModTime INTEGER, Hash INTEGER);
CREATE TABLE Stats(StatName TEXT PRIMARY KEY, StatValue INTEGER, LastLogTime INTEGER);
)";

    //! Writes a database file with plain SQL, independently of the code under test.
    class AssetDatabaseFile
        : public VqToolsFramework::AssetDatabase::AssetDatabaseRequestsBus::Handler
    {
    public:
        AssetDatabaseFile()
            : m_path((m_folder.Path() / "cache" / "assetdb.sqlite").string())
        {
            std::filesystem::create_directories(m_folder.Path() / "cache");
            BusConnect();
        }
        ~AssetDatabaseFile() override
        {
            BusDisconnect();
            Close();
        }

        bool GetAssetDatabaseLocation(VQStd::string& location) override
        {
            location = m_path.c_str();
            return true;
        }

        const std::string& Path() const { return m_path; }

        //! Creates the tables (optionally without one) and a version row (none when version is negative).
        void Create(int version = 40, const std::string& withoutTable = "")
        {
            Execute(AssetDatabaseSchema);
            if (!withoutTable.empty())
            {
                Execute("DROP TABLE " + withoutTable + ";");
            }
            if (version >= 0)
            {
                Execute("INSERT INTO dbinfo(version) VALUES(" + std::to_string(version) + ");");
            }
        }

        void Execute(const std::string& sql)
        {
            Open();
            char* message = nullptr;
            const int result = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
            EXPECT_EQ(result, SQLITE_OK) << (message ? message : "") << " in " << sql;
            sqlite3_free(message);
        }

        //! A 16-byte blob literal of a uuid's bytes, for inserts.
        static std::string Blob(const VQ::Uuid& uuid)
        {
            static constexpr char Digits[] = "0123456789ABCDEF";
            std::string text = "X'";
            for (VQ::u8 byte : uuid.m_data)
            {
                text += Digits[byte >> 4];
                text += Digits[byte & 0xF];
            }
            return text + "'";
        }

        void Close()
        {
            if (m_db)
            {
                sqlite3_close(m_db);
                m_db = nullptr;
            }
        }

    private:
        void Open()
        {
            if (!m_db)
            {
                ASSERT_EQ(sqlite3_open(m_path.c_str(), &m_db), SQLITE_OK);
            }
        }

        TempFolder m_folder{ "vqassetdb-" };
        std::string m_path;
        sqlite3* m_db = nullptr;
    };
} // namespace VqTest
