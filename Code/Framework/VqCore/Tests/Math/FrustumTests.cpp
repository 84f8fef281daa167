/*
 * Checks a view frustum that has two sets of six planes: the supplied ones, as they were given,
 * and working ones with unit normals derived from them. Frustums are built from camera attributes,
 * from six planes or from a matrix, then compared by plane, by corner or by the attributes
 * computed back. The numbers take depth along +Y, X to the right and Z up, and a point is inside
 * where a*x + b*y + c*z + d is not negative for the planes. The last tests read a frustum back
 * through reflection and look at the editor entries of the attributes.
 */
#include "MathReflectionTestUtils.h"

#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    using namespace VQ;

    // A field of view of 90 degrees with aspect ratio 1 puts the sides at 45 degrees, so at depth
    // d the half width and half height are both d: 1 at the near plane and 10 at the far one.
    const ViewFrustumAttributes SquareCamera(Transform::CreateIdentity(), 1.0f, Constants::HalfPi, 1.0f, 10.0f);

    // Compares coefficients, not geometry, so both sides need the same scale: (0, 2, 0, -2) holds
    // the same points as (0, 1, 0, -1) but is not close to it.
    bool IsClose(const Plane& a, const Vector4& b, float tolerance = 1e-5f)
    {
        // The Vector3 made from the four-lane value leaves out the fourth lane, which is the
        // distance, so that is compared separately.
        return Vector3(a.GetPlaneEquationCoefficients().GetSimdValue()).IsClose(Vector3(b.GetSimdValue()), tolerance) &&
            std::fabs(a.GetDistance() - b.GetW()) <= tolerance;
    }

    TEST(Frustum, PlanesFromAttributesPointInwards)
    {
        const Frustum frustum(SquareCamera);
        // Sine and cosine of 45 degrees. For the left plane (h, h, 0, 0) the near corner (-1, 1,
        // 1) gives -h + h = 0, and (0, 1, 0) on the view axis gives h, which is positive and so
        // inside.
        const float h = std::sqrt(0.5f);
        // Near is y - 1 and far is 10 - y: the normals face each other, and a point at y = 4 gets
        // 3 and 6, both positive.
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Near), Vector4(0.0f, 1.0f, 0.0f, -1.0f)));
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Far), Vector4(0.0f, -1.0f, 0.0f, 10.0f)));
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Left), Vector4(h, h, 0.0f, 0.0f)));
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Right), Vector4(-h, h, 0.0f, 0.0f)));
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Top), Vector4(0.0f, h, -h, 0.0f)));
        EXPECT_TRUE(IsClose(frustum.GetPlane(Frustum::Bottom), Vector4(0.0f, h, h, 0.0f)));

        Frustum::CornerVertexArray corners;
        ASSERT_TRUE(frustum.GetCorners(corners));
        // Near corners come first, then far ones, each four in the order top left, top right,
        // bottom left, bottom right. Code that indexes the array depends on this order.
        const Vector3 expected[8] = {
            Vector3(-1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(-1.0f, 1.0f, -1.0f), Vector3(1.0f, 1.0f, -1.0f),
            Vector3(-10.0f, 10.0f, 10.0f), Vector3(10.0f, 10.0f, 10.0f), Vector3(-10.0f, 10.0f, -10.0f), Vector3(10.0f, 10.0f, -10.0f),
        };
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_TRUE(corners[i].IsClose(expected[i], 1e-4f)) << i;
        }
    }

    // Builds planes from attributes and computes the attributes back from them. The turned and
    // shifted cameras matter because with an identity transform a swapped axis or a lost
    // translation could go unnoticed.
    TEST(Frustum, AttributesRoundTripThroughThePlanes)
    {
        const ViewFrustumAttributes cases[] = {
            SquareCamera,
            ViewFrustumAttributes(Transform(Vector3(1.0f, -2.0f, 3.0f), Quaternion::CreateRotationZ(0.7f) * Quaternion::CreateRotationX(-0.2f), 1.0f), 1.7777f, 1.0f, 0.1f, 500.0f),
            ViewFrustumAttributes(Transform(Vector3(-4.0f, 0.5f, 0.0f), Quaternion::CreateRotationY(2.0f), 1.0f), 0.5f, 0.3f, 2.0f, 20.0f),
        };
        for (const ViewFrustumAttributes& attributes : cases)
        {
            const ViewFrustumAttributes result = Frustum(attributes).CalculateViewFrustumAttributes();
            EXPECT_TRUE(result.m_worldTransform.IsClose(attributes.m_worldTransform, 1e-3f)) << attributes.m_aspectRatio;
            EXPECT_NEAR(result.m_aspectRatio, attributes.m_aspectRatio, 1e-3f);
            EXPECT_NEAR(result.m_verticalFovRadians, attributes.m_verticalFovRadians, 1e-4f);
            // Clip distances get a tolerance relative to their size, since they run from 0.1 to
            // 500: 1e-4 is allowed for the former and 0.5 for the latter.
            EXPECT_NEAR(result.m_nearClip, attributes.m_nearClip, 1e-3f * attributes.m_nearClip);
            EXPECT_NEAR(result.m_farClip, attributes.m_farClip, 1e-3f * attributes.m_farClip);
        }
    }

    TEST(Frustum, ScaledTransformsKeepTheSuppliedDepthPlanes)
    {
        // Scale 2 doubles both the length of the supplied normals and the depth of the near plane,
        // which moves from y = 1 to y = 2. The working plane has a normal of length 1, so its
        // point distances are true distances.
        const ViewFrustumAttributes attributes(Transform(Vector3::CreateZero(), Quaternion::CreateIdentity(), 2.0f), 1.0f, Constants::HalfPi, 1.0f, 10.0f);
        const Frustum frustum(attributes);
        EXPECT_FLOAT_EQ(frustum.GetSuppliedPlane(Frustum::Near).GetNormal().GetLength(), 2.0f);
        EXPECT_FLOAT_EQ(frustum.GetPlane(Frustum::Near).GetNormal().GetLength(), 1.0f);
        // The near point lies at the near distance times the scale.
        EXPECT_NEAR(frustum.GetPlane(Frustum::Near).GetPointDist(Vector3(0.0f, 2.0f, 0.0f)), 0.0f, 1e-5f);
    }

    TEST(Frustum, ExtractionPicksRowsOrColumnsByLayoutAndDepthConvention)
    {
        // The entries are multiples of one half, so the sums and differences below are exact in
        // float and can be compared with EXPECT_EQ. For example, r3 - r2 is (0.5, -1, 3, 3).
        const Vector4 r0(1.0f, 2.0f, 3.0f, 4.0f), r1(-1.0f, 0.5f, 2.0f, 1.0f), r2(0.0f, 1.0f, -2.0f, 3.0f), r3(0.5f, 0.0f, 1.0f, 6.0f);
        const Matrix4x4 m = Matrix4x4::CreateFromRows(r0, r1, r2, r3);
        struct Case
        {
            // The planes follow from clip = m * p, where each clip coordinate is a row times the
            // point. Depth from 0 to w gives near z >= 0, which is r2, and far w - z >= 0, which
            // is r3 - r2. Symmetric depth from -w to w gives near r3 + r2 instead. Reversed depth
            // swaps the two. The row-major calls get the transpose, so they must arrive at the
            // same planes.
            Frustum frustum;
            Vector4 nearPlane;
            Vector4 farPlane;
        };
        const Case cases[] = {
            { Frustum::CreateFromMatrixColumnMajor(m, Frustum::ReverseDepth::False), r2, r3 - r2 },
            { Frustum::CreateFromMatrixColumnMajor(m, Frustum::ReverseDepth::True), r3 - r2, r2 },
            { Frustum::CreateFromMatrixRowMajor(m.GetTranspose(), Frustum::ReverseDepth::False), r2, r3 - r2 },
            { Frustum::CreateFromMatrixColumnMajorSymmetricZ(m, Frustum::ReverseDepth::False), r3 + r2, r3 - r2 },
            { Frustum::CreateFromMatrixColumnMajorSymmetricZ(m, Frustum::ReverseDepth::True), r3 - r2, r3 + r2 },
            { Frustum::CreateFromMatrixRowMajorSymmetricZ(m.GetTranspose(), Frustum::ReverseDepth::False), r3 + r2, r3 - r2 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Near).GetPlaneEquationCoefficients(), c.nearPlane);
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Far).GetPlaneEquationCoefficients(), c.farPlane);
            // The sides come from -w <= x <= w and -w <= y <= w. Depth plays no part in them, so
            // they are the same in every case.
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Left).GetPlaneEquationCoefficients(), r3 + r0);
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Right).GetPlaneEquationCoefficients(), r3 - r0);
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Top).GetPlaneEquationCoefficients(), r3 - r1);
            EXPECT_EQ(c.frustum.GetSuppliedPlane(Frustum::Bottom).GetPlaneEquationCoefficients(), r3 + r1);
            for (int i = 0; i < Frustum::PlaneCount; ++i)
            {
                // The supplied normals have other lengths, such as the square root of 5 for r2 =
                // (0, 1, -2, 3), so this holds only if the working planes were normalized.
                EXPECT_NEAR(c.frustum.GetPlane(static_cast<Frustum::PlaneId>(i)).GetNormal().GetLength(), 1.0f, 1e-6f);
            }
        }
    }

    TEST(Frustum, ExtractedPlanesAgreeWithTheClipVolume)
    {
        const Matrix4x4 projection = Matrix4x4::CreateProjection(1.0f, 1.5f, 0.5f, 50.0f);
        // The point is rotated and moved first and projected second, so planes taken from the
        // product apply to points as they are before either step.
        const Matrix4x4 clipFromWorld = projection * Matrix4x4::CreateFromQuaternionAndTranslation(Quaternion::CreateRotationY(0.4f), Vector3(1.0f, 2.0f, -3.0f));
        const Frustum frustum = Frustum::CreateFromMatrixColumnMajorSymmetricZ(clipFromWorld, Frustum::ReverseDepth::False);
        int inside = 0;
        // The index is split into three base-16 digits, one for each axis. For i = 273 they are 1,
        // 1 and 1, which gives the point (-24.3, -20.7, -27.9).
        for (int i = 0; i < 4096; ++i)
        {
            // A lattice through the volume and around it.
            const Vector3 p(static_cast<float>(i % 16) * 3.7f - 28.0f, static_cast<float>((i / 16) % 16) * 3.3f - 24.0f,
                            static_cast<float>(i / 256) * 4.1f - 32.0f);
            const Vector4 clip = clipFromWorld * Vector4::CreateFromVector3AndFloat(p, 1.0f);
            const float w = clip.GetW();
            const float margin = 1e-3f * std::fabs(w);
            // The smallest room left to any clip boundary, positive only when x, y and z all lie
            // between -w and w. With w = 5 and (3, -4, 1) the rooms are 2, 1 and 4, so the slack
            // is 1. A negative w makes it negative, so points with such a w count as outside.
            const float slack = std::fmin(std::fmin(w - std::fabs(clip.GetX()), w - std::fabs(clip.GetY())), w - std::fabs(clip.GetZ()));
            // So close to a boundary, rounding alone can tip the two answers to different sides,
            // so such points are left out. The margin grows with w because the clip coordinates
            // do.
            if (std::fabs(slack) < margin)
            {
                continue;
            }
            bool planesSayInside = true;
            for (int k = 0; k < Frustum::PlaneCount; ++k)
            {
                planesSayInside = planesSayInside && frustum.GetPlane(static_cast<Frustum::PlaneId>(k)).GetPointDist(p) >= 0.0f;
            }
            EXPECT_EQ(planesSayInside, slack > 0.0f) << p.GetX() << "," << p.GetY() << "," << p.GetZ();
            inside += planesSayInside ? 1 : 0;
        }
        // Agreement means little if the lattice misses the volume, as both answers would then be
        // "outside" throughout.
        EXPECT_GT(inside, 10);
    }

    // Corners come from one depth plane, one of left and right and one of top and bottom, so
    // parallel opposite sides do no harm. The box spans x from -2 to 2, y from 1 to 5 and z from
    // -3 to 3.
    TEST(Frustum, CornersOfParallelSidesAndOfDegeneratePlanes)
    {
        // An orthographic volume: opposite sides are parallel.
        const Frustum box(Plane::CreateFromCoefficients(0.0f, 1.0f, 0.0f, -1.0f), Plane::CreateFromCoefficients(0.0f, -1.0f, 0.0f, 5.0f),
                          Plane::CreateFromCoefficients(1.0f, 0.0f, 0.0f, 2.0f), Plane::CreateFromCoefficients(-1.0f, 0.0f, 0.0f, 2.0f),
                          Plane::CreateFromCoefficients(0.0f, 0.0f, -1.0f, 3.0f), Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, 3.0f));
        Frustum::CornerVertexArray corners;
        ASSERT_TRUE(box.GetCorners(corners));
        EXPECT_TRUE(corners[0].IsClose(Vector3(-2.0f, 1.0f, 3.0f)));
        EXPECT_TRUE(corners[7].IsClose(Vector3(2.0f, 5.0f, -3.0f)));

        // The far plane holds the line where top and left meet: the near corners
        // are found, the first far corner is not, and it and the later ones stay untouched.
        const Frustum degenerate(Plane::CreateFromCoefficients(0.0f, 1.0f, 0.0f, -1.0f), Plane::CreateFromCoefficients(1.0f, 0.0f, 1.0f, -1.0f),
                                 Plane::CreateFromCoefficients(1.0f, 0.0f, 0.0f, 2.0f), Plane::CreateFromCoefficients(-1.0f, 0.0f, 0.0f, 2.0f),
                                 Plane::CreateFromCoefficients(0.0f, 0.0f, -1.0f, 3.0f), Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, 3.0f));
        Frustum::CornerVertexArray partial;
        // A value that no corner of this volume has, so an untouched entry can be told from a
        // written one.
        partial.fill(Vector3(99.0f));
        EXPECT_FALSE(degenerate.GetCorners(partial));
        EXPECT_TRUE(partial[0].IsClose(Vector3(-2.0f, 1.0f, 3.0f)));
        EXPECT_TRUE(partial[3].IsClose(Vector3(2.0f, 1.0f, -3.0f)));
        // The far plane x + z = 1 runs along y, as do the four side edges. It holds the top left
        // edge (-2 + 3 = 1) and never meets the others, so there is no far corner to find.
        for (int i = 4; i < 8; ++i)
        {
            EXPECT_EQ(partial[i], Vector3(99.0f)) << i;
        }
    }

    // Degenerate input makes planes that are not finite (a zero near distance, a plane without a normal):
    // such planes meet nowhere, and a corner computed from them is no corner.
    TEST(Frustum, PlanesThatAreNotFiniteHaveNoCorners)
    {
        const Plane unit = Plane::CreateFromCoefficients(0.0f, 1.0f, 0.0f, -1.0f);
        // Each row breaks a frustum in one way. In the last two the other five planes are an
        // ordinary box, so the failure can only come from the broken plane.
        const struct
        {
            const char* m_row;
            Frustum m_frustum;
        } rows[] = {
            { "a zero near distance", Frustum(ViewFrustumAttributes(Transform::CreateIdentity(), 1.0f, Constants::HalfPi, 0.0f, 10.0f)) },
            { "a near plane without a normal",
              Frustum(Plane::CreateFromCoefficients(0.0f, 0.0f, 0.0f, 1.0f), Plane::CreateFromCoefficients(0.0f, -1.0f, 0.0f, 5.0f),
                      Plane::CreateFromCoefficients(1.0f, 0.0f, 0.0f, 2.0f), Plane::CreateFromCoefficients(-1.0f, 0.0f, 0.0f, 2.0f),
                      Plane::CreateFromCoefficients(0.0f, 0.0f, -1.0f, 3.0f), Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, 3.0f)) },
            { "an infinite distance",
              Frustum(unit, Plane::CreateFromCoefficients(0.0f, -1.0f, 0.0f, std::numeric_limits<float>::infinity()),
                      Plane::CreateFromCoefficients(1.0f, 0.0f, 0.0f, 2.0f), Plane::CreateFromCoefficients(-1.0f, 0.0f, 0.0f, 2.0f),
                      Plane::CreateFromCoefficients(0.0f, 0.0f, -1.0f, 3.0f), Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, 3.0f)) },
        };
        for (const auto& row : rows)
        {
            Frustum::CornerVertexArray corners;
            // Starts from finite values, so the check below fails only if GetCorners itself wrote
            // a value that is not finite. Corners found before the failure may have been written
            // and are fine as long as they are finite.
            corners.fill(Vector3(99.0f));
            const bool found = row.m_frustum.GetCorners(corners);
            EXPECT_FALSE(found) << row.m_row;
            for (const Vector3& corner : corners)
            {
                EXPECT_TRUE(std::isfinite(corner.GetX()) && std::isfinite(corner.GetY()) && std::isfinite(corner.GetZ())) << row.m_row;
            }
        }
    }

    TEST(Frustum, SetDerivesUnitPlanesFromTheSuppliedOnes)
    {
        // The same volume as SquareCamera with normals of other lengths: near divided by 2 is (0,
        // 1, 0, -1), far divided by 3 is (0, -1, 0, 10), and the sides are divided by the square
        // root of 2.
        const Frustum source(Plane::CreateFromCoefficients(0.0f, 2.0f, 0.0f, -2.0f), Plane::CreateFromCoefficients(0.0f, -3.0f, 0.0f, 30.0f),
                             Plane::CreateFromCoefficients(1.0f, 1.0f, 0.0f, 0.0f), Plane::CreateFromCoefficients(-1.0f, 1.0f, 0.0f, 0.0f),
                             Plane::CreateFromCoefficients(0.0f, 1.0f, -1.0f, 0.0f), Plane::CreateFromCoefficients(0.0f, 1.0f, 1.0f, 0.0f));
        Frustum copy(SquareCamera);
        copy.Set(source);
        // The supplied plane must come through Set with its scale intact; only the working planes
        // are normalized.
        EXPECT_EQ(copy.GetSuppliedPlane(Frustum::Far).GetPlaneEquationCoefficients(), Vector4(0.0f, -3.0f, 0.0f, 30.0f));
        EXPECT_TRUE(IsClose(copy.GetPlane(Frustum::Near), Vector4(0.0f, 1.0f, 0.0f, -1.0f)));
        EXPECT_TRUE(IsClose(copy.GetPlane(Frustum::Far), Vector4(0.0f, -1.0f, 0.0f, 10.0f)));
        EXPECT_TRUE(IsClose(copy.GetPlane(Frustum::Bottom), Frustum(SquareCamera).GetPlane(Frustum::Bottom).GetPlaneEquationCoefficients()));
    }

    // Only the supplied planes are stored: whatever reads a frustum back, or writes its planes field
    // by field, must leave the working planes that every query uses following them.
    TEST(Frustum, EveryReaderLeavesTheWorkingPlanesFollowingTheSuppliedOnes)
    {
        SerializeContext context;
        JsonRegistrationContext registration;
        JsonSystemComponent::Reflect(&registration);
        MathReflect(&context);
        MathReflect(&registration);
        // Differs from SquareCamera, which the loaded frustum starts as, in all six planes. The
        // near plane, for one, is at y = 2.1 instead of y = 1, so a working plane left over from
        // the start is noticed.
        const Frustum original(ViewFrustumAttributes(Transform::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f)), 1.5f, 1.0f, 0.1f, 100.0f));

        const struct
        {
            const char* m_row;
            // Fills the given frustum from the original and tells whether that succeeded. The
            // functions hold references to the contexts and the original, which therefore have to
            // outlive the table.
            std::function<bool(Frustum&)> m_read;
        } rows[] = {
            { "JSON",
              [&](Frustum& loaded)
              {
                  rapidjson::Document document;
                  JsonSerializerSettings store;
                  store.m_serializeContext = &context;
                  store.m_registrationContext = &registration;
                  store.m_keepDefaults = true;
                  JsonSerialization::Store(document, document.GetAllocator(), &original, nullptr, VqTypeInfo<Frustum>::Uuid(), store);
                  JsonDeserializerSettings load;
                  load.m_serializeContext = &context;
                  load.m_registrationContext = &registration;
                  const JsonSerializationResult::ResultCode result =
                      JsonSerialization::Load(&loaded, VqTypeInfo<Frustum>::Uuid(), document, load);
                  // Anything short of Completed counts as a failed read, so a partly loaded
                  // frustum is not compared plane by plane.
                  return result.GetProcessing() == JsonSerializationResult::Processing::Completed;
              } },
            { "a clone in place",
              [&](Frustum& loaded)
              {
                  // Copies through the serialize context alone, without a document, into a frustum
                  // that already has working planes of its own.
                  context.CloneObjectInplace(&loaded, &original, VqTypeInfo<Frustum>::Uuid());
                  return true;
              } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            Frustum loaded(SquareCamera);
            ASSERT_TRUE(row.m_read(loaded));
            for (int i = 0; i < Frustum::PlaneCount; ++i)
            {
                const auto planeId = static_cast<Frustum::PlaneId>(i);
                // Supplied and working planes are checked apart to show which step went wrong: the
                // first fails when the read lost data, the second alone when the working planes
                // were not derived again.
                EXPECT_TRUE(loaded.GetSuppliedPlane(planeId).GetPlaneEquationCoefficients().IsClose(
                    original.GetSuppliedPlane(planeId).GetPlaneEquationCoefficients()))
                    << "supplied plane " << i;
                EXPECT_TRUE(IsClose(loaded.GetPlane(planeId), original.GetPlane(planeId).GetPlaneEquationCoefficients())) << "working plane " << i;
            }
        }
        // From here on the same Reflect calls unregister what they registered. They run in reverse
        // order, so the math types go before the JSON system they were added after.
        registration.EnableRemoveReflection();
        MathReflect(&registration);
        JsonSystemComponent::Reflect(&registration);
    }

    TEST(Frustum, AttributesDescribeEachFieldToTheEditor)
    {
        using namespace VqMathReflectionTest;
        namespace E = VQ::Internal::MathEdit;
        SerializeContext context;
        // Has to come before Reflect, which can only describe fields to an edit context that
        // already exists.
        context.CreateEditContext();
        ViewFrustumAttributes::Reflect(&context);
        const Edit::ClassData* edit = EditClass<ViewFrustumAttributes>(context);
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(edit->m_name, "ViewFrustumAttributes");
        EXPECT_STREQ(edit->m_description, "");
        // Order counts, since the vectors are compared entry by entry. The first entry stands for
        // the class itself and has no name.
        const std::vector<EditEntry> expected = {
            { E::EditorData, "", "", {} },
            { E::DefaultHandler, "WorldTransform", "The world transform used to construct the frustum", {} },
            { E::DefaultHandler, "AspectRatio", "The aspect ratio of the frustum", {} },
            { E::DefaultHandler, "FovRadians", "The vertical field of view of the frustum in radians", {} },
            { E::DefaultHandler, "NearClip", "Distance to the frustums near clip plane", {} },
            { E::DefaultHandler, "FarClip", "Distance to the frustums far clip plane", {} },
        };
        EXPECT_EQ(EditEntries(*edit), expected);
        // Each entry edits the serialized field of its own name.
        for (std::size_t i = 1; i < expected.size(); ++i)
        {
            const Serialize::ClassElement* field = EditElement(*edit, i).m_serializeClassElement;
            ASSERT_NE(field, nullptr) << expected[i].m_name;
            // Going through std::string compares the text of the names rather than pointers.
            EXPECT_EQ(std::string(field->m_name), expected[i].m_name);
        }
    }
} // namespace
