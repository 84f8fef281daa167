// Costs of the framework's generic asset handler: saving and loading one
// benchmark asset in memory in each object-stream form, and loading a set of
// such product files through the asset manager and the IO streamer, the work
// the asset benchmark commands time. Throughput is in bytes of stream.

#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Task/TaskExecutor.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using namespace VqFramework;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetId;

    using Handler = GenericAssetHandler<BenchmarkAsset>;

    //! Product files by id, read through the streamer.
    class FileCatalog
        : public VQ::Data::AssetCatalog
        , public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // The catalog answers bus requests for exactly as long as it exists: it connects here and
        // the destructor disconnects, so no request can reach a destroyed object.
        FileCatalog() { BusConnect(); }
        ~FileCatalog() override { BusDisconnect(); }

        // An id that is not in the map gives back a default-constructed info, which is how a
        // caller learns that the asset is unknown. For a known id the size is read from disk on
        // every call, so the file must still exist: this form of file_size throws when it does
        // not.
        VQ::Data::AssetInfo GetAssetInfoById(const AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            auto it = m_files.find(id);
            if (it != m_files.end())
            {
                info.m_assetId = id;
                info.m_assetType = BenchmarkAsset::RTTI_Type();
                info.m_relativePath = std::filesystem::path(it->second).filename().string().c_str();
                info.m_sizeBytes = std::filesystem::file_size(it->second);
            }
            return info;
        }
        // The stream name is the full path, because the streamer opens the file by it, while
        // GetAssetInfoById reports just the file name. The length is that of the whole file, since
        // each product file holds a single asset.
        VQ::Data::AssetStreamInfo GetStreamInfoForLoad(const AssetId& id, const VQ::Data::AssetType&) override
        {
            VQ::Data::AssetStreamInfo info;
            auto it = m_files.find(id);
            if (it != m_files.end())
            {
                info.m_streamName = it->second.c_str();
                info.m_dataLen = std::filesystem::file_size(it->second);
            }
            return info;
        }
        // Full path of each product file. LoadThroughManager fills it before it queues a load. No
        // lock guards it, so change it only while no load is under way.
        std::map<AssetId, std::string> m_files;
    };

    //! The asset system the tool runs on, with the four handlers of the custom asset type component.
    struct AssetSystem
    {
        // Built from the bottom up: job manager, job context, task executor and streamer exist and
        // are published globally before the asset manager is created, and the catalog and handler
        // come after the manager they register with.
        AssetSystem()
        {
            VQ::JobManagerDesc desc;
            desc.m_jobManagerName = "Asset benchmark jobs";
            // One descriptor per worker, so the size of this vector sets the number of job
            // threads.
            desc.m_workerThreads.resize(4);
            m_jobManager = std::make_unique<VQ::JobManager>(desc);
            m_jobContext = std::make_unique<VQ::JobContext>(*m_jobManager);
            VQ::JobContext::SetGlobalContext(m_jobContext.get());
            m_executor = std::make_unique<VQ::TaskExecutor>(4);
            VQ::TaskExecutor::SetInstance(m_executor.get());
            auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(8);
            m_streamer = std::make_unique<VQ::IO::Streamer>(
                VQStd::thread_desc{}, VQStd::make_unique<VQ::IO::Scheduler>(drive, 8, 16, 4 * 1024 * 1024));
            // The interface gets a raw pointer while m_streamer keeps ownership, so the destructor
            // must unregister it before it releases the streamer.
            VQ::Interface<VQ::IO::IStreamer>::Register(m_streamer.get());

            // Reflection has to fill the context before a handler works with it. The handlers the
            // benchmarks build for themselves use this same context.
            AssetData::Reflect(&m_context);
            CustomAssetTypeComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterCatalog(&m_catalog, BenchmarkAsset::RTTI_Type());
            // This is the handler behind every load made through the manager. It is built with the
            // binary form, yet LoadThroughManager also reads its xml and json files through it.
            m_handler = std::make_unique<Handler>("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context, VQ::DataStream::StreamBinary);
            m_handler->Register();

            // The process id in the name keeps two runs on one machine from writing to, or
            // removing, each other's files.
            m_folder = std::filesystem::temp_directory_path() / ("vq_asset_benchmark_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
        }
        // Takes the system down in the reverse order. The handler goes while the asset manager
        // still exists, and each global pointer is cleared before the object behind it is
        // released. The folder goes last, when nothing is left that could be reading from it.
        ~AssetSystem()
        {
            VQ::Data::AssetManager::Instance().UnregisterCatalog(&m_catalog);
            m_handler.reset();
            VQ::Data::AssetManager::Destroy();
            VQ::Interface<VQ::IO::IStreamer>::Unregister(m_streamer.get());
            m_streamer.reset();
            VQ::TaskExecutor::SetInstance(nullptr);
            m_executor.reset();
            VQ::JobContext::SetGlobalContext(nullptr);
            m_jobContext.reset();
            m_jobManager.reset();
            std::filesystem::remove_all(m_folder);
        }

        std::unique_ptr<VQ::JobManager> m_jobManager;
        std::unique_ptr<VQ::JobContext> m_jobContext;
        std::unique_ptr<VQ::TaskExecutor> m_executor;
        std::unique_ptr<VQ::IO::Streamer> m_streamer;
        VQ::SerializeContext m_context;
        // The context and the catalog are plain members, so they outlive the destructor's body and
        // remain valid while the handler and the manager are torn down there.
        FileCatalog m_catalog;
        std::unique_ptr<Handler> m_handler;
        std::filesystem::path m_folder;
    };

    // Points to the local object in main and owns nothing. The benchmarks use it without a check,
    // so it must be set before they run.
    AssetSystem* g_system = nullptr;

    // Every value other than xml and json counts as binary. Besides labelling results, the name
    // becomes part of the product file names and so keeps the forms' files apart.
    const char* FormName(VQ::DataStream::StreamType form)
    {
        switch (form)
        {
        case VQ::DataStream::StreamXml:
            return "xml";
        case VQ::DataStream::StreamJson:
            return "json";
        default:
            return "binary";
        }
    }

    //! A benchmark asset with a buffer of the size and a few dependencies, as a generator makes them.
    BenchmarkAsset* MakeAsset(std::size_t bufferSize)
    {
        // The callers pass this raw pointer straight to an Asset and never delete it themselves.
        auto* asset = new BenchmarkAsset();
        asset->m_bufferSize = bufferSize;
        asset->m_buffer.resize(bufferSize);
        for (std::size_t i = 0; i < bufferSize; ++i)
        {
            // The cast keeps the low eight bits: i = 0, 1, 2 give 7, 138 and 13 (269 - 256). As
            // 131 is odd, all 256 byte values occur before the pattern repeats, and each run saves
            // the same content.
            asset->m_buffer[i] = static_cast<VQ::u8>(i * 131 + 7);
        }
        for (int i = 0; i < 4; ++i)
        {
            // The ids are derived from the names "dependency0" to "dependency3", so they are the
            // same in every asset. The catalog never gets an entry for them; they are there to be
            // written and read as references.
            asset->m_assetReferences.emplace_back(
                AssetId(VQ::Uuid::CreateName(("dependency" + std::to_string(i)).c_str()), 0), BenchmarkAsset::RTTI_Type(), "dependency.benchmark");
        }
        return asset;
    }

    // The form of the bytes is the one the given handler was built with. Both load benchmarks call
    // this before their timed loop, so saving does not count towards loading.
    VQStd::vector<VQ::u8> Saved(Handler& handler, std::size_t bufferSize)
    {
        const Asset<AssetData> asset(MakeAsset(bufferSize), VQ::Data::AssetLoadBehavior::Default);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        handler.SaveAssetData(asset, &out);
        return bytes;
    }

    void SaveInMemory(benchmark::State& state)
    {
        const auto form = static_cast<VQ::DataStream::StreamType>(state.range(0));
        const auto bufferSize = static_cast<std::size_t>(state.range(1));
        // A handler of its own, because the form is fixed at construction and changes with the
        // arguments. It is never registered, so the one in AssetSystem stays in charge of the
        // manager's loads.
        Handler handler("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &g_system->m_context, form);
        const Asset<AssetData> asset(MakeAsset(bufferSize), VQ::Data::AssetLoadBehavior::Default);
        VQStd::vector<VQ::u8> bytes;
        for (auto _ : state)
        {
            // Clearing makes each save start from an empty stream, so the size after the loop is
            // that of one asset. The capacity stays, so later rounds need not grow the vector
            // again.
            bytes.clear();
            VQ::IO::ByteContainerStream out(&bytes);
            if (!handler.SaveAssetData(asset, &out))
            {
                // SkipWithError does not leave the loop by itself, hence the break.
                state.SkipWithError("save failed");
                break;
            }
        }
        state.SetLabel(FormName(form));
        // Bytes written, not the asset's buffer size: the two differ by form, and "stream_bytes"
        // shows by how much.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
        state.counters["stream_bytes"] = static_cast<double>(bytes.size());
    }

    void LoadInMemory(benchmark::State& state)
    {
        const auto form = static_cast<VQ::DataStream::StreamType>(state.range(0));
        const auto bufferSize = static_cast<std::size_t>(state.range(1));
        Handler handler("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &g_system->m_context, form);
        const VQStd::vector<VQ::u8> bytes = Saved(handler, bufferSize);
        // Every round loads into this one asset, so creating the asset is not part of the time.
        const Asset<AssetData> asset(new BenchmarkAsset(), VQ::Data::AssetLoadBehavior::Default);
        // The filter keeps the asset's four references from starting loads of their own, which
        // leaves the reading of this one stream to be measured.
        const VQ::Data::AssetFilterCB noLoading = &VQ::Data::AssetFilterNoAssetLoading;
        for (auto _ : state)
        {
            // A load reads its stream to the end, so each round needs a new one. Making and
            // opening it is therefore included in the time.
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(bytes);
            if (handler.LoadAssetData(asset, stream, noLoading) != VQ::Data::AssetHandler::LoadResult::LoadComplete)
            {
                state.SkipWithError("load failed");
                break;
            }
        }
        state.SetLabel(FormName(form));
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
        state.counters["stream_bytes"] = static_cast<double>(bytes.size());
    }

    //! Loads 100 product files through the manager, as one run of the asset benchmark does, and lets them go.
    void LoadThroughManager(benchmark::State& state)
    {
        const auto form = static_cast<VQ::DataStream::StreamType>(state.range(0));
        const auto bufferSize = static_cast<std::size_t>(state.range(1));
        constexpr int kAssets = 100;
        Handler writer("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &g_system->m_context, form);
        const VQStd::vector<VQ::u8> bytes = Saved(writer, bufferSize);
        std::vector<AssetId> ids;
        // The library may call this function several times while it looks for an iteration count.
        // Each call starts from an empty map and writes the same names again, so the ids stay the
        // same too.
        g_system->m_catalog.m_files.clear();
        for (int i = 0; i < kAssets; ++i)
        {
            const std::string name = std::string(FormName(form)) + "_" + std::to_string(bufferSize) + "_" + std::to_string(i) + ".benchmark";
            const std::string path = (g_system->m_folder / name).string();
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before anything asks for its size or loads it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // The id comes from the file name, such as "json_65536_7.benchmark", so each
            // combination of form, size and index has its own.
            ids.emplace_back(VQ::Uuid::CreateName(name.c_str()), 0);
            g_system->m_catalog.m_files[ids.back()] = path;
        }
        VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
        int failed = 0;
        for (auto _ : state)
        {
            std::vector<Asset<AssetData>> loads;
            loads.reserve(kAssets);
            for (const AssetId& id : ids)
            {
                // All hundred loads are queued before the first wait, so they can overlap; waiting
                // inside this loop would time them one after another.
                loads.push_back(manager.GetAsset(id, BenchmarkAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::QueueLoad));
            }
            for (const Asset<AssetData>& load : loads)
            {
                // A failure is only counted here, so the remaining loads of the round are still
                // waited for. The error is reported after the timed loop.
                failed += manager.BlockUntilLoadComplete(load) == VQ::Data::AssetStatus::Error ? 1 : 0;
            }
            // Drops the references held here. If they were kept, the next round could be handed
            // assets that are already loaded and would not read the files. Dispatching then runs
            // the events the manager has queued before the next round begins.
            loads.clear();
            VQ::Data::AssetManager::DispatchEvents();
        }
        if (failed > 0)
        {
            state.SkipWithError("loads failed");
        }
        state.SetLabel(FormName(form));
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAssets);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAssets * static_cast<int64_t>(bytes.size()));
    }

    // Registers six runs, each form with each size. The form numbers are cast straight to
    // StreamType by the benchmarks, so they must match that enumeration's values.
    void Forms(benchmark::internal::Benchmark* benchmark)
    {
        for (int form : { 0, 1, 2 })
        {
            for (int size : { 1024, 65536 })
            {
                benchmark->Args({ form, size });
            }
        }
    }

    // These lines only register the functions during static initialization. Nothing runs until
    // main has set g_system.
    BENCHMARK(SaveInMemory)->Apply(Forms);
    BENCHMARK(LoadInMemory)->Apply(Forms);
    // Most of the work happens on other threads, so wall time is used; the CPU time of the calling
    // thread would miss it.
    BENCHMARK(LoadThroughManager)->Apply(Forms)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv. Whatever is left is reported and ends the
    // program before any thread or folder has been created.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    AssetSystem system;
    g_system = &system;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_system = nullptr;
    return 0;
}
