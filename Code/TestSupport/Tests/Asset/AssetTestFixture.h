#pragma once
// A running asset system for the tests: job workers, a streamer over real
// files in a fresh folder, the asset manager, and a catalog and handler for a
// small text asset. Waits poll a condition with a generous limit while the
// test thread dispatches asset events, as the main thread's tick would.

#include "Common/RecordingTrace.h"

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Task/TaskExecutor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace VqAssetTest
{
    using namespace VQ::Data;

    class TextAsset : public AssetData
    {
    public:
        VQ_RTTI(TextAsset, "{3C0C4E8B-8E4D-4D55-9B5B-1F5D7C1A2B01}", AssetData)
        explicit TextAsset(const AssetId& id = AssetId())
            : AssetData(id)
        {
            ++s_live;
        }
        ~TextAsset() override { --s_live; }
        std::string m_text;
        //! Text data alive now: data a manager or its last holder lost shows as one more, data destroyed twice as one less.
        static inline std::atomic<int> s_live{ 0 };
    };

    //! Data of a type no handler of the fixture knows. Counts its live instances, so a test sees whether data
    //! let go of was destroyed.
    class OtherAsset : public AssetData
    {
    public:
        VQ_RTTI(OtherAsset, "{8E0A7F53-2C4B-4E61-9D3A-5B7C1E9F0A24}", AssetData)
        template<class... Args>
        explicit OtherAsset(Args&&... args)
            : AssetData(std::forward<Args>(args)...)
        {
            ++s_live;
        }
        ~OtherAsset() override { --s_live; }
        static inline std::atomic<int> s_live{ 0 };
    };

    //! Frees the other type's data when its last holder lets it go, as a real handler would; loads nothing.
    class OtherAssetHandler : public VQ::Data::AssetHandler
    {
    public:
        AssetData* CreateAsset(const AssetId& id, const AssetType&) override { return new OtherAsset(id); }
        void DestroyAsset(AssetData* ptr) override { delete ptr; }
        void GetHandledAssetTypes(AssetTypeList& types) override { types.push_back(OtherAsset::RTTI_Type()); }
        LoadResult LoadAssetData(const Asset<AssetData>&, std::shared_ptr<AssetDataStream>, const AssetFilterCB&) override
        {
            return LoadResult::Error;
        }
    };

    //! Loads a text asset's bytes as its text; text "fail" loads as an error. Counts what it does.
    class TextAssetHandler : public VQ::Data::AssetHandler
    {
    public:
        AssetData* CreateAsset(const AssetId& id, const AssetType&) override
        {
            ++m_created;
            auto* data = new TextAsset();
            VQ_UNUSED(id);
            return data;
        }
        void DestroyAsset(AssetData* ptr) override
        {
            ++m_destroyed;
            delete ptr;
        }
        void GetHandledAssetTypes(AssetTypeList& types) override { types.push_back(TextAsset::RTTI_Type()); }
        LoadResult LoadAssetData(const Asset<AssetData>& asset, std::shared_ptr<AssetDataStream> stream, const AssetFilterCB& filter) override
        {
            ++m_loads;
            m_lastThread = std::this_thread::get_id();
            if (m_loadDelay.count() > 0)
            {
                std::this_thread::sleep_for(m_loadDelay);
            }
            std::string text(static_cast<std::size_t>(stream->GetLength()), '\0');
            const VQ::u64 read = stream->Read(text.size(), text.data());
            // "ref:name" refers to the asset named name, as a reference met while reading would.
            if (filter && text.rfind("ref:", 0) == 0)
            {
                const AssetId referenced(VQ::Uuid::CreateName(text.substr(4).c_str()), 0);
                m_lastFilterAnswer = filter(AssetFilterInfo(referenced, asset.GetType(), AssetLoadBehavior::QueueLoad)) ? 1 : 0;
            }
            static_cast<TextAsset*>(asset.GetData())->m_text = text.substr(0, static_cast<std::size_t>(read));
            return text == "fail" ? LoadResult::Error : LoadResult::LoadComplete;
        }
        bool SaveAssetData(const Asset<AssetData>& asset, VQ::IO::GenericStream* stream) override
        {
            ++m_saves;
            if (m_saveHook)
            {
                m_saveHook();
            }
            const std::string& text = static_cast<TextAsset*>(asset.GetData())->m_text;
            return stream && stream->IsOpen() && stream->Write(text.size(), text.data()) == text.size();
        }

        std::atomic<int> m_created{ 0 };
        std::atomic<int> m_destroyed{ 0 };
        std::atomic<int> m_loads{ 0 };
        std::atomic<int> m_saves{ 0 };
        std::atomic<int> m_lastFilterAnswer{ -1 };
        std::chrono::milliseconds m_loadDelay{ 0 };
        //! Runs on the saving worker before the data is written; set only while no save runs.
        std::function<void()> m_saveHook;
        std::atomic<std::thread::id> m_lastThread;
    };

    //! Knows the assets the test adds: their files, types and dependencies.
    class TestCatalog
        : public VQ::Data::AssetCatalog
        , public AssetCatalogRequestBus::Handler
    {
    public:
        struct Entry
        {
            std::string m_path;
            AssetType m_type;
            VQStd::vector<ProductDependency> m_dependencies;
            std::string m_productPath; //!< the cache-relative path; the file name when empty
        };

        TestCatalog() { BusConnect(); }
        ~TestCatalog() override { BusDisconnect(); }

        void Add(const AssetId& id, const std::string& path, const AssetType& type)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries[id] = Entry{ path, type, {}, {} };
        }
        //! An entry known by a cache-relative path with folders, as the product folders of a real cache.
        void AddAt(const AssetId& id, const std::string& productPath, const std::string& path, const AssetType& type)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries[id] = Entry{ path, type, {}, productPath };
        }
        void AddDependency(const AssetId& id, const AssetId& dependency, AssetLoadBehavior behavior)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries[id].m_dependencies.emplace_back(dependency, ProductDependencyInfo::CreateFlags(behavior));
        }

        AssetStreamInfo GetStreamInfoForLoad(const AssetId& id, const AssetType&) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            AssetStreamInfo info;
            auto it = m_entries.find(id);
            if (it != m_entries.end() && std::filesystem::exists(it->second.m_path))
            {
                info.m_streamName = it->second.m_path.c_str();
                info.m_dataLen = std::filesystem::file_size(it->second.m_path);
            }
            return info;
        }
        AssetStreamInfo GetStreamInfoForSave(const AssetId& id, const AssetType&) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            AssetStreamInfo info;
            auto it = m_entries.find(id);
            if (it != m_entries.end())
            {
                info.m_streamName = (it->second.m_path + ".saved").c_str();
                info.m_streamFlags = static_cast<VQ::u32>(VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary);
            }
            return info;
        }

        //! Called with the id at the start of each GetAssetInfoById, on the asking thread, before any lock is taken.
        void SetAssetInfoHook(std::function<void(const AssetId&)> hook)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_assetInfoHook = std::move(hook);
        }

        AssetInfo GetAssetInfoById(const AssetId& id) override
        {
            std::function<void(const AssetId&)> hook;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                hook = m_assetInfoHook;
            }
            if (hook)
            {
                hook(id);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            AssetInfo info;
            auto it = m_entries.find(id);
            if (it != m_entries.end())
            {
                info.m_assetId = id;
                info.m_assetType = it->second.m_type;
                info.m_relativePath = ProductPath(it->second).c_str();
            }
            return info;
        }
        VQStd::string GetAssetPathById(const AssetId& id) override { return GetAssetInfoById(id).m_relativePath; }
        //! By the path GetAssetInfoById names the products with.
        AssetId GetAssetIdByPath(const char* path, const AssetType&, bool) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& [id, entry] : m_entries)
            {
                if (path && ProductPath(entry) == path)
                {
                    return id;
                }
            }
            return {};
        }
        void EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB) override
        {
            if (beginCB)
            {
                beginCB();
            }
            std::vector<AssetId> ids;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& entry : m_entries)
                {
                    ids.push_back(entry.first);
                }
            }
            for (const AssetId& id : ids)
            {
                if (enumerateCB)
                {
                    enumerateCB(id, GetAssetInfoById(id));
                }
            }
            if (endCB)
            {
                endCB();
            }
        }
        void EnableCatalogForAsset(const AssetType& type) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_enabledTypes.push_back(type);
        }
        void AddExtension(const char* extension) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_extensions.push_back(extension);
        }
        std::vector<AssetType> EnabledTypes()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_enabledTypes;
        }
        std::vector<std::string> Extensions()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_extensions;
        }

        ProductDependencyOutcome GetDirectProductDependencies(const AssetId& id) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_entries.find(id);
            return it == m_entries.end() ? ProductDependencyOutcome::Failure("unknown") : ProductDependencyOutcome::Success(it->second.m_dependencies);
        }
        ProductDependencyOutcome GetAllProductDependencies(const AssetId& id) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ProductDependencyList all;
            Collect(id, all, nullptr, nullptr);
            return ProductDependencyOutcome::Success(all);
        }
        ProductDependencyOutcome GetLoadBehaviorProductDependencies(
            const AssetId& id, VQStd::unordered_set<AssetId>& noloadSet, PreloadAssetListType& preloadList) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ProductDependencyList all;
            Collect(id, all, &noloadSet, &preloadList);
            return ProductDependencyOutcome::Success(all);
        }

    private:
        static std::string ProductPath(const Entry& entry)
        {
            return entry.m_productPath.empty() ? std::filesystem::path(entry.m_path).filename().string() : entry.m_productPath;
        }

        void Collect(const AssetId& id, ProductDependencyList& out, VQStd::unordered_set<AssetId>* noload, PreloadAssetListType* preloads)
        {
            auto it = m_entries.find(id);
            if (it == m_entries.end())
            {
                return;
            }
            for (const ProductDependency& dependency : it->second.m_dependencies)
            {
                const AssetLoadBehavior behavior = ProductDependencyInfo::LoadBehaviorFromFlags(dependency.m_flags);
                if (noload && behavior == AssetLoadBehavior::NoLoad)
                {
                    noload->insert(dependency.m_assetId);
                    continue;
                }
                if (preloads && behavior == AssetLoadBehavior::PreLoad)
                {
                    (*preloads)[id].insert(dependency.m_assetId);
                }
                bool seen = false;
                for (const ProductDependency& existing : out)
                {
                    seen = seen || existing.m_assetId == dependency.m_assetId;
                }
                if (!seen)
                {
                    out.push_back(dependency);
                    Collect(dependency.m_assetId, out, noload, preloads);
                }
            }
        }

        std::mutex m_mutex;
        std::function<void(const AssetId&)> m_assetInfoHook;
        std::map<AssetId, Entry> m_entries;
        std::vector<AssetType> m_enabledTypes;
        std::vector<std::string> m_extensions;
    };

    class AssetFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::JobManagerDesc desc;
            desc.m_jobManagerName = "Asset test jobs";
            desc.m_workerThreads.resize(2);
            m_jobManager = new VQ::JobManager(desc);
            m_jobContext = new VQ::JobContext(*m_jobManager);
            VQ::JobContext::SetGlobalContext(m_jobContext);

            m_executor = new VQ::TaskExecutor(2);
            VQ::TaskExecutor::SetInstance(m_executor);
            auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
            m_streamer = new VQ::IO::Streamer(VQStd::thread_desc{}, VQStd::make_unique<VQ::IO::Scheduler>(drive, 8, 16, 1024 * 1024));
            VQ::Interface<VQ::IO::IStreamer>::Register(m_streamer);

            m_folder = std::filesystem::temp_directory_path() /
                ("vq_asset_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);

            AssetManager::Create(AssetManager::Descriptor());
            m_handler = new TextAssetHandler();
            AssetManager::Instance().RegisterHandler(m_handler, TextAsset::RTTI_Type());
            m_catalog = new TestCatalog();
            AssetManager::Instance().RegisterCatalog(m_catalog, TextAsset::RTTI_Type());
        }

        void TearDown() override
        {
            if (AssetManager::IsReady())
            {
                AssetManager::Instance().UnregisterCatalog(m_catalog);
                // The manager deletes the handlers still registered.
                AssetManager::Destroy();
            }
            delete m_catalog;
            VQ::Interface<VQ::IO::IStreamer>::Unregister(m_streamer);
            delete m_streamer;
            VQ::TaskExecutor::SetInstance(nullptr);
            delete m_executor;
            VQ::JobContext::SetGlobalContext(nullptr);
            delete m_jobContext;
            delete m_jobManager;
            std::filesystem::remove_all(m_folder);
        }

        //! Ends the asset manager as an application that stops it before the components that registered handlers
        //! with it: the manager deletes the handlers still registered, the fixture's own among them. A new, empty
        //! manager takes its place; the fixture's catalog is not registered with it.
        void ReplaceAssetManager()
        {
            AssetManager::Instance().UnregisterCatalog(m_catalog);
            AssetManager::Destroy();
            AssetManager::Create(AssetManager::Descriptor());
        }

        //! Writes a file and enters it in the catalog as a text asset; answers its id.
        AssetId AddTextAsset(const std::string& name, const std::string& text, VQ::u32 subId = 0)
        {
            const std::string path = (m_folder / name).string();
            std::ofstream(path, std::ios::binary) << text;
            const AssetId id(VQ::Uuid::CreateName(name.c_str()), subId);
            m_catalog->Add(id, path, TextAsset::RTTI_Type());
            return id;
        }
        void RewriteFile(const std::string& name, const std::string& text) { std::ofstream((m_folder / name).string(), std::ios::binary) << text; }

        //! Blocks on the asset's load, then delivers its events: a load that finished just
        //! before the wait began returns while its ready notification is still pending.
        VQ::Data::AssetStatus BlockUntilReady(const Asset<AssetData>& asset)
        {
            const VQ::Data::AssetStatus status = AssetManager::Instance().BlockUntilLoadComplete(asset);
            if (status == VQ::Data::AssetStatus::ReadyNotifyPending)
            {
                DispatchUntil([&] { return asset.GetStatus() != VQ::Data::AssetStatus::ReadyNotifyPending; });
            }
            return asset.GetStatus();
        }

        //! Dispatches events until the condition holds or thirty seconds pass.
        template<class Condition>
        bool DispatchUntil(Condition condition)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!condition())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    return false;
                }
                AssetManager::DispatchEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        }

        VQ::JobManager* m_jobManager = nullptr;
        VQ::JobContext* m_jobContext = nullptr;
        VQ::TaskExecutor* m_executor = nullptr;
        VQ::IO::Streamer* m_streamer = nullptr;
        TextAssetHandler* m_handler = nullptr;
        TestCatalog* m_catalog = nullptr;
        std::filesystem::path m_folder;
    };

    //! Records what the asset bus delivers to one id, with the thread it arrived on.
    class AssetEventRecorder : public AssetBus::Handler
    {
    public:
        explicit AssetEventRecorder(const AssetId& id)
            : m_id(id)
        {
            BusConnect(id);
        }
        bool IsListening(const AssetId& id) const { return id == m_id; }
        ~AssetEventRecorder() override { BusDisconnect(); }

        void OnAssetReady(Asset<AssetData> asset) override { Record("ready", asset); }
        void OnAssetError(Asset<AssetData> asset) override { Record("error", asset); }
        void OnAssetReloaded(Asset<AssetData> asset) override { Record("reloaded", asset); }
        void OnAssetReloadError(Asset<AssetData> asset) override { Record("reloadError", asset); }
        void OnAssetPreReload(Asset<AssetData> asset) override { Record("preReload", asset); }
        void OnAssetSaved(Asset<AssetData> asset, bool success) override { Record(success ? "saved" : "saveFailed", asset); }
        void OnAssetUnloaded(const AssetId, const AssetType) override { Record("unloaded", Asset<AssetData>()); }
        void OnAssetCanceled(const AssetId) override { Record("canceled", Asset<AssetData>()); }
        void OnAssetContainerReady(Asset<AssetData> asset) override { Record("containerReady", asset); }

        std::vector<std::string> Events()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_events;
        }
        int Count(const std::string& name)
        {
            int count = 0;
            for (const std::string& event : Events())
            {
                count += event == name ? 1 : 0;
            }
            return count;
        }
        std::vector<std::thread::id> Threads()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_threads;
        }
        //! The status of the last asset delivered; no reference is kept, so unloads can happen.
        VQ::Data::AssetStatus LastStatus()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_lastStatus;
        }

    private:
        void Record(const char* name, const Asset<AssetData>& asset)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(name);
            m_threads.push_back(std::this_thread::get_id());
            if (asset)
            {
                m_lastStatus = asset.GetStatus();
            }
        }

        const AssetId m_id;
        std::mutex m_mutex;
        std::vector<std::string> m_events;
        std::vector<std::thread::id> m_threads;
        VQ::Data::AssetStatus m_lastStatus = VQ::Data::AssetStatus::NotLoaded;
    };

    //! What a manager is left working on when it is destroyed, held on the test's side: the references and the
    //! listeners stay until the test lets them go, after the manager has gone.
    struct UnfinishedWork
    {
        std::vector<Asset<AssetData>> m_assets;
        std::vector<std::unique_ptr<AssetEventRecorder>> m_listeners;
        //! The kept assets the manager left in no final state (ready, in error, or not loaded with its listener told
        //! of the cancel), one line each.
        std::vector<std::string> Unsettled()
        {
            std::vector<std::string> unsettled;
            for (const Asset<AssetData>& asset : m_assets)
            {
                const VQ::Data::AssetStatus status = asset.GetStatus();
                std::vector<std::string> heard;
                for (const auto& listener : m_listeners)
                {
                    if (listener->IsListening(asset.GetId()))
                    {
                        heard = listener->Events();
                    }
                }
                const bool canceled = std::find(heard.begin(), heard.end(), "canceled") != heard.end();
                if (!(status == VQ::Data::AssetStatus::Ready || status == VQ::Data::AssetStatus::Error ||
                        (status == VQ::Data::AssetStatus::NotLoaded && canceled)))
                {
                    unsettled.push_back(std::string(asset.GetId().ToString().c_str()) + " left with status " + std::to_string(static_cast<int>(status)) +
                        ", heard " + std::to_string(heard.size()) + " events");
                }
            }
            return unsettled;
        }
        //! What the listeners heard, per asset.
        std::vector<std::vector<std::string>> Heard()
        {
            std::vector<std::vector<std::string>> heard;
            for (const auto& listener : m_listeners)
            {
                heard.push_back(listener->Events());
            }
            return heard;
        }
        //! Lets go of the listeners first, then of the references.
        void Release()
        {
            m_listeners.clear();
            m_assets.clear();
        }
    };

    //! The fixture, with a manager that others made set up as an application does and sent to work it has not
    //! finished when a test destroys it.
    class AssetLifecycleFixture : public AssetFixture
    {
    protected:
        //! Ends the fixture's own manager, so that the test makes and ends the managers itself.
        void EndTheFixturesManager()
        {
            AssetManager::Instance().UnregisterCatalog(m_catalog);
            AssetManager::Destroy();
            m_handler = nullptr;
        }

        //! What a manager destroyed with `work` unfinished leaves: every asset settled, the one loaded before the
        //! shut-down ready, the references kept past it reporting their late release, and no text data lost or
        //! destroyed twice against `liveBefore`.
        static void ExpectTheWorkSettledPastItsManager(UnfinishedWork& work, int liveBefore)
        {
            ASSERT_EQ(work.m_assets.size(), 2u);
            EXPECT_EQ(work.Unsettled(), std::vector<std::string>{}) << "by a manager that is gone";
            const std::vector<std::vector<std::string>> heard = work.Heard();
            ASSERT_EQ(heard.size(), 3u);
            ASSERT_FALSE(heard[0].empty());
            EXPECT_EQ(heard[0].front(), "ready") << "the asset loaded before the shut-down";
            {
                // A reference let go after its manager is a holder's mistake, reported; its data still goes.
                VqTest::RecordingTrace trace;
                work.Release();
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Attempting to release asset after AssetManager has been destroyed!"))
                    << "a strong and a weak release for each of the two references";
            }
            AssetManager::DispatchEvents();
            EXPECT_EQ(TextAsset::s_live.load(), liveBefore) << "text data lost or destroyed twice";
        }

        //! Gives the current manager a text handler of its own (the manager deletes it when it goes) and the
        //! fixture's catalog, as the components of an application do once the manager is made.
        static TextAssetHandler* Equip(TestCatalog* catalog)
        {
            auto* handler = new TextAssetHandler();
            AssetManager::Instance().RegisterHandler(handler, TextAsset::RTTI_Type());
            AssetManager::Instance().RegisterCatalog(catalog, TextAsset::RTTI_Type());
            return handler;
        }

        //! Loads one asset to ready through the current manager, lets it go again and waits until the manager is idle.
        void LoadOne(const std::string& name)
        {
            {
                Asset<AssetData> asset =
                    AssetManager::Instance().GetAsset(AddTextAsset(name, "used"), TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
                EXPECT_EQ(BlockUntilReady(asset), VQ::Data::AssetStatus::Ready) << name;
            }
            EXPECT_TRUE(DispatchUntil([] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); })) << name;
        }

        //! Leaves the current manager, equipped by Equip, with work in flight: a slow load whose container is being
        //! built with a dependency, a reload of a ready asset whose loader is running and another reload asked for
        //! behind it, and a listener connected to each asset. Nothing of it is waited for past the start of a loader.
        void LaunchUnfinishedWork(TextAssetHandler& handler, UnfinishedWork& work)
        {
            const AssetId ready = AddTextAsset("inflight-ready.txt", "ready");
            const AssetId slow = AddTextAsset("inflight-slow.txt", "slow");
            const AssetId dependency = AddTextAsset("inflight-dependency.txt", "dependency");
            m_catalog->AddDependency(slow, dependency, AssetLoadBehavior::PreLoad);
            for (const AssetId& id : { ready, slow, dependency })
            {
                work.m_listeners.push_back(std::make_unique<AssetEventRecorder>(id));
            }
            work.m_assets.push_back(AssetManager::Instance().GetAsset(ready, TextAsset::RTTI_Type(), AssetLoadBehavior::Default));
            ASSERT_EQ(BlockUntilReady(work.m_assets.back()), VQ::Data::AssetStatus::Ready);
            ASSERT_TRUE(DispatchUntil([] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
            // Set while no load runs: every load from here on takes this long on its worker.
            handler.m_loadDelay = std::chrono::milliseconds(100);
            const int loadsBefore = handler.m_loads.load();
            AssetManager::Instance().ReloadAsset(ready, AssetLoadBehavior::Default);
            work.m_assets.push_back(AssetManager::Instance().GetAsset(slow, TextAsset::RTTI_Type(), AssetLoadBehavior::Default));
            // Not dispatching: the loader sleeps on its worker, and no result is delivered before the test goes on.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (handler.m_loads.load() == loadsBefore && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_GT(handler.m_loads.load(), loadsBefore) << "no loader started";
            AssetManager::Instance().ReloadAsset(ready, AssetLoadBehavior::Default);
            EXPECT_TRUE(AssetManager::Instance().IsReloadPending(ready));
            EXPECT_TRUE(AssetManager::Instance().HasActiveJobsOrStreamerRequests());
        }
    };
} // namespace VqAssetTest
