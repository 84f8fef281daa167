/*
 * Tests the container that keeps spawnables built in memory and presents them to the asset manager
 * and the catalog as loaded assets. CatalogRecorder logs registrations and removals as text, so a
 * test can compare what was announced with what the container holds. It can also run a hook in the
 * middle of such a call, which lets the last two tests change or destroy the container while it is
 * still at work. The fixture supplies the asset manager and spawnable handler; the test of
 * referenced assets leaves them out on purpose.
 */
#include <VqFramework/Spawnable/InMemorySpawnableAssetContainer.h>
#include <VqFramework/Spawnable/SpawnableAssetBus.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>

#include <Spawnable/AliasEventCounter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqFramework::InMemorySpawnableAssetContainer;
    using VqFramework::Spawnable;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetId;
    using VQ::Data::AssetLoadBehavior;
    using Type = Spawnable::EntityAliasType;

    // The recorder writes these two ids as "level" and "door" when they are removed, and any other
    // id as "other".
    const AssetId LevelId(VQ::Uuid::CreateString("{5A1E0000-0000-4000-8000-0000000000A1}"), 1);
    const AssetId DoorId(VQ::Uuid::CreateString("{5A1E0000-0000-4000-8000-0000000000A2}"), 2);

    //! Records what the container registers with and removes from the catalog.
    class CatalogRecorder : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogRecorder() { BusConnect(); }
        ~CatalogRecorder() override { BusDisconnect(); }
        void RegisterAsset(const AssetId& id, VQ::Data::AssetInfo& info) override
        {
            // Logs the path and not the id, with a "?" added for an invalid id. Two assets
            // registered under one path therefore look the same here.
            m_log.push_back("+" + std::string(info.m_relativePath.c_str()) + (id.IsValid() ? "" : "?"));
            RunOnce(m_onRegister);
        }
        void UnregisterAsset(const AssetId& id) override
        {
            // A removal passes only the id, so the log uses a fixed word instead of the path:
            // "+Level.spawnable" is answered by "-level".
            m_log.push_back(std::string("-") + (id == LevelId ? "level" : id == DoorId ? "door" : "other"));
            RunOnce(m_onUnregister);
        }
        std::vector<std::string> m_log;
        //! Run inside the next registration with, or removal from, the catalog (as its own listeners would be).
        std::function<void()> m_onRegister;
        std::function<void()> m_onUnregister;

    private:
        //! Once: what the hook starts may register or unregister more.
        static void RunOnce(std::function<void()>& hook)
        {
            if (hook)
            {
                // The function is moved out and the hook cleared before the call. A registration
                // or removal started from inside then finds no hook and does not recurse, and the
                // running function survives a change to the hook.
                std::function<void()> run = std::move(hook);
                hook = nullptr;
                run();
            }
        }
    };

    using VqTest::AliasEventCounter;

    class InMemorySpawnableTest : public ::testing::Test
    {
    protected:
        InMemorySpawnableTest()
        {
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // The handler is a fixture member registered by address, so the destructor must take
            // it back before the member goes.
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_handler, VQ::VqTypeInfo<Spawnable>::Uuid());
        }
        ~InMemorySpawnableTest() override
        {
            // The container lets go of its assets first, while the handler, the manager and the
            // catalog recorder are all still there.
            m_container.reset();
            VQ::Data::AssetManager::Instance().UnregisterHandler(&m_handler);
            VQ::Data::AssetManager::Destroy();
            // Checked in the destructor so that every test of the fixture is covered, including
            // asserts raised while the container and the manager shut down.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }

        // Describes a spawnable for the catalog. The path is used as given, with no extension
        // added.
        static VQ::Data::AssetInfo Info(const AssetId& id, const char* path)
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_assetType = VQ::VqTypeInfo<Spawnable>::Uuid();
            info.m_relativePath = path;
            return info;
        }

        VqTest::RecordingTrace m_trace;
        VqFramework::SpawnableAssetHandler m_handler;
        CatalogRecorder m_catalog;
        AliasEventCounter m_aliasEvents;
        std::unique_ptr<InMemorySpawnableAssetContainer> m_container = std::make_unique<InMemorySpawnableAssetContainer>();
    };
} // namespace

TEST_F(InMemorySpawnableTest, TheRootSpawnableIsRegisteredLoadedAndKeptUntilRemoved)
{
    auto* level = new Spawnable();
    // The bare name "Level" is the key in the container, while the catalog gets the path
    // "Level.spawnable".
    auto result = m_container->CreateInMemorySpawnableAsset(level, LevelId, false, "Level");
    ASSERT_TRUE(result.IsSuccess()) << result.GetError().c_str();
    EXPECT_EQ(result.GetValue().get().GetData(), level);
    EXPECT_EQ(level->GetId(), LevelId) << "data without an id takes the one it is registered under";
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Level.spawnable" }));
    Asset<AssetData> found = VQ::Data::AssetManager::Instance().FindAsset(LevelId, AssetLoadBehavior::Default);
    EXPECT_EQ(found.GetData(), level) << "the manager holds the data as the loaded asset";
    EXPECT_TRUE(found.IsReady());
    // Drops the extra reference, so the removal below is not tested with an outside holder of the
    // asset.
    found = {};
    EXPECT_TRUE(m_container->HasInMemorySpawnableAsset("Level"));
    EXPECT_EQ(m_container->GetInMemorySpawnableAssetId("Level"), LevelId);
    EXPECT_EQ(m_aliasEvents.m_calls, 0) << "no aliases, no event";

    EXPECT_TRUE(m_container->RemoveInMemorySpawnableAsset("Level").IsSuccess());
    EXPECT_FALSE(m_container->HasInMemorySpawnableAsset("Level"));
    // A name without an entry gives an invalid id instead of an error.
    EXPECT_FALSE(m_container->GetInMemorySpawnableAssetId("Level").IsValid());
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Level.spawnable", "-level" }));

    // A second removal fails with a message and, as the name is gone, has nothing to take out of
    // the catalog.
    const auto again = m_container->RemoveInMemorySpawnableAsset("Level");
    ASSERT_FALSE(again.IsSuccess());
    EXPECT_EQ(std::string(again.GetError().c_str()), "In-memory Spawnable 'Level' doesn't exists.");
}

// A failed creation leaves the catalog as it found it: the assets it registered would otherwise stay listed
// with nothing in the container to unregister them.
TEST_F(InMemorySpawnableTest, WithoutTheRootFileNameNothingIsKeptAndNothingStaysRegistered)
{
    InMemorySpawnableAssetContainer::AssetDataInfoContainer assets;
    auto* level = new Spawnable();
    // A reference of the test's own keeps the level data alive past the failed creation.
    const Asset<Spawnable> keep(level, AssetLoadBehavior::Default);
    assets.emplace_back(new Spawnable(), Info(DoorId, "Door.spawnable"));
    // The path lacks the extension, so nothing in the list matches the root file "Level.spawnable"
    // and the creation has to fail.
    assets.emplace_back(level, Info(LevelId, "Level"));
    const auto result = m_container->CreateInMemorySpawnableAsset(assets, false, "Level");
    ASSERT_FALSE(result.IsSuccess());
    EXPECT_EQ(std::string(result.GetError().c_str()), "Failed to produce the target spawnable 'Level'.");
    EXPECT_FALSE(m_container->HasInMemorySpawnableAsset("Level"));
    // Both assets were registered before the missing root was noticed, and both are taken out
    // again.
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Door.spawnable", "+Level", "-door", "-level" }));
}

TEST_F(InMemorySpawnableTest, EverySpawnableHasItsAliasesResolvedOnce)
{
    auto* level = new Spawnable();
    auto* door = new Spawnable();
    // Three entities give the aliases below valid source indices: 0 to 2 exist, and 1 and 2 are
    // used.
    for (int i = 0; i < 3; ++i)
    {
        level->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 + i), "e"));
    }
    {
        // The writer lives only in this block, so it has let go of the aliases before the
        // container resolves them.
        Spawnable::EntityAliasVisitor writer = level->TryGetAliases();
        // Writing to the list itself bypasses the visitor's own way of adding aliases, so the
        // order given here is kept as it is.
        auto& list = const_cast<Spawnable::EntityAliasList&>(*writer.GetEntityAliasList());
        Spawnable::EntityAlias later;
        later.m_sourceIndex = 2;
        later.m_aliasType = Type::Keep;
        Spawnable::EntityAlias earlier;
        earlier.m_sourceIndex = 1;
        earlier.m_aliasType = Type::Replace;
        // Source index 2 stands before 1 on purpose, to provoke the error about an unsorted list
        // and the sorting after it.
        list = { later, earlier };
    }
    InMemorySpawnableAssetContainer::AssetDataInfoContainer assets;
    // The door comes first, so choosing the root by position instead of by file name would return
    // the wrong spawnable.
    assets.emplace_back(door, Info(DoorId, "Door.spawnable"));
    assets.emplace_back(level, Info(LevelId, "Level.spawnable"));
    const auto result = m_container->CreateInMemorySpawnableAsset(assets, false, "Level");
    ASSERT_TRUE(result.IsSuccess()) << result.GetError().c_str();
    EXPECT_EQ(result.GetValue().get().GetData(), level) << "the root is the one at the root file name, not the first";
    // Both assets belong to the one entry named after the root; the door gets no entry of its own.
    EXPECT_EQ(m_container->GetAllInMemorySpawnableAssets().at("Level").m_assets.size(), 2u);
    EXPECT_EQ(m_aliasEvents.m_calls, 1) << "only the spawnable with aliases raises the event";
    EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Spawnables: Spawnable 'Level.spawnable' has an unsorted entity alias list." }));
    {
        // The reader holds a read lock on the spawnable: it lets go before the spawnable goes below.
        Spawnable::EntityAliasConstVisitor reader = level->TryGetAliasesConst();
        ASSERT_TRUE(reader.IsValid());
        EXPECT_EQ(reader.begin()->m_sourceIndex, 1u) << "sorted by the optimisation";
    }

    // Moving hands over the entries and empties the container without a removal from the catalog,
    // which is why the log below has no "-" line.
    InMemorySpawnableAssetContainer::SpawnableAssets moved = m_container->MoveAllInMemorySpawnableAssets();
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_FALSE(m_container->HasInMemorySpawnableAsset("Level"));
    // Releases the spawnables here, while the asset manager is still running.
    moved.clear();
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Door.spawnable", "+Level.spawnable" })) << "moved entries are the caller's";
}

TEST_F(InMemorySpawnableTest, ADifferentIdOnTheDataIsReportedAndTheDataKeepsItsOwn)
{
    // The data already carries DoorId, while the creation below asks for LevelId.
    auto* level = new Spawnable(DoorId, VQ::Data::AssetStatus::NotLoaded);
    const auto result = m_container->CreateInMemorySpawnableAsset(level, LevelId, false, "Level");
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(m_trace.Errors(),
        (std::vector<std::string>{ "Spawnables: Asset data already has an asset Id but it's different from the Id set in the corresponding assetInfo." }));
    EXPECT_EQ(level->GetId(), DoorId);
    // The two ids now live side by side: the container answers with DoorId from the data, while
    // the catalog entry was made under LevelId.
    EXPECT_EQ(m_container->GetInMemorySpawnableAssetId("Level"), DoorId);
    // Removal has to use the id from the info. Going by the data's id would log "-door" and leave
    // the level registered.
    m_container->ClearAllInMemorySpawnableAssets();
    EXPECT_FALSE(m_container->HasInMemorySpawnableAsset("Level"));
    // What was registered goes again: the catalog holds the asset under the id of its info.
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Level.spawnable", "-level" }));
}

TEST_F(InMemorySpawnableTest, ASecondCreationUnderTheSameNameKeepsTheFirstEntry)
{
    auto* first = new Spawnable();
    auto* second = new Spawnable();
    ASSERT_TRUE(m_container->CreateInMemorySpawnableAsset(first, LevelId, false, "Level").IsSuccess());
    // Holds a reference so that the refused data can still be inspected. A use count of 1
    // afterwards means that this is the only one left.
    const Asset<Spawnable> watch(second, AssetLoadBehavior::Default);
    const auto result = m_container->CreateInMemorySpawnableAsset(second, DoorId, false, "Level");
    // Handing back the first spawnable as the result of building the second one would be a success in name only.
    ASSERT_FALSE(result.IsSuccess());
    EXPECT_EQ(std::string(result.GetError().c_str()), "In-memory Spawnable 'Level' already exists.");
    EXPECT_EQ(watch.Get()->GetUseCount(), 1) << "the refused data is held by nobody but the test";
    EXPECT_EQ(m_container->GetInMemorySpawnableAssetId("Level"), LevelId);
    // The asset manager must still lead to the first spawnable, so the refusal may not have
    // replaced or released it.
    EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(LevelId, AssetLoadBehavior::Default).GetData(), first);
    EXPECT_TRUE(m_container->RemoveInMemorySpawnableAsset("Level").IsSuccess());
    EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "+Level.spawnable", "-level" }))
        << "the refused creation leaves nothing in the catalog that no entry would take out again";
}

// Runs without the fixture, so there is no asset manager. A reference that needs a load cannot be
// queued and shows itself by an error.
TEST(InMemorySpawnableReferences, ReferencesAreQueuedOnlyWhenTheyNeedALoad)
{
    VqTest::RecordingTrace trace;
    InMemorySpawnableAssetContainer container;
    InMemorySpawnableAssetContainer::SpawnableAssetData entry;
    // Without a serialize context no reference is looked at.
    container.LoadReferencedAssets(entry);
    EXPECT_EQ(trace.Errors(),
        (std::vector<std::string>{ "Spawnables: Unable to locate Serialize Context while resolving asset references in the in-memory spawnable asset container." }));
    // Clears the first error so that the list compared at the end holds only those from the second
    // call.
    trace.Clear();

    // From here on a serialize context can be found, so the references inside the spawnables are
    // looked at.
    VqTest::ReflectionApplicationStub application;
    VQ::Data::AssetData::Reflect(&application.Serialize());
    VQ::Entity::Reflect(&application.Serialize());
    VqFramework::SpawnableMetaData::Reflect(&application.Serialize());
    Spawnable::Reflect(&application.Serialize());

    // A spawnable whose aliases name targets in each state; the pinned targets are owned by the test.
    auto failed = std::make_unique<Spawnable>(AssetId(VQ::Uuid::CreateString("{5A1E0000-0000-4000-8000-0000000000B1}"), 0), VQ::Data::AssetStatus::Error);
    auto loading = std::make_unique<Spawnable>(AssetId(VQ::Uuid::CreateString("{5A1E0000-0000-4000-8000-0000000000B2}"), 0), VQ::Data::AssetStatus::Loading);
    // The test's own reference keeps the use count above zero when the asset handles below let go,
    // so the unique_ptr stays the sole owner.
    failed->Acquire();
    loading->Acquire();
    {
        auto root = std::make_unique<Spawnable>(LevelId, VQ::Data::AssetStatus::Ready);
        root->Acquire();
        {
            Spawnable::EntityAliasVisitor writer = root->TryGetAliases();
            VQ::u32 source = 0;
            // Each call adds one alias and takes the next source index, 0 to 4. The hint "t" is
            // the name that appears in the expected errors.
            const auto add = [&writer, &source](Asset<Spawnable> target, AssetLoadBehavior behavior) {
                target.SetAutoLoadBehavior(behavior);
                target.SetHint("t");
                writer.AddAlias(target, VQ::Crc32(1u), source++, 0, Type::Replace, false);
            };
            // Already in the error state: reported as failed.
            add(Asset<Spawnable>(failed.get(), AssetLoadBehavior::QueueLoad), AssetLoadBehavior::QueueLoad);
            // Already loading: neither an error nor a second request.
            add(Asset<Spawnable>(loading.get(), AssetLoadBehavior::QueueLoad), AssetLoadBehavior::QueueLoad);
            // Same id as the last alias but marked as no-load, so it is the load behaviour alone
            // that keeps it from being queued.
            add(Asset<Spawnable>(DoorId, VQ::VqTypeInfo<Spawnable>::Uuid()), AssetLoadBehavior::NoLoad);
            // An empty id names nothing to load, even with queue-load set.
            add(Asset<Spawnable>(AssetId(), VQ::VqTypeInfo<Spawnable>::Uuid()), AssetLoadBehavior::QueueLoad);
            // Has an id and no data and wants a load, so it is the one reference the container
            // tries to queue.
            add(Asset<Spawnable>(DoorId, VQ::VqTypeInfo<Spawnable>::Uuid()), AssetLoadBehavior::QueueLoad);
        }
        entry.m_assets.emplace_back(root.get(), AssetLoadBehavior::QueueLoad);
        container.LoadReferencedAssets(entry);
        const std::string failedText = "Prefab: Asset 't' (" + std::string(failed->GetId().ToString().c_str()) + ") of type '" +
            VQ::VqTypeInfo<Spawnable>::Uuid().ToFixedString().c_str() + "' failed to load while entering game mode";
        const std::string queueText = "Prefab: Failed to queue asset 't' (" + std::string(DoorId.ToString().c_str()) + ") of type '" +
            VQ::VqTypeInfo<Spawnable>::Uuid().ToFixedString().c_str() + "' for loading while entering game mode.";
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ failedText, queueText }))
            << "without an asset manager only the queue-load reference that needs a load is tried; the no-load, loading and empty ones are left";
        // entry outlives this block but root does not, so its handle must go before root is
        // destroyed.
        entry.m_assets.clear();
    }
}

TEST_F(InMemorySpawnableTest, ACatalogListenerThatChangesTheContainerWhileItRemovesLeavesItWhole)
{
    // The catalog hears of every removal and tells its own listeners, which may act on the container again.
    enum class Start
    {
        RemoveLevel,
        ClearAll,
    };
    // One reentrant case: which call starts the removal, what the catalog listener does during the
    // first removal, which removals are expected in all, and whether the door is still there at
    // the end.
    struct Row
    {
        const char* name;
        Start start;
        // Takes the owning pointer by reference, so that a row can destroy the container and not
        // only call it.
        std::function<void(std::unique_ptr<InMemorySpawnableAssetContainer>&)> inside;
        std::vector<std::string> removals;
        bool doorLeft;
    };
    // The rows rest on one rule: an entry has left the container before the catalog hears of it.
    // So a listener told about "Level" no longer finds it, and removing it again fails instead of
    // unregistering it twice.
    const std::vector<Row> rows = {
        { "the same spawnable removed again", Start::RemoveLevel,
            [](auto& container) { EXPECT_FALSE(container->RemoveInMemorySpawnableAsset("Level").IsSuccess()); }, { "-level" }, true },
        { "the container asked about it", Start::RemoveLevel,
            [](auto& container) { EXPECT_FALSE(container->HasInMemorySpawnableAsset("Level")); }, { "-level" }, true },
        { "another spawnable removed", Start::RemoveLevel,
            [](auto& container) { EXPECT_TRUE(container->RemoveInMemorySpawnableAsset("Door").IsSuccess()); }, { "-level", "-door" },
            false },
        { "all cleared", Start::RemoveLevel, [](auto& container) { container->ClearAllInMemorySpawnableAssets(); }, { "-level", "-door" },
            false },
        { "the container destroyed", Start::RemoveLevel, [](auto& container) { container.reset(); }, { "-level" }, true },
        { "one removed while all are cleared", Start::ClearAll,
            [](auto& container) { container->RemoveInMemorySpawnableAsset("Door"); container->RemoveInMemorySpawnableAsset("Level"); },
            { "-level", "-door" }, false },
        { "all cleared again while all are cleared", Start::ClearAll, [](auto& container) { container->ClearAllInMemorySpawnableAssets(); },
            { "-level", "-door" }, false },
        { "the container destroyed while all are cleared", Start::ClearAll, [](auto& container) { container.reset(); },
            { "-level", "-door" }, false },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row starts with a new container, because some rows destroy theirs.
        m_container = std::make_unique<InMemorySpawnableAssetContainer>();
        ASSERT_TRUE(m_container->CreateInMemorySpawnableAsset(new Spawnable(), LevelId, false, "Level").IsSuccess());
        ASSERT_TRUE(m_container->CreateInMemorySpawnableAsset(new Spawnable(), DoorId, false, "Door").IsSuccess());
        // Forgets the two registrations, so that only removals are compared.
        m_catalog.m_log.clear();
        // The recorder runs this once, during the first removal, so removals started by the row do
        // not trigger it again.
        m_catalog.m_onUnregister = [this, &row] { row.inside(m_container); };
        if (row.start == Start::RemoveLevel)
        {
            // In one row the listener destroys the container during this very call. The call must
            // still finish and report success without touching the object it was made on.
            EXPECT_TRUE(m_container->RemoveInMemorySpawnableAsset("Level").IsSuccess());
        }
        else
        {
            m_container->ClearAllInMemorySpawnableAssets();
        }
        std::vector<std::string> removals = m_catalog.m_log;
        // Both lists are sorted because the order in which entries are cleared is not part of the
        // check. An asset removed twice would still show as an extra line.
        std::sort(removals.begin(), removals.end());
        std::vector<std::string> expected = row.removals;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(removals, expected) << "each asset leaves the catalog once";
        // Null in the rows that destroyed the container, where only the log can be checked.
        if (m_container)
        {
            EXPECT_FALSE(m_container->HasInMemorySpawnableAsset("Level"));
            EXPECT_EQ(m_container->HasInMemorySpawnableAsset("Door"), row.doorLeft);
            EXPECT_EQ(m_container->GetAllInMemorySpawnableAssets().size(), row.doorLeft ? 1u : 0u);
            // It still works: a spawnable made afterwards is kept and removed as any other.
            ASSERT_TRUE(m_container->CreateInMemorySpawnableAsset(new Spawnable(), LevelId, false, "Level").IsSuccess());
            EXPECT_TRUE(m_container->RemoveInMemorySpawnableAsset("Level").IsSuccess());
            m_container->ClearAllInMemorySpawnableAssets();
        }
        // The hook refers to the current row, so none may be left over for the next row or for the
        // teardown.
        m_catalog.m_onUnregister = nullptr;
    }
}

TEST_F(InMemorySpawnableTest, ACatalogListenerThatChangesTheContainerWhileItCreatesLeavesItWhole)
{
    // One case of interference during a creation: what the listener does when the asset is
    // registered, whether the outer creation is kept, and the complete catalog log in order.
    struct Row
    {
        const char* name;
        std::function<void(std::unique_ptr<InMemorySpawnableAssetContainer>&)> inside;
        bool outerKept;
        std::vector<std::string> catalog;
    };
    // An asset is registered before its entry is added, so the listener does not find "Level" yet
    // and can take the name itself. In the second row the inner creation registers DoorId under
    // the same path, hence two equal "+" lines, and "-level" is the outer creation undoing its own
    // registration.
    const std::vector<Row> rows = {
        { "the container asked about it", [](auto& container) { EXPECT_FALSE(container->HasInMemorySpawnableAsset("Level")); }, true,
            { "+Level.spawnable" } },
        // The name was free when the outer creation began, but it is taken before it ends: the later one wins
        // neither the entry nor its registrations.
        { "the same name made again",
            [](auto& container)
            { EXPECT_TRUE(container->CreateInMemorySpawnableAsset(new Spawnable(), DoorId, false, "Level").IsSuccess()); },
            false, { "+Level.spawnable", "+Level.spawnable", "-level" } },
        { "the container destroyed", [](auto& container) { container.reset(); }, false, { "+Level.spawnable" } },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_container = std::make_unique<InMemorySpawnableAssetContainer>();
        m_catalog.m_log.clear();
        // Runs at the first registration, which is that of the outer creation; the inner creation
        // of the second row finds the hook already used.
        m_catalog.m_onRegister = [this, &row] { row.inside(m_container); };
        auto* level = new Spawnable();
        // Keeps the data readable whether or not the container takes it, and makes the use count
        // checked below meaningful.
        const Asset<Spawnable> watch(level, AssetLoadBehavior::Default);
        // In the last row m_container is reset while this call is still running, so the call must
        // return its failure without using the container again. The code below therefore tests
        // m_container before each use.
        const auto result = m_container ? m_container->CreateInMemorySpawnableAsset(level, LevelId, false, "Level")
                                        : InMemorySpawnableAssetContainer::CreateSpawnableResult::Failure("");
        EXPECT_EQ(result.IsSuccess(), row.outerKept);
        // Compared without sorting, since the undoing must come after both registrations.
        EXPECT_EQ(m_catalog.m_log, row.catalog);
        if (row.outerKept)
        {
            EXPECT_EQ(result.GetValue().get().GetData(), level);
        }
        else
        {
            EXPECT_EQ(watch.Get()->GetUseCount(), 1) << "the spawnable the container did not keep is held by nobody but the test";
        }
        if (m_container)
        {
            // One entry in either case: the outer spawnable, or the inner one that took the name
            // first.
            EXPECT_EQ(m_container->GetAllInMemorySpawnableAssets().size(), 1u);
            // The id tells whose entry it is, LevelId for the outer creation and DoorId for the
            // inner one.
            EXPECT_EQ(m_container->GetInMemorySpawnableAssetId("Level"), row.outerKept ? LevelId : DoorId);
            m_container->ClearAllInMemorySpawnableAssets();
        }
        m_catalog.m_onRegister = nullptr;
    }
}
