/*
 * Checks what the EntityConstructor builders return, in which state they leave the entity and who
 * has to deactivate it. Lifecycle() gives the order in which the fixture's logging behavior was
 * activated, deactivated and destroyed. The holder of a BuildEntityRaw result calls Deactivate
 * before the delete, while the pointer from BuildEntity does so itself when it goes out of scope.
 */
#include "SceneComponentFixture.h"

#include <SceneCore/Components/EntityConstructor.h>

#include <memory>

namespace
{
    using namespace VQ::SceneAPI::SceneCore;
    using SceneCoreTest::Lifecycle;
    using State = VQ::Entity::State;

    class EntityConstructorTest : public SceneCoreTest::SceneComponentTest
    {
    };

    TEST_F(EntityConstructorTest, AnEntityGetsEveryDerivedClassButTheBase)
    {
        std::unique_ptr<VQ::Entity> entity(EntityConstructor::BuildEntityRaw("Scene Behaviors", BehaviorComponent::RTTI_Type()));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetName(), "Scene Behaviors");
        EXPECT_EQ(entity->GetState(), State::Active);
        // One component and not two: the type asked for only selects its derived classes and is
        // not instantiated itself.
        ASSERT_EQ(entity->GetComponents().size(), 1u);
        EXPECT_EQ(entity->GetComponents()[0]->RTTI_GetType(), SceneCoreTest::LoggingBehavior::RTTI_Type());
        // The plain unique_ptr only deletes, so the active entity is deactivated by hand first.
        entity->Deactivate();
    }

    TEST_F(EntityConstructorTest, ATypeWithoutDerivedClassesGivesAnEmptyActiveEntity)
    {
        // LoggingBehavior is the base of the search here, so it is left out and nothing remains to
        // add.
        std::unique_ptr<VQ::Entity> entity(EntityConstructor::BuildEntityRaw("empty", SceneCoreTest::LoggingBehavior::RTTI_Type()));
        EXPECT_TRUE(entity->GetComponents().empty());
        EXPECT_EQ(entity->GetState(), State::Active);
        entity->Deactivate();
    }

    TEST_F(EntityConstructorTest, TheOwningPointerDeactivatesBeforeDestroying)
    {
        {
            EntityConstructor::EntityPointer entity = EntityConstructor::BuildEntity("Scene Loading", BehaviorComponent::RTTI_Type());
            EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "activate behavior" }));
        }
        EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "activate behavior", "deactivate behavior", "destroy behavior" }));
    }

    TEST_F(EntityConstructorTest, AnEntityThatCouldNotBeActivatedIsDestroyedWithoutADeactivation)
    {
        // This behavior depends on a service that nothing in the entity provides, so activation
        // stops and the state stays at Init.
        AddDescriptor(SceneCoreTest::NeedyBehavior::CreateDescriptor());
        {
            EntityConstructor::EntityPointer entity = EntityConstructor::BuildEntity("Scene Loading", BehaviorComponent::RTTI_Type());
            EXPECT_EQ(entity->GetState(), State::Init);
            EXPECT_EQ(m_trace.Errors().size(), 1u) << "the missing service is reported";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << "nothing was active to deactivate";
        // The logging behavior sits in the same entity but was not activated either, so its
        // destruction is the single entry.
        EXPECT_EQ(Lifecycle(), (std::vector<std::string>{ "destroy behavior" }));
    }

    TEST_F(EntityConstructorTest, TheSceneSystemEntityIsLeftConstructed)
    {
        std::unique_ptr<VQ::Entity> entity(EntityConstructor::BuildSceneSystemEntity());
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetName(), "Scene System");
        // Constructed comes before Init and Active, so there is nothing to deactivate before the
        // delete.
        EXPECT_EQ(entity->GetState(), State::Constructed);
        ASSERT_EQ(entity->GetComponents().size(), 1u);
        EXPECT_EQ(entity->GetComponents()[0]->RTTI_GetType(), SceneCoreTest::LoggingSystem::RTTI_Type());
        EXPECT_TRUE(Lifecycle().empty());
    }

    TEST(EntityConstructorWithoutApplication, BuildersWorkWithoutASerializeContext)
    {
        VqTest::RecordingTrace trace;
        // Without a serialize context the system builder gives null and prints why, whereas
        // BuildEntityRaw below still gives an active entity, only without components.
        EXPECT_EQ(EntityConstructor::BuildSceneSystemEntity(), nullptr);
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ "Error: Unable to retrieve serialize context." }));
        std::unique_ptr<VQ::Entity> entity(EntityConstructor::BuildEntityRaw("bare", BehaviorComponent::RTTI_Type()));
        EXPECT_TRUE(entity->GetComponents().empty());
        EXPECT_EQ(entity->GetState(), State::Active);
        entity->Deactivate();
    }
} // namespace
