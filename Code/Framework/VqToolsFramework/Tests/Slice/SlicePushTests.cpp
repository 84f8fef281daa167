/*
 * Runs the one-call push helpers of SliceUtilities on live instances of a door slice and reads the
 * written file back to judge them. The helpers are handed an asset and not a file name, so the
 * fixture first ties the door's asset id to a relative path and that path to the target file. A
 * test then instantiates the door, changes or lists entities, pushes, and compares the outcome as
 * text, where "success" means no failure. The world pre-save callback is called directly with
 * scripted root searches, and the child order tests call a free function without the fixture.
 */
#include "Slice/SliceCommitWorld.h"
#include "Slice/SliceToolingStandIns.h"

#include <Common/RecordingTrace.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Slice/SlicePush.h>

#include <VqFramework/Components/TransformComponent.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
    using namespace VqSliceTest;
    namespace SliceUtilities = VqToolsFramework::SliceUtilities;

    //! Answers whether slice saves are undoable.
    class UndoableHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        // Takes bus calls from construction to destruction, so a push made within the object's
        // scope gets its answer about undo from here.
        explicit UndoableHost(bool undoable)
            : m_undoable(undoable)
        {
            BusConnect();
        }
        ~UndoableHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        bool IsSliceSaveUndoable() override { return m_undoable; }
        bool m_undoable;
    };

    class SlicePushTest : public SliceCommitTest
    {
    protected:
        void SetUp() override
        {
            SliceCommitTest::SetUp();
            // The two entries meet at the text "door.slice": the catalog turns the id into that
            // relative path, and the asset processor turns the relative path into m_target.
            // Spelled differently in one of them, the chain from asset to file would break.
            m_catalog.m_ids["door.slice"] = m_door.GetId();
            m_assets.m_relativePaths[m_target] = "door.slice";
        }
        // Loads the target anew on each call and keeps the loaded entity in m_saved, which owns
        // the returned component. A further call replaces that entity, so a pointer from an
        // earlier call must not be used after it. Gives null when nothing was loaded or the entity
        // has no slice component.
        VQ::SliceComponent* Saved()
        {
            m_saved = Load(m_target);
            return m_saved ? m_saved->FindComponent<VQ::SliceComponent>() : nullptr;
        }

        CatalogStandIn m_catalog;
        AssetProcessorStandIn m_assets;
        std::unique_ptr<VQ::Entity> m_saved;
    };

    TEST_F(SlicePushTest, AQuickPushWritesTheLiveEntities)
    {
        const Address door = Instantiate(m_door);
        // Only the live copy is renamed, so the new name can reach the file through the push
        // alone.
        Live(door, FrameId)->SetName("oak frame");
        EXPECT_EQ(Error(SliceUtilities::PushEntitiesBackToSlice({ LiveId(door, FrameId) }, m_door, nullptr)), "success");
        ASSERT_NE(Saved(), nullptr);
        EXPECT_EQ(Saved()->FindEntity(FrameId)->GetName(), "oak frame");
        // The push's batch holds no save command: the file was written directly.
        ASSERT_NE(m_host.m_stack.GetTop(), nullptr);
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Slice Push (Quick)");
        EXPECT_TRUE(m_host.m_stack.GetTop()->GetChildren().empty());
    }

    TEST_F(SlicePushTest, QuickPushRefusalsNameTheirCause)
    {
        const SliceData notLoaded(VQ::Data::AssetId(VQ::Uuid::CreateName("absent"), 0), VQ::SliceAsset::RTTI_Type());
        const std::string notLoadedText = Error(SliceUtilities::PushEntitiesBackToSlice({}, notLoaded, nullptr));
        EXPECT_EQ(notLoadedText, "Asset " + std::string(notLoaded.ToString().c_str()) + " is not loaded, or is not a slice.");

        // Id 999 belongs to no entity made here. The text carries the id in brackets, the asset,
        // and the inner cause after the "Error:" heading.
        EXPECT_EQ(Error(SliceUtilities::PushEntitiesBackToSlice({ VQ::EntityId(999) }, m_door, nullptr)),
            "Failed to add entity with Id [999] to slice transaction for \"" + std::string(m_door.ToString().c_str()) +
                "\". Slice push aborted.\n\nError:\nNull source entity for push.");
        // The refused entity stops the push before its commit, so not even an unchanged door is
        // written.
        EXPECT_FALSE(std::filesystem::exists(m_target));

        // An empty list still commits.
        EXPECT_EQ(Error(SliceUtilities::PushEntitiesBackToSlice({}, m_door, nullptr)), "success");
        EXPECT_TRUE(std::filesystem::exists(m_target));
    }

    TEST_F(SlicePushTest, APushThatCannotBeginIsAFailure)
    {
        // Nothing reaches the file: the caller must not hear that its entities were saved.
        const Address door = Instantiate(m_door);
        const SliceData notLoaded(VQ::Data::AssetId(VQ::Uuid::CreateName("absent"), 0), VQ::SliceAsset::RTTI_Type());
        // Loaded, but without the entity that holds a slice: no transaction can be begun on it.
        const SliceData hollow(new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateName("hollow"), 0)), VQ::Data::AssetLoadBehavior::Default);
        const VqToolsFramework::EntityIdSet update = { LiveId(door, FrameId) };
        const std::vector<std::pair<const char*, std::function<SliceTransaction::Result()>>> pushes = {
            { "quick push", [&] { return SliceUtilities::PushEntitiesBackToSlice({ LiveId(door, FrameId) }, hollow, nullptr); } },
            { "push with removals", [&] { return SliceUtilities::PushEntitiesIncludingAdditionAndSubtractionBackToSlice(notLoaded, update, {}, { PanelId }, nullptr, nullptr); } },
        };
        for (const auto& [name, push] : pushes)
        {
            // A fresh trace for each push, so that errors recorded for the first cannot satisfy
            // the check for the second.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(Error(push()), "Failed to begin a transaction for pushing changes to an existing slice asset.") << name;
            EXPECT_FALSE(trace.Errors().empty()) << name << ": the transaction says why";
        }
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    TEST_F(SlicePushTest, ARemovalSharedByTwoInstancesIsMadeOnce)
    {
        const Address first = Instantiate(m_door);
        const Address second = Instantiate(m_door);
        // The removal list names the panel once, by its id in the asset, while the two frames name
        // two instances. The same removal is therefore reached by two routes and must still be
        // carried out a single time.
        const VqToolsFramework::EntityIdSet update = { LiveId(first, FrameId), LiveId(second, FrameId) };
        EXPECT_EQ(Error(SliceUtilities::PushEntitiesIncludingAdditionAndSubtractionBackToSlice(m_door, update, {}, { PanelId }, nullptr, nullptr)),
            "success");
        ASSERT_NE(Saved(), nullptr);
        EXPECT_EQ(Saved()->FindEntity(PanelId), nullptr);
        // The frame was only updated, so its presence shows that the removal did not spread to the
        // rest of the door.
        EXPECT_NE(Saved()->FindEntity(FrameId), nullptr);
    }

    TEST_F(SlicePushTest, ARemovalWithoutEntitiesToUpdateIsStillMade)
    {
        // No updated entity names an instance to trace the removal through: the entity is removed under its own id
        // rather than the push answering success with the entity still in the file.
        EXPECT_EQ(Error(SliceUtilities::PushEntitiesIncludingAdditionAndSubtractionBackToSlice(m_door, {}, {}, { PanelId }, nullptr, nullptr)),
            "success");
        ASSERT_NE(Saved(), nullptr);
        EXPECT_EQ(Saved()->FindEntity(PanelId), nullptr);
        EXPECT_NE(Saved()->FindEntity(FrameId), nullptr);
    }

    TEST_F(SlicePushTest, AFieldPushIsUndoableWhenTheHostSaysSo)
    {
        const Address door = Instantiate(m_door);
        // The pass without undo has to come first: the stack is never cleared here, so after an
        // undoable push GetTop() would be non-null whatever the host answered.
        for (bool undoable : { false, true })
        {
            UndoableHost host(undoable);
            EXPECT_EQ(Error(SliceUtilities::PushEntityFieldBackToSlice(LiveId(door, FrameId), m_door, {}, nullptr)), "success");
            EXPECT_EQ(m_host.m_stack.GetTop() != nullptr, undoable);
        }
        EXPECT_EQ(Error(SliceUtilities::PushEntityFieldBackToSlice(VQ::EntityId(999), m_door, { 1 }, nullptr)),
            "Failed to update field for entity with Id [999] in slice transaction for \"\". Slice push aborted.\n\nError:\nNull source entity "
            "for push.");
    }

    TEST_F(SlicePushTest, AWorldSliceNeedsOneRootPlacedAtTheOrigin)
    {
        // The transaction is a temporary that is released at the end of this statement. The local
        // variable is a handle of its own to the working asset, which the calls below pass on.
        auto asset = SliceTransaction::BeginNewSlice("World")->GetWorkingAsset();
        struct Case
        {
            int roots;
            std::string error;
        };
        // A positive number of roots is how many top-level entities the scripted search reports;
        // -1 makes the search itself fail, which has an error text of its own.
        const Case cases[] = {
            { 2, "Transform root entity rules for slice save to asset\n\"/x.slice\"\ncould not be enforced:\nMust have single root entity" },
            { -1, "Transform root entity rules for slice save to asset\n\"/x.slice\"\ncould not be enforced:\nNo common root for entities" },
            { 1, "success" },
        };
        VQ::Entity root(VQ::EntityId(70), "root");
        VQ::Entity other(VQ::EntityId(71), "other");
        for (const Case& c : cases)
        {
            // Set again on each pass because it captures the current case by reference.
            m_host.m_findCommonRoot = [&](const VqToolsFramework::EntityList&, VQ::EntityId&, VqToolsFramework::EntityList* topLevel)
            {
                if (c.roots < 0)
                {
                    return false;
                }
                // Lists both entities and then cuts the list to size: 2 keeps root and other, 1
                // keeps root alone.
                topLevel->assign({ &root, &other });
                topLevel->resize(c.roots);
                return true;
            };
            EXPECT_EQ(Error(SliceUtilities::SlicePreSaveCallbackForWorldEntities(nullptr, "/x.slice", asset)), c.error) << c.roots;
        }
    }

    TEST(RemoveInvalidChildOrderArrayEntries, KeepsTheAcceptedIdsInOrderAfterWhatWasThere)
    {
        const VqToolsFramework::EntityIdList order = { VQ::EntityId(3), VQ::EntityId(1), VQ::EntityId(2) };
        VqToolsFramework::EntityIdList pruned = { VQ::EntityId(9) };
        // The predicate refuses only id 1, so the order 3, 1, 2 adds 3 and 2 behind the 9 that was
        // there, giving 9, 3, 2. The second call refuses each id and must leave those three
        // entries alone.
        SliceUtilities::RemoveInvalidChildOrderArrayEntries(order, pruned, {}, [](const VQ::EntityId& id, const auto&) { return id != VQ::EntityId(1); });
        EXPECT_EQ(pruned, (VqToolsFramework::EntityIdList{ VQ::EntityId(9), VQ::EntityId(3), VQ::EntityId(2) }));
        SliceUtilities::RemoveInvalidChildOrderArrayEntries(order, pruned, {}, [](const VQ::EntityId&, const auto&) { return false; });
        EXPECT_EQ(pruned.size(), 3u);
    }

    TEST(RemoveInvalidChildOrderArrayEntries, WithoutAPredicateItPrunesNothingAndSaysSo)
    {
        // The pruned array replaces the live order: taking nothing would drop every child from it.
        VqTest::RecordingTrace trace;
        const VqToolsFramework::EntityIdList order = { VQ::EntityId(3), VQ::EntityId(1) };
        VqToolsFramework::EntityIdList pruned;
        // The last argument is an empty predicate. The order 3, 1 has to come through complete,
        // with exactly one error reported.
        SliceUtilities::RemoveInvalidChildOrderArrayEntries(order, pruned, {}, {});
        EXPECT_EQ(pruned, order);
        EXPECT_EQ(trace.Errors().size(), 1u);
    }
} // namespace
