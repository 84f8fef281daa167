/*
 * Checks how an instance tree is climbed and how paths and the descendant test follow from such a
 * climb. The fixture builds one chain of three instances, level, car and wheel, and a second root
 * that is unrelated to it. A table drives the climbs. The path and descendant checks then run on
 * the same tree, with the recorded warnings separating an empty path that is an answer from one
 * that is a refusal.
 */
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapper.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapper.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    class PrefabInstanceUtilsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The tree receives each instance through a unique_ptr, so m_car and m_wheel only
            // observe. They stay usable as long as m_level keeps its nested instances.
            m_car = &m_level.AddInstance(std::make_unique<Instance>(m_level, "Car"));
            m_wheel = &m_car->AddInstance(std::make_unique<Instance>(*m_car, "Wheel"));
        }

        VqTest::RecordingTrace m_trace;
        InstanceEntityMapper m_entityMapper;
        TemplateInstanceMapper m_templateMapper;
        // Members are destroyed in reverse order, so both roots go before the mappers and the
        // trace declared above them.
        Instance m_level{ InstanceAlias("Level") };
        // A root that holds nothing, used as a target that no climb from the wheel can meet.
        Instance m_other{ InstanceAlias("Other") };
        Instance* m_car = nullptr;
        Instance* m_wheel = nullptr;
    };

    TEST_F(PrefabInstanceUtilsTest, ClimbsStopAtTheTargetOrTheRoot)
    {
        struct Case
        {
            const char* name;
            const Instance* start;
            const Instance* target;
            const Instance* reached;
            bool targetReached;
            std::vector<const Instance*> climbed;
        };
        // The climbed list holds the start and what lies between, nearest first, but not the
        // instance reached: wheel to root gives wheel, car and reaches the level. A target outside
        // the chain ends like no target at all, at the root with the flag false.
        const Case cases[] = {
            { "to root", m_wheel, nullptr, &m_level, false, { m_wheel, m_car } },
            { "to parent", m_wheel, m_car, m_car, true, { m_wheel } },
            { "start is target", m_car, m_car, m_car, true, {} },
            { "root without target", &m_level, nullptr, &m_level, false, {} },
            { "target elsewhere", m_wheel, &m_other, &m_level, false, { m_wheel, m_car } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const InstanceClimbUpResult result = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(*c.start, c.target);
            EXPECT_EQ(result.m_reachedInstance, c.reached);
            EXPECT_EQ(result.m_isTargetInstanceReached, c.targetReached);
            EXPECT_EQ(std::vector<const Instance*>(result.m_climbedInstances.begin(), result.m_climbedInstances.end()), c.climbed);
        }
    }

    TEST_F(PrefabInstanceUtilsTest, RelativePathsNameTheNestedInstancesTopDown)
    {
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathBetweenInstances(m_level, *m_wheel), "/Instances/Car/Instances/Wheel");
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathBetweenInstances(*m_car, *m_car), "");
        EXPECT_TRUE(m_trace.Warnings().empty());
        // An empty path is also the answer for an instance and itself, so the single warning is
        // what marks this pair as unrelated. The check before it pins the count to this call.
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathBetweenInstances(m_other, *m_wheel), "");
        EXPECT_EQ(m_trace.Warnings().size(), 1u);

        // The list runs bottom up and the path top down. With true the topmost entry, the car,
        // gets no segment, so only the wheel is named.
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathFromClimbedInstances({ m_wheel, m_car }, true), "/Instances/Wheel");
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathFromClimbedInstances({}, true), "");
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathFromClimbedInstances({}, false), "");

        EXPECT_TRUE(PrefabInstanceUtils::IsDescendantInstance(*m_wheel, m_level));
        // An instance counts as its own descendant.
        EXPECT_TRUE(PrefabInstanceUtils::IsDescendantInstance(*m_car, *m_car));
        EXPECT_FALSE(PrefabInstanceUtils::IsDescendantInstance(m_level, *m_car));
        EXPECT_FALSE(PrefabInstanceUtils::IsDescendantInstance(*m_wheel, m_other));
    }
} // namespace
