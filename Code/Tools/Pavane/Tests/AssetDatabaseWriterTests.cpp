#include <AssetDatabaseWriter.h>
#include <JobHistory.h>
#include <ProductCatalog.h>

#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <Tests/Common/RecordingTrace.h>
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
} // namespace
