/*
 * Runs a shader variant loader against products written into a test catalog, and checks what it
 * finds, announces, holds and drops. A test adds products with AddTree and AddVariant, starts the
 * loader with Loader() and queues a request; the loader's thread searches for it while RunUntil
 * pumps the asset and tick queues on the main thread. Listener records the announcements that come
 * out, and m_trace the reports. Because the work crosses threads, results are awaited with
 * RunUntil, and the absence of a result is shown by a Settle before the check. The later tests
 * stop, reset or destroy the loader at awkward moments: inside an asset event, on its own thread,
 * or during its delay.
 */
#include <Tests/Asset/AssetEventListener.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ThreadCount.h>

#include <Lumora/RPI.Public/Shader/ShaderVariantAsyncLoader.h>

#include <VqCore/Component/TickBus.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using Calls = std::vector<std::string>;
    // Stands for "no value": in AddTree it marks tree nodes without a baked variant, and in Key it
    // leaves the option unset.
    constexpr uint32_t None = 0xFFFFFFFF;

    //! What a shader's listeners hear, and on which thread.
    class Listener : public ShaderVariantFinderNotificationBus::Handler
    {
    public:
        // Joins the bus at the shader's id, so a test must build its listener before it queues the
        // request whose announcements it counts.
        explicit Listener(const AssetId& shaderId) { BusConnect(shaderId); }
        ~Listener() override { BusDisconnect(); }

        void OnShaderVariantTreeAssetReady(Asset<ShaderVariantTreeAsset> tree, bool isError) override
        {
            // An announcement without an asset gets its own text, so a comparison with plain
            // "tree" also proves that the tree came along.
            Record(std::string(isError ? "tree error" : "tree") + (tree ? "" : " (empty)"));
        }
        void OnShaderVariantAssetReady(Asset<ShaderVariantAsset> variant, bool isError) override
        {
            // A product that failed to load has no stable id to show.
            Record(isError ? std::string("variant error") : "variant " + (variant ? std::to_string(variant->GetStableId().GetIndex()) : "?"));
        }

        Calls m_events;
        // Plain data without a lock, like m_events: both are written in the callback and read by
        // the test, which works because announcements are expected on the main thread.
        bool m_offMainThread = false;
        // The thread that builds the listener counts as the main one, so build it in the test
        // body.
        std::thread::id m_mainThread = std::this_thread::get_id();

    private:
        void Record(std::string event)
        {
            // Latches: one event on a foreign thread stays visible even when later ones arrive on
            // the main thread.
            m_offMainThread = m_offMainThread || std::this_thread::get_id() != m_mainThread;
            m_events.push_back(std::move(event));
        }
    };

    class ShaderVariantAsyncLoaderTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture comes first, since the lines below use what it sets up, such as the
            // catalog, and the layout and shader helpers.
            ShaderAssetTest::SetUp();
            UseBackEnd(true);
            // Five milliseconds between passes lets the 100 ms of a Settle cover up to about
            // twenty of them. TearDown puts the value back to 0, so that it does not leak into
            // other tests.
            r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms = 5;
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, ShaderVariantTreeAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, ShaderVariantAsset::RTTI_Type());
            // One option with the values 0 and 1 is enough: Key(1) has a baked variant in the
            // tree, and Key(0) does not.
            m_layout = Layout({ Bool("o", 0, 0) });
            m_shaderId = AddProductFile("shaders/glass.vqshader", "", ShaderAsset::RTTI_Type());
            // Supervariant 0 has the empty name and supervariant 1 is "NoMSAA". The shader is
            // built in memory, and its catalog product is empty; what counts is that both share
            // m_shaderId, from which the loader gets to the tree.
            m_shader = Shader(m_layout, { "", "NoMSAA" }, false, { RpiTest::TestApiType }, m_shaderId);
        }
        void TearDown() override
        {
            // The loader goes first, while the shader's products, the catalog and the managers its
            // thread uses are still up.
            m_loader.reset();
            m_shader.Reset();
            // Notifications the loader queued before it ended still run here, before the base
            // fixture takes down what they may refer to.
            VQ::TickBus::ExecuteQueuedEvents();
            r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms = 0;
            ShaderAssetTest::TearDown();
        }

        ShaderVariantAsyncLoader& Loader()
        {
            // Built on first use, so a test can add products or change the delay before the thread
            // starts. Only an empty m_loader is started: after Shutdown the stopped loader is
            // returned as it is, while after m_loader.reset() a new one is made, and references
            // taken earlier dangle.
            if (!m_loader)
            {
                m_loader.emplace();
                m_loader->Init();
            }
            return *m_loader;
        }

        //! The tree product beside the shader: o = 1 is baked as stable id 7.
        AssetId AddTree(const std::string& bytes = {})
        {
            // The default tree has four nodes: the root with stable id 0 and its children from
            // index 1, then three children of which only the last holds a variant, 7. So Key(1)
            // leads to 7 and Key(0) falls back to the root. Other bytes replace the tree, as
            // "<ObjectStream" does for a product that fails to load.
            return AddProductFile("shadervariants/shaders/glass.vqshadervarianttree",
                bytes.empty() ? TreeBytes({ { 0, 1 }, { None, 0 }, { None, 0 }, { 7, 0 } }) : bytes, ShaderVariantTreeAsset::RTTI_Type());
        }

        //! The product of baked variant 7 of a supervariant, named as the loader looks for it.
        AssetId AddVariant(uint32_t supervariant = 0, bool damaged = false)
        {
            // The creator is not told the supervariant separately: it enters the asset through
            // this sub id, which the catalog entry below must therefore share.
            const uint32_t subId = ShaderVariantAsset::MakeAssetProductSubId(1, supervariant, ShaderVariantStableId(7));
            ShaderVariantAssetCreator creator;
            // Stored without stage functions: those are the back end's classes, not this test's.
            creator.Begin(AssetId(VQ::Uuid::CreateRandom(), subId), Key(1), ShaderVariantStableId(7), false);
            Asset<ShaderVariantAsset> variant;
            EXPECT_TRUE(creator.End(variant));
            // The name is the shader's, a dash and the supervariant's name if it has one, the back
            // end's name and the stable id. Supervariant 1 gives "glass-NoMSAA_Test_7",
            // supervariant 0 "glass_Test_7". Any index but 0 is taken for NoMSAA.
            const std::string name = supervariant ? "glass-NoMSAA_Test_7" : "glass_Test_7";
            // The id is made from the name, so the same arguments give the same product id each
            // time. Damaged products keep name and id and differ only in their bytes, so the
            // loader finds them and fails at the load.
            return AddProductFile("shadervariants/shaders/" + name + ".vqshadervariant", damaged ? "<ObjectStream" : Save(*variant.Get()),
                ShaderVariantAsset::RTTI_Type(), AssetId(VQ::Uuid::CreateName(name.c_str()), subId));
        }

        ShaderVariantId Key(uint32_t value) const
        {
            // A new group has no option set. With None it stays that way, which is a different key
            // from one with the option set to 0.
            ShaderOptionGroup group(m_layout);
            if (value != None)
            {
                m_layout->GetShaderOption(ShaderOptionIndex(0)).Set(group, ShaderOptionValue(value));
            }
            return group.GetShaderVariantId();
        }

        //! Runs the main thread's queues (asset events, then the tick bus) until the condition holds.
        template<class Condition>
        bool RunUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
        {
            // The steady clock keeps the limit right when the system's time is changed during a
            // run.
            const auto end = std::chrono::steady_clock::now() + limit;
            while (std::chrono::steady_clock::now() < end)
            {
                // Asset events go first, so what their handlers queue on the tick bus runs in the
                // same pass, before the condition is asked.
                VQ::Data::AssetManager::DispatchEvents();
                VQ::TickBus::ExecuteQueuedEvents();
                if (condition())
                {
                    return true;
                }
                // Leaves the loader's thread time to work between two looks at the condition.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // The limit ran out. Callers waiting for something treat this as a failure; Settle
            // provokes it on purpose to spend its 100 ms.
            return false;
        }

        //! Lets the loader thread run a few passes, running the main thread's queues meanwhile.
        void Settle() { RunUntil([] { return false; }, std::chrono::milliseconds(100)); }

        ShaderOptionGroup::LayoutPtr m_layout;
        AssetId m_shaderId;
        Asset<ShaderAsset> m_shader;
        // Optional, so that a test can destroy the loader and make another within one test body.
        std::optional<ShaderVariantAsyncLoader> m_loader;
    };


    TEST_F(ShaderVariantAsyncLoaderTest, VariantProductsAreNamedAfterTheTreeSupervariantBackEndAndStableId)
    {
        // The fixture's back end is taken out, so that the factory registered below supplies the
        // name used in the product names.
        UseBackEnd(false);
        VqTest::Rhi::TestFactory named({ "Adapter" }, "B", 1);
        // The factory lives on this stack frame, so it has to be unregistered before the test
        // returns.
        VQ::RHI::Factory::Register(&named);
        const AssetId tree = AddProductFile("shaders/glass.vqshadervarianttree", "", ShaderVariantTreeAsset::RTTI_Type());
        const AssetId noMsaa = AddProductFile("shaders/glass-NoMSAA_B_12.vqshadervariant", "", ShaderVariantAsset::RTTI_Type());
        const AssetId plain = AddProductFile("shaders/glass_B_12.vqshadervariant", "", ShaderVariantAsset::RTTI_Type());
        struct Case
        {
            const char* m_what;
            AssetId m_source;
            const char* m_supervariant;
            uint32_t m_stableId;
            AssetId m_expected;
        };
        // With the back end "B", the tree shaders/glass and stable id 12, the name "NoMSAA" leads
        // to shaders/glass-NoMSAA_B_12.vqshadervariant, and an empty name leaves out the dash and
        // what follows it up to "_B". An unknown product or source gives an invalid id, not a
        // guess.
        const Case cases[] = {
            { "a named supervariant", tree, "NoMSAA", 12, noMsaa },
            { "the default supervariant", tree, "", 12, plain },
            { "a product the catalog lacks", tree, "", 13, AssetId() },
            { "a source the catalog lacks", AssetId(VQ::Uuid::CreateRandom(), 0), "", 12, AssetId() },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ShaderVariantAsyncLoader::ResolveVariantAssetId(c.m_source, VQ::Name(c.m_supervariant), ShaderVariantStableId(c.m_stableId)),
                c.m_expected)
                << c.m_what;
        }
        VQ::RHI::Factory::Unregister(&named);
        // Without a back end there is no name to build, so even the product found above resolves
        // to nothing.
        EXPECT_FALSE(ShaderVariantAsyncLoader::ResolveVariantAssetId(tree, VQ::Name(), ShaderVariantStableId(12)).IsValid());
    }

    TEST_F(ShaderVariantAsyncLoaderTest, AVariantRequestedByKeyArrivesAfterItsTreeOnTheMainThread)
    {
        const AssetId treeId = AddTree();
        const AssetId variantId = AddVariant();
        Listener listener(m_shaderId);
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_FALSE(loader.GetShaderVariantTreeAsset(m_shaderId));

        // The same request twice is searched and loaded once.
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        // A key that only the root variant serves loads nothing.
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(0), DefaultSupervariantIndex));
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() >= 2; })) << listener.m_events.size();
        // Two events have come already. The extra passes give a wrong third one, from the repeated
        // request or from Key(0), time to show up.
        Settle();
        EXPECT_EQ(listener.m_events, (Calls{ "tree", "variant 7" }));
        EXPECT_FALSE(listener.m_offMainThread);

        const Asset<ShaderVariantTreeAsset> tree = loader.GetShaderVariantTreeAsset(m_shaderId);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree.GetId(), treeId);
        const Asset<ShaderVariantAsset> byStableId = loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex);
        ASSERT_TRUE(byStableId);
        EXPECT_EQ(byStableId.GetId(), variantId);
        // The lookups are compared by address: each way of asking must lead to the same loaded
        // object, not to an equal copy.
        EXPECT_EQ(loader.GetShaderVariantAssetByStableId(m_shader, ShaderVariantStableId(7), DefaultSupervariantIndex).Get(), byStableId.Get());
        EXPECT_EQ(loader.GetShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex).Get(), byStableId.Get());
        // A key without a baked variant is answered with the root variant of the supervariant
        // asked for, here index 1, which the shader holds itself.
        EXPECT_EQ(loader.GetShaderVariantAssetByVariantId(m_shader, Key(0), SupervariantIndex(1u)).Get(),
            m_shader->GetRootVariantAsset(SupervariantIndex(1u)).Get());
        // The other supervariant's variant was never asked for.
        EXPECT_FALSE(loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), SupervariantIndex(1u)));

        // A tree already held is announced again one tick later, never inside the call.
        listener.m_events.clear();
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        // Checked before any queue runs, so an announcement made inside the call would already be
        // in the list.
        EXPECT_EQ(listener.m_events, Calls{});
        ASSERT_TRUE(RunUntil([&] { return !listener.m_events.empty(); }));
        EXPECT_EQ(listener.m_events, Calls{ "tree" });
        EXPECT_EQ(m_trace.Asserts(), Calls{});
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, AProductThatReachesTheLoaderTwiceIsAnnouncedOnce)
    {
        // A product that turns ready while the loader connects to it arrives both from the connection and from
        // the manager's queued event; the listeners hear of it once.
        const AssetId treeId = AddTree();
        const AssetId variantId = AddVariant();
        Listener listener(m_shaderId);
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() >= 2; })) << listener.m_events.size();

        const VQ::Data::Asset<VQ::Data::AssetData> tree = loader.GetShaderVariantTreeAsset(m_shaderId);
        const VQ::Data::Asset<VQ::Data::AssetData> variant = loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex);
        ASSERT_TRUE(tree && variant);
        // Sent by hand with the products already loaded, these events play the second arrival,
        // which would otherwise depend on timing.
        VQ::Data::AssetBus::Event(treeId, &VQ::Data::AssetEvents::OnAssetReady, tree);
        VQ::Data::AssetBus::Event(variantId, &VQ::Data::AssetEvents::OnAssetReady, variant);
        Settle();
        // Still the two entries of the first load, since the list was not cleared; a repeated
        // announcement would be a third.
        EXPECT_EQ(listener.m_events, (Calls{ "tree", "variant 7" }));
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, AShaderAssetFindsItsVariantThroughTheLoader)
    {
        const AssetId treeId = AddTree();
        AddVariant(1);
        // The shader is not handed the loader anywhere. It reaches it through the registered
        // IShaderVariantFinder interface, so the loader has to be started before the shader asks
        // for anything.
        ShaderVariantAsyncLoader& loader = Loader();
        // The shader listens for its tree from the tick after its load; a built shader joins at once.
        AssetInitEvents& init = *m_shader.Get();
        init.PostLoadInit();

        // Until the tree arrives the shader answers with the root variant, so drawing can go on;
        // the same question gives 7 afterwards.
        EXPECT_TRUE(m_shader->FindVariantStableId(Key(1)).IsRoot());
        ASSERT_TRUE(RunUntil([&] { return m_shader->FindVariantStableId(Key(1)).GetStableId().GetIndex() == 7; }));
        const SupervariantIndex noMsaa(1u);
        // This call does two things: it returns the root variant as a stand-by, and it starts the
        // load. Nothing else in the test asks for variant 7, so the wait below would run out
        // without it.
        EXPECT_EQ(m_shader->GetVariantAsset(ShaderVariantStableId(7), noMsaa).Get(), m_shader->GetRootVariantAsset(noMsaa).Get());
        ASSERT_TRUE(RunUntil([&] { return loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), noMsaa); }));
        const Asset<ShaderVariantAsset> variant = m_shader->GetVariantAsset(ShaderVariantStableId(7), noMsaa);
        EXPECT_EQ(variant->GetStableId().GetIndex(), 7u);
        EXPECT_EQ(variant->GetSupervariantIndex(), 1u);
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, MissingProductsWaitAndFailedOnesAreReported)
    {
        Listener listener(m_shaderId);
        ShaderVariantAsyncLoader& loader = Loader();
        // Neither tree nor variant is in the catalog yet: the request waits, retried every pass.
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        Settle();
        EXPECT_EQ(listener.m_events, Calls{});
        const AssetId treeId = AddTree();
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() == 1; }));
        // The tree has arrived but its variant has no product yet. The passes meanwhile must
        // neither announce an error nor lose the request, since AddVariant below is not followed
        // by a new one.
        Settle();
        EXPECT_EQ(listener.m_events, Calls{ "tree" });
        AddVariant();
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() == 2; }));
        EXPECT_EQ(listener.m_events, (Calls{ "tree", "variant 7" }));

        // A damaged variant product is announced as an error and forgotten.
        const AssetId damaged = AddVariant(1, true);
        EXPECT_TRUE(loader.QueueLoadShaderVariantAsset(treeId, ShaderVariantStableId(7), VQ::Name("NoMSAA")));
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() == 3; }));
        EXPECT_EQ(listener.m_events.back(), "variant error");
        EXPECT_FALSE(loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), SupervariantIndex(1u)));
        EXPECT_TRUE(loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex));
        (void)damaged;
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, ReloadsAreAnnouncedAgain)
    {
        const AssetId treeId = AddTree();
        const AssetId variantId = AddVariant();
        Listener listener(m_shaderId);
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() == 2; }));
        // Holding the old variant keeps its memory in use, so the new one cannot land at the same
        // address and the comparison by pointer below means something.
        const Asset<ShaderVariantAsset> held = loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex);
        ASSERT_TRUE(held);
        listener.m_events.clear();

        // What a reload hands over: new data under the same ids.
        Asset<ShaderVariantTreeAsset> newTree(treeId, new ShaderVariantTreeAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        // No load runs for these assets, so they are marked ready by hand.
        newTree->SetReady();
        const Asset<VQ::Data::AssetData> reloadedTree(newTree);
        Asset<ShaderVariantAsset> newVariant(variantId, new ShaderVariantAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        newVariant->SetReady();
        const Asset<VQ::Data::AssetData> reloadedVariant(newVariant);
        // The handlers are called directly through the event interface, so the reload reaches the
        // loader on this thread and at this point.
        VQ::Data::AssetEvents& events = loader;
        events.OnAssetReloaded(reloadedTree);
        events.OnAssetReloaded(reloadedVariant);
        ASSERT_TRUE(RunUntil([&] { return listener.m_events.size() == 2; }));
        // 4294967295 is the stable id index of a variant made without a creator, where the old one
        // would read "variant 7". The text thus shows that the new data was announced.
        EXPECT_EQ(listener.m_events, (Calls{ "tree", "variant 4294967295" }));
        EXPECT_EQ(loader.GetShaderVariantTreeAsset(m_shaderId).Get(), newTree.Get());
        // Later lookups get the reloaded variant too, as they get the reloaded tree: what the listeners heard of.
        EXPECT_NE(reloadedVariant.Get(), held.Get());
        EXPECT_EQ(loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex).Get(), reloadedVariant.Get());
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    // The loader's thread changes its own connections to the asset bus. Stopped from inside an asset event, the
    // loader held the bus's lock while it waited for that thread, which waited for the lock.
    TEST_F(ShaderVariantAsyncLoaderTest, ALoaderStoppedFromInsideAnAssetEventWhileItsThreadWaitsForTheBusStops)
    {
        AddTree();
        AddVariant();
        // Each round stops the loader in one way: first with Shutdown, then by destroying it.
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroyed" : "shut down");
            ShaderVariantAsyncLoader& loader = Loader();
            EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
            ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(loader.GetShaderVariantTreeAsset(m_shaderId)); }));
            // An id of no product, so that the event reaches the test's listener and not the
            // loader, whose connections are at other ids.
            const AssetId elsewhere(VQ::Uuid::CreateRandom(), 0);
            VqTest::AssetEventListener listener(elsewhere,
                [&]
                {
                    // The thread finds the variant's product and connects at it while this event still runs.
                    EXPECT_TRUE(m_loader->QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
                    // At 5 ms a pass, 50 ms is enough for the thread to find the product and get
                    // to the bus while this thread is still inside the event. Without the pause
                    // the stop could come before the two meet.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (destroy)
                    {
                        m_loader.reset();
                    }
                    else
                    {
                        m_loader->Shutdown();
                    }
                });
            // A deadlock would hang the run and not fail an expectation, hence the time limit.
            VqTest::Deadline deadline("a loader stopped from inside an asset event", std::chrono::seconds(20));
            VQ::Data::AssetBus::Event(elsewhere, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>());
            EXPECT_EQ(m_loader.has_value(), !destroy);
            // After the Shutdown round m_loader still holds the stopped loader, and Loader() would
            // hand that out again without starting it. Emptying it gives the next round a fresh
            // one.
            m_loader.reset();
        }
    }

    // The loader asks the catalog on its own thread. Code called there may stop, reset or end the loader; that
    // thread cannot wait for itself, so it must be let go and leave the loader alone, which must start again as
    // any stopped loader does.
    TEST_F(ShaderVariantAsyncLoaderTest, ALoaderStoppedFromItsOwnThreadRunsAgainOnOneThread)
    {
        AddTree();
        const AssetId variantId = AddVariant();
        struct Case
        {
            const char* m_what;
            std::function<void(std::optional<ShaderVariantAsyncLoader>&)> m_stopInside;
            std::function<void(std::optional<ShaderVariantAsyncLoader>&)> m_startAfter;
        };
        // The stop gets the optional itself, so a case can also destroy the loader. Reset has no
        // start step, because a reset loader goes on taking requests; the other two need Init.
        const Case cases[] = {
            { "reset", [](auto& loader) { loader->Reset(); }, [](auto&) {} },
            { "shut down, started again", [](auto& loader) { loader->Shutdown(); }, [](auto& loader) { loader->Init(); } },
            { "destroyed, made again", [](auto& loader) { loader.reset(); }, [](auto& loader) { loader.emplace().Init(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_trace.Clear();
            VqTest::Deadline deadline(c.m_what, std::chrono::seconds(20));
            Loader();
            // The exchange below makes the stop happen once, even if the restarted loader asks the
            // catalog about the same variant again.
            std::atomic<bool> asked{ false };
            // Set only after the stop has returned. The main thread leaves m_loader alone between
            // its request and this flag, because the loader's thread may be emptying it.
            std::atomic<bool> stopped{ false };
            m_catalog->SetAssetInfoHook(
                [&](const AssetId& id)
                {
                    if (id == variantId && !asked.exchange(true))
                    {
                        c.m_stopInside(m_loader);
                        stopped = true;
                    }
                });
            EXPECT_TRUE(m_loader->QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
            ASSERT_TRUE(RunUntil([&] { return stopped.load(); }));
            // The hook refers to locals of this round, so it must go before they do, and before
            // the loader is started again.
            m_catalog->SetAssetInfoHook({});
            c.m_startAfter(m_loader);

            // The stopped loader gave up its tree, so getting one again shows that a thread is
            // running and serving requests.
            EXPECT_TRUE(m_loader->QueueLoadShaderVariantTreeAsset(m_shaderId));
            EXPECT_TRUE(RunUntil([&] { return static_cast<bool>(m_loader->GetShaderVariantTreeAsset(m_shaderId)); }));
            // Two threads would mean that the one let go had not ended; none, that the restart had
            // failed. The count is given time to settle, as the old thread may still be on its way
            // out.
            EXPECT_TRUE(VqTest::ThreadCountSettlesAt("ShaderV.cLoader", 1)) << VqTest::CountThreadsNamed("ShaderV.cLoader");
            EXPECT_EQ(m_trace.Asserts(), Calls{});
            m_loader.reset();
            EXPECT_TRUE(VqTest::ThreadCountSettlesAt("ShaderV.cLoader", 0)) << VqTest::CountThreadsNamed("ShaderV.cLoader");
        }
    }

    // A listener of the trace may ask the loader anything from inside a report, on the thread that made it. Reported
    // while the loader held its lock, the question waited for that lock on the thread holding it.
    TEST_F(ShaderVariantAsyncLoaderTest, AListenerToTheLoadersReportsMayAskTheLoader)
    {
        AddTree();
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(loader.GetShaderVariantTreeAsset(m_shaderId)); }));

        // Products the loader never asked for.
        const Asset<VQ::Data::AssetData> strayTree(
            AssetId(VQ::Uuid::CreateRandom(), 0), new ShaderVariantTreeAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        ShaderVariantAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateRandom(), 3), Key(1), ShaderVariantStableId(7), false);
        Asset<ShaderVariantAsset> variant;
        ASSERT_TRUE(creator.End(variant));
        const Asset<VQ::Data::AssetData> strayVariant(variant);
        // The stray assets are passed straight to the handlers, so those four reports are made on
        // this thread.
        VQ::Data::AssetEvents& events = loader;

        struct Case
        {
            const char* m_what;
            std::function<void()> m_report;
        };
        // The first four cases report inside m_report(). The last one only queues a request and is
        // reported later by the loader's thread, which is why the counters are atomic and RunUntil
        // waits for an answer.
        const Case cases[] = {
            { "a tree ready without its collection", [&] { events.OnAssetReady(strayTree); } },
            { "a tree failing without its collection", [&] { events.OnAssetError(strayTree); } },
            { "a variant ready without its tree", [&] { events.OnAssetReady(strayVariant); } },
            { "a variant failing without its tree", [&] { events.OnAssetError(strayVariant); } },
            { "a variant load for a tree the loader lacks, on its thread",
                [&] { EXPECT_TRUE(loader.QueueLoadShaderVariantAsset(AssetId(VQ::Uuid::CreateRandom(), 0), ShaderVariantStableId(7), VQ::Name())); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            VqTest::Deadline deadline(c.m_what, std::chrono::seconds(10));
            m_trace.Clear();
            std::atomic<int> answers{ 0 };
            std::atomic<int> treesHeld{ 0 };
            m_trace.m_onReport = [&](const VqTest::RecordingTrace::Report&)
            {
                // Counted before the answer is, so when the main thread sees an answer, its tree
                // has been counted too and the comparison below holds.
                treesHeld += static_cast<bool>(loader.GetShaderVariantTreeAsset(m_shaderId)) ? 1 : 0;
                ++answers;
            };
            c.m_report();
            EXPECT_TRUE(RunUntil([&] { return answers.load() > 0; }));
            // The callback refers to this round's counters, so it is removed before they go out of
            // scope.
            m_trace.m_onReport = std::function<void(const VqTest::RecordingTrace::Report&)>();
            EXPECT_EQ(treesHeld.load(), answers.load());
            // One report in total, whether assert or warning: the question asked from inside it
            // must not set off another.
            EXPECT_EQ(m_trace.Asserts().size() + m_trace.Warnings().size(), 1u);
        }
    }

    //! A loader of its own that holds the shader's tree, and the tree a reload brings.
    struct LoaderWithTree
    {
        std::unique_ptr<ShaderVariantAsyncLoader> m_loader;
        AssetId m_treeId;
        Asset<ShaderVariantTreeAsset> m_reloaded;
    };

    TEST_F(ShaderVariantAsyncLoaderTest, TheReloadHandlerSurvivesWhatTheOtherHandlersDo)
    {
        const AssetId treeId = AddTree();
        Asset<ShaderVariantTreeAsset> reloaded(treeId, new ShaderVariantTreeAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        reloaded->SetReady();
        using MatrixCalls = VqTest::CallbackCalls<LoaderWithTree>;
        MatrixCalls calls;
        // Each subject is handed over with its tree already loaded, so that the trigger is a
        // reload of something the loader holds and listens for.
        calls.make = [&]
        {
            auto subject = std::make_unique<LoaderWithTree>();
            subject->m_loader = std::make_unique<ShaderVariantAsyncLoader>();
            subject->m_loader->Init();
            subject->m_treeId = treeId;
            subject->m_reloaded = reloaded;
            EXPECT_TRUE(subject->m_loader->QueueLoadShaderVariantTreeAsset(m_shaderId));
            ShaderVariantAsyncLoader& loader = *subject->m_loader;
            EXPECT_TRUE(RunUntil([&] { return static_cast<bool>(loader.GetShaderVariantTreeAsset(m_shaderId)); }));
            return subject;
        };
        // The listener joins at the tree's own id, where the loader listens too, so one reload
        // event reaches both and the callback runs between or around the loader's handling.
        calls.subscribe = [](LoaderWithTree& subject, std::function<void()> callback) -> MatrixCalls::Token
        { return std::make_shared<VqTest::AssetEventListener>(subject.m_treeId, std::move(callback)); };
        calls.trigger = [](LoaderWithTree& subject)
        {
            // Copied out first, because a callback may end the subject while the event is still
            // running; the event must then not read from it.
            const AssetId at = subject.m_treeId;
            const Asset<VQ::Data::AssetData> data(subject.m_reloaded);
            VQ::Data::AssetBus::Event(at, &VQ::Data::AssetEvents::OnAssetReloaded, data);
        };
        calls.ask = [this](LoaderWithTree& subject)
        { EXPECT_EQ(subject.m_loader->GetShaderVariantTreeAsset(m_shaderId).Get(), subject.m_reloaded.Get()); };
        calls.clear = [](LoaderWithTree& subject) { subject.m_loader->Shutdown(); };
        VqTest::RunCallbackMatrix(calls);
        // Runs the announcements the ended loaders may have left in the queue, so that an assert
        // from them still counts below.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, ATreeThatFailsDropsItsVariantLoads)
    {
        const AssetId treeId = AddTree("<ObjectStream");
        Listener listener(m_shaderId);
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        ASSERT_TRUE(RunUntil([&] { return !listener.m_events.empty(); }));
        // The text has no "(empty)", so the error came with the asset that failed. The lookup
        // below shows that the loader does not keep it.
        EXPECT_EQ(listener.m_events, Calls{ "tree error" });
        EXPECT_FALSE(loader.GetShaderVariantTreeAsset(m_shaderId));

        // Accepted all the same, since the tree is looked up only when the thread takes up the
        // request. The assert that follows is the sign that it did.
        EXPECT_TRUE(loader.QueueLoadShaderVariantAsset(treeId, ShaderVariantStableId(7), VQ::Name()));
        ASSERT_TRUE(RunUntil([&] { return !m_trace.Asserts().empty(); }));
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Looking for a variant without a tree." });
    }

    TEST_F(ShaderVariantAsyncLoaderTest, AShutDownLoaderRefusesRequestsAndHoldsNothing)
    {
        AddTree();
        AddVariant();
        {
            // Never started: nothing to join.
            ShaderVariantAsyncLoader idle;
        }
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_EQ(VQ::Interface<IShaderVariantFinder>::Get(), &loader);
        EXPECT_TRUE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        ASSERT_TRUE(RunUntil([&] { return loader.GetShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex); }));

        // Unlike Shutdown, a reset empties the loader but leaves it running: the next request is
        // accepted without another Init.
        loader.Reset();
        EXPECT_FALSE(loader.GetShaderVariantTreeAsset(m_shaderId));
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        ASSERT_TRUE(RunUntil([&] { return loader.GetShaderVariantTreeAsset(m_shaderId); }));

        loader.Shutdown();
        // The second call finds nothing left to stop and must return without an assert.
        loader.Shutdown();
        EXPECT_FALSE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        EXPECT_FALSE(loader.QueueLoadShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        EXPECT_FALSE(loader.QueueLoadShaderVariantAsset(AssetId(VQ::Uuid::CreateRandom(), 0), ShaderVariantStableId(7), VQ::Name()));
        EXPECT_FALSE(loader.GetShaderVariantTreeAsset(m_shaderId));
        EXPECT_FALSE(loader.GetShaderVariantAssetByVariantId(m_shader, Key(1), DefaultSupervariantIndex));
        EXPECT_EQ(m_trace.Asserts(), Calls{});

        // Asset events of other kinds are not the loader's.
        m_trace.Clear();
        // The handlers are called on the stopped loader, so the answer to a foreign asset type
        // does not depend on a running thread.
        VQ::Data::AssetEvents& events = loader;
        Asset<VQ::Data::AssetData> text(AssetId(VQ::Uuid::CreateRandom(), 0), new VqAssetTest::TextAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        events.OnAssetReady(text);
        events.OnAssetError(text);
        const std::string id = text.GetId().ToString().c_str();
        // The hint is blank because the asset was built by hand without one.
        EXPECT_EQ(m_trace.Errors(), (Calls{ "ShaderVariantAsyncLoader: Got OnAssetReady for unknown asset type with id=" + id + " and hint=\n",
                                        "ShaderVariantAsyncLoader: Got OnAssetError for unknown asset type with id=" + id + " and hint=\n" }));

        // The root variant lives in the shader asset, not here.
        m_trace.Clear();
        (void)loader.GetShaderVariantAsset(AssetId(VQ::Uuid::CreateRandom(), 0), RootShaderVariantStableId, DefaultSupervariantIndex);
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Root Variants Are Found inside ShaderAssets" });
    }

    TEST_F(ShaderVariantAsyncLoaderTest, AStopDoesNotWaitOutTheLoadersDelay)
    {
        // With something pending the thread waits the delay between passes; a stop (the shader system's, a
        // reset's) must not wait it out on the caller's thread.
        r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms = 3000;
        // The long delay is in place before the thread starts, so its first wait already lasts
        // 3000 ms.
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId)); // no tree product: stays pending
        // 100 ms is enough for the first pass and far less than the delay, so the thread is in the
        // middle of its wait when the stop comes.
        Settle();
        const auto start = std::chrono::steady_clock::now();
        loader.Shutdown();
        // About 2900 ms of the delay remain at the stop. A limit of 1000 ms lies well below that
        // and still leaves room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    }

    TEST_F(ShaderVariantAsyncLoaderTest, VariantLoadsThatNameNoProductAreDroppedInsteadOfRetriedForEver)
    {
        const AssetId treeId = AddTree();
        ShaderVariantAsyncLoader& loader = Loader();
        EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
        ASSERT_TRUE(RunUntil([&] { return loader.GetShaderVariantTreeAsset(m_shaderId); }));

        // A shader asks for its baked variant at every draw while the product is not in the catalog: each request
        // names no product, and none of them may stay behind to be retried at every pass for ever.
        std::atomic<int> lookupsOfNothing{ 0 };
        // A name that resolves to no product gives an invalid id. A request kept in spite of that
        // would show up here as a catalog question about such an id; the counter is atomic because
        // the loader asks on its own thread.
        m_catalog->SetAssetInfoHook(
            [&](const AssetId& id)
            {
                if (!id.IsValid())
                {
                    ++lookupsOfNothing;
                }
            });
        // These requests name a tree and a stable id and are dropped when the product is missing,
        // unlike a request by key, which waits for it. The caller has to ask again, as it does at
        // each draw.
        for (int draw = 0; draw < 50; ++draw)
        {
            EXPECT_TRUE(loader.QueueLoadShaderVariantAsset(treeId, ShaderVariantStableId(7), VQ::Name()));
        }
        // Two settles make 200 ms, up to about forty passes at 5 ms, in which a request left
        // behind would be retried.
        Settle();
        Settle();
        EXPECT_EQ(lookupsOfNothing.load(), 0);

        // Once the product is there, the next request loads it.
        const AssetId variantId = AddVariant();
        for (int draw = 0; draw < 50; ++draw)
        {
            EXPECT_TRUE(loader.QueueLoadShaderVariantAsset(treeId, ShaderVariantStableId(7), VQ::Name()));
        }
        ASSERT_TRUE(RunUntil([&] { return loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex); }));
        EXPECT_EQ(loader.GetShaderVariantAsset(treeId, ShaderVariantStableId(7), DefaultSupervariantIndex).GetId(), variantId);
        // The hook counts into a local of this test, so it is taken out before the test ends.
        m_catalog->SetAssetInfoHook({});
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderVariantAsyncLoaderTest, LifecycleMatrixKeepsOneLoaderThreadAtMost)
    {
        VqTest::Deadline deadline("the loader's lifecycle matrix", std::chrono::seconds(60));
        AddTree();
        VqTest::LifecycleCalls<ShaderVariantAsyncLoader> calls;
        calls.make = [] { return std::make_unique<ShaderVariantAsyncLoader>(); };
        calls.start = [](ShaderVariantAsyncLoader& loader)
        {
            loader.Init();
            return true;
        };
        calls.stop = [](ShaderVariantAsyncLoader& loader) { loader.Shutdown(); };
        // Joins the two things a stop must undo into one text: a running loader with its tree
        // reads "1 loader threads, tree held".
        calls.state = [this](ShaderVariantAsyncLoader& loader)
        {
            // The loader thread's name as the system keeps it: both ends of it in 15 characters.
            const std::size_t threads = VqTest::SettledThreadCount("ShaderV.cLoader");
            return std::to_string(threads) + " loader threads, tree " + (loader.GetShaderVariantTreeAsset(m_shaderId) ? "held" : "not held");
        };
        // Only queues the request, so whatever the matrix calls next may meet it unfinished; use,
        // below, waits until the tree has arrived.
        calls.launchWork = [this](ShaderVariantAsyncLoader& loader) { EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId)); };
        calls.use = [this](ShaderVariantAsyncLoader& loader)
        {
            EXPECT_TRUE(loader.QueueLoadShaderVariantTreeAsset(m_shaderId));
            EXPECT_TRUE(RunUntil([&] { return static_cast<bool>(loader.GetShaderVariantTreeAsset(m_shaderId)); }));
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }
} // namespace
