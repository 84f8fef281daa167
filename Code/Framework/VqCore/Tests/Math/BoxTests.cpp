/*
 * Pins down the numeric behaviour of Aabb and Obb: growing, containment, measures, transforms,
 * conversion between the two, tolerant equality and indexed access. Most expected values are small
 * enough to work out by hand. Where they are not, a second route to the same result serves as the
 * reference, such as the box of eight moved corners, or a matrix built to match a Transform. Exact
 * comparison is used where the arithmetic is expected to be exact, and IsClose with a tolerance
 * where rotations bring in rounding. The tests share only the constant unit cube, so they can run
 * in any order.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // Constant because several tests read it; a test that needs to change it takes a copy first.
    const Aabb UnitCube = Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);

    TEST(Aabb, NullBoxIsTheNeutralStartForGrowing)
    {
        // A null box is inverted, with its minimum at the largest float and its maximum at the
        // lowest. Any ordinary first point is therefore below the one and above the other, and
        // replaces both corners.
        Aabb box = Aabb::CreateNull();
        EXPECT_FALSE(box.IsValid());
        EXPECT_EQ(box.GetMin(), Vector3(FLT_MAX));
        EXPECT_EQ(box.GetMax(), Vector3(-FLT_MAX));
        EXPECT_FALSE(box.Contains(Vector3::CreateZero()));
        EXPECT_FALSE(box.Overlaps(UnitCube));

        box.AddPoint(Vector3(1.0f, -2.0f, 3.0f));
        // One point gives a box with equal corners. It has no volume but is valid, so validity
        // means min <= max and not a positive size.
        EXPECT_EQ(box, Aabb::CreateFromPoint(Vector3(1.0f, -2.0f, 3.0f)));
        EXPECT_TRUE(box.IsValid());
        box.AddPoint(Vector3(-1.0f, 0.0f, 5.0f));
        // Each axis grows separately: x from 1 down to -1, y from -2 up to 0, z from 3 up to 5.
        EXPECT_EQ(box, Aabb::CreateFromMinMaxValues(-1.0f, -2.0f, 3.0f, 1.0f, 0.0f, 5.0f));

        Aabb grown = UnitCube;
        // Adding a null box must change nothing, so that boxes can be merged without testing for
        // empty ones first.
        grown.AddAabb(Aabb::CreateNull());
        EXPECT_EQ(grown, UnitCube);
        // The added box covers 1.5..2.5 on each axis. The union also takes in the gap between 1
        // and 1.5.
        grown.AddAabb(Aabb::CreateCenterRadius(Vector3(2.0f), 0.5f));
        EXPECT_EQ(grown, Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, 2.5f, 2.5f, 2.5f));

        // One inverted axis is enough to make a box invalid, here y with 2 > 1.
        EXPECT_FALSE(Aabb::CreateFromMinMaxValues(0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f).IsValid());
        box.SetNull();
        EXPECT_EQ(box, Aabb::CreateNull());
    }

    TEST(Aabb, ContainmentAndOverlapIncludeTheBoundary)
    {
        struct Case
        {
            Vector3 point;
            bool contained;
        };
        // The boundary belongs to the box on both the min and the max side, and no tolerance is
        // added: 1.0 is inside and 1.0001 is outside.
        const Case cases[] = {
            { Vector3(0.5f), true }, { Vector3(1.0f, 0.5f, 0.5f), true }, { Vector3(0.0f), true },
            { Vector3(1.0001f, 0.5f, 0.5f), false }, { Vector3(0.5f, -0.0001f, 0.5f), false }, { Vector3(0.5f, 0.5f, 2.0f), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(UnitCube.Contains(c.point), c.contained) << c.point.GetX() << "," << c.point.GetY() << "," << c.point.GetZ();
        }
        // The inner box shares the faces x = 0 and x = 1 and still counts as contained; reaching
        // 1.1 on a single axis is enough to fail.
        EXPECT_TRUE(UnitCube.Contains(Aabb::CreateFromMinMaxValues(0.0f, 0.2f, 0.2f, 1.0f, 0.8f, 0.8f)));
        EXPECT_FALSE(UnitCube.Contains(Aabb::CreateFromMinMaxValues(0.0f, 0.2f, 0.2f, 1.1f, 0.8f, 0.8f)));
        // Moved by exactly 1, the cubes share only the face x = 1, and that counts as overlap. A
        // gap of 0.001 separates them, and so does a gap on one axis while the other two still
        // coincide.
        EXPECT_TRUE(UnitCube.Overlaps(UnitCube.GetTranslated(Vector3(1.0f, 0.0f, 0.0f))));
        EXPECT_FALSE(UnitCube.Overlaps(UnitCube.GetTranslated(Vector3(1.001f, 0.0f, 0.0f))));
        EXPECT_FALSE(UnitCube.Overlaps(UnitCube.GetTranslated(Vector3(0.0f, 0.0f, -1.5f))));
    }

    TEST(Aabb, MeasuresAndDistances)
    {
        const Aabb box = Aabb::CreateFromMinMaxValues(-1.0f, 0.0f, 2.0f, 3.0f, 2.0f, 3.0f);
        EXPECT_EQ(box.GetExtents(), Vector3(4.0f, 2.0f, 1.0f));
        EXPECT_EQ(box.GetCenter(), Vector3(1.0f, 1.0f, 2.5f));
        // The three face areas are 4 * 2, 2 * 1 and 4 * 1, and each occurs twice, giving 28.
        EXPECT_FLOAT_EQ(box.GetSurfaceArea(), 2.0f * (8.0f + 2.0f + 4.0f));
        Vector3 center;
        float radius = 0.0f;
        box.GetAsSphere(center, radius);
        EXPECT_EQ(center, box.GetCenter());
        // The sphere encloses the box: its radius is the length of the half extents (2, 1, 0.5),
        // so it passes through the corners.
        EXPECT_FLOAT_EQ(radius, std::sqrt(4.0f + 1.0f + 0.25f));

        // Distance is zero inside and on a face. Outside, only the axes on which the point lies
        // beyond the box contribute: (4, 3, 4) is 1 past the corner (3, 2, 3) on each axis, hence
        // the square root of 3.
        EXPECT_EQ(box.GetDistance(Vector3(0.0f, 1.0f, 2.5f)), 0.0f);
        EXPECT_EQ(box.GetDistance(Vector3(3.0f, 1.0f, 2.5f)), 0.0f);
        EXPECT_FLOAT_EQ(box.GetDistance(Vector3(1.0f, 1.0f, 5.0f)), 2.0f);
        EXPECT_FLOAT_EQ(box.GetDistance(Vector3(4.0f, 3.0f, 4.0f)), std::sqrt(3.0f));

        EXPECT_EQ(Aabb::CreateCenterHalfExtents(Vector3(1.0f), Vector3(1.0f, 2.0f, 3.0f)), Aabb::CreateFromMinMaxValues(0.0f, -1.0f, -2.0f, 2.0f, 3.0f, 4.0f));
        // The amount is applied on both sides, so an extent grows by twice that value.
        EXPECT_EQ(box.GetExpanded(Vector3(1.0f)), Aabb::CreateFromMinMaxValues(-2.0f, -1.0f, 1.0f, 4.0f, 3.0f, 4.0f));
        // The boxes do not meet on z, where 2..3 is clamped into 0..1. Both ends land on 1, so the
        // result is a flat box and not an inverted one.
        EXPECT_EQ(box.GetClamped(UnitCube), Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f));

        EXPECT_TRUE(box.IsFinite());
        Aabb infinite = box;
        // A single infinite component in one corner is enough to make the box non-finite.
        infinite.SetMax(Vector3(1.0f, std::numeric_limits<float>::infinity(), 1.0f));
        EXPECT_FALSE(infinite.IsFinite());
        infinite.SetMin(Vector3(std::nanf(""), 0.0f, 0.0f));
        EXPECT_FALSE(infinite.IsFinite());
    }

    TEST(Aabb, TransformGivesTheTightBoxOfTheMovedCorners)
    {
        const Aabb box = Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
        // A quarter turn about z sends (x, y) to (-y, x), so x 0..2 becomes y 0..2, and y 0..1
        // becomes x -1..0.
        const Aabb rotated = box.GetTransformedAabb(Transform::CreateRotationZ(Constants::HalfPi));
        EXPECT_TRUE(rotated.GetMin().IsClose(Vector3(-1.0f, 0.0f, 0.0f), 1e-5f));
        EXPECT_TRUE(rotated.GetMax().IsClose(Vector3(0.0f, 2.0f, 1.0f), 1e-5f));

        // Scale is applied before translation: the corner at the origin lands exactly on the
        // translation, and only the extents double.
        const Transform scaled(Vector3(1.0f, 2.0f, 3.0f), Quaternion::CreateIdentity(), 2.0f);
        const Aabb moved = box.GetTransformedAabb(scaled);
        EXPECT_TRUE(moved.GetExtents().IsClose(box.GetExtents() * 2.0f, 1e-6f));
        EXPECT_TRUE(moved.GetMin().IsClose(Vector3(1.0f, 2.0f, 3.0f), 1e-6f));

        // A general transform: the result must equal the box of the eight moved corners.
        const Transform general(Vector3(0.5f, -1.0f, 2.0f), Quaternion::CreateRotationX(0.4f) * Quaternion::CreateRotationY(-1.1f), 1.5f);
        Aabb expected = Aabb::CreateNull();
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the index pick the max or min side per axis; corner 5, binary 101,
            // is (2, 0, 1).
            const Vector3 p((corner & 1) ? 2.0f : 0.0f, (corner & 2) ? 1.0f : 0.0f, (corner & 4) ? 1.0f : 0.0f);
            expected.AddPoint(general.TransformPoint(p));
        }
        const Aabb actual = box.GetTransformedAabb(general);
        EXPECT_TRUE(actual.GetMin().IsClose(expected.GetMin(), 1e-5f));
        EXPECT_TRUE(actual.GetMax().IsClose(expected.GetMax(), 1e-5f));

        Aabb byMatrix = box;
        byMatrix.ApplyMatrix3x4(Matrix3x4::CreateIdentity());
        EXPECT_EQ(byMatrix, box);
        // ApplyMatrix3x4 works in place, and the identity above left the box unchanged, so this
        // starts from the same box as the Transform. The scale is the right-hand factor and acts
        // first; on the left it would also multiply the translation by 1.5.
        byMatrix.ApplyMatrix3x4(Matrix3x4::CreateFromQuaternionAndTranslation(general.GetRotation(), general.GetTranslation()) *
                                Matrix3x4::CreateScale(Vector3(1.5f)));
        EXPECT_TRUE(byMatrix.GetMin().IsClose(expected.GetMin(), 1e-5f));
        EXPECT_TRUE(byMatrix.GetMax().IsClose(expected.GetMax(), 1e-5f));
    }

    TEST(Aabb, AnEmptyBoxStaysEmptyWhenTransformed)
    {
        // The tight-box rule applied to an inverted box would swap its corners
        // and give a valid box that holds everything.
        const Aabb empties[] = { Aabb::CreateNull(), Aabb::CreateFromMinMaxValues(0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f) };
        const Transform transforms[] = { Transform::CreateIdentity(),
            Transform(Vector3(1.0f, 2.0f, 3.0f), Quaternion::CreateRotationZ(0.7f), 2.0f) };
        for (const Aabb& empty : empties)
        {
            for (const Transform& transform : transforms)
            {
                const Aabb moved = empty.GetTransformedAabb(transform);
                EXPECT_FALSE(moved.IsValid());
                // The translation is where the origin ends up, a point that a box wrongly turned
                // valid would be likely to hold.
                EXPECT_FALSE(moved.Contains(transform.GetTranslation()));
                EXPECT_FALSE(moved.Overlaps(UnitCube));

                Aabb byMatrix = empty;
                byMatrix.ApplyMatrix3x4(Matrix3x4::CreateFromQuaternionAndTranslation(transform.GetRotation(), transform.GetTranslation()) *
                                        Matrix3x4::CreateScale(Vector3(transform.GetUniformScale())));
                EXPECT_FALSE(byMatrix.IsValid());
                EXPECT_FALSE(byMatrix.Overlaps(UnitCube));
            }
        }
        // Being invalid is not enough here. The transformed null box must still be the neutral
        // start, so that the first point added sets both corners on every axis.
        Aabb grown = Aabb::CreateNull().GetTransformedAabb(transforms[1]);
        grown.AddPoint(Vector3(4.0f));
        EXPECT_EQ(grown, Aabb::CreateFromPoint(Vector3(4.0f)));
    }

    TEST(Aabb, ObbConversions)
    {
        const Aabb box = Aabb::CreateFromMinMaxValues(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
        const Obb obb = Obb::CreateFromAabb(box);
        EXPECT_EQ(obb.GetPosition(), Vector3::CreateZero());
        EXPECT_EQ(obb.GetRotation(), Quaternion::CreateIdentity());
        EXPECT_EQ(obb.GetHalfLengths(), Vector3(1.0f, 2.0f, 3.0f));

        // A box rotated a quarter turn about z swaps its x and y extents.
        const Obb turned = Obb::CreateFromPositionRotationAndHalfLengths(Vector3(1.0f, 0.0f, 0.0f), Quaternion::CreateRotationZ(Constants::HalfPi), Vector3(1.0f, 2.0f, 3.0f));
        const Aabb bound = Aabb::CreateFromObb(turned);
        EXPECT_TRUE(bound.GetMin().IsClose(Vector3(-1.0f, -1.0f, -3.0f), 1e-5f));
        EXPECT_TRUE(bound.GetMax().IsClose(Vector3(3.0f, 1.0f, 3.0f), 1e-5f));

        const Transform t(Vector3(1.0f, 0.0f, 0.0f), Quaternion::CreateRotationZ(0.3f), 2.0f);
        const Obb fromTransform = box.GetTransformedObb(t);
        // The box is centred on the origin, so rotation and scale leave its centre there and only
        // the translation moves it.
        EXPECT_TRUE(fromTransform.GetPosition().IsClose(Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_EQ(fromTransform.GetHalfLengths(), Vector3(2.0f, 4.0f, 6.0f));

        const Matrix3x4 m = Matrix3x4::CreateFromQuaternionAndTranslation(Quaternion::CreateRotationZ(0.3f), Vector3(1.0f, 0.0f, 0.0f)) *
                            Matrix3x4::CreateScale(Vector3(2.0f));
        // The same scale, rotation and translation as a matrix must lead to the same box. Equality
        // of Obb allows a small tolerance, which absorbs the rounding from extracting a rotation
        // out of the matrix.
        EXPECT_EQ(box.GetTransformedObb(m), fromTransform);

        // A rotation cannot mirror, so all three half lengths turn negative and the axes
        // compensate: -1 * (1, 0, 0) gives the flipped x side, while -2 * (0, -1, 0) gives y = +2
        // as before. Code that reads half lengths from such a box must expect negative values.
        const Matrix3x4 mirror = Matrix3x4::CreateScale(Vector3(-1.0f, 1.0f, 1.0f));
        const Obb mirrored = box.GetTransformedObb(mirror);
        EXPECT_EQ(mirrored.GetHalfLengths(), Vector3(-1.0f, -2.0f, -3.0f));
        // The mirror is carried by the negative half lengths; the rotation is proper.
        EXPECT_TRUE(mirrored.GetAxisX().IsClose(Vector3(1.0f, 0.0f, 0.0f), 1e-5f));
        EXPECT_TRUE(mirrored.GetAxisY().IsClose(Vector3(0.0f, -1.0f, 0.0f), 1e-5f));
    }

    TEST(Aabb, AMatrixThatFlattensTheBoxStillGivesAnOrientedBoxAroundIt)
    {
        // Whatever the matrix drops, the oriented box must bound the same corners as the moved box.
        const Aabb box = Aabb::CreateFromMinMaxValues(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
        const Matrix3x4 turn = Matrix3x4::CreateFromQuaternionAndTranslation(Quaternion::CreateRotationZ(0.3f) * Quaternion::CreateRotationX(0.5f),
            Vector3(1.0f, -2.0f, 0.5f));
        // Scales of zero remove one, two or all three directions, once together with a mirror. The
        // last case flattens nothing and shows that the same checks hold for an ordinary matrix.
        const Matrix3x4 cases[] = {
            Matrix3x4::CreateScale(Vector3(1.0f, 0.0f, 1.0f)),
            turn * Matrix3x4::CreateScale(Vector3(0.0f, 2.0f, 3.0f)),
            turn * Matrix3x4::CreateScale(Vector3(-1.0f, 2.0f, 0.0f)),
            turn * Matrix3x4::CreateScale(Vector3(0.0f, 0.0f, 2.0f)),
            turn * Matrix3x4::CreateScale(Vector3(0.0f, 3.0f, 0.0f)),
            turn * Matrix3x4::CreateScale(Vector3(0.0f)),
            turn * Matrix3x4::CreateScale(Vector3(2.0f, 1.0f, 0.5f)),
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(i);
            const Matrix3x4& m = cases[i];
            const Obb obb = box.GetTransformedObb(m);
            // A zero column has no direction to normalise, so the missing axes must be filled in
            // some other way. A finite rotation of unit length shows that this happened.
            EXPECT_TRUE(obb.GetRotation().IsFinite());
            EXPECT_NEAR(obb.GetRotation().GetLength(), 1.0f, 1e-4f);
            Aabb moved = box;
            moved.ApplyMatrix3x4(m);
            const Aabb bound = Aabb::CreateFromObb(obb);
            EXPECT_TRUE(bound.GetMin().IsClose(moved.GetMin(), 1e-4f));
            EXPECT_TRUE(bound.GetMax().IsClose(moved.GetMax(), 1e-4f));
        }
        // Two columns left, but parallel: no frame to complete, and still no NaN.
        const Matrix3x4 parallel = Matrix3x4::CreateFromColumns(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f));
        // Only a finite rotation is required here; unlike the cases above, the bounds are not
        // compared.
        EXPECT_TRUE(box.GetTransformedObb(parallel).GetRotation().IsFinite());
    }

    TEST(Obb, EqualityIsToleranceBased)
    {
        const Obb a = Obb::CreateFromPositionRotationAndHalfLengths(Vector3(1.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f));
        struct Case
        {
            Vector3 position;
            Quaternion rotation;
            Vector3 halfLengths;
            bool equal;
        };
        // Components may differ by slightly less than 0.001: 0.0009 is equal, while a rotation
        // component off by 0.001 is not. Rotations are compared by component, so the quaternion
        // with w = -1 differs from the one with w = 1 although both describe the same orientation.
        const Case cases[] = {
            { Vector3(1.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f), true },
            { Vector3(1.0009f, 1.0f, 1.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f), true },
            { Vector3(1.0f, 1.0f, 1.0011f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f), false },
            { Vector3(1.0f), Quaternion(0.0f, 0.0009f, 0.0f, 1.0f), Vector3(1.0f), true },
            { Vector3(1.0f), Quaternion(0.0f, 0.0f, 0.001f, 1.0f), Vector3(1.0f), false },
            { Vector3(1.0f), Quaternion(0.0f, 0.0f, 0.0f, -1.0f), Vector3(1.0f), false },
            { Vector3(1.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.9989f, 1.0f), false },
        };
        for (const Case& c : cases)
        {
            const Obb b = Obb::CreateFromPositionRotationAndHalfLengths(c.position, c.rotation, c.halfLengths);
            EXPECT_EQ(a == b, c.equal) << c.position.GetZ() << " " << c.rotation.GetZ();
            EXPECT_EQ(a != b, !c.equal);
        }
    }

    TEST(Obb, TransformMovesScalesAndRotates)
    {
        const Obb box = Obb::CreateFromPositionRotationAndHalfLengths(Vector3(1.0f), Quaternion::CreateIdentity(), Vector3(1.0f));
        const Obb moved = Transform(Vector3(1.0f, 0.0f, 0.0f), Quaternion::CreateIdentity(), 2.0f) * box;
        // The centre is scaled and then translated: 1 * 2 + 1 = 3 on x, and 1 * 2 = 2 on y and z.
        EXPECT_EQ(moved.GetPosition(), Vector3(3.0f, 2.0f, 2.0f));
        EXPECT_EQ(moved.GetHalfLengths(), Vector3(2.0f));

        // Two different turn axes make the order visible. Applying local first takes the y axis to
        // about (-0.88, 0, 0.48); the reverse order would give (-1, 0, 0).
        const Quaternion local = Quaternion::CreateRotationX(0.5f);
        const Quaternion turn = Quaternion::CreateRotationZ(Constants::HalfPi);
        const Obb rotated = Transform(Vector3::CreateZero(), turn, 1.0f) * Obb::CreateFromPositionRotationAndHalfLengths(Vector3(1.0f, 0.0f, 0.0f), local, Vector3(1.0f));
        EXPECT_TRUE(rotated.GetPosition().IsClose(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
        // The transform's rotation is applied after the box's own.
        EXPECT_TRUE(rotated.GetAxisY().IsClose(turn.TransformVector(local.TransformVector(Vector3::CreateAxisY())), 1e-6f));
    }

    TEST(Obb, AxesAndHalfLengthsByIndexStayInsideTheObject)
    {
        Obb box = Obb::CreateFromPositionRotationAndHalfLengths(Vector3::CreateZero(), Quaternion::CreateRotationZ(Constants::HalfPi), Vector3(1.0f, 2.0f, 3.0f));
        // Axes are returned in world space: after the quarter turn the box's x axis points along
        // +y and its y axis along -x. Half lengths stay tied to the box's own axes and do not
        // swap.
        EXPECT_TRUE(box.GetAxis(0).IsClose(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
        EXPECT_TRUE(box.GetAxis(1).IsClose(Vector3(-1.0f, 0.0f, 0.0f), 1e-6f));
        EXPECT_EQ(box.GetAxis(2), box.GetAxisZ());
        EXPECT_EQ(box.GetHalfLength(1), 2.0f);
        box.SetHalfLength(2, 5.0f);
        box.SetHalfLengthX(4.0f);
        EXPECT_EQ(box.GetHalfLengths(), Vector3(4.0f, 2.0f, 5.0f));

        // Must exist before the bad indices are used, since it records the asserts they raise.
        // Each of the three calls raises one: the getters then return zero, and the setter leaves
        // the half lengths as they were.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(box.GetAxis(3), Vector3::CreateZero());
        EXPECT_EQ(box.GetHalfLength(-1), 0.0f);
        box.SetHalfLength(3, 9.0f);
        EXPECT_EQ(box.GetHalfLengths(), Vector3(4.0f, 2.0f, 5.0f));
        EXPECT_EQ(trace.Asserts().size(), 3u);

        EXPECT_TRUE(box.IsFinite());
        // The position and half lengths are still finite, so this shows that the rotation is
        // examined as well.
        box.SetRotation(Quaternion(0.0f, std::nanf(""), 0.0f, 1.0f));
        EXPECT_FALSE(box.IsFinite());
    }
} // namespace
