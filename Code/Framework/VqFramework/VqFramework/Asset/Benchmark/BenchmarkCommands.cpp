#include <VqFramework/Asset/Benchmark/BenchmarkCommands.h>

#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/parallel/thread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VqFramework
{
    // The benchmark assets are reflected here, beside the commands, so that every
    // program that reflects them also links the commands, which register
    // themselves with the console during static initialisation.
    void BenchmarkSettingsAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BenchmarkSettingsAsset, VQ::Data::AssetData>()
                ->Version(0)
                ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor), true)
                ->Field("PrimaryAssetByteSize", &BenchmarkSettingsAsset::m_primaryAssetByteSize)
                ->Field("DependentAssetByteSize", &BenchmarkSettingsAsset::m_dependentAssetByteSize)
                ->Field("DependencyDepth", &BenchmarkSettingsAsset::m_dependencyDepth)
                ->Field("NumAssetsPerDependency", &BenchmarkSettingsAsset::m_numAssetsPerDependency)
                ->Field("AssetStorageType", &BenchmarkSettingsAsset::m_assetStorageType);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<BenchmarkSettingsAsset>("Benchmark Settings Asset", "Settings file for generating assets for benchmark purposes")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->DataElement(0, &BenchmarkSettingsAsset::m_primaryAssetByteSize, "Asset Buffer Size",
                        "Size of the test buffer in the primary asset in bytes")
                    ->DataElement(0, &BenchmarkSettingsAsset::m_dependentAssetByteSize, "Dependent Asset Buffer Size",
                        "Size of the test buffer in each dependent asset in bytes")
                    ->DataElement(0, &BenchmarkSettingsAsset::m_dependencyDepth, "Dependency Depth", "Depth of the asset dependency tree")
                    ->DataElement(0, &BenchmarkSettingsAsset::m_numAssetsPerDependency, "Assets Per Dependency",
                        "Number of assets to generate for each dependency in the tree")
                    ->DataElement(VQ::Crc32("ComboBox"), &BenchmarkSettingsAsset::m_assetStorageType, "Asset Storage",
                        "Serializaton format to use for each asset (binary, text)")
                    ->EnumAttribute(VQ::DataStream::StreamBinary, "Binary")
                    ->EnumAttribute(VQ::DataStream::StreamXml, "XML")
                    ->EnumAttribute(VQ::DataStream::StreamJson, "JSON");
            }
        }
    }

    void BenchmarkAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The dependencies are typed references, stored like every asset reference: id, type, hint, load behaviour.
            using Reference = VQ::Data::Asset<BenchmarkAsset>;
            if (serialize->IsRemovingReflection() || !serialize->FindClassData(VQ::VqTypeInfo<Reference>::Uuid()))
            {
                serialize->Class<Reference>()->Version(3)->Serializer(&VQ::AssetSerializer::s_serializer);
            }
            serialize->Class<BenchmarkAsset, VQ::Data::AssetData>()
                ->Version(0)
                ->Field("BufferSize", &BenchmarkAsset::m_bufferSize)
                ->Field("Buffer", &BenchmarkAsset::m_buffer)
                ->Field("Dependencies", &BenchmarkAsset::m_assetReferences);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<BenchmarkAsset>("Benchmark Asset", "Generated benchmark asset")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->DataElement(0, &BenchmarkAsset::m_bufferSize, "Buffer Size", "Size of the buffer in bytes")
                    ->DataElement(0, &BenchmarkAsset::m_buffer, "Buffer", "Aribtrary data buffer")
                    ->DataElement(0, &BenchmarkAsset::m_assetReferences, "Dependencies", "Asset dependencies to load with this asset");
            }
        }
    }
} // namespace VqFramework

namespace VqFramework::AssetBenchmark
{
    VQ_CVAR(VQ::u32, benchmarkLoadAssetTimeoutMs, 20000, nullptr, VQ::ConsoleFunctorFlags::Null,
        "Timeout value for BenchmarkLoadAsset* commands, in milliseconds");
    VQ_CVAR(VQ::u32, benchmarkLoadAssetPollMs, 20, nullptr, VQ::ConsoleFunctorFlags::Null,
        "Sleep value for BenchmarkLoadAsset* commands between asset completion polls, in milliseconds");
    VQ_CVAR(bool, benchmarkLoadAssetDisplayProgress, false, nullptr, VQ::ConsoleFunctorFlags::Null,
        "Controls whether or not the BenchmarkLoadAsset* commands print progress messages while running");
    VQ_CVAR(VQ::CVarFixedString, benchmarkLoadAssetLogLabel, "BenchmarkLoadAsset", nullptr, VQ::ConsoleFunctorFlags::Null,
        "Provide a log label for tagging the BenchmarkLoadAsset* outputs to make it easier to distinguish different benchmark runs.");

    namespace
    {
        constexpr const char* ErrorWindow = "AssetBenchmark";
        constexpr VQ::ConsoleFunctorFlags CommandFlags = VQ::ConsoleFunctorFlags::DontDuplicate;

        AssetList& ProcessAssetList()
        {
            static AssetList s_assetList;
            return s_assetList;
        }

        //! One line under the current label, read anew for every line so that a change applies at once.
        template<class... Args>
        void PrintLabelLine(const char* format, const Args&... args)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() < 3)
            {
                return;
            }
            const VQ::CVarFixedString label = benchmarkLoadAssetLogLabel.Get();
            const VQStd::string line = VQStd::string::format(format, args...);
            VQ::Debug::ITrace::Instance().Printf(label.c_str(), "%s", line.c_str());
        }

        bool HasHandler(const VQ::Data::AssetType& assetType)
        {
            return VQ::Data::AssetManager::IsReady() && VQ::Data::AssetManager::Instance().GetHandler(assetType) != nullptr;
        }

        VQStd::string TypeText(const VQ::Data::AssetType& assetType)
        {
            return assetType.ToFixedString().c_str();
        }

        //! Every asset of the catalog whose type has a handler, in enumeration order.
        AssetList CatalogAssetsWithHandlers()
        {
            AssetList assets;
            VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::EnumerateAssets, nullptr,
                [&assets](const VQ::Data::AssetId id, const VQ::Data::AssetInfo& info)
                {
                    if (HasHandler(info.m_assetType))
                    {
                        assets.emplace_back(id, info.m_assetType);
                    }
                },
                nullptr);
            return assets;
        }

        using AssetReference = VQ::Data::Asset<VQ::Data::AssetData>;

        //! The runs in progress. A run lives on a thread nobody joins, holding assets of the manager it asks: when
        //! that manager is destroyed, each run is told to stop, and the destruction waits until every run has let go
        //! of its assets and asks the manager nothing more. Assets released later would go to no manager, or to the
        //! next one, which has no handler for them or the wrong one.
        class RunRegistry : public VQ::Data::AssetManagerNotificationBus::Handler
        {
        public:
            RunRegistry() { BusConnect(); }

            //! Entered by a run before it asks the manager anything; answers the stop it watches.
            VQ::u64 Enter()
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_holding;
                return m_stops;
            }
            //! Left by a run once it holds no asset, asks the manager nothing more and has printed its last line.
            void Leave()
            {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    --m_holding;
                }
                m_changed.notify_all();
            }
            bool Stopped(VQ::u64 entered)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_stops != entered;
            }
            //! Sleeps for the poll interval, or less when the run is told to stop; answers whether it was.
            bool SleepUnlessStopped(VQ::u64 entered, std::chrono::milliseconds interval)
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                return m_changed.wait_for(lock, interval, [this, entered] { return m_stops != entered; });
            }

            void OnAssetManagerShuttingDown() override
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_stops;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_holding == 0; });
            }

        private:
            std::mutex m_mutex;
            std::condition_variable m_changed;
            std::size_t m_holding = 0;
            VQ::u64 m_stops = 0;
        };

        RunRegistry& Runs()
        {
            // Never destroyed: a run may still end while the process exits, and the bus goes with the statics.
            static RunRegistry* const s_runs = new RunRegistry();
            return *s_runs;
        }

        struct RunCounts
        {
            std::size_t m_previouslyLoaded = 0;
            std::size_t m_newlyLoaded = 0;
            std::size_t m_errors = 0;

            std::size_t Processed() const { return m_previouslyLoaded + m_newlyLoaded + m_errors; }
        };

        //! Removes every finished entry from the pending list, keeping the order of the rest.
        void CollectFinished(VQStd::vector<AssetReference>& pending, VQStd::vector<AssetReference>& kept, RunCounts& counts)
        {
            VQStd::vector<AssetReference> stillPending;
            for (AssetReference& asset : pending)
            {
                if (!asset.GetData() || !asset.GetId().IsValid())
                {
                    PrintLabelLine("Asset %s type %s (%s) was not found", asset.GetId().ToString().c_str(), TypeText(asset.GetType()).c_str(),
                        asset.GetHint().c_str());
                    ++counts.m_errors;
                }
                else if (asset.IsReady())
                {
                    ++counts.m_newlyLoaded;
                    kept.push_back(std::move(asset));
                }
                else if (asset.IsError())
                {
                    PrintLabelLine("Asset %s type %s (%s) had an error while loading", asset.GetId().ToString().c_str(),
                        TypeText(asset.GetType()).c_str(), asset.GetHint().c_str());
                    ++counts.m_errors;
                }
                else
                {
                    stillPending.push_back(std::move(asset));
                }
            }
            pending = std::move(stillPending);
        }

        void RunBenchmark(const AssetList& assetList, bool loadSynchronously)
        {
            using Clock = std::chrono::steady_clock;
            const std::size_t requests = assetList.size();
            const Clock::time_point start = Clock::now();
            RunCounts counts;
            VQStd::vector<AssetReference> pending;
            VQStd::vector<AssetReference> kept;
            RunRegistry& runs = Runs();
            const VQ::u64 entered = runs.Enter();

            for (const auto& [assetId, assetType] : assetList)
            {
                if (runs.Stopped(entered) || !VQ::Data::AssetManager::IsReady())
                {
                    // Without a manager nothing can load: the entry ends as not found.
                    pending.emplace_back(assetId, assetType);
                    continue;
                }
                VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
                AssetReference found = manager.FindAsset(assetId, VQ::Data::AssetLoadBehavior::QueueLoad);
                if (found.IsReady())
                {
                    kept.push_back(std::move(found));
                    ++counts.m_previouslyLoaded;
                    continue;
                }
                pending.push_back(manager.GetAsset(assetId, assetType, VQ::Data::AssetLoadBehavior::QueueLoad));
                if (loadSynchronously)
                {
                    manager.BlockUntilLoadComplete(pending.back());
                }
            }

            const VQ::u32 timeoutMs = benchmarkLoadAssetTimeoutMs;
            long long elapsedMs = 0;
            bool stopped = runs.Stopped(entered);
            if (!pending.empty() && timeoutMs != 0 && !stopped)
            {
                do
                {
                    CollectFinished(pending, kept, counts);
                    elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                    if (pending.empty())
                    {
                        break;
                    }
                    if (benchmarkLoadAssetDisplayProgress)
                    {
                        PrintLabelLine("%zu / %zu processed after %lld ms", counts.Processed(), requests, elapsedMs);
                    }
                    stopped = runs.SleepUnlessStopped(entered, std::chrono::milliseconds(static_cast<VQ::u32>(benchmarkLoadAssetPollMs)));
                } while (!stopped && !pending.empty() && elapsedMs < static_cast<long long>(timeoutMs));
            }

            if (stopped)
            {
                // Loads that ended while the run was told to stop still count.
                CollectFinished(pending, kept, counts);
            }
            // The assets go back while their manager can still take them; what is printed needs only the texts.
            struct Unloaded
            {
                VQStd::string m_hint;
                VQStd::string m_id;
                VQStd::string m_type;
            };
            VQStd::vector<Unloaded> unloaded;
            for (const AssetReference& asset : pending)
            {
                unloaded.push_back({ asset.GetHint(), asset.GetId().ToString(), TypeText(asset.GetType()) });
            }
            kept.clear();
            pending.clear();

            const bool timedOut = !stopped && elapsedMs >= static_cast<long long>(timeoutMs);
            if (timedOut || stopped)
            {
                PrintLabelLine(stopped ? "Asset manager shut down, the following assets didn't load:\n"
                                       : "Request timed out, the following assets didn't load:\n");
                for (const Unloaded& asset : unloaded)
                {
                    PrintLabelLine("%s: id=%s type=%s\n", asset.m_hint.c_str(), asset.m_id.c_str(), asset.m_type.c_str());
                }
            }
            PrintLabelLine("Results: LoadRequests=%zu PreviouslyLoaded=%zu NewlyLoaded=%zu Errors=%zu TotalProcessed=%zu Time=%lld ms %s\n", requests,
                counts.m_previouslyLoaded, counts.m_newlyLoaded, counts.m_errors, counts.Processed(), elapsedMs,
                stopped ? "(asset manager shut down)" : timedOut ? "(request timed out)" : "");
            PrintLabelLine("Benchmark run complete.\n");
            // Left only now: a shutdown waiting for the runs is followed by the end of the process, and what the
            // run prints reads the console variables and the trace, which go with it.
            runs.Leave();
        }
    } // namespace

    void BenchmarkLoadAssetList(AssetList&& assetList, bool loadSynchronously)
    {
        // Listening before the run starts: connecting from the run's thread could wait on a shutdown that waits for runs.
        Runs();
        VQStd::thread runThread(VQStd::thread_desc{},
            [assets = std::move(assetList), loadSynchronously]() { RunBenchmark(assets, loadSynchronously); });
        runThread.detach();
    }

    void BenchmarkAddAssetsToList(const VQ::ConsoleCommandContainer& parameters)
    {
        bool allAdded = true;
        for (const VQStd::string_view& path : parameters)
        {
            const VQStd::string pathText(path.data(), path.size());
            VQ::Data::AssetId assetId;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                assetId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, pathText.c_str(), VQ::Data::AssetType(), false);
            VQ::Data::AssetInfo info;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
            if (!assetId.IsValid())
            {
                VQ_Error(ErrorWindow, false, "Could not find asset: %.*s", static_cast<int>(path.size()), path.data());
                allAdded = false;
            }
            else if (!HasHandler(info.m_assetType))
            {
                VQ_Error(ErrorWindow, false, "No asset handler registered for asset: %.*s", static_cast<int>(path.size()), path.data());
                allAdded = false;
            }
            else
            {
                ProcessAssetList().emplace_back(assetId, info.m_assetType);
            }
        }
        PrintLabelLine(allAdded ? "All requested assets added." : "One or more requested assets could not be added.");
    }

    void BenchmarkClearAssetList(const VQ::ConsoleCommandContainer& parameters)
    {
        VQ_UNUSED(parameters);
        ProcessAssetList().clear();
        PrintLabelLine("Benchmark asset list cleared.\n");
    }

    void BenchmarkLoadAssetList(const VQ::ConsoleCommandContainer& parameters)
    {
        BenchmarkAddAssetsToList(parameters);
        if (!ProcessAssetList().empty())
        {
            AssetList assets = std::move(ProcessAssetList());
            ProcessAssetList().clear();
            BenchmarkLoadAssetList(std::move(assets), false);
        }
    }

    void BenchmarkLoadAllAssets(const VQ::ConsoleCommandContainer& parameters)
    {
        VQ_UNUSED(parameters);
        BenchmarkLoadAssetList(CatalogAssetsWithHandlers(), false);
    }

    void BenchmarkLoadAllAssetsSynchronous(const VQ::ConsoleCommandContainer& parameters)
    {
        VQ_UNUSED(parameters);
        BenchmarkLoadAssetList(CatalogAssetsWithHandlers(), true);
    }

    const AssetList& GetBenchmarkAssetList()
    {
        return ProcessAssetList();
    }

    VQ_CONSOLEFREEFUNC(BenchmarkLoadAssetList, CommandFlags,
        "Time the loading of all the listed asset names.  This will load any assets previously added via 'BenchmarkAddAssetToList' as well as any "
        "directly listed with this command.");
    VQ_CONSOLEFREEFUNC(BenchmarkClearAssetList, CommandFlags, "Clear the list of assets to load with 'BenchmarkLoadAssetList'");
    VQ_CONSOLEFREEFUNC(BenchmarkAddAssetsToList, CommandFlags, "Add asset(s) to the list of assets to load with 'BenchmarkLoadAssetList'");
    VQ_CONSOLEFREEFUNC(BenchmarkLoadAllAssets, CommandFlags, "Time the loading of all assets in the catalog");
    VQ_CONSOLEFREEFUNC(BenchmarkLoadAllAssetsSynchronous, CommandFlags, "Time the loading of all assets in the catalog synchronously");
} // namespace VqFramework::AssetBenchmark
