#include <AssetDatabaseWriter.h>
#include <JobHistory.h>
#include <ProductCatalog.h>

#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseSchema.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/TempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    //! The source names of the job rows the database file holds, read through a connection of its own.
    std::vector<std::string> StoredSources(const fs::path& file)
    {
        VqToolsFramework::SQLite::Connection reader;
        std::vector<std::string> sources;
        if (!reader.Open(VQStd::string(file.c_str()), true))
        {
            return { "(the database does not open)" };
        }
        reader.ExecuteRawSqlQuery("SELECT SourceName FROM Sources ORDER BY SourceName",
            [&sources](sqlite3_stmt* row)
            {
                sources.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)));
                return true;
            },
            {});
        reader.Close();
        return sources;
    }

    // The rows are replaced in one transaction: a disk that fills while it is committed keeps the rows
    // written before, and the writer says that this write failed, so that nobody is sent to rows that are
    // not there.
    TEST(PavaneAssetDatabase, AWriteThatCannotBeCommittedKeepsTheRowsBeforeAndFails)
    {
        const fs::path root = fs::temp_directory_path() / ("pavane_dbfull_" + std::to_string(getpid()));
        std::error_code error;
        fs::remove_all(root, error);
        fs::create_directories(root / "Cache");
        const fs::path project = root / "Robots";

        Pavane::JobHistory before(project);
        before.Record(project / "Assets/kept.usda", "pc", false);
        Pavane::JobHistory after(project);
        for (int i = 0; i < 400; ++i)
        {
            after.Record(project / ("Assets/" + std::string(200, 'n') + std::to_string(i) + ".usda"), "pc", false);
        }
        const Pavane::ProductCatalog catalog(root / "Cache");

        VqTest::RecordingTrace trace;
        Pavane::AssetDatabaseWriter database(root / "Cache", project);
        std::string reason;
        ASSERT_TRUE(database.Open(reason)) << reason;
        ASSERT_TRUE(database.Write(before.All(), catalog));
        const fs::path file = database.Path();
        ASSERT_EQ(StoredSources(file), std::vector<std::string>{ "Assets/kept.usda" });

        bool written = true;
        {
            // No file of this process may grow past the database's size now: its journal and the pages the new rows need are refused.
            VqTest::ScopedFileSizeBound full(fs::file_size(file));
            ASSERT_TRUE(full.Holds());
            written = database.Write(after.All(), catalog);
        }
        EXPECT_FALSE(written) << "a write nothing of which was stored is reported as failed";
        EXPECT_EQ(StoredSources(file), std::vector<std::string>{ "Assets/kept.usda" });

        // Once there is room again, the next write goes through.
        EXPECT_TRUE(database.Write(after.All(), catalog));
        EXPECT_EQ(StoredSources(file).size(), 400u);
        fs::remove_all(root, error);
    }

    // The version decides whether the rows are the tools' to empty. Read as the system reads a number from text, a
    // real or past 32 bits, a version such as "40abc" would pass for 40 and another program's rows would be emptied.
    TEST(PavaneAssetDatabase, OnlyAVersionStoredAsTheToolsIntegerOpensTheDatabase)
    {
        namespace Db = VqToolsFramework::AssetDatabase;
        const int current = static_cast<int>(Db::DatabaseVersion::CurrentVersion);
        const std::string text = std::to_string(current);
        struct Case
        {
            std::string m_stored; //!< SQL literal of the stored version
            bool m_opens;
        };
        const Case cases[] = {
            { text, true },
            { "'" + text + "'", true }, // the column's integer affinity stores it as the integer
            { "'" + text + "abc'", false },
            { text + ".5", false },
            { std::to_string((1ll << 32) + current), false },
            { "'abc'", false },
            { std::to_string(current + 1), false },
        };
        for (const Case& c : cases)
        {
            VqTest::TempFolder root("pavane_dbversion_");
            fs::create_directories(root.Path() / "Cache");
            Pavane::AssetDatabaseWriter database(root.Path() / "Cache", root.Path() / "Robots");
            {
                VqToolsFramework::SQLite::Connection earlier;
                ASSERT_TRUE(earlier.Open(VQStd::string(database.Path().c_str()), false));
                for (const char* table : Db::AssetDatabaseTables)
                {
                    ASSERT_TRUE(earlier.ExecuteRawSqlQuery(table, {}, {})) << table;
                }
                const std::string version = "INSERT INTO dbinfo(version) VALUES(" + c.m_stored + ")";
                ASSERT_TRUE(earlier.ExecuteRawSqlQuery(version.c_str(), {}, {})) << c.m_stored;
                ASSERT_TRUE(earlier.ExecuteRawSqlQuery("INSERT INTO Sources(ScanFolderPK, SourceName) VALUES(1, 'Assets/theirs.usda')", {}, {}));
                earlier.Close();
            }
            std::string reason;
            EXPECT_EQ(database.Open(reason), c.m_opens) << c.m_stored;
            if (c.m_opens)
            {
                EXPECT_TRUE(StoredSources(database.Path()).empty()) << c.m_stored;
            }
            else
            {
                EXPECT_NE(reason.find("is not an asset database of the tools' version; it is left as it is"), std::string::npos)
                    << c.m_stored << ": " << reason;
                EXPECT_EQ(StoredSources(database.Path()), std::vector<std::string>{ "Assets/theirs.usda" }) << c.m_stored;
            }
        }
    }
} // namespace
