/*
 * Runs JsonSystemComponent::Reflect on registration and serialize contexts and checks what they
 * hold afterwards. One and the same call registers or removes, depending on the mode the
 * registration context is in, so a removal is made by switching the mode on, reflecting and
 * switching it off again. The tests cover a single round, repeated and out-of-order passes, and a
 * type that another serializer has claimed beforehand. A recording trace gathers the asserts, so
 * refusals can be counted and their text compared.
 */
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

#include <string>
#include <vector>

namespace
{
    TEST(JsonSystemComponent, RegistersTheStandardSerializersAndRemovesThemAgain)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext registration;
        VQ::JsonSystemComponent::Reflect(&registration);
        // The cast to the concrete class also fails when another serializer has taken the type,
        // which a bare null check would not notice.
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonIntSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid())));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonStringSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQStd::string>::Uuid())));
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<unsigned long long>::Uuid()));
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::Uuid::CreateString("{0A3D2038-6E6A-4EFD-A1B4-F30D947E21B1}")))
            << "every configurable stack, by its generic id";
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonAnySerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQStd::any>::Uuid())));
        // The id names the container template and not one instantiation, so it is looked up
        // without any key or value type.
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonUnorderedMapSerializer>(
                               registration.GetSerializerForType(VQ::Internal::ContainerTemplateId(VQ::Internal::ContainerTemplate::UnorderedMap))));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonTransformSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQ::Transform>::Uuid())));
        EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonOSStringSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQ::OSString>::Uuid())));
        // 30 standard serializers, the configurable stack serializer and the 10 of the math types.
        EXPECT_EQ(41u, registration.GetRegisteredSerializers().size());

        // From here until the mode is switched off, Reflect withdraws what it registered before.
        // Leaving the mode on would turn later registrations on this context into removals.
        registration.EnableRemoveReflection();
        VQ::JsonSystemComponent::Reflect(&registration);
        registration.DisableRemoveReflection();
        EXPECT_TRUE(registration.GetRegisteredSerializers().empty());
        EXPECT_EQ(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid()));
        EXPECT_TRUE(trace.Errors().empty());
    }

    // The registration is the component's start and the remove pass its stop: run twice, run after a stop and a
    // stop without a start, the context holds the one set of serializers or none, and the set works again.
    TEST(JsonSystemComponent, RegisteringTwiceAfterARemoveOrRemovingFirstLeavesOneSetOrNone)
    {
        // Switches the remove mode off after each pass, so every pass starts in register mode
        // whatever the one before it did.
        const auto reflect = [](VQ::JsonRegistrationContext& registration, bool remove)
        {
            if (remove)
            {
                registration.EnableRemoveReflection();
            }
            VQ::JsonSystemComponent::Reflect(&registration);
            registration.DisableRemoveReflection();
        };
        // The passes run in order on one context; m_expected is the number of serializers left at
        // the end, the full set or zero.
        struct Case
        {
            const char* m_name;
            std::vector<bool> m_passes; // true: a remove pass
            std::size_t m_expected;
        };
        // Passes do not add up: registering twice leaves 41 and not 82, and one removal then
        // leaves 0. Removing first leaves no debt either, as the registration after it still gives
        // 41.
        const Case cases[] = {
            { "twice", { false, false }, 41u },
            { "twice, then removed once", { false, false, true }, 0u },
            { "removed without a registration", { true }, 0u },
            { "removed first, then registered", { true, false }, 41u },
            { "registered after a removal", { false, true, false }, 41u },
            { "removed twice", { false, true, true }, 0u },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            // Lives outside the inner block, so the count is still there once the context is gone.
            std::size_t refusals = 0;
            {
                // The inner block destroys the context while the trace is still recording, so an
                // assert from its destructor would be counted.
                VQ::JsonRegistrationContext registration;
                for (const bool remove : c.m_passes)
                {
                    reflect(registration, remove);
                }
                EXPECT_EQ(registration.GetRegisteredSerializers().size(), c.m_expected) << c.m_name;
                // The int serializer has to be found exactly when a set is expected, so the count
                // and the lookup by type must agree.
                EXPECT_EQ(registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid()) != nullptr, c.m_expected != 0) << c.m_name;
                if (c.m_expected != 0)
                {
                    // The one set that is there serves every type it names, the math types included.
                    EXPECT_NE(nullptr, VQ::RttiCast<VQ::JsonTransformSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<VQ::Transform>::Uuid())))
                        << c.m_name;
                    // Empties the context before the refusals are counted. If a repeated
                    // registration had been stored twice, a single removal would leave something
                    // behind.
                    reflect(registration, true);
                    EXPECT_TRUE(registration.GetRegisteredSerializers().empty()) << c.m_name << ": one removal takes the one set";
                }
                // A second registration or a removal of what is not there is refused, each with its report.
                refusals = trace.Asserts().size();
            }
            // An unchanged count means that destroying the context raised no further assert.
            EXPECT_EQ(trace.Asserts().size(), refusals) << c.m_name << ": the context went with nothing left registered";
        }
    }

    TEST(JsonSystemComponent, ReflectsOnlyItselfIntoTheSerializeContext)
    {
        VQ::SerializeContext context(true, false);
        VQ::JsonSystemComponent::Reflect(&context);
        const VQ::SerializeContext::ClassData* classData = context.FindClassData(VQ::JsonSystemComponent::RTTI_Type());
        // Ends the test on failure, since the name is read through this pointer next.
        ASSERT_NE(nullptr, classData);
        EXPECT_STREQ("JsonSystemComponent", classData->m_name);
        // The serializers belong to the registration context alone; finding one here would mean
        // that Reflect had mixed the two.
        EXPECT_EQ(nullptr, context.FindClassData(VQ::VqTypeInfo<VQ::JsonIntSerializer>::Uuid()));
    }
} // namespace

#include "JsonTestTypes.h"

namespace
{
    // Another module may claim one of the standard types first, for a serializer of its own: the standard set's
    // claim is refused with its report, and the standard set's removal leaves that module's claim in place.
    TEST(JsonSystemComponent, ATypeAnotherModuleClaimedFirstStaysItsThroughTheStandardSetsRemoval)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext registration;
        // Has to come before Reflect, because the first claim to a type is the one that holds.
        registration.Serializer<JsonTestTypes::IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
        VQ::JsonSystemComponent::Reflect(&registration);
        // Exactly one assert: int is the only type both sides claim, and its refusal does not stop
        // the rest of the set. The check ends the test on failure because front() needs an entry.
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts().front().find("Another serializer (IntSerializer) has already been registered"), std::string::npos)
            << trace.Asserts().front();
        EXPECT_NE(nullptr, VQ::RttiCast<JsonTestTypes::IntSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid())));

        registration.EnableRemoveReflection();
        VQ::JsonSystemComponent::Reflect(&registration);
        registration.DisableRemoveReflection();
        // The removal pass names int as well, so it must compare the serializer and not just the
        // type id, or it would take the other claim away.
        EXPECT_NE(nullptr, VQ::RttiCast<JsonTestTypes::IntSerializer>(registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid())))
            << "the other module's claim went with the standard set";
        EXPECT_EQ(registration.GetRegisteredSerializers().size(), 1u);
        EXPECT_EQ(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<short>::Uuid()));

        // The claim is withdrawn by the statement that made it, repeated in remove mode.
        registration.EnableRemoveReflection();
        registration.Serializer<JsonTestTypes::IntSerializer>()->HandlesTypeId(VQ::VqTypeInfo<int>::Uuid());
        registration.DisableRemoveReflection();
        EXPECT_TRUE(registration.GetRegisteredSerializers().empty());
        EXPECT_EQ(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<int>::Uuid()));
    }
} // namespace
