// Repairs of entities handed out by the slice runtime: editor components
// taken out of generic wrappers in place, self-parented transforms cleared,
// and nothing else touched.

#include <VqToolsFramework/Entity/EditorEntityFixupComponent.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EditorEntityFixupComponent;
    using VqToolsFramework::Components::GenericComponentWrapper;
    using VqToolsFramework::Components::TransformComponent;

    int g_wrappersDestroyed = 0;

    class CountedWrapper : public GenericComponentWrapper
    {
    public:
        VQ_RTTI(CountedWrapper, "{5D1E0F3A-1B2C-4D5E-8F60-718293A4B5C1}", GenericComponentWrapper)
        VQ_CLASS_ALLOCATOR(CountedWrapper, VQ::ComponentAllocator)
        using GenericComponentWrapper::GenericComponentWrapper;
        ~CountedWrapper() override { ++g_wrappersDestroyed; }
    };

    class Marker : public VqToolsFramework::Components::EditorComponentBase
    {
    public:
        VQ_RTTI(Marker, "{5D1E0F3A-1B2C-4D5E-8F60-718293A4B5C2}", VqToolsFramework::Components::EditorComponentBase)
        VQ_CLASS_ALLOCATOR(Marker, VQ::ComponentAllocator)
    };

    class RunTime : public VQ::Component
    {
    public:
        VQ_RTTI(RunTime, "{5D1E0F3A-1B2C-4D5E-8F60-718293A4B5C3}", VQ::Component)
        VQ_CLASS_ALLOCATOR(RunTime, VQ::ComponentAllocator)
        void Activate() override {}
        void Deactivate() override {}
    };

    class EditorEntityFixupTest : public ::testing::Test
    {
    protected:
        void Loaded(const VQStd::vector<VQ::Entity*>& entities)
        {
            VQ::SliceAssetSerializationNotificationBus::Broadcast(&VQ::SliceAssetSerializationNotifications::OnSliceEntitiesLoaded, entities);
        }
        VqTest::RecordingTrace m_trace;
        EditorEntityFixupComponent m_fixup;
    };

    TEST_F(EditorEntityFixupTest, AWrappedEditorComponentTakesTheWrappersPlaceAndOnlyTheWrapperIsDestroyed)
    {
        VQ::Entity entity(VQ::EntityId(3), "Loaded");
        auto* before = new Marker();
        auto* marker = new Marker();
        auto* after = new Marker();
        entity.AddComponent(before);
        auto* wrapper = new CountedWrapper(marker);
        ASSERT_EQ(wrapper->GetTemplate(), marker);
        entity.AddComponent(wrapper);
        entity.AddComponent(after);
        const VQ::ComponentId wrapperId = wrapper->GetId();
        g_wrappersDestroyed = 0;

        m_fixup.Activate();
        Loaded({ &entity });
        m_fixup.Deactivate();
        EXPECT_EQ(entity.GetComponents(), (VQ::Entity::ComponentArrayType{ before, marker, after }));
        EXPECT_EQ(g_wrappersDestroyed, 1);
        EXPECT_EQ(marker->GetEntity(), &entity);
        EXPECT_EQ(marker->GetId(), wrapperId) << "the component takes the wrapper's id";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EditorEntityFixupTest, WrappersOfRunTimeComponentsOrOfNothingStay)
    {
        VQ::Entity entity(VQ::EntityId(4));
        auto* runTime = new CountedWrapper(new RunTime());
        auto* empty = new CountedWrapper(static_cast<VQ::Component*>(nullptr));
        entity.AddComponent(runTime);
        entity.AddComponent(empty);
        g_wrappersDestroyed = 0;
        m_fixup.Activate();
        Loaded({ &entity });
        EXPECT_EQ(entity.GetComponents(), (VQ::Entity::ComponentArrayType{ runTime, empty }));
        EXPECT_EQ(g_wrappersDestroyed, 0);
        EXPECT_NE(runTime->GetTemplate(), nullptr);
    }

    TEST_F(EditorEntityFixupTest, OnlyATransformParentedToItsOwnEntityLosesItsParent)
    {
        struct Case
        {
            VQ::EntityId m_parent;
            VQ::EntityId m_expected;
        };
        const Case cases[] = {
            { VQ::EntityId(10), VQ::EntityId() },
            { VQ::EntityId(11), VQ::EntityId(11) },
            { VQ::EntityId(), VQ::EntityId() },
        };
        m_fixup.Activate();
        for (const Case& c : cases)
        {
            VQ::Entity entity(VQ::EntityId(10));
            auto* transform = new TransformComponent();
            transform->SetParent(c.m_parent);
            entity.AddComponent(transform);
            Loaded({ &entity });
            EXPECT_EQ(transform->GetParentId(), c.m_expected) << static_cast<VQ::u64>(c.m_parent);
        }
    }


    TEST_F(EditorEntityFixupTest, AnUnwrappedTransformParentedToItsOwnEntityLosesItsParentToo)
    {
        // The unwrapped component is an entry of the entity's list like any other: left parented to its own entity,
        // the entity would be its own ancestor.
        VQ::Entity entity(VQ::EntityId(13));
        auto* transform = new TransformComponent();
        transform->SetParent(VQ::EntityId(13));
        entity.AddComponent(new CountedWrapper(transform));
        m_fixup.Activate();
        Loaded({ &entity });
        m_fixup.Deactivate();
        ASSERT_EQ(entity.GetComponents(), (VQ::Entity::ComponentArrayType{ transform }));
        EXPECT_EQ(transform->GetParentId(), VQ::EntityId());
    }
    TEST_F(EditorEntityFixupTest, NothingIsRepairedWhileInactiveAndEmptyInputChangesNothing)
    {
        VQ::Entity entity(VQ::EntityId(12));
        auto* transform = new TransformComponent();
        transform->SetParent(entity.GetId());
        entity.AddComponent(transform);
        Loaded({ &entity });
        EXPECT_EQ(transform->GetParentId(), entity.GetId()) << "not connected yet";

        m_fixup.Activate();
        VQ::Entity bare(VQ::EntityId(13));
        Loaded({});
        Loaded({ &bare, nullptr });
        EXPECT_TRUE(bare.GetComponents().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    TEST_F(EditorEntityFixupTest, DestroyedWhileActiveItStopsListeningWithoutAReport)
    {
        auto fixup = std::make_unique<EditorEntityFixupComponent>();
        fixup->Activate();
        fixup.reset();
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? "" : m_trace.Asserts().front());

        // Nothing listens any more: a slice read afterwards reaches no freed component.
        VQ::Entity entity(VQ::EntityId(14));
        auto* transform = new TransformComponent();
        transform->SetParent(entity.GetId());
        entity.AddComponent(transform);
        Loaded({ &entity });
        EXPECT_EQ(transform->GetParentId(), entity.GetId());
    }
} // namespace
