/*
 * Checks the text of each shader stage, the fallback for an unknown stage, and the registration of
 * the enum with a serialize context. The first two tests cast plain numbers to the enum, while the
 * last one runs the same reflect function twice, first to register and then to remove.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderStageType.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>

namespace RpiTest
{
    using VQ::RPI::ShaderStageType;

    TEST(ShaderStageTypeTest, ToStringNamesEveryStageInTableOrder)
    {
        // The loop indexes this array up to ShaderStageTypeCount, so a new stage needs its name
        // added here at the matching place.
        const char* const expected[] = { "Vertex", "Geometry", "TessellationControl", "TessellationEvaluation", "Fragment", "Compute",
            "RayTracing" };
        for (uint32_t value = 0; value < VQ::RPI::ShaderStageTypeCount; ++value)
        {
            EXPECT_STREQ(VQ::RPI::ToString(static_cast<ShaderStageType>(value)), expected[value]) << value;
        }
    }

    TEST(ShaderStageTypeTest, ToStringOfAnUnknownValueAssertsAndAnswersUnknown)
    {
        VqTest::RecordingTrace trace;
        // The seven stages take the numbers 0 to 6, so 7 is the first unknown one.
        EXPECT_STREQ(VQ::RPI::ToString(static_cast<ShaderStageType>(7)), "<Unknown>");
        EXPECT_TRUE(trace.Saw("Unhandled type"));
    }

    TEST(ShaderStageTypeTest, ReflectRegistersTheNamedEnumAndRemovalUnregistersIt)
    {
        VQ::SerializeContext context;
        VQ::RPI::ReflectShaderStageType(&context);
        const VQ::Uuid id = VQ::Uuid::CreateString("{A6408508-748B-4963-B618-E1E6ECA3629A}");
        EXPECT_EQ(VQ::VqTypeInfo<ShaderStageType>::Uuid(), id);
        const VQ::SerializeContext::ClassData* data = context.FindClassData(id);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(data->m_name), "RPI::ShaderStageType");

        context.EnableRemoveReflection();
        VQ::RPI::ReflectShaderStageType(&context);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindClassData(id), nullptr);
    }
} // namespace RpiTest
