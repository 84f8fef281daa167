/*
 * Tests product lookup, compile requests, path resolution, the asynchronous asset loader and the
 * renderer's asset handler. FakeAssetProcessor answers compile requests simply by existing, as it
 * joins the request bus when built and leaves it when destroyed. A loader delivers in two steps:
 * it hears that the asset is loaded or failed, then makes its callback on a system tick. Loader
 * tests therefore create a loader, pump events and ticks with TickUntil, and often tick further to
 * show that nothing is called twice. Several of them step in between those two steps, or destroy
 * loaders from inside a callback.
 */
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Name/NameDictionary.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VqFramework::AssetSystem::AssetStatus;
    using VqFramework::AssetSystem::AssetSystemRequestBus;

    //! An asset processor that answers every compile request with one status and records what it was asked.
    class FakeAssetProcessor final : public AssetSystemRequestBus::Handler
    {
    public:
        // The status is stored before the bus is joined, so no request can be answered before it
        // is set.
        explicit FakeAssetProcessor(AssetStatus status)
            : m_status(status)
        {
            BusConnect();
        }
        // Leaving the bus here ends the processor's effect with its scope; from then on requests
        // go unanswered again.
        ~FakeAssetProcessor() override { BusDisconnect(); }

        // This call and the one by id are the only ones that record the request. The status
        // queries and the FlushIO variants give the same answer but leave no entry.
        AssetStatus CompileAssetSync(const VQStd::string& assetPath) override
        {
            m_requests.push_back(assetPath.c_str());
            return m_status;
        }
        AssetStatus CompileAssetSyncById(const VQ::Data::AssetId& assetId) override
        {
            // Ids are stored as text, so both kinds of request share one list in the order they
            // came.
            m_requests.push_back(assetId.ToString().c_str());
            return m_status;
        }

        // The connection calls from here on describe a processor that is never connected; they
        // exist because the interface requires them.
        bool EstablishDazazIredizireConnection(const VqFramework::AssetSystem::ConnectionSettings&) override { return false; }
        bool WaitUntilDazazIredizireConnected(float) override { return false; }
        bool WaitUntilDazazIredizireReady(float) override { return false; }
        bool DazazIredizireIsReady() override { return false; }
        bool ConnectedWithDazazIredizire() override { return false; }
        bool NegotiationWithDazazIredizireFailed() override { return false; }
        void StartDisconnectingDazazIredizire() override {}
        bool DisconnectedWithDazazIredizire() override { return true; }
        bool WaitUntilDazazIredizireDisconnected(float) override { return true; }
        AssetStatus CompileAssetSync_FlushIO(const VQStd::string&) override { return m_status; }
        AssetStatus CompileAssetSyncById_FlushIO(const VQ::Data::AssetId&) override { return m_status; }
        AssetStatus GetAssetStatusById(const VQ::Data::AssetId&) override { return m_status; }
        AssetStatus GetAssetStatusById_FlushIO(const VQ::Data::AssetId&) override { return m_status; }
        AssetStatus GetAssetStatus(const VQStd::string&) override { return m_status; }
        AssetStatus GetAssetStatus_FlushIO(const VQStd::string&) override { return m_status; }
        AssetStatus GetAssetStatusSearchType(const VQStd::string&, int) override { return m_status; }
        AssetStatus GetAssetStatusSearchType_FlushIO(const VQStd::string&, int) override { return m_status; }
        bool EscalateAssetByUuid(const VQ::Uuid&) override { return false; }
        bool EscalateAssetBySearchTerm(VQStd::string_view) override { return false; }
        void ShowDazazIredizire() override {}
        void UpdateSourceControlStatus(bool) override {}
        void ShowInDazazIredizire(const VQStd::string&) override {}
        void GetUnresolvedProductReferences(VQ::Data::AssetId, VQ::u32&, VQ::u32&) override {}
        float GetDazazIredizirePingTimeMilliseconds() override { return 0.0f; }
        bool SaveCatalog() override { return false; }

        AssetStatus m_status;
        // Keeps repeated requests as separate entries, so a path that was compiled twice shows up
        // as two.
        std::vector<std::string> m_requests;
    };

    //! An asset class that no handler takes: the asset manager can make no asset of it.
    class UnhandledAsset final : public VQ::Data::AssetData
    {
    public:
        // The loader asks the manager for an asset by type, so the class needs a type id of its
        // own that no registered handler claims.
        VQ_RTTI(UnhandledAsset, "{4B0C5F3E-6A2D-4E8B-9D17-2C8E5A9F1B64}", VQ::Data::AssetData)
        VQ_CLASS_ALLOCATOR(UnhandledAsset, VQ::SystemAllocator)
    };

    class AssetUtilsTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            // The dictionary is process-wide and may already exist. It is created only when there
            // is none, and m_ownsNames makes TearDown destroy only one that was created here.
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
                m_ownsNames = true;
            }
            VqAssetTest::AssetFixture::SetUp();
            // Drops messages traced during set-up, since tests compare complete lists of warnings
            // and errors.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Runs in the reverse order of SetUp, so the dictionary is still there while the base
            // fixture releases its assets.
            VqAssetTest::AssetFixture::TearDown();
            if (m_ownsNames)
            {
                VQ::NameDictionary::Destroy();
            }
        }

        //! Ticks the main thread until the condition holds; false after thirty seconds.
        template<class Condition>
        bool TickUntil(Condition condition)
        {
            return DispatchUntil(
                [&]
                {
                    // Queued functions run before the tick, so whatever another thread has queued
                    // for the main thread takes effect in time for this round's broadcast.
                    VQ::SystemTickBus::ExecuteQueuedEvents();
                    VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
                    return condition();
                });
        }

        VqTest::RecordingTrace m_trace;
        bool m_ownsNames = false;
    };

    TEST_F(AssetUtilsTest, AProductIsFoundByPathAndAnUnknownOneIsCompiledOnceAndReported)
    {
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 3);
        m_catalog->AddAt(id, "textures/known.png", (m_folder / "known").string(), VqAssetTest::TextAsset::RTTI_Type());
        // This processor would fail every compile, so the valid id expected next can only come
        // from the catalog.
        FakeAssetProcessor processor(VqFramework::AssetSystem::AssetStatus_Failed);
        EXPECT_EQ(AssetUtils::GetAssetIdForProductPath("textures/known.png"), id);
        EXPECT_TRUE(processor.m_requests.empty()) << "a known product needs no compile";

        EXPECT_FALSE(AssetUtils::GetAssetIdForProductPath("textures/unknown.png", AssetUtils::TraceLevel::Error).IsValid());
        // The list has exactly one entry: the known path added none, and the unknown one was
        // requested once before the lookup gave up.
        EXPECT_EQ(processor.m_requests, std::vector<std::string>{ "textures/unknown.png" });
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "AssetUtils: Unable to find product asset 'textures/unknown.png'. Has the source asset finished building?" });
    }

    TEST_F(AssetUtilsTest, ACompileRequestSucceedsWhenCompiledOrWhenNobodyAnswers)
    {
        // A row gives the processor's answer and the trace level, then the result and messages
        // expected. Both overloads are called in each pass, by path and then by id, so a failing
        // row lists two messages in that order.
        struct Case
        {
            const char* m_name;
            bool m_connected;
            AssetStatus m_status;
            AssetUtils::TraceLevel m_level;
            bool m_result;
            std::vector<std::string> m_warnings;
            std::vector<std::string> m_errors;
        };
        // The sub id is printed in hexadecimal without a prefix, so 0x1a appears as ":1a" at the
        // end of the id in the messages below.
        const VQ::Data::AssetId id(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 0x1a);
        // With no processor the request counts as a success, and that row's status is never used.
        // Failed and Missing appear in the messages by their numeric values, 5 and 1. The trace
        // level decides only where a message goes: Error, Warning, or nowhere for None; the result
        // is false in all three.
        const Case cases[] = {
            { "no asset processor", false, VqFramework::AssetSystem::AssetStatus_Unknown, AssetUtils::TraceLevel::Error, true, {}, {} },
            { "compiled", true, VqFramework::AssetSystem::AssetStatus_Compiled, AssetUtils::TraceLevel::Error, true, {}, {} },
            { "failed, as an error", true, VqFramework::AssetSystem::AssetStatus_Failed, AssetUtils::TraceLevel::Error, false, {},
              { "AssetUtils: Could not compile asset 'a/b.png', status = 5.",
                "AssetUtils: TryToCompileAsset::Could not compile asset '{11111111-2222-3333-4444-555555555555}:1a', status = 5." } },
            { "missing, as a warning", true, VqFramework::AssetSystem::AssetStatus_Missing, AssetUtils::TraceLevel::Warning, false,
              { "AssetUtils: Could not compile asset 'a/b.png', status = 1.",
                "AssetUtils: TryToCompileAsset::Could not compile asset '{11111111-2222-3333-4444-555555555555}:1a', status = 1." },
              {} },
            { "failed, silently", true, VqFramework::AssetSystem::AssetStatus_Failed, AssetUtils::TraceLevel::None, false, {}, {} },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // Declared inside the loop so that each processor has left the bus before the next row
            // begins.
            std::optional<FakeAssetProcessor> processor;
            if (c.m_connected)
            {
                processor.emplace(c.m_status);
            }
            EXPECT_EQ(AssetUtils::TryToCompileAsset("a/b.png", c.m_level), c.m_result) << c.m_name;
            EXPECT_EQ(AssetUtils::TryToCompileAsset(id, c.m_level), c.m_result) << c.m_name;
            EXPECT_EQ(m_trace.Warnings(), c.m_warnings) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_name;
        }
    }

    TEST_F(AssetUtilsTest, ADistributionLayoutShipsTheShaderLibraryUnderItsOwnFolder)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Without the setting the path comes back unchanged; the same call after it is set gives
        // another result, so the setting is looked up at the time of the call.
        EXPECT_EQ(AssetUtils::ResolveProductPath("shaderlib/lumora/a.vqshader"), "shaderlib/lumora/a.vqshader");
        registry->Set("/XELT/DistributionLayout", true);
        EXPECT_EQ(AssetUtils::ResolveProductPath("shaderlib/lumora/a.vqshader"), "shaderlib/render/a.vqshader");
        // Only a path under "shaderlib" is redirected. This one also has a "lumora" folder, but
        // under "shaders", and stays as it is.
        EXPECT_EQ(AssetUtils::ResolveProductPath("shaders/lumora/a.vqshader"), "shaders/lumora/a.vqshader");
        // A null path is accepted and gives an empty one.
        EXPECT_EQ(AssetUtils::ResolveProductPath(nullptr), "");
    }

    TEST_F(AssetUtilsTest, AnAsyncLoaderHandsTheLoadedOrFailedAssetOverOnceOnTheNextTick)
    {
        struct Case
        {
            const char* m_name;
            const char* m_text;
            bool m_ready;
        };
        // The text decides the outcome: the content "fail" makes the load end in an error, and the
        // loader has to hand over that asset too.
        const Case cases[] = { { "loads", "hello", true }, { "fails", "fail", false } };
        int file = 0;
        for (const Case& c : cases)
        {
            // The counter gives each case its own file, "async0.txt" and then "async1.txt", so the
            // second cannot meet the asset of the first.
            const VQ::Data::AssetId id = AddTextAsset("async" + std::to_string(file++) + ".txt", c.m_text);
            int calls = 0;
            VQ::Data::Asset<VQ::Data::AssetData> received;
            std::unique_ptr<AssetUtils::AsyncAssetLoader> loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id,
                [&](VQ::Data::Asset<VQ::Data::AssetData> asset)
                {
                    ++calls;
                    received = asset;
                });
            ASSERT_NE(loader, nullptr);
            ASSERT_TRUE(TickUntil([&] { return calls > 0; })) << c.m_name;
            EXPECT_EQ(received.GetId(), id) << c.m_name;
            EXPECT_EQ(received.IsReady(), c.m_ready) << c.m_name;
            EXPECT_EQ(received.IsError(), !c.m_ready) << c.m_name;
            // The loader is still alive at this tick, so a second delivery would be counted.
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            EXPECT_EQ(calls, 1) << c.m_name << ": at most once";
        }

        // Already loaded before the loader exists: it still calls back.
        const VQ::Data::AssetId loadedId = AddTextAsset("loaded.txt", "x");
        // This reference keeps the asset in memory, so the loader created below starts with one
        // that is already loaded.
        VQ::Data::Asset<VqAssetTest::TextAsset> held = VQ::Data::AssetManager::Instance().GetAsset<VqAssetTest::TextAsset>(loadedId, VQ::Data::AssetLoadBehavior::PreLoad);
        ASSERT_EQ(BlockUntilReady(held), VQ::Data::AssetStatus::Ready);
        bool called = false;
        auto loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(loadedId, [&](VQ::Data::Asset<VQ::Data::AssetData>) { called = true; });
        EXPECT_TRUE(TickUntil([&] { return called; }));

        // An invalid id yields no loader at all, so callers have to check the result for null; the
        // callback is not used to report it.
        EXPECT_EQ(AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(VQ::Data::AssetId(), [](VQ::Data::Asset<VQ::Data::AssetData>) {}), nullptr);
    }

    // The callback runs at most once whoever asks for it: a direct hand-over before the tick, the tick after it, and a
    // callback that hands over again from inside.
    TEST_F(AssetUtilsTest, AnAsyncLoaderCallsBackOnceWhenHandedOverTwiceOrFromInsideItsCallback)
    {
        const VQ::Data::AssetId id = AddTextAsset("twice.txt", "text");
        int calls = 0;
        // Declared apart from its creation because the callback captures it by reference. This
        // relies on Create returning before any callback is made, as the pointer is null until
        // then.
        std::unique_ptr<AssetUtils::AsyncAssetLoader> loader;
        loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id,
            [&](VQ::Data::Asset<VQ::Data::AssetData> asset)
            {
                ++calls;
                // Re-enters the loader while its callback is running. The callback has to be
                // marked as used before it is called, or this line would recurse without end.
                loader->HandleCallback(asset);
            });
        ASSERT_NE(loader, nullptr);
        // Stands for an early delivery, before any tick. The content does not matter, so an empty
        // asset is enough; this call runs the callback, and the identical one after it must do
        // nothing.
        loader->HandleCallback(VQ::Data::Asset<VQ::Data::AssetData>());
        loader->HandleCallback(VQ::Data::Asset<VQ::Data::AssetData>());
        // Three hand-overs have been tried by now, the two direct ones and the nested one, and
        // only the first counts.
        EXPECT_EQ(calls, 1);
        // The load still reports and the tick still comes: neither calls back again.
        DispatchUntil([&] { return VQ::SystemTickBus::HasHandlers(); });
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(VQ::SystemTickBus::HasHandlers()) << "delivered, the loader listens to nothing";
    }

    TEST_F(AssetUtilsTest, AnAsyncLoaderDestroyedBeforeItsTickNeverCallsBack)
    {
        const VQ::Data::AssetId id = AddTextAsset("abandoned.txt", "text");
        bool called = false;
        auto loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id, [&](VQ::Data::Asset<VQ::Data::AssetData>) { called = true; });
        ASSERT_NE(loader, nullptr);
        // Deliver the notification without ticking.
        ASSERT_TRUE(DispatchUntil([&] { return VQ::SystemTickBus::HasHandlers(); }));
        // The loader has heard the notification and waits for its tick. Destroying it now has to
        // take it off the tick bus as well, or the broadcast below would reach a dead object.
        loader.reset();
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_FALSE(called);
    }

    TEST_F(AssetUtilsTest, ARendererHandlerStoresItsExtensionWithoutTheDotAndLeavesOnlyARunningAssetManager)
    {
        // The extension is passed with its dot, and the list read back holds "pool" without it.
        auto handler = std::make_unique<AssetHandler<ResourcePoolAsset>>("ResourcePool", "RenderingPipeline", ".pool");
        VQStd::vector<VQStd::string> extensions;
        handler->GetAssetTypeExtensions(extensions);
        EXPECT_EQ(extensions, VQStd::vector<VQStd::string>{ "pool" });
        EXPECT_STREQ(handler->GetAssetTypeDisplayName(), "ResourcePool");
        EXPECT_STREQ(handler->GetGroup(), "RenderingPipeline");

        const VQ::Data::AssetId pool(VQ::Uuid::CreateRandom(), 0);
        const VQ::Data::AssetId capitals(VQ::Uuid::CreateRandom(), 0);
        const VQ::Data::AssetId bare(VQ::Uuid::CreateRandom(), 0);
        m_catalog->AddAt(pool, "pools/a.pool", (m_folder / "a").string(), ResourcePoolAsset::RTTI_Type());
        m_catalog->AddAt(capitals, "pools/b.POOL", (m_folder / "b").string(), ResourcePoolAsset::RTTI_Type());
        m_catalog->AddAt(bare, "pools/c", (m_folder / "c").string(), ResourcePoolAsset::RTTI_Type());
        // The handler judges by the extension of the catalog path. The comparison is
        // case-sensitive, so ".POOL" is refused; so are a path without an extension and an id that
        // the catalog does not know, although the first two are listed with the right asset type.
        EXPECT_TRUE(handler->AcceptsAsset(pool));
        EXPECT_FALSE(handler->AcceptsAsset(capitals));
        EXPECT_FALSE(handler->AcceptsAsset(bare));
        EXPECT_FALSE(handler->AcceptsAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0)));

        handler->Register();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(ResourcePoolAsset::RTTI_Type()), handler.get());
        // Destroying a registered handler also has to unregister it, or the manager would keep a
        // pointer to a deleted object.
        handler.reset();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(ResourcePoolAsset::RTTI_Type()), nullptr) << "the handler left the manager";
    }

    // Two loaders of one asset hear the same tick: the first called destroys itself and the other, which then must
    // neither be called nor be reached after it is gone.
    TEST_F(AssetUtilsTest, ACallbackThatDestroysItsOwnAndAnotherLoaderIsTheOnlyOneCalled)
    {
        const VQ::Data::AssetId id = AddTextAsset("shared.txt", "text");
        std::unique_ptr<AssetUtils::AsyncAssetLoader> first;
        std::unique_ptr<AssetUtils::AsyncAssetLoader> second;
        int firstCalls = 0;
        int secondCalls = 0;
        // Either loader may be called first, so each callback destroys both and the checks use the
        // sum of the two counters, not one of them.
        first = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id,
            [&](VQ::Data::Asset<VQ::Data::AssetData> asset)
            {
                ++firstCalls;
                // Tries a nested hand-over before the destruction, so the two kinds of re-entry
                // are covered together.
                first->HandleCallback(asset);
                second.reset();
                // The loader is gone while its callback is still on the stack. After the callback
                // returns, the loader's code must not touch its members again.
                first.reset();
            });
        second = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id,
            [&](VQ::Data::Asset<VQ::Data::AssetData>)
            {
                ++secondCalls;
                // Here the callback's own loader goes first, and the capture of the other is read
                // after that. The callable must therefore stay alive until it returns,
                // independently of the loader that held it.
                second.reset();
                first.reset();
            });
        ASSERT_TRUE(TickUntil([&] { return firstCalls + secondCalls > 0; }));
        // Further ticks would reach a destroyed loader if one had stayed on the bus.
        for (int tick = 0; tick < 3; ++tick)
        {
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        }
        EXPECT_EQ(firstCalls + secondCalls, 1);
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
    }

    // The asset manager makes no asset of a class it has no handler for, and no notification ever follows: the
    // loader must still hand the failed request over once, or its owner waits for good.
    TEST_F(AssetUtilsTest, AnAsyncLoaderOfAnAssetTheManagerCannotMakeCallsBackOnceWithTheFailedAsset)
    {
        // The id is in no catalog and the class has no handler, so no load is started that could
        // report back later.
        const VQ::Data::AssetId id(VQ::Uuid::CreateName("unhandled"), 3);
        int calls = 0;
        VQ::Data::Asset<VQ::Data::AssetData> received;
        auto loader = AssetUtils::AsyncAssetLoader::Create<UnhandledAsset>(id,
            [&](VQ::Data::Asset<VQ::Data::AssetData> asset)
            {
                ++calls;
                received = asset;
            });
        ASSERT_NE(loader, nullptr);
        EXPECT_TRUE(TickUntil([&] { return calls > 0; })) << "the callback is never called";
        for (int tick = 0; tick < 3; ++tick)
        {
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        }
        EXPECT_EQ(calls, 1);
        // The failed asset still carries the requested id, so an owner can tell which request it
        // belongs to.
        EXPECT_EQ(received.GetId(), id);
        EXPECT_FALSE(received.IsReady());
        EXPECT_FALSE(VQ::SystemTickBus::HasHandlers());
    }
} // namespace
namespace
{
    // A callback that asks for the asset again, through a new loader that takes the place of its own: each loader
    // hands the asset over on a tick of its own, and the loader it replaced is gone without a trace.
    TEST_F(AssetUtilsTest, ACallbackThatReplacesItsLoaderWithANewOneIsCalledOncePerTick)
    {
        const VQ::Data::AssetId id = AddTextAsset("again.txt", "text");
        std::unique_ptr<AssetUtils::AsyncAssetLoader> loader;
        int calls = 0;
        // A named std::function, not a plain lambda, because the callback has to pass itself on to
        // the next loader.
        std::function<void(VQ::Data::Asset<VQ::Data::AssetData>)> callback = [&](VQ::Data::Asset<VQ::Data::AssetData> asset)
        {
            ++calls;
            EXPECT_TRUE(asset.IsReady());
            // Limits the chain. If a new loader were served by the very tick that made it, one
            // broadcast would go round again and again; the limit turns that into a failed count
            // of calls instead of a hang.
            if (calls < 50)
            {
                // The assignment destroys the loader whose callback is running. The asset passed
                // in is still held here, so the new loader starts with one that is already loaded.
                loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id, callback);
            }
        };
        loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id, callback);
        ASSERT_TRUE(TickUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1) << "a new loader was called in the tick that made it";
        // The first callback has already happened, so the count should equal the tick number: 2,
        // 3, then 4.
        for (int tick = 2; tick <= 4; ++tick)
        {
            VQ::SystemTickBus::ExecuteQueuedEvents();
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            EXPECT_EQ(calls, tick);
        }
        // The fourth callback has left yet another loader waiting. Destroying it before its tick
        // keeps the count at 4.
        loader.reset();
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(calls, 4);
    }
} // namespace

namespace
{
    // The asset bus may report on a loading thread while the main thread ticks. The system tick bus takes no lock:
    // the loader that hears the report there may join it only from the main thread, and it calls back there, once.
    // Run under a race checker, a join from the loading thread shows as races on the tick bus.
    TEST_F(AssetUtilsTest, ALoaderToldOnAnotherThreadCallsBackOnTheMainThreadOnce)
    {
        const VQ::Data::AssetId id = AddTextAsset("elsewhere.txt", "text");
        const std::thread::id mainThread = std::this_thread::get_id();
        // Atomic because the callback might run on the loading thread if the loader got this
        // wrong; the test must then fail cleanly and not race itself.
        std::atomic<int> calls{ 0 };
        std::atomic<bool> calledOnMain{ false };
        auto loader = AssetUtils::AsyncAssetLoader::Create<VqAssetTest::TextAsset>(id,
            [&](VQ::Data::Asset<VQ::Data::AssetData>)
            {
                calledOnMain = std::this_thread::get_id() == mainThread;
                ++calls;
            });
        ASSERT_NE(loader, nullptr);
        // Built from an id and a type only, so it holds no data; that is enough to report an error
        // for this id.
        const VQ::Data::Asset<VQ::Data::AssetData> reported(id, VqAssetTest::TextAsset::RTTI_Type());
        std::atomic<bool> told{ false };
        // The main thread has ticked and queued before, as in an application: the tick bus and its queue are there
        // before any loading thread.
        VQ::SystemTickBus::QueueFunction([] {});
        VQ::SystemTickBus::ExecuteQueuedEvents();
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        std::thread loading(
            [&]
            {
                // The event runs its handlers on the calling thread, so the loader hears this
                // report on the loading thread. The real load of the file may report as well, and
                // both together may cause only one callback.
                VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetError, reported);
                // Set after the event has returned, so the wait below cannot end while the report
                // is still being handled.
                told = true;
            });
        // The main thread ticks all along, as an application does.
        const bool delivered = TickUntil([&] { return told && calls > 0; });
        // The outcome was stored and is checked only after the join: leaving the test early with a
        // joinable std::thread would terminate the program.
        loading.join();
        EXPECT_TRUE(delivered) << "never called back";
        // Gives a late second report, from the thread or from the real load, the chance to cause
        // another callback.
        for (int tick = 0; tick < 3; ++tick)
        {
            VQ::SystemTickBus::ExecuteQueuedEvents();
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(calledOnMain);
        loader.reset();
        // The load started by Create can outlast its loader, so the test waits for running jobs to
        // finish before the fixture is torn down.
        DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); });
    }
} // namespace
