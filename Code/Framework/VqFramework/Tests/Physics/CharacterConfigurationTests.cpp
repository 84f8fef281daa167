/*
 * Checks the character and animation configuration records: their default values, the field names
 * they are stored under, their editor rows and their creation on the heap. The tests that need
 * reflection each build their own serialize context and fill it through one shared helper. A trace
 * recorder is created before the context so that asserts raised during reflection, loading or
 * creation are caught and can be checked at the end.
 */
#include <VqFramework/Physics/Character.h>
#include <VqFramework/Physics/PhysicsReflection.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace Physics;

    // Pins the values a new record starts with. A change to one of them alters the behaviour of
    // characters that rely on the default, so it should be deliberate and made here too.
    TEST(CharacterConfiguration, Defaults)
    {
        const CharacterConfiguration character;
        EXPECT_EQ(character.m_upDirection, VQ::Vector3(0, 0, 1));
        EXPECT_EQ(character.m_maximumSlopeAngle, 30.0f);
        EXPECT_EQ(character.m_stepHeight, 0.5f);
        EXPECT_EQ(character.m_minimumMovementDistance, 0.001f);
        EXPECT_EQ(character.m_maximumSpeed, 100.0f);
        EXPECT_TRUE(character.m_applyMoveOnPhysicsTick);
        EXPECT_EQ(character.m_collisionLayer, VqPhysics::CollisionLayer::Default);
        // The layer has a named default, but the group starts as a null id, meaning that no group
        // has been chosen yet.
        EXPECT_TRUE(character.m_collisionGroupId.m_id.IsNull());
        EXPECT_TRUE(character.m_startSimulationEnabled);
        const AnimationConfiguration animation;
        EXPECT_TRUE(animation.m_hitDetectionConfig.m_nodes.empty());
        EXPECT_TRUE(animation.m_ragdollConfig.m_nodes.empty());
        EXPECT_FALSE(animation.m_ragdollConfig.m_startSimulationEnabled);
        EXPECT_TRUE(animation.m_clothConfig.m_nodes.empty());
        EXPECT_TRUE(animation.m_simulatedObjectColliderConfig.m_nodes.empty());
    }

    //! The physics records with what their fields need.
    void ReflectCharacterRecords(VQ::SerializeContext& context)
    {
        // The asset, entity id and material types are reflected separately, ahead of the single
        // call that reflects the physics records.
        VQ::AssetManagerComponent::Reflect(&context);
        VQ::EntityId::Reflect(&context);
        MaterialAsset::Reflect(&context);
        MaterialSlots::Reflect(&context);
        ReflectionUtils::ReflectPhysicsApi(&context);
    }

    // The saved values differ from the defaults, for example speed 7 against 100, so a field that
    // was not stored or not read back would show up in the loaded record.
    TEST(CharacterConfiguration, StoredUnderItsOwnFieldNamesAndRoundTrips)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context(true, true);
        ReflectCharacterRecords(context);

        CharacterConfiguration character;
        character.m_debugName = "Runner";
        character.m_minimumMovementDistance = 0.01f;
        character.m_maximumSpeed = 7.0f;
        character.m_collisionLayer = VqPhysics::CollisionLayer(VQ::u8(3));
        character.m_applyMoveOnPhysicsTick = false;
        const std::string xml = VqPhysicsTest::SaveXml(context, character);
        // The stored names differ from the member names: m_minimumMovementDistance is written as
        // MinDistance. Data already saved depends on these strings, so renaming a member must not
        // change them.
        EXPECT_NE(xml.find("field=\"MinDistance\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("field=\"MaxSpeed\""), std::string::npos);
        CharacterConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_debugName, "Runner");
        EXPECT_EQ(loaded.m_minimumMovementDistance, 0.01f);
        EXPECT_EQ(loaded.m_maximumSpeed, 7.0f);
        EXPECT_EQ(loaded.m_collisionLayer.GetIndex(), 3);
        EXPECT_FALSE(loaded.m_applyMoveOnPhysicsTick);

        AnimationConfiguration animation;
        animation.m_clothConfig.m_nodes.resize(1);
        animation.m_clothConfig.m_nodes[0].m_name = "Cape";
        AnimationConfiguration loadedAnimation;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, animation), loadedAnimation));
        // Fatal on a wrong size, because the next line indexes the first node.
        ASSERT_EQ(loadedAnimation.m_clothConfig.m_nodes.size(), 1u);
        EXPECT_EQ(loadedAnimation.m_clothConfig.m_nodes[0].m_name, "Cape");
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts()[0];

        const VQ::SerializeContext::ClassData* data = context.FindClassData(CharacterConfiguration::RTTI_Type());
        // Fatal on null, because the name and row checks below read through this pointer.
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "Character Configuration");
        // Giving the up direction a row, or adding any other, would raise this count to eleven.
        EXPECT_EQ(data->m_editData->m_elements.size(), 10u) << "the editor data and nine rows; the up direction has none";
    }

    // The character record derives from a body record with a size-checked class allocator; each class that a
    // factory or a new-expression makes on the heap must answer for its own size.
    TEST(CharacterConfiguration, HeapInstancesAreMadeWithoutASizeMismatch)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context(true, true);
        ReflectCharacterRecords(context);

        // Runs the reflected factory path for both records, the way a loader makes objects when it
        // knows only a type id.
        for (const VQ::Uuid& typeId : { CharacterConfiguration::RTTI_Type(), AnimationConfiguration::RTTI_Type() })
        {
            const VQ::SerializeContext::ClassData* data = context.FindClassData(typeId);
            ASSERT_NE(data, nullptr);
            ASSERT_NE(data->m_factory, nullptr);
            void* instance = data->m_factory->Create(data->m_name);
            ASSERT_NE(instance, nullptr) << data->m_name;
            // The instance goes back through the factory that made it, since the untyped pointer
            // carries no type for a delete expression.
            data->m_factory->Destroy(instance);
        }
        // Covers the other heap path, a typed new-expression, which does not go through the
        // reflected factory.
        const auto made = VQStd::make_unique<CharacterConfiguration>();
        EXPECT_EQ(made->m_maximumSlopeAngle, 30.0f);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts()[0];
    }
} // namespace
