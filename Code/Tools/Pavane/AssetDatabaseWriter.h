#pragma once
// The asset database "assetdb.sqlite" in the cache folder, in the layout the
// tools read, written from what the stand-in asset processor knows: its
// project as the one scan folder, a source and a job row for each job it ran,
// and a product row for each job that made one. The rows follow the job
// history: every change rewrites them in one transaction, before the answer
// that reports the change goes out, so a reader never sees half of one.

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <filesystem>
#include <string>

namespace Pavane
{
    class ProductCatalog;

    class AssetDatabaseWriter
    {
    public:
        static constexpr const char* FileName = "assetdb.sqlite";

        AssetDatabaseWriter(const std::filesystem::path& cacheFolder, std::filesystem::path projectRoot);

        //! Creates the database, or takes over one of the tools' version that an
        //! earlier run left, emptied of its rows. A file that is no such database
        //! is left as it is: false, with the reason, and nothing is written.
        bool Open(std::string& error);
        bool IsOpen() const { return m_connection.IsOpen(); }
        //! The file's absolute path, whether it is open or not.
        const std::filesystem::path& Path() const { return m_path; }

        //! Replaces the rows with the jobs and the catalog's products of them; false when the database is not open or a write failed.
        bool Write(const VqToolsFramework::AssetSystem::JobInfoContainer& jobs, const ProductCatalog& catalog);

    private:
        bool Replace(const VqToolsFramework::AssetSystem::JobInfoContainer& jobs, const ProductCatalog* catalog);
        bool Execute(const char* sql);
        bool HasTheToolsLayout();

        std::filesystem::path m_path;
        std::filesystem::path m_projectRoot;
        VqToolsFramework::SQLite::Connection m_connection;
    };
} // namespace Pavane
