/*
 * Checks how uuids pass through JSON: loading values of many shapes, loading text that matches the
 * pattern but does not parse, storing against a default, and registering the serializer. Loads and
 * stores go through a MathJsonFixture that returns a result code, and for loads also the reported
 * message, so code, message and target can be checked together. Load targets start with a known
 * value that is not null, so a target left alone can be told from one reset to null. A
 * RecordingTrace is set up before the calls whose warnings or asserts it has to catch.
 */
#include <VqCore/Math/UuidJsonSerializer.h>

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <Tests/Common/RecordingTrace.h>

#include "MathJsonFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VQ::Uuid;

    // Written in upper case, so the lower-case load case also shows that the case of the digits
    // does not matter.
    const Uuid Original = Uuid::CreateString("{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}");

    TEST(JsonUuidSerializer, LoadsTheFirstBracedIdentifierOfAStringAndReportsEveryOtherShape)
    {
        // Neither null nor Original, so a case that expects this value proves that the load wrote
        // nothing.
        const Uuid untouched = Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        struct Case
        {
            const char* m_json;
            Uuid m_expected;
            Outcomes m_outcome;
            const char* m_message;
        };
        // The second case has its braces in the middle of other text and no dashes, and is still
        // found; the third has every digit and dash but no braces, and is refused. Zero uuids and
        // an empty object both reset the target to null with DefaultsUsed, while a JSON null
        // counts as an unsupported type and leaves the target alone.
        const Case cases[] = {
            { R"("{e152c105-a133-4d03-bbf8-3d4b2fba3e2a}")", Original, Outcomes::Success, "Successfully read uuid." },
            { R"x("id: {E152C105A1334D03BBF83D4B2FBA3E2A} (player)")x", Original, Outcomes::Success, "Successfully read uuid." },
            { R"("E152C105-A133-4D03-BBF8-3D4B2FBA3E2A")", untouched, Outcomes::Unsupported,
              "No part of the string could be interpreted as a uuid." },
            { R"("{00000000-0000-0000-0000-000000000000}")", Uuid::CreateNull(), Outcomes::DefaultsUsed, "Uuid value set to default of null." },
            { R"("{00000000000000000000000000000000}")", Uuid::CreateNull(), Outcomes::DefaultsUsed, "Uuid value set to default of null." },
            { "{}", Uuid::CreateNull(), Outcomes::DefaultsUsed, "Uuid value set to default of null." },
            { "5", untouched, Outcomes::Unsupported, "Unsupported type. Uuids can only be read from strings." },
            { "[1]", untouched, Outcomes::Unsupported, "Unsupported type. Uuids can only be read from strings." },
            { "null", untouched, Outcomes::Unsupported, "Unsupported type. Uuids can only be read from strings." },
        };
        VqTest::MathJsonFixture fixture;
        for (const Case& c : cases)
        {
            // A fresh copy for each case, since an accepted load overwrites it.
            Uuid target = untouched;
            const auto [code, message] = fixture.Load(c.m_json, target);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome) << c.m_json;
            // The task stays ReadField for refused input too; only the outcome tells the cases
            // apart.
            EXPECT_EQ(code.GetTask(), Tasks::ReadField) << c.m_json;
            EXPECT_EQ(message, c.m_message) << c.m_json;
            EXPECT_EQ(target, c.m_expected) << c.m_json;
        }
    }

    TEST(JsonUuidSerializer, AMatchThatTheParserRejectsLeavesTheTargetAndWarns)
    {
        VqTest::RecordingTrace trace;
        VqTest::MathJsonFixture fixture;
        // Every dash is optional on its own, so the pattern matches; the parser wants all four or none.
        Uuid target = Original;
        // The dash between A133 and 4D03 is left out while the others are there. A failed parse
        // also yields a null uuid, but here the old value has to survive, unlike for text that
        // really spells null.
        const auto [code, message] = fixture.Load(R"("{E152C105-A1334D03-BBF8-3D4B2FBA3E2A}")", target);
        EXPECT_EQ(code.GetOutcome(), Outcomes::Unsupported);
        EXPECT_EQ(message, "Failed to create uuid from string.");
        EXPECT_EQ(target, Original);
        EXPECT_FALSE(trace.Warnings().empty());
    }

    TEST(JsonUuidSerializer, StoresUpperCaseTextUnlessTheValueIsTheDefault)
    {
        VqTest::MathJsonFixture fixture;
        rapidjson::Value output;
        // A null default pointer leaves nothing to compare with, so the value is written.
        EXPECT_EQ(fixture.Store<Uuid>(output, Original, nullptr).GetOutcome(), Outcomes::Success);
        ASSERT_TRUE(output.IsString());
        EXPECT_EQ(std::string(output.GetString()), "{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}");

        rapidjson::Value skipped;
        // The value equals its default, so nothing is written and the output keeps the Null type
        // that a rapidjson value starts with.
        EXPECT_EQ(fixture.Store(skipped, Original, &Original).GetOutcome(), Outcomes::DefaultsUsed);
        EXPECT_TRUE(skipped.IsNull());

        rapidjson::Value kept;
        // The last argument being true makes the same value get written although it equals the
        // default, and the outcome becomes Success.
        EXPECT_EQ(fixture.Store(kept, Original, &Original, true).GetOutcome(), Outcomes::Success);
        EXPECT_TRUE(kept.IsString());
    }

    TEST(JsonUuidSerializer, MathReflectionRegistersItForUuidOnceAndRemovesIt)
    {
        VqTest::RecordingTrace trace;
        VQ::JsonRegistrationContext context;
        VQ::MathReflect(&context);
        // The lookup key is the type being serialized; the type found behind it is the
        // serializer's own.
        const VQ::BaseJsonSerializer* serializer = context.GetSerializerForType(VQ::VqTypeInfo<Uuid>::Uuid());
        ASSERT_NE(serializer, nullptr);
        EXPECT_EQ(serializer->RTTI_GetType(), VQ::VqTypeInfo<VQ::JsonUuidSerializer>::Uuid());
        EXPECT_TRUE(trace.Asserts().empty());

        VQ::MathReflect(&context);
        const std::string duplicate =
            "Duplicate Serializer registered with typeid " + VQ::VqTypeInfo<VQ::JsonUuidSerializer>::Uuid().ToString<std::string>();
        const auto asserts = trace.Asserts();
        // Counts this exact message rather than all asserts, so reports about other types do not
        // disturb the check.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), duplicate), 1);

        // In remove mode the same MathReflect call takes registrations out. One removal is enough
        // although registration was tried twice.
        context.EnableRemoveReflection();
        VQ::MathReflect(&context);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.GetSerializerForType(VQ::VqTypeInfo<Uuid>::Uuid()), nullptr);
    }
} // namespace
