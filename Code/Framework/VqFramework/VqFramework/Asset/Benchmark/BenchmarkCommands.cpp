#include <VqFramework/Asset/Benchmark/BenchmarkCommands.h>

#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetManagerHold.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>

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
            const VQ::Data::AssetManagerHold hold;
            VQ::Data::AssetManager* manager = hold.Get();
            return manager && manager->GetHandler(assetType) != nullptr;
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

        //! The threads of the runs, joined when they have ended and, at the latest, with the process's static objects.
        //! The runs use the console variables, the trace and the manager's holds: all of them exist before the first
        //! run makes this object, so they are destroyed after it, once every run is over.
        class Runs
        {
        public:
            Runs()
            {
                VQ_UNUSED(VQ::Debug::ITrace::Instance());
                const VQ::Data::AssetManagerHold makesTheHoldsExist;
            }
            ~Runs()
            {
                m_stopping = true;
                // Joined outside the lock: a run's listener may start another run, which is joined in turn.
                for (;;)
                {
                    std::list<Run> runs;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        runs.swap(m_runs);
                    }
                    if (runs.empty())
                    {
                        return;
                    }
                    for (Run& run : runs)
                    {
                        run.m_thread.join();
                    }
                }
            }

            template<class Work>
            void Start(Work&& work)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_runs.remove_if(
                    [](Run& run)
                    {
                        if (!run.m_ended->load())
                        {
                            return false;
                        }
                        run.m_thread.join();
                        return true;
                    });
                auto ended = std::make_shared<std::atomic<bool>>(false);
                m_runs.push_back(Run{ VQStd::thread(VQStd::thread_desc{},
                                          [work = std::forward<Work>(work), ended]() mutable
                                          {
                                              work();
                                              ended->store(true);
                                          }),
                    ended });
            }

            //! The process is ending: a run still waiting gives up.
            bool Stopping() const { return m_stopping.load(); }

        private:
            struct Run
            {
                VQStd::thread m_thread;
                std::shared_ptr<std::atomic<bool>> m_ended;
            };
            std::mutex m_mutex;
            std::list<Run> m_runs;
            std::atomic<bool> m_stopping{ false };
        };

        Runs& ProcessRuns()
        {
            static Runs s_runs;
            return s_runs;
        }

        void RunBenchmark(const AssetList& assetList, bool loadSynchronously)
        {
            using Clock = std::chrono::steady_clock;
            const std::size_t requests = assetList.size();
            const Clock::time_point start = Clock::now();
            RunCounts counts;
            // Declared before the references, so they are released while the manager is still held: its destruction
            // waits for the hold, and the run lets go as soon as it sees the manager going.
            const VQ::Data::AssetManagerHold hold;
            VQStd::vector<AssetReference> pending;
            VQStd::vector<AssetReference> kept;

            for (const auto& [assetId, assetType] : assetList)
            {
                VQ::Data::AssetManager* heldManager = hold.Get();
                if (!heldManager)
                {
                    // Without a manager nothing can load: the entry ends as not found.
                    pending.emplace_back(assetId, assetType);
                    continue;
                }
                VQ::Data::AssetManager& manager = *heldManager;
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
            if (!pending.empty() && timeoutMs != 0)
            {
                do
                {
                    CollectFinished(pending, kept, counts);
                    elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                    if (pending.empty())
                    {
                        break;
                    }
                    if (!hold.Get() || ProcessRuns().Stopping())
                    {
                        // The manager is going (its shut-down cancels the loads) or the process is: what is still
                        // loading never finishes for this run, and the manager waits for the run to let go.
                        for (const AssetReference& asset : pending)
                        {
                            PrintLabelLine("Asset %s type %s (%s) was still loading when the run was stopped", asset.GetId().ToString().c_str(),
                                TypeText(asset.GetType()).c_str(), asset.GetHint().c_str());
                            ++counts.m_errors;
                        }
                        pending.clear();
                        break;
                    }
                    if (benchmarkLoadAssetDisplayProgress)
                    {
                        PrintLabelLine("%zu / %zu processed after %lld ms", counts.Processed(), requests, elapsedMs);
                    }
                    // Woken when the manager starts going: its destruction waits for this run and should not wait
                    // out a long poll interval too.
                    hold.SleepUnlessGoing(std::chrono::milliseconds(static_cast<VQ::u32>(benchmarkLoadAssetPollMs)));
                } while (!pending.empty() && elapsedMs < static_cast<long long>(timeoutMs));
            }

            const bool timedOut = elapsedMs >= static_cast<long long>(timeoutMs);
            if (timedOut)
            {
                PrintLabelLine("Request timed out, the following assets didn't load:\n");
                for (const AssetReference& asset : pending)
                {
                    PrintLabelLine("%s: id=%s type=%s\n", asset.GetHint().c_str(), asset.GetId().ToString().c_str(), TypeText(asset.GetType()).c_str());
                }
            }
            PrintLabelLine("Results: LoadRequests=%zu PreviouslyLoaded=%zu NewlyLoaded=%zu Errors=%zu TotalProcessed=%zu Time=%lld ms %s\n", requests,
                counts.m_previouslyLoaded, counts.m_newlyLoaded, counts.m_errors, counts.Processed(), elapsedMs,
                timedOut ? "(request timed out)" : "");
            // Released before the last line, so whoever sees it knows the run holds no asset any more.
            kept.clear();
            pending.clear();
            PrintLabelLine("Benchmark run complete.\n");
        }
    } // namespace

    void BenchmarkLoadAssetList(AssetList&& assetList, bool loadSynchronously)
    {
        ProcessRuns().Start([assets = std::move(assetList), loadSynchronously]() { RunBenchmark(assets, loadSynchronously); });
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
