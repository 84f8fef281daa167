/*
 * Checks how ComponentRequirementsValidator hands its stored entities and platform tags to a
 * component's own check, and how it words a failure. One component type passes or fails by what it
 * receives, so the result shows which entities and tags arrived. The other type is a wrapper that
 * fails with a text chosen by the test, which shows whose name and how much of the text reach the
 * message. The validator keeps entities and tags between calls to Validate.
 */
#include <VqToolsFramework/Prefab/Spawnable/ComponentRequirementsValidator.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::Components::GenericComponentWrapper;
    using VqToolsFramework::Prefab::PrefabConversionUtils::ComponentRequirementsValidator;

    //! Fails unless the entity list holds exactly the expected count and the platform tag.
    class CountingComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(CountingComponent, "{B3F0D2A4-6C1E-4B7A-8E22-51A9C4D7E301}")
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        ValidationOutcome ValidateComponentRequirements(
            const VQStd::vector<VQ::Entity*>& entities, const VQStd::unordered_set<VQ::Crc32>& platformTags) const override
        {
            // Both parts must hold: the right number of entities with an empty tag set still
            // fails.
            if (entities.size() == m_expectedEntities && platformTags.count(VQ::Crc32("pc")) == 1)
            {
                return ValidationOutcome::Success();
            }
            // The expected count becomes part of the text, so 2 gives "needs 2".
            return ValidationOutcome::Failure(VQStd::string("needs ") + std::to_string(m_expectedEntities).c_str());
        }
        // Changed between calls on the same object to turn a passing check into a failing one.
        std::size_t m_expectedEntities = 1;
    };

    //! A wrapper whose own check fails, so the wrapped component's name is the one reported.
    class FailingWrapper : public GenericComponentWrapper
    {
    public:
        VQ_COMPONENT(FailingWrapper, "{C5A1E3B2-7D2F-4C8B-9F33-62BAD5E8F412}", GenericComponentWrapper)
        using GenericComponentWrapper::GenericComponentWrapper;
        static void Reflect(VQ::ReflectContext*) {}
        ValidationOutcome ValidateComponentRequirements(
            const VQStd::vector<VQ::Entity*>&, const VQStd::unordered_set<VQ::Crc32>&) const override
        {
            // Replaces the wrapper's check altogether: the wrapped component is not asked, so its
            // "needs 1" does not show up.
            return ValidationOutcome::Failure(m_error);
        }
        VQStd::string m_error = "missing";
    };

    class ComponentRequirementsValidatorTest : public ::testing::Test
    {
    protected:
        // Declared before the validator, which is given their addresses, so they are destroyed
        // after it.
        VQ::Entity m_first{ VQ::EntityId(1) };
        VQ::Entity m_second{ VQ::EntityId(2) };
        ComponentRequirementsValidator m_validator;
    };

    TEST_F(ComponentRequirementsValidatorTest, HandsTheEntitiesAndTagsToTheComponentsOwnCheck)
    {
        CountingComponent component;
        m_validator.SetPlatformTags({ VQ::Crc32("pc") });
        m_validator.SetEntities({ &m_first, &m_second });
        // Replaces the list of two. Were it appended instead, the component would count three
        // entities and fail.
        m_validator.SetEntities({ &m_first });
        EXPECT_TRUE(m_validator.Validate(&component).has_value()) << "only the second list is kept";

        // The stored list still holds one entity, so expecting two makes the check fail.
        component.m_expectedEntities = 2;
        const auto result = m_validator.Validate(&component);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), "Editor Component 'CountingComponent' could not pass validation due to the error - needs 2");

        // The count fits again here, which leaves the missing "pc" tag as the sole reason to fail.
        m_validator.SetPlatformTags({});
        component.m_expectedEntities = 1;
        EXPECT_FALSE(m_validator.Validate(&component).has_value());
    }

    TEST_F(ComponentRequirementsValidatorTest, AFailingWrapperIsNamedAfterTheComponentItCarries)
    {
        FailingWrapper withComponent(new CountingComponent());
        FailingWrapper empty;
        // No entities or tags are set, as FailingWrapper ignores both.
        const auto wrapped = m_validator.Validate(&withComponent);
        const auto unwrapped = m_validator.Validate(&empty);
        ASSERT_FALSE(wrapped.has_value());
        ASSERT_FALSE(unwrapped.has_value());
        EXPECT_EQ(wrapped.error(), "Editor Component 'CountingComponent' could not pass validation due to the error - missing");
        EXPECT_EQ(unwrapped.error(), "Editor Component 'FailingWrapper' could not pass validation due to the error - missing");
        EXPECT_EQ(withComponent.GetUnderlyingComponentType(), CountingComponent::RTTI_Type());
        // With nothing wrapped, the wrapper gives its own type, in line with the name in the
        // message above.
        EXPECT_EQ(empty.GetUnderlyingComponentType(), FailingWrapper::RTTI_Type());
    }

    TEST_F(ComponentRequirementsValidatorTest, ALongErrorReachesTheMessageWhole)
    {
        FailingWrapper component;
        // 6003 characters, with a distinct ending that goes missing if the text is cut.
        component.m_error = VQStd::string(6000, 'e') + "end";
        const auto result = m_validator.Validate(&component);
        ASSERT_FALSE(result.has_value());
        const VQStd::string expected = "Editor Component 'FailingWrapper' could not pass validation due to the error - " + component.m_error;
        // A difference in length is reported as two numbers. The texts are compared through
        // EXPECT_TRUE, so a mismatch does not print thousands of characters.
        EXPECT_EQ(result.error().size(), expected.size());
        EXPECT_TRUE(result.error() == expected);
    }
} // namespace
