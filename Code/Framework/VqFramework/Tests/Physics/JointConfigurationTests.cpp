/*
 * Tests which rows of a joint's properties are shown, and what a joint keeps when it is saved and
 * loaded. Both tests read the visibility flags through one helper that turns the five getters into
 * a short string, so a single comparison covers every row.
 */
#include <VqFramework/Physics/Configuration/JointConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VqPhysics::JointConfiguration;
    using Property = JointConfiguration::PropertyVisibility;

    const VQ::Crc32 Show(0xA43C82DDu);
    const VQ::Crc32 Hide(0x32AB90F7u);

    // Gives one character per row in the order of the list below: 1 for shown, 0 for hidden, and a
    // question mark for any other value, so that an odd answer can't pass as hidden.
    std::string Shown(const JointConfiguration& joint)
    {
        std::string shown;
        for (const VQ::Crc32 visibility : { joint.GetParentLocalRotationVisibility(), joint.GetParentLocalPositionVisibility(),
                 joint.GetChildLocalRotationVisibility(), joint.GetChildLocalPositionVisibility(), joint.GetStartSimulationEnabledVisibility() })
        {
            shown += visibility == Show ? '1' : (visibility == Hide ? '0' : '?');
        }
        return shown;
    }

    TEST(JointConfiguration, VisibilityFlagsChooseTheRows)
    {
        JointConfiguration joint;
        EXPECT_EQ(Shown(joint), "00000");
        joint.SetPropertyVisibility(Property::ParentLocalRotation, true);
        joint.SetPropertyVisibility(Property::StartSimulationEnabled, true);
        EXPECT_EQ(Shown(joint), "10001");
        // 6 and 7 differ in bit 0 only. 6 meets no flag that is set and is hidden, while 7 is
        // shown: one set bit among several is enough.
        EXPECT_EQ(joint.GetPropertyVisibility(static_cast<Property>(6)), Hide);
        EXPECT_EQ(joint.GetPropertyVisibility(static_cast<Property>(7)), Show);
        // Clearing a flag that isn't set must change nothing; a toggle would switch it on.
        joint.SetPropertyVisibility(Property::ParentLocalPosition, false);
        EXPECT_EQ(Shown(joint), "10001");
        EXPECT_FALSE(joint.HasLimits());
    }

    TEST(JointConfiguration, RoundTripKeepsFramesButNotTheEditorFlags)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        JointConfiguration::Reflect(&context);
        const std::string defaults = VqPhysicsTest::SaveXml(context, JointConfiguration());
        EXPECT_NE(defaults.find(R"(field="StartSimulationEnabled" value="true")"), std::string::npos) << defaults;
        EXPECT_LT(defaults.find(R"(field="Name")"), defaults.find(R"(field="ParentLocalRotation")"));

        JointConfiguration joint;
        joint.m_name = "elbow";
        joint.m_parentLocalPosition = VQ::Vector3(0, 0, 1);
        // A quarter turn about z, as the sine and cosine of 45 degrees are both about 0.7071.
        joint.m_childLocalRotation = VQ::Quaternion(0, 0, 0.70710678f, 0.70710678f);
        // The default is true, so a field lost on the way would show.
        joint.m_startSimulationEnabled = false;
        joint.SetPropertyVisibility(Property::ChildLocalPosition, true);
        JointConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, joint), loaded));
        EXPECT_EQ(loaded.m_name, "elbow");
        EXPECT_EQ(loaded.m_parentLocalPosition, VQ::Vector3(0, 0, 1));
        EXPECT_TRUE(loaded.m_childLocalRotation.IsClose(joint.m_childLocalRotation));
        EXPECT_FALSE(loaded.m_startSimulationEnabled);
        // The flag for the child position was set before saving and is hidden again after loading.
        EXPECT_EQ(Shown(loaded), "00000");
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQStd::shared_ptr<JointConfiguration>>::Uuid()), nullptr);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
