/*
 * Checks the analysis that precedes a slice push: which entities are referenced, which differ from
 * their slice, which were removed or added, and which reparents matter. A component with
 * differently flagged fields supplies references and values, and a bus handler says which entities
 * are slice roots. Each test shapes the editor's root slice, by instantiating the door and then
 * changing live entities or their parents, before it calls the analysis and reads both the return
 * value and the containers it fills.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>

#include <VqCore/Serialization/EditContext.h>

namespace
{
    using namespace VqSliceTest;
    namespace SliceUtilities = VqToolsFramework::SliceUtilities;

    //! Refers to other entities: one reference gathered, one hidden from gathering; a shown
    //! value and a value that never reaches a slice.
    class LinkComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LinkComponent, "{3C7B1A52-5E61-4C2B-9A0D-7E2F4B1C8D90}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            // Other kinds of reflection context give a null cast here and are ignored.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // All four fields are serialized, the hidden and the secret one included. Only the
                // flags in the edit data below tell them apart.
                serialize->Class<LinkComponent, VQ::Component>()
                    ->Field("Target", &LinkComponent::m_target)
                    ->Field("Hidden", &LinkComponent::m_hidden)
                    ->Field("Level", &LinkComponent::m_level)
                    ->Field("Secret", &LinkComponent::m_secret);
                // The flags are attached only when an edit context already exists. SetUp creates
                // it before calling Reflect; in the other order the flags would silently be
                // missing.
                if (VQ::EditContext* edit = serialize->GetEditContext())
                {
                    // An Attribute belongs to the DataElement directly before it: the first flag
                    // applies to Hidden, the second to Secret, and Target and Level carry none.
                    edit->Class<LinkComponent>("Link", "")
                        ->DataElement(0, &LinkComponent::m_target, "Target", "")
                        ->DataElement(0, &LinkComponent::m_hidden, "Hidden", "")
                        ->Attribute(VQ::Crc32("SliceFlags"), static_cast<VQ::u32>(SliceUtilities::SkipReferenceGathering))
                        ->DataElement(0, &LinkComponent::m_level, "Level", "")
                        ->DataElement(0, &LinkComponent::m_secret, "Secret", "")
                        ->Attribute(VQ::Crc32("SliceFlags"), static_cast<VQ::u32>(SliceUtilities::NeverPushable));
                }
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId m_target;
        VQ::EntityId m_hidden;
        int m_level = 1;
        int m_secret = 0;
    };

    //! Says which entities are slice entities and slice roots.
    class SliceInfoStandIn : public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        ~SliceInfoStandIn() override { BusDisconnect(); }
        void Mark(VQ::EntityId id, bool root)
        {
            // Stored before connecting, so the at() in IsSliceRoot finds an entry for every id
            // that can be asked about.
            m_roots[id] = root;
            BusConnect(id);
        }
        VqToolsFramework::EntityIdList GetChildren() override { return {}; }
        // True for every connected id. An entity counts as outside slices by not being marked, in
        // which case nobody answers for it.
        bool IsSliceEntity() const override { return true; }
        bool IsSliceRoot() const override { return m_roots.at(*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()); }
        std::map<VQ::EntityId, bool> m_roots;
    };

    class SlicePushAnalysisTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            SliceWorld::SetUp();
            m_app.Serialize().CreateEditContext();
            LinkComponent::Reflect(&m_app.Serialize());
            m_descriptor = LinkComponent::CreateDescriptor();
        }
        void TearDown() override
        {
            // The world may still hold link components, so it is torn down before their descriptor
            // is released.
            SliceWorld::TearDown();
            m_descriptor->ReleaseDescriptor();
        }

        //! A plain entity of the editor's root slice with a link component.
        LinkComponent* AddLinked(VQ::u64 id, VQ::u64 target, VQ::u64 hidden = 0)
        {
            auto* entity = new VQ::Entity(VQ::EntityId(id), "e" + std::to_string(id));
            auto* link = new LinkComponent();
            // Zero stands for no reference and becomes a default, invalid id instead of an entity
            // id with value 0.
            link->m_target = target ? VQ::EntityId(target) : VQ::EntityId();
            link->m_hidden = hidden ? VQ::EntityId(hidden) : VQ::EntityId();
            entity->AddComponent(link);
            m_root.AddEntity(entity);
            return link;
        }

        VQ::ComponentDescriptor* m_descriptor = nullptr;
    };

    TEST_F(SlicePushAnalysisTest, ReferencesAreGatheredTransitivelyButNotThroughSkippedFields)
    {
        // Entity 1 points to 2 and, through the skipped field, to 3. From there 2 leads to 4, and
        // 3 leads to 5.
        AddLinked(1, 2, 3);
        AddLinked(2, 4);
        AddLinked(3, 5);
        AddLinked(4, 4); // refers to itself
        AddLinked(5, 0);
        VqToolsFramework::EntityIdSet ids = { VQ::EntityId(1) };
        SliceUtilities::GatherAllReferencedEntities(ids, m_app.Serialize());
        // 3 and 5 can be reached only through the hidden field, so they are absent. The
        // self-reference of 4 must not keep the search going.
        EXPECT_EQ(ids, (VqToolsFramework::EntityIdSet{ VQ::EntityId(1), VQ::EntityId(2), VQ::EntityId(4) }));

        struct Case
        {
            VqToolsFramework::EntityIdSet start;
            bool external;
        };
        // Starting from 1 alone pulls in 2 and 4, which were not in the start set, so there are
        // external references. With all three given the set is closed, and 4 refers only to
        // itself.
        const Case cases[] = {
            { { VQ::EntityId(1) }, true },
            { { VQ::EntityId(1), VQ::EntityId(2), VQ::EntityId(4) }, false },
            { { VQ::EntityId(4) }, false },
        };
        for (const Case& c : cases)
        {
            VqToolsFramework::EntityIdSet closure;
            // Begins as the opposite of the expected value, so the check fails if the call leaves
            // it unwritten.
            bool external = !c.external;
            SliceUtilities::GatherAllReferencedEntitiesAndCompare(c.start, closure, external, m_app.Serialize());
            EXPECT_EQ(external, c.external) << c.start.size();
        }
    }

    TEST_F(SlicePushAnalysisTest, OnlyShownPushableDifferencesAreOverrides)
    {
        // The component goes into the asset before instantiation, so asset and instance start out
        // with equal values and later edits are the only differences.
        auto* asset = m_door.Get()->GetComponent()->FindEntity(FrameId);
        asset->AddComponent(new LinkComponent());
        const Address door = Instantiate(m_door);
        auto* live = Live(door, FrameId)->FindComponent<LinkComponent>();
        ASSERT_NE(live, nullptr);
        // The same list serves all three checks, so only the edits to the live component can
        // change the answer.
        const VqToolsFramework::EntityIdList ids = { LiveId(door, FrameId), VQ::EntityId(1) };
        AddLinked(1, 0)->m_level = 9; // outside every instance: never an override

        EXPECT_FALSE(SliceUtilities::DoEntitiesHaveOverrides(ids));
        // The value now differs from the asset's 0, but its field is flagged as not pushable.
        live->m_secret = 5;
        EXPECT_FALSE(SliceUtilities::DoEntitiesHaveOverrides(ids)) << "never pushable";
        // 3 against the asset's 1, in an unflagged field: one such difference is enough for the
        // whole list.
        live->m_level = 3;
        EXPECT_TRUE(SliceUtilities::DoEntitiesHaveOverrides(ids));
    }

    TEST_F(SlicePushAnalysisTest, EntitiesDeletedFromAnInstanceAreFoundOnce)
    {
        const Address whole = Instantiate(m_door);
        const Address damaged = Instantiate(m_door);
        const Address alsoDamaged = Instantiate(m_door);
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(damaged, PanelId)));
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(alsoDamaged, PanelId)));

        VQStd::unordered_map<VQ::EntityId, VQ::Entity*> entities;
        VQStd::unordered_map<VQ::EntityId, Address> addresses;
        // The result uses ids from the asset, not live ids, which differ per instance. That is why
        // the panel missing from two instances comes out as a single entry.
        const auto removed = SliceUtilities::GetUniqueRemovedEntities({ whole, damaged, alsoDamaged }, entities, addresses);
        EXPECT_EQ(removed, VqToolsFramework::EntityIdSet{ PanelId });
        // The live panel is gone, so the entity handed back is the one in the slice asset.
        EXPECT_EQ(entities.at(PanelId), m_door.Get()->GetComponent()->FindEntity(PanelId));
        // Of the two instances that lack the panel, the one listed first supplies the address.
        EXPECT_EQ(addresses.at(PanelId), damaged);

        // The maps still hold the results of the call above, so only the returned set is checked.
        EXPECT_TRUE(SliceUtilities::GetUniqueRemovedEntities({ whole }, entities, addresses).empty());
    }

    TEST_F(SlicePushAnalysisTest, NewChildrenOfAnInstanceAreOfferedToItsSlice)
    {
        const Address door = Instantiate(m_door);
        AddLinked(50, 0);
        // An empty address and the live panel as parent: a plain entity that sits beneath the
        // instance without being part of it.
        m_ownership->Place(VQ::EntityId(50), Address(), LiveId(door, PanelId));
        const VqToolsFramework::EntityIdList ids = { LiveId(door, FrameId), LiveId(door, PanelId), VQ::EntityId(50) };

        VQStd::unordered_map<VQ::Data::AssetId, VqToolsFramework::EntityIdSet> unpushable;
        VQStd::unordered_map<VQ::EntityId, SliceUtilities::EntityAncestorList> ancestry;
        VQStd::vector<VQStd::pair<VQ::EntityId, SliceUtilities::EntityAncestorList>> pairs;
        VqToolsFramework::EntityIdSet newIds;
        // The returned set stays empty even though a new child is found; the child is reported
        // through newIds and pairs.
        EXPECT_TRUE(SliceUtilities::GetPushableNewChildEntityIds(ids, unpushable, ancestry, pairs, newIds).empty());

        EXPECT_EQ(newIds, VqToolsFramework::EntityIdSet{ VQ::EntityId(50) });
        // One pair for each listed ancestor inside the instance: the panel, then the frame.
        ASSERT_EQ(pairs.size(), 2u);
        for (const auto& [id, pairAncestry] : pairs)
        {
            EXPECT_EQ(id, VQ::EntityId(50));
            ASSERT_FALSE(pairAncestry.empty());
            // The front of each ancestry is the possible target of the push, and here it lies in
            // the door slice.
            EXPECT_EQ(pairAncestry.front().m_sliceAddress.GetReference()->GetSliceAsset().GetId(), m_door.GetId());
        }
        // Pairs begin with the nearest ancestor, and the target is named by the asset's entity,
        // not the live one.
        EXPECT_EQ(pairs[0].second.front().m_entity, m_door.Get()->GetComponent()->FindEntity(PanelId));
        EXPECT_TRUE(ancestry.at(VQ::EntityId(50)).empty()) << "a plain child's ancestry moves into its pair";
        EXPECT_TRUE(unpushable.empty());
    }

    TEST_F(SlicePushAnalysisTest, ParentsThatLoopEndTheSearchForNewChildren)
    {
        const Address door = Instantiate(m_door);
        const VQ::EntityId frame = LiveId(door, FrameId);
        const VQ::EntityId panel = LiveId(door, PanelId);
        const VqToolsFramework::EntityIdList ids = { frame, panel };
        // Two kinds of loop: the frame under its own child, and the frame as its own parent. A
        // walk up the parents that did not notice them would not return.
        for (const VQ::EntityId frameParent : { panel, frame })
        {
            m_ownership->m_parents[frame] = frameParent;
            // Fresh containers for each round, so the second loop is not judged by results of the
            // first.
            VQStd::unordered_map<VQ::Data::AssetId, VqToolsFramework::EntityIdSet> unpushable;
            VQStd::unordered_map<VQ::EntityId, SliceUtilities::EntityAncestorList> ancestry;
            VQStd::vector<VQStd::pair<VQ::EntityId, SliceUtilities::EntityAncestorList>> pairs;
            VqToolsFramework::EntityIdSet newIds;
            EXPECT_TRUE(SliceUtilities::GetPushableNewChildEntityIds(ids, unpushable, ancestry, pairs, newIds).empty());
            EXPECT_TRUE(newIds.empty()) << "both belong to the instance itself";
            EXPECT_TRUE(pairs.empty());
        }
    }

    TEST_F(SlicePushAnalysisTest, AReparentIsTrivialOnlyInsideOneInstance)
    {
        const Address door = Instantiate(m_door);
        SliceInfoStandIn info;
        info.Mark(LiveId(door, FrameId), true);
        info.Mark(LiveId(door, PanelId), false);
        // Entity 60 is not marked, so no handler speaks for it and it counts as outside slices.
        AddLinked(60, 0);

        // What moves decides first: an entity outside slices and a slice root are both trivial to
        // move, whichever side of the instance they end on. Only the panel, an inner entity
        // leaving its instance, is not.
        EXPECT_FALSE(SliceUtilities::IsReparentNonTrivial(VQ::EntityId(60), LiveId(door, FrameId))) << "outside slices";
        EXPECT_FALSE(SliceUtilities::IsReparentNonTrivial(LiveId(door, FrameId), VQ::EntityId(60))) << "a slice root";
        EXPECT_TRUE(SliceUtilities::IsReparentNonTrivial(LiveId(door, PanelId), VQ::EntityId(60))) << "out of the instance";

        EXPECT_TRUE(SliceUtilities::IsSliceOrSubsliceRootEntity(LiveId(door, FrameId)));
        EXPECT_FALSE(SliceUtilities::IsSliceOrSubsliceRootEntity(LiveId(door, PanelId)));
        // With nobody to answer for entity 60, the result has to fall back to false.
        EXPECT_FALSE(SliceUtilities::IsSliceOrSubsliceRootEntity(VQ::EntityId(60)));
    }
} // namespace
