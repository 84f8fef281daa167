// libFuzzer entry point for the asset database reader: any bytes, written as the
// database file, must open or be refused with a report, and every query the
// tools run must deliver rows or fail with a report, never crash. The asset
// processor writes this file; a damaged cache must not take a tool down.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    using namespace VqToolsFramework::AssetDatabase;

    class Location : public AssetDatabaseRequestsBus::Handler
    {
    public:
        Location()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "vqassetdbfuzz-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
            {
                std::abort();
            }
            m_folder = pattern;
            m_path = m_folder + "/assetdb.sqlite";
            BusConnect();
        }
        ~Location() override
        {
            BusDisconnect();
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
        bool GetAssetDatabaseLocation(VQStd::string& location) override
        {
            location = m_path.c_str();
            return true;
        }

        std::string m_folder;
        std::string m_path;
    };

    struct Setup
    {
        VqFuzz::QuietTrace m_trace;
        Location m_location;
    };

    Setup& Instance()
    {
        static Setup setup;
        return setup;
    }

    template<class Record>
    std::function<bool(Record&)> ReadAll(std::size_t& rows)
    {
        return [&rows](Record&)
        {
            // Bounded, so that a database with huge tables cannot stall a run.
            return ++rows < 10000;
        };
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup& setup = Instance();
    {
        std::ofstream file(setup.m_location.m_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A journal left beside the file would be replayed into the next input.
    std::filesystem::remove(setup.m_location.m_path + "-wal");
    std::filesystem::remove(setup.m_location.m_path + "-shm");

    AssetDatabaseConnection connection;
    if (!connection.OpenDatabase())
    {
        return 0;
    }

    std::size_t rows = 0;
    connection.QueryScanFoldersTable(ReadAll<ScanFolderDatabaseEntry>(rows));
    connection.QuerySourceAndScanfolder(ReadAll<SourceAndScanFolderDatabaseEntry>(rows));
    connection.QueryJobsTable(ReadAll<JobDatabaseEntry>(rows), VQ::Uuid(), "key", "pc", VqToolsFramework::AssetSystem::JobStatus::Completed);
    connection.QueryProductsTable(ReadAll<ProductDatabaseEntry>(rows), VQ::Uuid::CreateName("builder"));
    connection.QueryCombined(ReadAll<CombinedDatabaseEntry>(rows), VQ::Uuid(), nullptr, nullptr, VqToolsFramework::AssetSystem::JobStatus::Any, true);
    connection.QueryProductDependenciesTable([&rows](VQ::Data::AssetId&, ProductDependencyDatabaseEntry&) { return ++rows < 10000; });
    connection.QuerySourceDependencyByDependsOnSourceWildcard(VQ::Uuid(), "a/b.png", "/p/a/b.png", ReadAll<SourceFileDependencyEntry>(rows));
    connection.QueryProductDependenciesUnresolvedAdvanced(
        { "a/b.png", "c.png" }, [&rows](ProductDependencyDatabaseEntry&, const VQStd::string&) { return ++rows < 10000; });
    connection.QueryAllProductDependencies(1, ReadAll<ProductDatabaseEntry>(rows));
    connection.QueryMissingProductDependencyByProductId(1, ReadAll<MissingProductDependencyDatabaseEntry>(rows));
    connection.QueryFilesTable(ReadAll<FileDatabaseEntry>(rows));
    connection.QueryStatsTable(ReadAll<StatDatabaseEntry>(rows));
    connection.QueryBuilderInfoTable([&rows](BuilderInfoEntry&&) { return ++rows < 10000; });
    connection.QueryJobInfoByJobRunKey(1, [&rows](VqToolsFramework::AssetSystem::JobInfo&) { return ++rows < 10000; });
    return 0;
}
