/*
 * Checks how a Transform is read from and written to JSON, mostly through the fixture's Load and
 * Store helpers and, where the framework would answer first, by calling the serializer directly on
 * m_document. Loading works member by member on top of the value already in the target, so the
 * start value decides what absent members become. Stored text is compared exactly, and messages
 * are looked up with Reported.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <VqCore/Math/Transform.h>
#include <VqCore/Math/TransformSerializer.h>

namespace TransformJsonTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::Quaternion;
    using VQ::Transform;
    using VQ::Vector3;

    using JsonTransformSerializerTest = JsonTestTypes::JsonSystemFixture;

    TEST_F(JsonTransformSerializerTest, MembersLoadOneByOneAndAnEmptyObjectIsTheIdentity)
    {
        // No part of the start value is the identity, so a member that is wrongly reset shows up
        // in the comparison.
        const Transform start(Vector3(1.0f, 2.0f, 3.0f), Quaternion::CreateRotationX(0.5f), 4.0f);
        struct Case
        {
            const char* m_json;
            Transform m_expected;
            Outcomes m_outcome;
        };
        // A missing member gives PartialDefaults; the last row has all three and an unknown one,
        // which does not lower the outcome from Success.
        const Case cases[] = {
            { R"({"Scale":2})", Transform(start.GetTranslation(), start.GetRotation(), 2.0f), Outcomes::PartialDefaults },
            { R"({"Rotation":[0,0,1,0]})", Transform(start.GetTranslation(), Quaternion(0.0f, 0.0f, 1.0f, 0.0f), 4.0f), Outcomes::PartialDefaults },
            { R"({"Translation":[5,6,7],"Rotation":[0,0,0,1],"Scale":1,"Other":3})", Transform(Vector3(5.0f, 6.0f, 7.0f), Quaternion::CreateIdentity(), 1.0f),
              Outcomes::Success },
        };
        for (const Case& c : cases)
        {
            Transform transform = start;
            EXPECT_EQ(c.m_outcome, Load(transform, c.m_json).GetOutcome()) << c.m_json;
            EXPECT_TRUE(transform.IsClose(c.m_expected, 0.0001f)) << c.m_json;
        }
        // The framework answers "{}" for an existing transform; the serializer itself makes the identity of it.
        Transform identity = start;
        m_document.Parse("{}");
        VQ::JsonDeserializerContext context(m_load);
        EXPECT_EQ(Outcomes::DefaultsUsed, ResultCode(VQ::JsonTransformSerializer().Load(&identity, VQ::VqTypeInfo<Transform>::Uuid(), m_document, context)).GetOutcome());
        EXPECT_TRUE(identity.IsClose(Transform::CreateIdentity(), 0.0001f));
        EXPECT_TRUE(Reported("Transform value set to identity."));

        // A member that cannot be read keeps its field and the rest still loads.
        Transform transform = start;
        // The text "big" is no number, so the scale stays 4 while the translation moves from (1,
        // 2, 3) to (0, 0, 1).
        EXPECT_EQ(Processing::PartialAlter, Load(transform, R"({"Scale":"big","Translation":[0,0,1]})").GetProcessing());
        EXPECT_FLOAT_EQ(4.0f, transform.GetUniformScale());
        EXPECT_TRUE(transform.GetTranslation().IsClose(Vector3(0.0f, 0.0f, 1.0f)));
    }

    TEST_F(JsonTransformSerializerTest, OnlyMembersThatDifferFromTheDefaultAreWritten)
    {
        const Transform transform(Vector3(1.0f, 2.0f, 3.0f), Quaternion::CreateIdentity(), 2.0f);
        const Transform identity = Transform::CreateIdentity();
        const std::string text = Store(transform, false, &identity);
        EXPECT_EQ(R"({"Translation":[1.0,2.0,3.0],"Scale":2.0})", text);
        // Rotation was left out of the text, so the target has to begin with the same default that
        // Store compared against.
        Transform loaded = Transform::CreateIdentity();
        Load(loaded, text.c_str());
        EXPECT_TRUE(loaded.IsClose(transform, 0.0001f));

        EXPECT_EQ(R"({"Translation":[1.0,2.0,3.0],"Rotation":[0.0,0.0,0.0,1.0],"Scale":2.0})", Store(transform, true));
        // With the value as its own default no member differs, and an empty object is left.
        EXPECT_EQ("{}", Store(transform, false, &transform));
    }

    TEST_F(JsonTransformSerializerTest, OtherTypeIdsAreRefused)
    {
        VQ::JsonTransformSerializer serializer;
        Transform transform = Transform::CreateIdentity();
        m_document.Parse(R"({"Scale":3})");
        VQ::JsonDeserializerContext context(m_load);
        const ResultCode result = serializer.Load(&transform, VQ::VqTypeInfo<Vector3>::Uuid(), m_document, context);
        EXPECT_EQ(Outcomes::Unsupported, result.GetOutcome());
        EXPECT_TRUE(Reported("Unable to deserialize Transform from json because the outputValueTypeId isn't a Transform type."));
        // The document asks for scale 3; finding 1 shows that the refusal leaves the target
        // untouched.
        EXPECT_FLOAT_EQ(1.0f, transform.GetUniformScale());
    }
} // namespace TransformJsonTests
