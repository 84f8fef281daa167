/*
 * Runs small scripts against the bound Aabb, Obb and Plane types and checks from C++ what the
 * scripts left behind. A test hands a chunk to Run, and the chunk stores its results in global
 * variables that are then fetched by name, so a name must match on both sides. Results come back
 * as numbers, booleans, text or pointers to math objects, and the pointers are asserted non-null
 * before use. Two of the tests end with a chunk that misuses the calls on purpose, so their checks
 * for an empty error trace have to come before it.
 */
#include "MathScriptTestFixture.h"

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Transform.h>

#include <string>

using VqMathScriptTest::MathScriptTest;

TEST_F(MathScriptTest, AabbScriptQueriesAndGenericFunctions)
{
    // The box spans -1..1 on x, so onFace at x = 1 touches its surface and beyond at x = 2 is
    // outside. The null box bound to set becomes usable through Set alone: its x extent is 2 - 0 =
    // 2.
    Run(R"(
        origin = Vector3(0, 0, 0)
        onFace = Vector3(1, 0, 0)
        beyond = Vector3(2, 0, 0)
        two = Vector3(2, 1, 1)
        nullValid = Aabb.CreateNull():IsValid()
        box = Aabb.CreateFromMinMaxValues(-1, -2, -3, 1, 2, 3)
        containsPoint = box:Contains(onFace)
        point = Aabb.CreateFromPoint(origin)
        containsBox = box:Contains(point)
        identity = Transform.CreateIdentity()
        obb = box:GetTransformedObb(identity)
        outside = box:Contains(beyond)
        center, radius = box:GetAsSphere()
        set = Aabb.CreateNull()
        set:Set(origin, two)
        extent = set:GetXExtent()
        text = tostring(Aabb.CreateFromMinMaxValues(1, 2, 3, 1, 2, 3))
    )");
    EXPECT_FALSE(Global<bool>("nullValid"));
    EXPECT_TRUE(Global<bool>("containsPoint")) << "a point on a face is inside";
    EXPECT_TRUE(Global<bool>("containsBox"));
    EXPECT_FALSE(Global<bool>("outside"));
    const VQ::Vector3* center = Global<const VQ::Vector3*>("center");
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->IsClose(VQ::Vector3(0, 0, 0)));
    EXPECT_GT(Global<float>("radius"), 0.0f);
    EXPECT_FLOAT_EQ(Global<float>("extent"), 2.0f);
    const VQ::Obb* obb = Global<const VQ::Obb*>("obb");
    ASSERT_NE(obb, nullptr);
    // Half lengths are half of max minus min, here (1 - -1) / 2 = 1 on x, and the identity
    // transform leaves them unchanged.
    EXPECT_TRUE(obb->GetHalfLengths().IsClose(VQ::Vector3(1, 2, 3)));
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
    EXPECT_STREQ(text, "Min (x=1.0000000,y=2.0000000,z=3.0000000) Max (x=1.0000000,y=2.0000000,z=3.0000000)");
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // while the list is empty.
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    // Set gets one vector instead of two, and Contains gets a number. Both messages are expected
    // from this one run, so the first refusal must not stop the chunk.
    Run(R"(
        kept = Aabb.CreateFromPoint(Vector3(1, 1, 1))
        kept:Set(Vector3(0, 0, 0))
        answer = kept:Contains(1)
    )");
    EXPECT_TRUE(ReportedError("Script: ScriptAabb Set only supports two arguments: Vector3 min, Vector3 max"));
    EXPECT_TRUE(ReportedError("Script: ScriptAabb Contains expects one argument: Either Vector3 or Aabb"));
    const VQ::Aabb* kept = Global<const VQ::Aabb*>("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, VQ::Aabb::CreateFromPoint(VQ::Vector3(1, 1, 1))) << "a refused Set leaves the box";
}

TEST_F(MathScriptTest, ObbScriptConstructionTransformAndText)
{
    // The fifteen numbers are the position, then each axis followed by its half length, so values
    // has position (1, 2, 3) and half lengths (4, 5, 6). MultiplyByUniformScale leaves the
    // translation alone: the centre of moved is (1, 1, 1) * 2 + (1, 0, 0) = (3, 2, 2), where a
    // scaled translation would give x = 4.
    Run(R"(
        default = Obb.ConstructObbFromValues(0, 0, 0, 1, 0, 0, 0.5, 0, 1, 0, 0.5, 0, 0, 1, 0.5)
        fromAabb = Obb.CreateFromAabb(Aabb.CreateFromMinMaxValues(-1, -2, -3, 1, 2, 3))
        values = Obb.ConstructObbFromValues(1, 2, 3, 1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6)
        local t = Transform.CreateTranslation(Vector3(1, 0, 0))
        t:MultiplyByUniformScale(2)
        moved = t * Obb.CreateFromPositionRotationAndHalfLengths(Vector3(1, 1, 1), Quaternion.CreateIdentity(), Vector3(1, 1, 1))
        same = fromAabb == Obb.CreateFromAabb(Aabb.CreateFromMinMaxValues(-1, -2, -3, 1, 2, 3))
        half = values:GetHalfLength(2)
        text = tostring(default)
    )");
    const VQ::Obb* fromAabb = Global<const VQ::Obb*>("fromAabb");
    ASSERT_NE(fromAabb, nullptr);
    EXPECT_TRUE(fromAabb->GetHalfLengths().IsClose(VQ::Vector3(1, 2, 3)));
    const VQ::Obb* values = Global<const VQ::Obb*>("values");
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->GetPosition().IsClose(VQ::Vector3(1, 2, 3)));
    EXPECT_TRUE(values->GetHalfLengths().IsClose(VQ::Vector3(4, 5, 6)));
    const VQ::Obb* moved = Global<const VQ::Obb*>("moved");
    // Checked ahead of the pointer, so that a script error is shown before the assertion below
    // ends the test.
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->GetPosition().IsClose(VQ::Vector3(3, 2, 2)));
    EXPECT_TRUE(moved->GetHalfLengths().IsClose(VQ::Vector3(2, 2, 2)));
    EXPECT_TRUE(Global<bool>("same"));
    // Half lengths are indexed from zero in script too, so index 2 is the z value.
    EXPECT_FLOAT_EQ(Global<float>("half"), 6.0f);
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
    EXPECT_STREQ(text,
        "Position (x=0.0000000,y=0.0000000,z=0.0000000) AxisX (x=1.0000000,y=0.0000000,z=0.0000000) AxisY "
        "(x=0.0000000,y=1.0000000,z=0.0000000) AxisZ (x=0.0000000,y=0.0000000,z=1.0000000) halfLengthX=0.5000000 "
        "halfLengthY=0.5000000 halfLengthZ=0.5000000");
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
}



TEST_F(MathScriptTest, PlaneScriptSetCastRayAndIntersectSegment)
{
    // The plane is z = 5. The point at z = 7 lies 2 in front of it, and the segment from z = 0 to
    // z = 10 crosses it halfway. The segment that stops at z = 1 falls short, yet a point and a
    // fraction still come back with the false result.
    Run(R"(
        plane = Plane.CreateFromNormalAndPoint(Vector3(0, 0, 1), Vector3(0, 0, 5))
        distance = plane:GetPointDist(Vector3(1, 2, 7))
        hit, point, t = plane:CastRay(Vector3(0, 0, 10), Vector3(0, 0, 1))
        parallelHit, parallelPoint, parallelT = plane:CastRay(Vector3(0, 0, 10), Vector3(1, 0, 0))
        inside, segmentPoint, fraction = plane:IntersectSegment(Vector3(0, 0, 0), Vector3(0, 0, 10))
        outside, outsidePoint, outsideFraction = plane:IntersectSegment(Vector3(0, 0, 0), Vector3(0, 0, 1))
        set = Plane.CreateFromCoefficients(0, 0, 1, 0)
        set:Set(Vector3(1, 0, 0), 3)
        text = tostring(set)
    )");
    EXPECT_FLOAT_EQ(Global<float>("distance"), 2.0f);
    EXPECT_TRUE(Global<bool>("hit"));
    // CastRay treats the ray as a full line: from z = 10 along +z the plane is reached at 5 - 10 =
    // -5, and that still counts as a hit.
    EXPECT_FLOAT_EQ(Global<float>("t"), -5.0f) << "behind the start";
    EXPECT_FALSE(Global<bool>("parallelHit"));
    EXPECT_EQ(Global<float>("parallelT"), 0.0f);
    const VQ::Vector3* parallelPoint = Global<const VQ::Vector3*>("parallelPoint");
    ASSERT_NE(parallelPoint, nullptr);
    // For a parallel ray the returned point is the ray's start and the distance is zero, so a
    // caller has to look at the hit flag first.
    EXPECT_TRUE(parallelPoint->IsClose(VQ::Vector3(0, 0, 10)));
    EXPECT_TRUE(Global<bool>("inside"));
    EXPECT_FLOAT_EQ(Global<float>("fraction"), 0.5f);
    EXPECT_FALSE(Global<bool>("outside"));
    // The fraction is not clamped to 0..1: the plane is at 5 and the segment is 1 long, which
    // gives 5 / 1.
    EXPECT_FLOAT_EQ(Global<float>("outsideFraction"), 5.0f);
    const VQ::Vector3* outsidePoint = Global<const VQ::Vector3*>("outsidePoint");
    ASSERT_NE(outsidePoint, nullptr);
    EXPECT_TRUE(outsidePoint->IsClose(VQ::Vector3(0, 0, 5))) << "the point lies beyond the segment's end";
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
    // Set with a normal and a number stores that number unchanged as w.
    EXPECT_STREQ(text, "(x=1.0000000,y=0.0000000,z=0.0000000,w=3.0000000)");
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    // Two numbers match none of the Set forms, and CastRay lacks its direction. Both calls must
    // report an error.
    Run(R"(
        kept = Plane.CreateFromCoefficients(0, 0, 1, 0)
        kept:Set(1, 2)
        nothing = kept:CastRay(Vector3(0, 0, 0))
    )");
    EXPECT_TRUE(ReportedError("Script: Plane.Set only supports Set(Vector4), Set(Vector3, number), Set(number, number, number, number)"));
    EXPECT_TRUE(ReportedError("Script: ScriptPlane CastRay requires two ScriptVector3s as arguments."));
}
