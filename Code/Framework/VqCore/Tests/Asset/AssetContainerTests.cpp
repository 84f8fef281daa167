/*
 * Loads small text assets through the asset manager and checks how an AssetContainer gathers a
 * root with its dependencies, breaks pre-load cycles, reports failures and copes with owners or
 * handlers that let go early. The tests enter files and dependency edges in the fixture's catalog,
 * ask the manager for an asset or a container, and dispatch events until the expected state is
 * reached. Recorders and actors are connected before the request whose notices they count. Where
 * timing matters, the streamer is suspended before the request and resumed once the critical step
 * is done. A RecordingTrace gathers the errors and assertions that are examined at the end.
 */
#include "Asset/AssetTestFixture.h"
#include "Common/PoisonFreedMemory.h"

#include <gtest/gtest.h>

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::AssetEventRecorder;
    using VqAssetTest::TextAsset;

    using AssetContainerTest = VqAssetTest::AssetFixture;

    TEST_F(AssetContainerTest, LoadsTheRootWithItsDependenciesAndAnnouncesOnce)
    {
        // Has to exist before the container is made, because the dependency errors looked for
        // below are raised on behalf of that container.
        VqTest::RecordingTrace trace;
        const AssetId root = AddTextAsset("root.txt", "ref:pre.txt");
        const AssetId pre = AddTextAsset("pre.txt", "preloaded");
        const AssetId queued = AddTextAsset("queued.txt", "queued");
        const AssetId never = AddTextAsset("never.txt", "never");
        // This id is not entered in the catalog, so the edge to it names an asset that cannot be
        // looked up.
        const AssetId unknown(VQ::Uuid::CreateName("unknown dependency"), 0);
        m_catalog->AddDependency(root, pre, AssetLoadBehavior::PreLoad);
        m_catalog->AddDependency(root, queued, AssetLoadBehavior::QueueLoad);
        m_catalog->AddDependency(root, never, AssetLoadBehavior::NoLoad);
        m_catalog->AddDependency(root, unknown, AssetLoadBehavior::QueueLoad);
        // An edge from the root to itself, the shortest possible cycle.
        m_catalog->AddDependency(root, root, AssetLoadBehavior::QueueLoad);

        AssetEventRecorder rootEvents(root);
        std::shared_ptr<AssetContainer> container;
        {
            // The reference ends with this block, so the later checks of the root go through what
            // the container itself holds.
            Asset<AssetData> rootRef = AssetManager::Instance().FindOrCreateAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            container = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
        }
        ASSERT_TRUE(container);
        // The five edges split three ways: unknown and the root itself are invalid (2), never is
        // listed as unloaded (1), and pre and queued are real dependencies (2).
        EXPECT_EQ(container->GetInvalidDependencies(), 2);
        EXPECT_EQ(container->GetUnloadedDependencies().count(never), 1u);
        EXPECT_EQ(container->GetDependencies().size(), 2u);
        ASSERT_TRUE(DispatchUntil([&] { return container->IsReady(); }));
        // The root is finished only once its pre-load is ready, so it is never ready before it.
        EXPECT_TRUE(container->GetAssetData(pre).IsReady());
        EXPECT_EQ(static_cast<TextAsset*>(container->GetAssetData(pre).GetData())->m_text, "preloaded");
        EXPECT_EQ(static_cast<TextAsset*>(container->GetRootAsset().GetData())->m_text, "ref:pre.txt");
        // A NoLoad dependency is recorded by the container but not created in the manager, so
        // looking it up finds nothing.
        EXPECT_FALSE(AssetManager::Instance().FindAsset(never, AssetLoadBehavior::Default));
        EXPECT_EQ(m_handler->m_lastFilterAnswer.load(), 0);

        // Asked through the manager, the announcement comes once, on the dispatching thread.
        ASSERT_TRUE(DispatchUntil([&] { return rootEvents.Count("ready") == 1; }));
        bool circular = false;
        bool unrecorded = false;
        // The trace may hold several errors, such as one for the unknown dependency, so the flags
        // are gathered over all of them instead of testing a single entry.
        for (const std::string& error : trace.Errors())
        {
            circular = circular || error.find("Circular dependency found under asset") != std::string::npos;
            unrecorded = unrecorded || error.find("is expected to load") != std::string::npos;
        }
        EXPECT_TRUE(circular);
        EXPECT_FALSE(unrecorded);
    }

    TEST_F(AssetContainerTest, ManagerRequestsAnnounceContainerReadyAndDependenciesThatFail)
    {
        const AssetId root = AddTextAsset("model.txt", "model");
        // The test counts on this asset failing to load. Its recorder must see one error, while
        // the root that pre-loads it must still become ready.
        const AssetId broken = AddTextAsset("broken.txt", "fail");
        m_catalog->AddDependency(root, broken, AssetLoadBehavior::PreLoad);
        AssetEventRecorder rootEvents(root);
        AssetEventRecorder brokenEvents(broken);
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // A dependency that ends in error counts as finished: waiting for it to become ready would
        // keep this announcement from ever coming.
        ASSERT_TRUE(DispatchUntil([&] { return rootEvents.Count("containerReady") == 1; }));
        EXPECT_TRUE(asset.IsReady());
        EXPECT_EQ(brokenEvents.Count("error"), 1);
        EXPECT_EQ(brokenEvents.LastStatus(), AssetStatus::Error);
        // One more round of dispatching gives a second announcement, had one been queued, the
        // chance to show up in the count.
        AssetManager::DispatchEvents();
        EXPECT_EQ(rootEvents.Count("containerReady"), 1);
    }

    TEST_F(AssetContainerTest, ARootTheCatalogListsAsAKindNoHandlerTakesEndsAsAnAnnouncedError)
    {
        // Asked for as text, which has a handler; listed by the catalog as a kind that has none, so no load of it
        // can ever start. The caller waits for the ready or error notice and must get one.
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("listed_as_other.txt", "text");
        // Lists the same id and file again under the OtherAsset type, so the type asked for below
        // and the type in the catalog disagree.
        m_catalog->Add(id, (m_folder / "listed_as_other.txt").string(), VqAssetTest::OtherAsset::RTTI_Type());
        // Taken before the request, this is the number of live text assets to which the count must
        // return once the failed one is released.
        const int liveBefore = TextAsset::s_live.load();
        AssetEventRecorder events(id);
        Asset<AssetData> asset = AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        ASSERT_TRUE(asset);
        ASSERT_TRUE(DispatchUntil([&] { return events.Count("error") == 1; }));
        EXPECT_EQ(asset.GetStatus(), AssetStatus::Error);
        EXPECT_EQ(events.Count("ready"), 0);
        // The error has to come without the text handler being asked to load anything.
        EXPECT_EQ(m_handler->m_loads.load(), 0);
        // Nothing keeps the failed data once its holder lets it go: the container was given up.
        asset = Asset<AssetData>();
        // Waits with dispatching instead of comparing at once, since what still holds the data may
        // be let go while events are handled.
        EXPECT_TRUE(DispatchUntil([&] { return TextAsset::s_live.load() == liveBefore; }));
    }

    TEST_F(AssetContainerTest, CircularPreloadsAreBrokenAndBothFinish)
    {
        // The edges are root to a (queued), a to b, b to a and b to root (all pre-loads). A
        // pre-load makes an asset wait for its dependency, so a and b would wait for each other
        // and b for the root as well, unless edges are dropped.
        VqTest::RecordingTrace trace;
        const AssetId root = AddTextAsset("cycle_root.txt", "root");
        const AssetId a = AddTextAsset("cycle_a.txt", "a");
        const AssetId b = AddTextAsset("cycle_b.txt", "b");
        m_catalog->AddDependency(root, a, AssetLoadBehavior::QueueLoad);
        m_catalog->AddDependency(a, b, AssetLoadBehavior::PreLoad);
        m_catalog->AddDependency(b, a, AssetLoadBehavior::PreLoad);
        m_catalog->AddDependency(b, root, AssetLoadBehavior::PreLoad);
        Asset<AssetData> rootRef = AssetManager::Instance().FindOrCreateAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        std::shared_ptr<AssetContainer> container = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
        ASSERT_TRUE(DispatchUntil([&] { return container->IsReady(); }));
        EXPECT_TRUE(container->GetAssetData(a).IsReady());
        EXPECT_TRUE(container->GetAssetData(b).IsReady());
        int backToRoot = 0;
        int twoStep = 0;
        for (const std::string& error : trace.Errors())
        {
            // The two kinds of cycle have their own messages: b to root gives the first, the pair
            // a and b the second. Each is expected once, so the pair must not be reported again
            // from its other end.
            backToRoot += error.find("has a preloaddependency back to root") != std::string::npos ? 1 : 0;
            twoStep += error.find("which has a circular dependency with") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(backToRoot, 1);
        EXPECT_EQ(twoStep, 1);
    }

    TEST_F(AssetContainerTest, PreloadCyclesLongerThanTwoAreBrokenAndEveryAssetFinishes)
    {
        // The root pre-loads the first asset of a ring in which each asset pre-loads the next.
        for (const int ring : { 3, 4 })
        {
            // A fresh trace for each ring keeps the errors of the ring of three out of the count
            // for the ring of four.
            VqTest::RecordingTrace trace;
            // The ring size goes into the file names, so the two passes work on different assets
            // and the second does not find the first one's already loaded.
            const std::string name = "ring" + std::to_string(ring);
            const AssetId root = AddTextAsset(name + "_root.txt", "root");
            std::vector<AssetId> members;
            for (int member = 0; member < ring; ++member)
            {
                members.push_back(AddTextAsset(name + "_" + std::to_string(member) + ".txt", "member"));
            }
            m_catalog->AddDependency(root, members[0], AssetLoadBehavior::PreLoad);
            for (int member = 0; member < ring; ++member)
            {
                // The remainder closes the ring: with three members the edges are 0 to 1, 1 to 2
                // and 2 to 0.
                m_catalog->AddDependency(members[member], members[(member + 1) % ring], AssetLoadBehavior::PreLoad);
            }
            Asset<AssetData> rootRef = AssetManager::Instance().FindOrCreateAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            std::shared_ptr<AssetContainer> container = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
            ASSERT_TRUE(DispatchUntil([&] { return container->IsReady(); })) << "ring of " << ring;
            for (const AssetId& member : members)
            {
                EXPECT_TRUE(container->GetAssetData(member).IsReady());
            }
            int broken = 0;
            for (const std::string& error : trace.Errors())
            {
                broken += error.find("which has a circular dependency with") != std::string::npos ? 1 : 0;
            }
            // Dropping one edge is enough to open a ring of any length. More than one report would
            // mean that pre-loads were given up without need.
            EXPECT_EQ(broken, 1) << "ring of " << ring;
        }
    }

    TEST_F(AssetContainerTest, EqualRequestsShareAContainerAndFiltersDoNot)
    {
        const AssetId root = AddTextAsset("shared.txt", "shared");
        // Slows the read down so that the root is most likely still loading when the second and
        // the filtered request arrive.
        m_handler->m_loadDelay = std::chrono::milliseconds(30);
        Asset<AssetData> rootRef = AssetManager::Instance().FindOrCreateAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        std::shared_ptr<AssetContainer> first = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
        std::shared_ptr<AssetContainer> second = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
        EXPECT_EQ(first, second);
        // The filter accepts everything, so it loads the same assets as no filter would. Having
        // one at all is what must keep the request from sharing.
        AssetLoadParameters filtered([](const AssetFilterInfo&) { return true; });
        std::shared_ptr<AssetContainer> own = AssetManager::Instance().GetAssetContainer(rootRef, filtered, false);
        EXPECT_NE(own, first);
        ASSERT_TRUE(DispatchUntil([&] { return first->IsReady() && own->IsReady(); }));

        AssetContainerKeyHash hash;
        // Keys that compare equal must hash alike, or a lookup in a hashed container would miss
        // the container that is to be shared.
        EXPECT_EQ(hash(AssetContainerKey{ root, AssetLoadParameters() }), hash(AssetContainerKey{ root, AssetLoadParameters() }));
        // Both keys are built from the same parameters object and still must differ: a key with a
        // filter does not match even its own twin, which is why such a container is not shared.
        EXPECT_FALSE((AssetContainerKey{ root, filtered } == AssetContainerKey{ root, filtered }));
    }

    // A container let go while its root and a pre-load are still being read: each asset still ends ready or in
    // error, none stays loading for good, and the root can be asked for again.
    TEST_F(AssetContainerTest, AContainerDestroyedWhileItsAssetsLoadLeavesNoneLoadingForGood)
    {
        VqTest::RecordingTrace trace;
        const AssetId root = AddTextAsset("dropped.txt", "ref:droppedpre.txt");
        const AssetId pre = AddTextAsset("droppedpre.txt", "preloaded");
        m_catalog->AddDependency(root, pre, AssetLoadBehavior::PreLoad);
        Asset<AssetData> rootRef = AssetManager::Instance().FindOrCreateAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // Suspended before the container is made, so its reads are still waiting when the
        // container is destroyed. Without this the load could finish first and nothing would be
        // tested.
        m_streamer->SuspendProcessing();
        std::shared_ptr<AssetContainer> container = AssetManager::Instance().GetAssetContainer(rootRef, AssetLoadParameters(), false);
        ASSERT_TRUE(container);
        // Taken while the container is still there to be asked. It may come back empty, which the
        // checks below allow for.
        Asset<AssetData> preRef = container->GetAssetData(pre);
        container.reset();
        m_streamer->ResumeProcessing();

        // Ready and error both count as an end. Which one is reached is left open; staying in
        // between is the failure.
        const auto finished = [](const Asset<AssetData>& asset)
        { return asset.GetStatus() == AssetStatus::Ready || asset.GetStatus() == AssetStatus::Error; };
        // In the failure message -1 stands for a pre-load the container gave no reference to, as
        // opposed to a real status.
        EXPECT_TRUE(DispatchUntil([&] { return finished(rootRef) && (!preRef || finished(preRef)); }))
            << "root status " << static_cast<int>(rootRef.GetStatus()) << ", pre-load status "
            << (preRef ? static_cast<int>(preRef.GetStatus()) : -1);
        // The manager must be idle before the root is asked for again, so that the new request
        // does not merely join what is left of the first.
        ASSERT_TRUE(DispatchUntil([&] { return !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        Asset<AssetData> again = AssetManager::Instance().GetAsset(root, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        EXPECT_TRUE(DispatchUntil([&] { return finished(again); })) << static_cast<int>(again.GetStatus());
    }

    // A container the caller asked for itself may announce itself ready at once and be let go before the events
    // are dispatched; the release queued with the announcement must leave alone what the manager owns.
    TEST_F(AssetContainerTest, AnAnnouncedContainerLetGoBeforeDispatchLeavesOwnedContainersAlone)
    {
        VqTest::RecordingTrace trace;
        const AssetId early = AddTextAsset("early.txt", "early");
        const AssetId later = AddTextAsset("later.txt", "later");
        Asset<AssetData> earlyRef = AssetManager::Instance().GetAsset(early, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // Besides the ready status this waits for the manager to run out of work, so a container
        // built for this asset afterwards has nothing to wait for.
        ASSERT_TRUE(DispatchUntil([&] { return earlyRef.GetStatus() == AssetStatus::Ready && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));

        // Ready from its constructor: the announcement is queued, the container gone before it is dispatched.
        // With a filter it is shared with nobody, so nothing else keeps its memory.
        const AssetLoadParameters filtered([](const AssetFilterInfo&) { return true; });
        std::shared_ptr<AssetContainer> announced = AssetManager::Instance().GetAssetContainer(earlyRef, filtered, false);
        ASSERT_TRUE(announced && announced->IsReady());
        announced.reset();

        AssetEventRecorder laterEvents(later);
        // Keeps the second asset from finishing, so that its container is still owned by the
        // manager when the queued release is dispatched. That container may have been given the
        // memory of the one just destroyed, so a release that went by address alone could hit it.
        m_streamer->SuspendProcessing();
        Asset<AssetData> laterRef = AssetManager::Instance().GetAsset(later, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        AssetManager::DispatchEvents();
        m_streamer->ResumeProcessing();
        // If the stale release had taken this container away, its announcement would not arrive.
        EXPECT_TRUE(DispatchUntil([&] { return laterEvents.Count("containerReady") == 1; }));
        // Reports each recorded assertion as a failure of its own, with its text.
        for (const std::string& assertion : trace.Asserts())
        {
            ADD_FAILURE() << assertion;
        }
    }
} // namespace

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::TextAsset;

    //! Runs its action from inside the announcement that the root's container is ready.
    class ContainerReadyActor : public AssetBus::Handler
    {
    public:
        // The action is stored before connecting, so the handler is complete by the time the bus
        // can reach it. An empty action makes the actor a plain counter.
        ContainerReadyActor(const AssetId& id, std::function<void()> action)
            : m_action(std::move(action))
        {
            BusConnect(id);
        }
        // Disconnects while the object is still whole, before its members are destroyed.
        ~ContainerReadyActor() override { BusDisconnect(); }
        // The action is moved to a local and the member emptied before the call, so it runs at
        // most once even if it causes another announcement. The null assignment is needed because
        // a moved-from std::function is left in an unspecified state. Each call is counted, with
        // or without an action, so a repeated announcement shows as 2.
        void OnAssetContainerReady(Asset<AssetData>) override
        {
            ++m_calls;
            if (m_action)
            {
                std::function<void()> action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        }
        int m_calls = 0;

    private:
        std::function<void()> m_action;
    };

    // What a handler of the ready announcement does to the manager, the root or the handlers leaves every
    // handler called once and the manager loading and announcing as before.
    TEST_F(AssetContainerTest, WhatAHandlerOfTheContainerAnnouncementDoesLeavesTheManagerWorking)
    {
        struct Row
        {
            const char* name;
            // Both arguments are references to the test's own variables, so an action can empty
            // them and thereby release the asset or destroy the other handler.
            std::function<void(Asset<AssetData>& root, std::unique_ptr<ContainerReadyActor>& other)> action;
        };
        const std::vector<Row> rows = {
            { "ask for the root again",
                [](Asset<AssetData>& root, std::unique_ptr<ContainerReadyActor>&)
                {
                    Asset<AssetData> again = AssetManager::Instance().GetAsset(root.GetId(), TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
                    // The same data pointer means that the manager handed out the asset already
                    // loaded and did not start a new one.
                    EXPECT_EQ(again.GetData(), root.GetData());
                } },
            { "ask for its container",
                [](Asset<AssetData>& root, std::unique_ptr<ContainerReadyActor>&)
                {
                    std::shared_ptr<AssetContainer> container = AssetManager::Instance().GetAssetContainer(root, AssetLoadParameters(), false);
                    ASSERT_TRUE(container);
                    EXPECT_TRUE(container->IsReady());
                } },
            { "let the root go", [](Asset<AssetData>& root, std::unique_ptr<ContainerReadyActor>&) { root = Asset<AssetData>(); } },
            { "disconnect another handler", [](Asset<AssetData>&, std::unique_ptr<ContainerReadyActor>& other) { other.reset(); } },
        };
        int serial = 0;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            VqTest::RecordingTrace trace;
            // The serial number gives every row assets of its own: announced1, announced2 and so
            // on. A shared root could already be loaded by an earlier row.
            const std::string name = "announced" + std::to_string(++serial);
            const AssetId rootId = AddTextAsset(name + ".txt", "root");
            const AssetId pre = AddTextAsset(name + "_pre.txt", "pre");
            m_catalog->AddDependency(rootId, pre, AssetLoadBehavior::PreLoad);
            Asset<AssetData> root;
            std::unique_ptr<ContainerReadyActor> other;
            // The lambda refers to root and other, which are still empty here. Both are filled in
            // before events are dispatched, and both are declared before the actor so that they
            // outlive it.
            ContainerReadyActor actor(rootId, [&] { row.action(root, other); });
            other = std::make_unique<ContainerReadyActor>(rootId, nullptr);
            root = AssetManager::Instance().GetAsset(rootId, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            ASSERT_TRUE(DispatchUntil([&] { return actor.m_calls > 0 && !AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
            // Lets a repeated announcement surface before the calls are counted.
            AssetManager::DispatchEvents();
            // The pointer is empty in the row that destroys this handler, so there is no count
            // left to check. It may or may not have been called before it went.
            if (other)
            {
                EXPECT_EQ(other->m_calls, 1);
            }
            EXPECT_EQ(actor.m_calls, 1) << "announced once";

            // The manager goes on: another root is loaded and announced.
            const AssetId laterId = AddTextAsset(name + "_later.txt", "later");
            // Connected before its root is requested, so its announcement cannot be missed.
            ContainerReadyActor later(laterId, nullptr);
            Asset<AssetData> laterRef = AssetManager::Instance().GetAsset(laterId, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            EXPECT_TRUE(DispatchUntil([&] { return later.m_calls == 1; }));
            EXPECT_TRUE(laterRef.IsReady());
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        }
    }

    // The manager destroyed by a handler of the announcement: the release queued with it must not reach
    // the freed manager. The fault is a read of freed memory, which shows under valgrind.
    TEST_F(AssetContainerTest, AManagerDestroyedByAHandlerOfTheContainerAnnouncementIsNotUsedAfterwards)
    {
        VqTest::RecordingTrace trace;
        VqTest::ScopedFreedMemoryPoison poison;
        const AssetId rootId = AddTextAsset("destroyer.txt", "root");
        const AssetId pre = AddTextAsset("destroyer_pre.txt", "pre");
        m_catalog->AddDependency(rootId, pre, AssetLoadBehavior::PreLoad);
        Asset<AssetData> root;
        // The order inside matters: the reference is dropped and the catalog unregistered while
        // the manager still exists, and Destroy comes last. All of it happens while the manager's
        // own announcement is being delivered.
        ContainerReadyActor actor(rootId, [&]
            {
                root = Asset<AssetData>();
                AssetManager::Instance().UnregisterCatalog(m_catalog);
                AssetManager::Destroy();
            });
        root = AssetManager::Instance().GetAsset(rootId, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // The time limit turns a missing announcement into a failed count instead of an endless
        // loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The count is checked before each round, so no further dispatching is started once the
        // handler has destroyed the manager. The short sleep leaves time for the threads doing the
        // load.
        while (actor.m_calls == 0 && std::chrono::steady_clock::now() < deadline)
        {
            AssetManager::DispatchEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(actor.m_calls, 1);
        EXPECT_FALSE(AssetManager::IsReady());
    }
} // namespace
