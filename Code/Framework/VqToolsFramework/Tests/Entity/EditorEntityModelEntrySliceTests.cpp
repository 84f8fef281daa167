// Entries of entities that belong to a slice instance: the slice flags, and
// the overrides found by comparing the entity with a copy of its slice
// ancestor (components added, removed or changed in displayed fields, the
// start state), and how they reach the entity's ancestors.

#include "EditorEntityModelTestWorld.h"

#include <Asset/ReleasingSliceHandler.h>

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceComponent.h>

namespace VqTest
{
    using VqToolsFramework::EditorEntityInfoRequestBus;
    using VqToolsFramework::EditorEntityInfoRequests;

    //! A component with one field the inspector shows and one it does not.
    class DialComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(DialComponent, "{6A0E7C55-2D1B-4F3A-9E47-8C5B2A1D0F31}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Both fields are serialized, so both are copied and can differ from the ancestor.
                // What tells them apart is the edit data below.
                serialize->Class<DialComponent, VQ::Component>()->Field("Level", &DialComponent::m_level)->Field("Note", &DialComponent::m_note);
                // Null as long as no edit context was created. The flag on the note would then be
                // missing, which is why SetUp creates the context before it reflects.
                if (VQ::EditContext* edit = serialize->GetEditContext())
                {
                    // An attribute applies to the element named just before it, so the flag marks
                    // only the note as never pushable and leaves the level pushable.
                    edit->Class<DialComponent>("Dial", "")
                        ->DataElement(0, &DialComponent::m_level, "Level", "")
                        ->DataElement(0, &DialComponent::m_note, "Note", "")
                        ->Attribute(VQ::Crc32("SliceFlags"), static_cast<VQ::u32>(VqToolsFramework::SliceUtilities::NeverPushable));
                }
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // New dials start at 7 on both sides, so writing 7 again brings the live dial back in line
        // with its ancestor.
        int m_level = 7;
        int m_note = 0;
    };

    //! Says which slice instance holds each entity.
    class OwningSliceStandIn : public VqFramework::SliceEntityRequestBus::MultiHandler
    {
    public:
        ~OwningSliceStandIn() override { BusDisconnect(); }
        // The address is stored before connecting, so a request cannot reach the handler for an
        // entity it does not know yet.
        void Place(VQ::u64 id, const VQ::SliceComponent::SliceInstanceAddress& address)
        {
            m_addresses[id] = address;
            BusConnect(VQ::EntityId(id));
        }
        VQ::SliceComponent::SliceInstanceAddress GetOwningSlice() override
        {
            // One handler serves several entities, and the bus id of the current call tells which
            // of them is meant. That id exists only during a call over the bus, so this must not
            // be called directly.
            return m_addresses[VQ::u64(*VqFramework::SliceEntityRequestBus::GetCurrentBusId())];
        }
        std::map<VQ::u64, VQ::SliceComponent::SliceInstanceAddress> m_addresses;
    };

    //! Parent 1 (outside slices) holds 10, an instance of a slice whose entity 100 is 10's ancestor.
    class EditorEntityModelEntrySliceTest : public EditorEntityModelTestWorld
    {
    protected:
        void SetUp() override
        {
            EditorEntityModelTestWorld::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            // Has to come before the reflection calls: DialComponent adds its edit data only if
            // the context already exists.
            serialize.CreateEditContext();
            VQ::Entity::Reflect(&serialize);
            VqFramework::TransformComponent::Reflect(&serialize);
            VqToolsFramework::Components::EditorComponentBase::Reflect(&serialize);
            VqToolsFramework::Components::EditorEntitySortComponent::Reflect(&serialize);
            DialComponent::Reflect(&serialize);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
        }
        void TearDown() override
        {
            // The owner goes first because its reference also holds the slice asset. Both must let
            // go of it before the asset manager is destroyed below.
            m_owner.reset();
            m_slice = {};
            EditorEntityModelTestWorld::TearDown();
            VQ::Data::AssetManager::Destroy();
            // Comes last, when the entities and the slice that contained dials have been taken
            // down.
            m_dialDescriptor->ReleaseDescriptor();
        }

        static DialComponent* Dial(VQ::Entity& entity, VQ::ComponentId id)
        {
            return VQ::RttiCast<DialComponent>(entity.FindComponent(id));
        }

        //! Entity 10 with dials of the given ids; its ancestor is a copy with the ancestor's dial ids.
        void Build(std::initializer_list<VQ::ComponentId> liveDials, std::initializer_list<VQ::ComponentId> ancestorDials)
        {
            Make(1);
            // Entity 10 is the live side of the comparison. Its parent 1 is given no slice
            // address, which makes 10 the root of its instance.
            VQ::Entity& live = Make(10, 1, "Door");
            for (VQ::ComponentId id : liveDials)
            {
                auto* dial = new DialComponent();
                dial->SetId(id);
                live.AddComponent(dial);
            }
            // Cloning makes the ancestor equal to the live entity in everything the tests do not
            // vary, so an override found later comes from the dials or from a deliberate change.
            VQ::Entity* ancestor = static_cast<VQ::Entity*>(m_app.Serialize().CloneObject(&live, VQ::VqTypeInfo<VQ::Entity>::Uuid()));
            ASSERT_NE(ancestor, nullptr);
            // The clone still carries id 10. It needs its own id, which the map of the instance
            // refers to below.
            ancestor->SetId(VQ::EntityId(100));
            for (VQ::ComponentId id : liveDials)
            {
                VQ::Component* dial = ancestor->FindComponent(id);
                // Removing a component hands it back to the caller, so it has to be deleted here.
                ancestor->RemoveComponent(dial);
                delete dial;
            }
            for (VQ::ComponentId id : ancestorDials)
            {
                auto* dial = new DialComponent();
                // The id is what pairs a dial with its counterpart. Equal ids on both sides mean
                // the same component, an id on one side only means one that was added or removed.
                dial->SetId(id);
                ancestor->AddComponent(dial);
            }

            // The asset is put together in memory instead of being loaded. The component takes the
            // ancestor, the root entity takes the component and the asset takes both; m_slice then
            // keeps the asset alive.
            auto* asset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{5A1CE000-0000-4000-8000-000000000010}"), 0));
            auto* root = new VQ::Entity("slice root");
            auto* component = new VQ::SliceComponent();
            component->SetSerializeContext(&m_app.Serialize());
            component->AddEntity(ancestor);
            root->AddComponent(component);
            component->SetOwnerAsset(asset);
            asset->SetData(root, component);
            m_slice = VQ::Data::Asset<VQ::SliceAsset>(asset, VQ::Data::AssetLoadBehavior::Default);

            // This is the side that uses the slice. The address given to m_owning points into its
            // reference and instance, so m_owner has to live as long as entity 10 may be asked for
            // its slice.
            m_owner = std::make_unique<VQ::SliceComponent>();
            m_owner->SetSerializeContext(&m_app.Serialize());
            VQ::SliceComponent::SliceReference& reference = m_owner->GetSlices().emplace_back();
            reference.m_asset = m_slice;
            VQ::SliceComponent::SliceInstance* instance = reference.CreateEmptyInstance();
            // The empty instance has no entities of its own, so the link is entered by hand, from
            // the id in the slice to the live id. Read backwards it leads from 10 to its ancestor
            // 100.
            instance->m_baseToNewIdMap = { { VQ::EntityId(100), VQ::EntityId(10) } };
            m_owning.Place(10, VQ::SliceComponent::SliceInstanceAddress(&reference, instance));

            // The entities join only now, when the slice and the address are in place, so the
            // entry of 10 can find its ancestor as soon as it is made. The parent goes before the
            // child.
            Register(1);
            Register(10);
            Activate(1);
            Activate(10);
        }

        template<class Request>
        bool Ask(VQ::u64 id, Request request)
        {
            // Stays false if no entry answers, so a false result alone does not prove that the
            // entity was asked. The first test therefore starts with an answer that must be true.
            bool answer = false;
            EditorEntityInfoRequestBus::EventResult(answer, VQ::EntityId(id), request);
            return answer;
        }
        void PropertyChanged(VQ::ComponentId component)
        {
            // The tests write the fields directly, which nobody notices. This sends what the
            // property editor would send, so that the entry compares the component again.
            VqToolsFramework::PropertyEditorEntityChangeNotificationBus::Event(
                VQ::EntityId(10), &VqToolsFramework::PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, component);
        }

        // Created with the fixture, so the component type is known before SetUp reflects it and
        // the first dial is made.
        VQ::ComponentDescriptor* m_dialDescriptor = DialComponent::CreateDescriptor();
        OwningSliceStandIn m_owning;
        VQ::Data::Asset<VQ::SliceAsset> m_slice;
        std::unique_ptr<VQ::SliceComponent> m_owner;
    };

    TEST_F(EditorEntityModelEntrySliceTest, AnInstanceRootMatchingItsAncestorHasNoOverridesUntilAPushableFieldChanges)
    {
        Build({ 5 }, { 5 });
        ASSERT_TRUE(Ask(10, &EditorEntityInfoRequests::IsSliceEntity));
        EXPECT_TRUE(Ask(10, &EditorEntityInfoRequests::IsSliceRoot)) << "its parent is in no slice";
        EXPECT_FALSE(Ask(10, &EditorEntityInfoRequests::IsSubsliceEntity));
        EXPECT_FALSE(Ask(10, &EditorEntityInfoRequests::HasSliceAnyOverrides));
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::IsSliceEntity));
        EXPECT_TRUE(m_trace.Errors().empty());

        VQ::Entity& live = *m_entities.at(10);
        // The note now differs, 3 against 0 in the ancestor, but it is flagged as never pushable
        // and must not count.
        Dial(live, 5)->m_note = 3;
        PropertyChanged(5);
        EXPECT_FALSE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides)) << "a field that is never pushed does not count";

        // Now the level differs, 9 against 7. The note still differs as well, so the override has
        // to come from the level.
        Dial(live, 5)->m_level = 9;
        PropertyChanged(5);
        EXPECT_TRUE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides));
        EXPECT_TRUE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityPropertyOverridesInTopLevel));
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::HasSliceChildrenOverrides)) << "the parent hears of its child's overrides";

        // Only the level goes back; the note stays at 3. The override must disappear from the
        // entry and from its parent, which shows that the state is worked out anew and not merely
        // added to.
        Dial(live, 5)->m_level = 7;
        PropertyChanged(5);
        EXPECT_FALSE(Ask(10, &EditorEntityInfoRequests::HasSliceAnyOverrides));
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::HasSliceChildrenOverrides));
    }

    TEST_F(EditorEntityModelEntrySliceTest, ComponentsAddedOrRemovedByTheInstanceAreOverridesFromTheStart)
    {
        // Dial 2 is on both sides, 3 only on the live entity and 1 only in the ancestor, so this
        // has one added and one removed component. No property notice is sent, so both must be
        // found when the entity joins.
        Build({ 2, 3 }, { 1, 2 });
        EXPECT_TRUE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides));
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::HasSliceChildrenOverrides));
        EXPECT_TRUE(Ask(1, &EditorEntityInfoRequests::HasSliceAnyOverrides));
        // Entity 1 belongs to no slice. It reports overrides below it but must not claim any of
        // its own.
        EXPECT_FALSE(Ask(1, &EditorEntityInfoRequests::HasSliceEntityOverrides));
    }

    TEST_F(EditorEntityModelEntrySliceTest, TheStartStateIsComparedWithTheAncestors)
    {
        Build({ 5 }, { 5 });
        ASSERT_FALSE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides));
        // The start state is not a field of a component and no property notice follows, so the
        // call itself has to bring about the new comparison.
        VqToolsFramework::EditorEntityAPIBus::Event(VQ::EntityId(10), &VqToolsFramework::EditorEntityAPIRequests::SetStartStatus,
            VqToolsFramework::EditorEntityStartStatus::StartInactive);
        EXPECT_TRUE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides));
        VqToolsFramework::EditorEntityAPIBus::Event(VQ::EntityId(10), &VqToolsFramework::EditorEntityAPIRequests::SetStartStatus,
            VqToolsFramework::EditorEntityStartStatus::StartActive);
        EXPECT_FALSE(Ask(10, &EditorEntityInfoRequests::HasSliceEntityOverrides));
    }
} // namespace VqTest
