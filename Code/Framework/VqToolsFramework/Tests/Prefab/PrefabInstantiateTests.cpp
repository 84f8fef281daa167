/*
 * Drives the public handler through single and batch instantiation inside a prepared test world.
 * Each test first focuses a prefab, or leaves none focused, then calls the handler and reads the
 * outcome. Successful calls are checked by container transform, name, selection, undo stack and
 * link, refused ones by their exact message and an undo stack that stays empty. The entity numbers
 * used throughout belong to the world the base fixture sets up.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::EntityIdList;

    class PrefabInstantiateTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabPublicHandlerTestWorld::SetUp();
            m_lamp = ServeLamps();
        }
        void TearDown() override
        {
            // The world goes first and the descriptor last. The descriptor was created with the
            // fixture object, before SetUp, so it is there for the whole life of the world.
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }
        // Takes any entity of a prefab, not just its container: focusing 21 makes container 20 the
        // place where new instances go.
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }
        std::string NameOf(VQ::EntityId id) { return m_app.m_entities.at(id)->GetName().c_str(); }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        TemplateId m_lamp = InvalidTemplateId;
    };

    TEST_F(PrefabInstantiateTest, AnInstanceGoesUnderTheFocusedContainerAtTheWorldTransformAsOneStep)
    {
        Focus(21);
        const InstantiatePrefabResult result = m_handler->InstantiatePrefab("Lamp.prefab", VQ::EntityId(999), VQ::Vector3(4.0f, 5.0f, 6.0f));
        // GetValue below is meaningful only for a success, so the test must stop here on a failure
        // and print its reason.
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        const VQ::EntityId container = result.GetValue();
        VQ::EntityId parent;
        VQ::TransformBus::EventResult(parent, container, &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(parent, VQ::EntityId(20)) << "a parent that no prefab owns gives way to the focused container";
        VQ::Vector3 world;
        VQ::TransformBus::EventResult(world, container, &VQ::TransformInterface::GetWorldTranslation);
        EXPECT_EQ(world, VQ::Vector3(4.0f, 5.0f, 6.0f));

        const auto* batch = m_host.m_stack.GetTop();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->GetName(), "Instantiate Prefab");
        // The undo steps are gathered by name so that their number and order are compared in one
        // go. The last step has an empty name, and it counts too.
        std::vector<std::string> names;
        for (const auto* child : batch->GetChildren())
        {
            names.emplace_back(child->GetName().c_str());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "Create Link", "Undo Updating Entity", "" }));
        EXPECT_EQ(m_host.m_selection, EntityIdList{ container });

        // This is the only lamp placed in that instance, so the first alias is the new one.
        const Instance& lamp = *m_b->FindNestedInstance(VQStd::string(m_b->GetNestedInstanceAliases(m_lamp).front()));
        LinkReference link = m_system.FindLink(lamp.GetLinkId());
        ASSERT_TRUE(link);
        PrefabDom patches;
        link->get().GetLinkPatches(patches, patches.GetAllocator());
        // The new container's parent is stored as a patch on the link, written as the text [20].
        // Searching for this piece leaves the other patches and their order open.
        EXPECT_NE(WriteJson(patches).find(R"("path":"/ContainerEntity/Parent","value":"[20]")"), std::string::npos) << WriteJson(patches);

        // One undo has to take back the whole batch, the link included.
        m_host.Undo();
        EXPECT_FALSE(m_system.FindLink(lamp.GetLinkId()));
    }

    TEST_F(PrefabInstantiateTest, BatchesNumberTheirContainersInPositionOrder)
    {
        //! Each rename the entity system hears of.
        struct Renames : VQ::EntitySystemBus::Handler
        {
            // Listening starts with construction and ends with destruction, so the object must
            // exist before the batch call for no rename to be missed.
            Renames() { BusConnect(); }
            ~Renames() override { BusDisconnect(); }
            void OnEntityNameChanged(const VQ::EntityId&, const VQStd::string& name) override { m_names.emplace_back(name.c_str()); }
            std::vector<std::string> m_names;
        };
        Renames renames;
        Focus(11);
        // Numbering starts at the last argument and follows the positions, padded to three digits:
        // 7 gives Crate_007 at x = 1, then Crate_008 at x = 2 and Crate_009 at x = 3.
        const BatchInstantiatePrefabResult result = m_handler->BatchInstantiatePrefab(
            "Lamp.prefab", VQ::EntityId(11), { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(2.0f, 0.0f, 0.0f), VQ::Vector3(3.0f, 0.0f, 0.0f) },
            "Crate", 7);
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        ASSERT_EQ(result.GetValue().size(), 3u);
        const char* const expected[] = { "Crate_007", "Crate_008", "Crate_009" };
        for (std::size_t index = 0; index < 3; ++index)
        {
            EXPECT_EQ(NameOf(result.GetValue()[index]), expected[index]);
            VQ::Vector3 world;
            VQ::TransformBus::EventResult(world, result.GetValue()[index], &VQ::TransformInterface::GetWorldTranslation);
            EXPECT_EQ(world, VQ::Vector3(static_cast<float>(index + 1), 0.0f, 0.0f));
        }
        // Comparing the whole list also catches an interim name: a container renamed twice would
        // add a fourth entry.
        EXPECT_EQ(renames.m_names, (std::vector<std::string>(std::begin(expected), std::end(expected)))) << "each container is renamed once";
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Batch Instantiate Prefabs");
        EXPECT_EQ(m_host.m_selection, result.GetValue());
        EXPECT_EQ(m_a->GetNestedInstanceAliases(m_lamp).size(), 3u);
    }

    TEST_F(PrefabInstantiateTest, RefusalsNameTheirReason)
    {
        Focus(21);
        // Entity 21 belongs to the car prefab, and the house already depends on the car. Placing
        // the house there would make the car contain itself.
        EXPECT_EQ(m_handler->InstantiatePrefab("House.prefab", VQ::EntityId(21), VQ::Vector3::CreateZero()).GetError(),
            "Instantiate Prefab operation aborted - Cyclical dependency detected\n(House.prefab depends on Prefabs/Car.prefab).");
        // Entity 31 is not owned directly by the focused prefab, so adding below it would be an
        // override.
        EXPECT_EQ(m_handler->InstantiatePrefab("Lamp.prefab", VQ::EntityId(31), VQ::Vector3::CreateZero()).GetError(),
            "Instantiating prefab as an override edit is currently not supported.\nTo perform a prefab edit, please first enter Prefab Edit Mode "
            "on the direct owning prefab.");
        EXPECT_EQ(m_handler->InstantiatePrefab("Missing.prefab", VQ::EntityId(21), VQ::Vector3::CreateZero()).GetError(),
            "Template with source path Missing.prefab couldn't be loaded correctly.");
        // Removed last, since without a root the call is refused even for the lamp and parent that
        // are otherwise acceptable.
        m_services.m_root = nullptr;
        EXPECT_EQ(m_handler->InstantiatePrefab("Lamp.prefab", VQ::EntityId(21), VQ::Vector3::CreateZero()).GetError(),
            "Could not instantiate prefab - no root prefab assigned. Currently, prefabs can only be instantiated inside a level");
        // None of the four refusals may leave an undo step behind.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
    }

    TEST_F(PrefabInstantiateTest, WithoutAFocusedPrefabThereIsNowhereToPlaceTheInstance)
    {
        // No test step has focused anything, and the default entity id names no parent either, so
        // neither source of an owner is available.
        EXPECT_EQ(m_handler->InstantiatePrefab("Lamp.prefab", VQ::EntityId(), VQ::Vector3::CreateZero()).GetError(),
            "Could not instantiate prefab - no prefab is being edited.");
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
    }

    TEST_F(PrefabInstantiateTest, NumbersPastTheLargestIntStillCountOnAndLongPathsAreNamedWhole)
    {
        Focus(11);
        // The second number is 2147483647 + 1 = 2147483648, which no longer fits a signed 32-bit
        // int, so the counting needs a wider type. Both have more than three digits and get no
        // padding.
        const BatchInstantiatePrefabResult batch = m_handler->BatchInstantiatePrefab(
            "Lamp.prefab", VQ::EntityId(11), { VQ::Vector3::CreateZero(), VQ::Vector3::CreateZero() }, "Crate", 2147483647);
        ASSERT_TRUE(batch.IsSuccess()) << batch.GetError();
        ASSERT_EQ(batch.GetValue().size(), 2u);
        EXPECT_EQ(NameOf(batch.GetValue()[0]), "Crate_2147483647");
        EXPECT_EQ(NameOf(batch.GetValue()[1]), "Crate_2147483648");

        // The path is 1500 + 15 = 1515 characters long. The message must carry all of it, so a
        // fixed-size buffer that cuts text short would fail here.
        const std::string longPath = std::string(1500, 'd') + "/Missing.prefab";
        EXPECT_EQ(m_handler->InstantiatePrefab(VQStd::string_view(longPath.data(), longPath.size()), VQ::EntityId(11), VQ::Vector3::CreateZero()).GetError(),
            "Template with source path " + longPath + " couldn't be loaded correctly.");
    }
} // namespace
