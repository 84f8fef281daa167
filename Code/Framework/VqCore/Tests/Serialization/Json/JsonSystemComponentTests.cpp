#include <VqCore/Math/Transform.h>
#include <VqCore/Math/TransformSerializer.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/Serialization/Json/AnySerializer.h>
#include <VqCore/Serialization/Json/IntSerializer.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/MapSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Json/StringSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    TEST(JsonSystemComponent, RegistersTheStandardSerializersAndRemovesThemAgain)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext registration;
        VQ::JsonSystemComponent::Reflect(&registration);
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonIntSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid())));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonStringSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQStd::string>::Uuid())));
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<unsigned long long>::Uuid()));
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::Uuid::CreateString("{0A3D2038-6E6A-4EFD-A1B4-F30D947E21B1}")))
            << "every configurable stack, by its generic id";
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonAnySerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQStd::any>::Uuid())));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonUnorderedMapSerializer>(
                               registration.GetSerializerForType(VQ::Internal::ContainerTemplateId(VQ::Internal::ContainerTemplate::UnorderedMap))));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonTransformSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQ::Transform>::Uuid())));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonOSStringSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQ::OSString>::Uuid())));
        // 30 standard serializers, the configurable stack serializer and the 10 of the math types.
        EXPECT_EQ(41u, registration.GetRegisteredSerializers().size());

        registration.EnableRemoveReflection();
        VQ::JsonSystemComponent::Reflect(&registration);
        registration.DisableRemoveReflection();
        EXPECT_TRUE(registration.GetRegisteredSerializers().empty());
        EXPECT_EQ(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid()));
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST(JsonSystemComponent, ReflectsOnlyItselfIntoTheSerializeContext)
    {
        VQ::SerializeContext context(true, false);
        VQ::JsonSystemComponent::Reflect(&context);
        const VQ::SerializeContext::ClassData* classData = context.FindClassData(VQ::JsonSystemComponent::RTTI_Type());
        ASSERT_NE(nullptr, classData);
        EXPECT_STREQ("JsonSystemComponent", classData->m_name);
        EXPECT_EQ(nullptr, context.FindClassData(VQ::VqTypeInfo<VQ::JsonIntSerializer>::Uuid()));
    }
} // namespace
