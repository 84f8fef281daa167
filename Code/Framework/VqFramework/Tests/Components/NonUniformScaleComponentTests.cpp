/*
 * Checks how the component limits, stores and announces a scale, and how it behaves as part of an
 * entity. The first test calls the component directly on an entity that is never activated,
 * feeding it a table of values and listening to its event and to the trace. The others go through
 * the entity: its activation order, the request bus while active, and the dependency check that
 * rejects a second component.
 */
#include <VqFramework/Components/NonUniformScaleComponent.h>
#include <VqFramework/Components/TransformComponent.h>

#include <Tests/Support/EntityApplicationFixture.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
    using VqFramework::NonUniformScaleComponent;
    using VqFramework::TransformComponent;

    class NonUniformScaleComponentTest : public VqComponentTest::EntityApplicationFixture
    {
    protected:
        NonUniformScaleComponentTest()
            : EntityApplicationFixture({ TransformComponent::CreateDescriptor(), NonUniformScaleComponent::CreateDescriptor() })
        {
        }
    };
} // namespace

TEST_F(NonUniformScaleComponentTest, ScalesOutsideTheRangeAreClampedWithOneWarningAndEveryAssignmentIsAnnounced)
{
    struct Case
    {
        VQ::Vector3 given;
        VQ::Vector3 stored;
        const char* warning; //!< empty when none is expected
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each axis is limited by itself to 0.0001 up to 1e9: 2e9 becomes 1e9 and -5 becomes 0.0001
    // while the 1 between them stays. The limits themselves pass without a warning. NaN, which
    // fails ordinary comparisons, must end up at the lower limit.
    const Case cases[] = {
        { VQ::Vector3(0.0f, 1.0f, 1.0f), VQ::Vector3(0.0001f, 1.0f, 1.0f),
            "SetScale value was clamped from 0.00000000,1.00000000,1.00000000 to 0.00010000,1.00000000,1.00000000 for entity e1" },
        { VQ::Vector3(2e9f, 1.0f, -5.0f), VQ::Vector3(1e9f, 1.0f, 0.0001f), "for entity e1" },
        { VQ::Vector3(0.0001f, 1e9f, 1.0f), VQ::Vector3(0.0001f, 1e9f, 1.0f), "" },
        { VQ::Vector3(2.0f, 3.0f, 4.0f), VQ::Vector3(2.0f, 3.0f, 4.0f), "" },
        { VQ::Vector3(nan, 1.0f, 1.0f), VQ::Vector3(0.0001f, 1.0f, 1.0f), "for entity e1" },
    };
    VQ::Entity& entity = AddEntity(1);
    auto* scale = entity.CreateComponent<NonUniformScaleComponent>();
    EXPECT_EQ(scale->GetScale(), VQ::Vector3(1.0f));
    int signals = 0;
    VQ::Vector3 heard;
    VQ::EventHandler<const VQ::Vector3&> handler([&](const VQ::Vector3& value) {
        ++signals;
        heard = value;
    });
    scale->RegisterScaleChangedEvent(handler);
    for (const Case& c : cases)
    {
        // Cleared for each case, so only warnings from this one assignment are counted.
        m_trace.Clear();
        signals = 0;
        scale->SetScale(c.given);
        EXPECT_EQ(scale->GetScale(), c.stored) << c.warning;
        EXPECT_EQ(signals, 1) << "also an unchanged or clamped value is announced once";
        EXPECT_EQ(heard, c.stored);
        const std::vector<std::string> warnings = m_trace.Messages("warning");
        if (*c.warning == '\0')
        {
            // GoogleTest evaluates the message only when the check fails, so the first element is
            // read only if there is one.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
        else
        {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(NonUniformScaleComponentTest, AnswersItsEntityWhileActiveAndActivatesAfterTheTransform)
{
    VQ::Entity& entity = AddEntity(1);
    // Created before the transform on purpose. Finding the transform in front after activation
    // shows that the entity sorted them by dependency.
    auto* scale = entity.CreateComponent<NonUniformScaleComponent>();
    entity.CreateComponent<TransformComponent>();
    entity.Init();
    entity.Activate();
    ASSERT_EQ(entity.GetState(), VQ::Entity::State::Active);
    EXPECT_EQ(entity.GetComponents().front()->RTTI_GetType(), TransformComponent::RTTI_Type());
    VQ::NonUniformScaleRequestBus::Event(VQ::EntityId(1), &VQ::NonUniformScaleRequests::SetScale, VQ::Vector3(2.0f));
    EXPECT_EQ(scale->GetScale(), VQ::Vector3(2.0f));

    entity.Deactivate();
    EXPECT_FALSE(VQ::NonUniformScaleRequestBus::HasHandlers(VQ::EntityId(1)));
    // Calls the component itself, since the bus no longer reaches it.
    scale->SetScale(VQ::Vector3(3.0f));
    EXPECT_EQ(scale->GetScale(), VQ::Vector3(3.0f)) << "an inactive component still keeps its value";
}

TEST_F(NonUniformScaleComponentTest, AnEntityCarriesAtMostOne)
{
    VQ::Entity& entity = AddEntity(1);
    entity.CreateComponent<NonUniformScaleComponent>();
    // Adding the second one is not refused here; the conflict appears when the dependencies are
    // evaluated.
    entity.CreateComponent<NonUniformScaleComponent>();
    EXPECT_EQ(entity.EvaluateDependencies(), VQ::Entity::DependencySortResult::IncompatibleServices);
}
