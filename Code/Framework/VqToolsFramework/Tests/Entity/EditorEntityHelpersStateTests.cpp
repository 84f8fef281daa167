// Lock and visibility over sub-trees and selections, transform defaults and
// the inspector's component ordering, through the editor entity helpers.

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace VqTest
{
    using VqToolsFramework::EntityIdList;

    //! Own lock and visibility flags, the model's children, and the host's selection.
    class EditorStateStandIn
        : public VqToolsFramework::EditorLockComponentRequestBus::MultiHandler
        , public VqToolsFramework::EditorVisibilityRequestBus::MultiHandler
        , public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
        , public VqToolsFramework::ToolsApplicationRequestBus::Handler
    {
    public:
        EditorStateStandIn() { VqToolsFramework::ToolsApplicationRequestBus::Handler::BusConnect(); }
        ~EditorStateStandIn() override
        {
            VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler::BusDisconnect();
            VqToolsFramework::EditorVisibilityRequestBus::MultiHandler::BusDisconnect();
            VqToolsFramework::EditorLockComponentRequestBus::MultiHandler::BusDisconnect();
        }
        void Add(VQ::u64 id, std::initializer_list<VQ::u64> children = {})
        {
            const VQ::EntityId entityId(id);
            for (VQ::u64 child : children)
            {
                m_children[entityId].push_back(VQ::EntityId(child));
            }
            m_locked[entityId] = false;
            m_visible[entityId] = true;
            VqToolsFramework::EditorLockComponentRequestBus::MultiHandler::BusConnect(entityId);
            VqToolsFramework::EditorVisibilityRequestBus::MultiHandler::BusConnect(entityId);
            VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler::BusConnect(entityId);
        }
        VQ::EntityId Lock() const { return *VqToolsFramework::EditorLockComponentRequestBus::GetCurrentBusId(); }
        VQ::EntityId Vis() const { return *VqToolsFramework::EditorVisibilityRequestBus::GetCurrentBusId(); }
        void SetLocked(bool locked) override { m_locked[Lock()] = locked; }
        bool GetLocked() override { return m_locked[Lock()]; }
        void SetVisibilityFlag(bool visible) override { m_visible[Vis()] = visible; }
        bool GetVisibilityFlag() override { return m_visible[Vis()]; }
        EntityIdList GetChildren() override { return m_children[*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()]; }
        // The entity model's view; only the entities a test names are hidden or locked there.
        bool IsVisible() override { return !m_modelHidden.count(*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()); }
        bool IsLocked() override { return m_modelLocked.count(*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()) != 0; }

        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) override
        {
            m_batches.push_back(label);
            return nullptr;
        }
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(VqToolsFramework::UndoSystem::URSequencePoint* batch, const char*) override
        {
            return batch;
        }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override { return m_selection; }
        void SetSelectedEntities(const EntityIdList& selection) override { m_selection = selection; }
        EntityIdList GetHighlightedEntities() override { return {}; }

        std::map<VQ::EntityId, bool> m_locked;
        std::map<VQ::EntityId, bool> m_visible;
        std::map<VQ::EntityId, EntityIdList> m_children;
        EntityIdList m_selection;
        std::vector<std::string> m_batches;
        std::set<VQ::EntityId> m_modelHidden;
        std::set<VQ::EntityId> m_modelLocked;
    };

    class EditorEntityHelpersStateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // 1 holds 2, which holds 3; 4 stands alone.
            m_state.Add(1, { 2 });
            m_state.Add(2, { 3 });
            m_state.Add(3);
            m_state.Add(4);
        }
        bool Locked(VQ::u64 id) { return m_state.m_locked[VQ::EntityId(id)]; }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        EditorStateStandIn m_state;
    };

    TEST_F(EditorEntityHelpersStateTest, ASelectedEntityTogglesTheWholeSelectionToTheNegationOfItsOwnFlag)
    {
        m_state.m_locked[VQ::EntityId(4)] = true;
        m_state.m_selection = { VQ::EntityId(1), VQ::EntityId(4) };
        VqToolsFramework::ToggleEntityLockState(VQ::EntityId(1));
        EXPECT_TRUE(Locked(1) && Locked(2) && Locked(3) && Locked(4));
        VqToolsFramework::ToggleEntityLockState(VQ::EntityId(1));
        EXPECT_FALSE(Locked(1) || Locked(2) || Locked(3) || Locked(4));
        EXPECT_EQ(m_state.m_batches, (std::vector<std::string>{ "Toggle Entity Lock State", "Toggle Entity Lock State" }));

        // An entity outside the selection toggles its own sub-tree only.
        VqToolsFramework::ToggleEntityLockState(VQ::EntityId(2));
        EXPECT_TRUE(Locked(2) && Locked(3));
        EXPECT_FALSE(Locked(1) || Locked(4));
    }

    TEST_F(EditorEntityHelpersStateTest, VisibilityIsWrittenOnTheWholeSubTree)
    {
        m_state.m_visible[VQ::EntityId(3)] = false;
        VqToolsFramework::SetEntityVisibility(VQ::EntityId(1), false);
        EXPECT_FALSE(m_state.m_visible[VQ::EntityId(1)] || m_state.m_visible[VQ::EntityId(2)] || m_state.m_visible[VQ::EntityId(3)]);
        EXPECT_TRUE(m_state.m_visible[VQ::EntityId(4)]);
        EXPECT_TRUE(VqToolsFramework::IsEntitySetToBeVisible(VQ::EntityId(99)));
        EXPECT_FALSE(VqToolsFramework::IsEntitySetToBeLocked(VQ::EntityId(99)));

        VqToolsFramework::SelectEntity(VQ::EntityId(3));
        EXPECT_EQ(m_state.m_selection, EntityIdList{ VQ::EntityId(3) });
    }

    TEST_F(EditorEntityHelpersStateTest, ChildListsThatLeadBackAreWrittenOnceEach)
    {
        // Child lists made from stored parents may lead back to an entity above.
        m_state.Add(80, { 81, 82 });
        m_state.Add(81, { 80, 82 });
        m_state.Add(82, { 81 });
        VqToolsFramework::SetEntityVisibility(VQ::EntityId(80), false);
        VqToolsFramework::SetEntityLockState(VQ::EntityId(81), true);
        for (VQ::u64 id : { 80, 81, 82 })
        {
            EXPECT_FALSE(m_state.m_visible[VQ::EntityId(id)]) << id;
            EXPECT_TRUE(Locked(id)) << id;
        }
    }

    TEST_F(EditorEntityHelpersStateTest, DefaultsWithoutTransformOrCompositionHandlers)
    {
        EXPECT_TRUE(VqToolsFramework::GetWorldTransform(VQ::EntityId(1)).IsClose(VQ::Transform::CreateIdentity()));
        EXPECT_TRUE(VqToolsFramework::GetWorldTranslation(VQ::EntityId(1)).IsClose(VQ::Vector3::CreateZero()));
        const auto removed = VqToolsFramework::RemoveComponents({});
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(removed.error(), "");
        EXPECT_FALSE(VqToolsFramework::IsEntityLocked(VQ::EntityId(99)));
        EXPECT_FALSE(VqToolsFramework::IsEntityVisible(VQ::EntityId(99)));
    }

    //! The focus sub-tree and the closed containers the viewport picking asks about, counting the questions.
    class PickingLimitsStandIn
        : public VqToolsFramework::FocusModeInterface
        , public VqToolsFramework::ContainerEntityInterface
    {
    public:
        PickingLimitsStandIn()
        {
            VQ::Interface<FocusModeInterface>::Register(this);
            VQ::Interface<ContainerEntityInterface>::Register(this);
        }
        ~PickingLimitsStandIn() override
        {
            VQ::Interface<ContainerEntityInterface>::Unregister(this);
            VQ::Interface<FocusModeInterface>::Unregister(this);
        }
        void SetFocusRoot(VQ::EntityId) override {}
        // Picking asks only whether an entity lies in the focus.
        void ClearFocusRoot(VqFramework::EntityContextId) override {}
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId) override { return VQ::EntityId(); }
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId) override { return m_noFocusedEntities; }
        bool IsFocusRoot(VQ::EntityId) const override { return false; }
        VQStd::vector<VQ::EntityId> m_noFocusedEntities;
        bool IsInFocusSubTree(VQ::EntityId entityId) const override
        {
            ++m_questions;
            return !m_outOfFocus.count(entityId);
        }
        bool IsUnderClosedContainerEntity(VQ::EntityId entityId) const override
        {
            ++m_questions;
            return m_closedAbove.count(entityId) != 0;
        }
        using Outcome = VqToolsFramework::ContainerEntityOperationResult;
        Outcome RegisterEntityAsContainer(VQ::EntityId) override { return Outcome::Success(); }
        Outcome UnregisterEntityAsContainer(VQ::EntityId) override { return Outcome::Success(); }
        bool IsContainer(VQ::EntityId) const override { return false; }
        Outcome SetContainerOpen(VQ::EntityId, bool) override { return Outcome::Success(); }
        bool IsContainerOpen(VQ::EntityId) const override { return true; }
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override { return entityId; }
        void RefreshAllContainerEntities(VQ::Uuid) const override {}
        Outcome Clear(VQ::Uuid) override { return Outcome::Success(); }

        std::set<VQ::EntityId> m_outOfFocus;
        std::set<VQ::EntityId> m_closedAbove;
        mutable int m_questions = 0;
    };

    TEST_F(EditorEntityHelpersStateTest, ViewportPickingNeedsAVisibleUnlockedFocusedEntityOutsideClosedContainers)
    {
        // Without focus mode or containers only the entity model limits picking.
        EXPECT_TRUE(VqToolsFramework::IsSelectableInViewport(VQ::EntityId(1)));
        EXPECT_FALSE(VqToolsFramework::IsSelectableInViewport(VQ::EntityId(99))) << "nobody answers for it: not visible";

        PickingLimitsStandIn limits;
        struct Case
        {
            VQ::u64 id;
            std::set<VQ::EntityId>* limitedBy;
            bool selectable;
            int questions;
        };
        const Case cases[] = {
            { 1, nullptr, true, 2 },
            { 2, &m_state.m_modelHidden, false, 0 },
            { 2, &m_state.m_modelLocked, false, 0 },
            { 2, &limits.m_outOfFocus, false, 1 },
            { 2, &limits.m_closedAbove, false, 2 },
        };
        for (const Case& c : cases)
        {
            m_state.m_modelHidden.clear();
            m_state.m_modelLocked.clear();
            limits.m_outOfFocus.clear();
            limits.m_closedAbove.clear();
            if (c.limitedBy)
            {
                c.limitedBy->insert(VQ::EntityId(c.id));
            }
            limits.m_questions = 0;
            EXPECT_EQ(VqToolsFramework::IsSelectableInViewport(VQ::EntityId(c.id)), c.selectable) << c.id;
            EXPECT_EQ(limits.m_questions, c.questions) << c.id;
        }
    }

#define VQ_PRIORITY_COMPONENT(Name, Uuid)                                                 \
    class Name : public VQ::Component                                                     \
    {                                                                                     \
    public:                                                                               \
        VQ_COMPONENT(Name, Uuid, VQ::Component)                                           \
        void Activate() override {}                                                       \
        void Deactivate() override {}                                                     \
        static void Reflect(VQ::ReflectContext*) {}                                       \
    };
    VQ_PRIORITY_COMPONENT(RemovableThing, "{5A1E0C44-7B3D-4F20-9E61-2C8B4D7A0E01}")
    VQ_PRIORITY_COMPONENT(FixedTwo, "{5A1E0C44-7B3D-4F20-9E61-2C8B4D7A0E02}")
    VQ_PRIORITY_COMPONENT(Permanent, "{5A1E0C44-7B3D-4F20-9E61-2C8B4D7A0E03}")
    VQ_PRIORITY_COMPONENT(FixedOne, "{5A1E0C44-7B3D-4F20-9E61-2C8B4D7A0E04}")
#undef VQ_PRIORITY_COMPONENT

    TEST_F(EditorEntityHelpersStateTest, PriorityPutsFixedThenPermanentThenRemovable)
    {
        VQ::SerializeContext& serialize = m_app.Serialize();
        VQ::EditContext* edit = serialize.GetEditContext() ? serialize.GetEditContext() : serialize.CreateEditContext();
        serialize.Class<RemovableThing, VQ::Component>();
        serialize.Class<FixedTwo, VQ::Component>();
        serialize.Class<Permanent, VQ::Component>();
        serialize.Class<FixedOne, VQ::Component>();
        const VQ::Crc32 editorData(0xF44F1A1Du), fixedIndex(0x6CEBA20Eu), removable(0x32C7FD50u);
        edit->Class<RemovableThing>("Removable", "")->ClassElement(editorData, "")->Attribute(removable, true);
        edit->Class<FixedTwo>("FixedTwo", "")->ClassElement(editorData, "")->Attribute(fixedIndex, 2);
        edit->Class<Permanent>("Permanent", "")->ClassElement(editorData, "")->Attribute(removable, false);
        edit->Class<FixedOne>("FixedOne", "")->ClassElement(editorData, "")->Attribute(fixedIndex, 1);

        RemovableThing a, e;
        FixedTwo b;
        Permanent c;
        FixedOne d;
        VQ::Entity::ComponentArrayType components{ &a, &b, &c, &d, &e };
        VqToolsFramework::SortComponentsByPriority(components);
        EXPECT_EQ(components, (VQ::Entity::ComponentArrayType{ &d, &b, &c, &a, &e }));

        // Without an inspector order nothing moves.
        VqToolsFramework::SortComponentsByOrder(VQ::EntityId(1), components);
        EXPECT_EQ(components, (VQ::Entity::ComponentArrayType{ &d, &b, &c, &a, &e }));
    }
} // namespace VqTest
