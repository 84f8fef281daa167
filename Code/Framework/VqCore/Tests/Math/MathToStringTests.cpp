/*
 * Pins the exact text that the math types produce, in two families. The to_string overloads give a
 * compact form with eight decimals and no labels, one matrix column per line; the named functions
 * give a labelled form with seven decimals, its groups joined by commas on a single line. Both
 * walk matrices by column, so the tests set elements off the diagonal to tell rows from columns.
 */
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace VQ;

    template<class T>
    VQStd::string Compact(const T& value)
    {
        // The string starts out filled, so a to_string that appended to its target instead of
        // replacing it would fail every comparison made through this helper.
        VQStd::string text = "previous contents";
        VQStd::to_string(text, value);
        return text;
    }

    TEST(MathToString, CompactFormsOfTheVectorsAndTheQuaternion)
    {
        EXPECT_EQ(Compact(Vector2(1.0f, -0.5f)), "1.00000000,-0.50000000");
        EXPECT_EQ(Compact(Vector3(1.0f, -2.0f, 0.25f)), "1.00000000,-2.00000000,0.25000000");
        EXPECT_EQ(Compact(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), "1.00000000,2.00000000,3.00000000,4.00000000");
        EXPECT_EQ(Compact(Quaternion(0.5f, 0.0f, -0.5f, 1.0f)), "0.50000000,0.00000000,-0.50000000,1.00000000");
        // Long numbers are written whole.
        EXPECT_EQ(Compact(Vector2(1e20f, 0.0f)), "100000002004087734272.00000000,0.00000000");
    }

    TEST(MathToString, MatricesAreWrittenOneColumnPerLine)
    {
        EXPECT_EQ(Compact(Matrix3x3::CreateIdentity()), "1.00000000,0.00000000,0.00000000\n0.00000000,1.00000000,0.00000000\n0.00000000,0.00000000,1.00000000");
        Matrix3x3 m = Matrix3x3::CreateZero();
        // Element (row 0, column 1) opens the second line and element (row 2, column 0) ends the
        // first, which a row-by-row writer would swap.
        m.SetElement(0, 1, 5.0f);
        m.SetElement(2, 0, 3.0f);
        EXPECT_EQ(Compact(m), "0.00000000,0.00000000,3.00000000\n5.00000000,0.00000000,0.00000000\n0.00000000,0.00000000,0.00000000");

        const Matrix4x4 m4 = Matrix4x4::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f));
        // The translation sits in column 3, so it forms the last line, followed by the 1 of the
        // bottom row.
        EXPECT_EQ(Compact(m4),
                  "1.00000000,0.00000000,0.00000000,0.00000000\n0.00000000,1.00000000,0.00000000,0.00000000\n"
                  "0.00000000,0.00000000,1.00000000,0.00000000\n1.00000000,2.00000000,3.00000000,1.00000000");
    }

    TEST(MathToString, TransformsShowTheScaledBasisAndTheTranslation)
    {
        EXPECT_EQ(Compact(Transform::CreateIdentity()),
                  "1.00000000,0.00000000,0.00000000\n0.00000000,1.00000000,0.00000000\n0.00000000,0.00000000,1.00000000\n0.00000000,0.00000000,0.00000000");
        EXPECT_EQ(TransformToString(Transform::CreateIdentity()),
                  "(x=1.0000000,y=0.0000000,z=0.0000000),(x=0.0000000,y=1.0000000,z=0.0000000),(x=0.0000000,y=0.0000000,z=1.0000000),"
                  "(x=0.0000000,y=0.0000000,z=0.0000000)");
        // A half turn about Z with scale 2: basis X is (-2, 0, 0).
        const Transform t(Vector3(4.0f, 5.0f, 6.0f), Quaternion(0.0f, 0.0f, 1.0f, 0.0f), 2.0f);
        // The scale multiplies the three basis lines only; the translation on the last line stays
        // 4, 5, 6.
        EXPECT_EQ(Compact(t), "-2.00000000,0.00000000,0.00000000\n0.00000000,-2.00000000,0.00000000\n0.00000000,0.00000000,2.00000000\n4.00000000,5.00000000,6.00000000");
    }

    TEST(MathToString, BoxesShowTheirCornersOnePerLine)
    {
        // The minimum corner comes first, then the maximum.
        EXPECT_EQ(Compact(Aabb::CreateFromMinMax(Vector3(-1.0f, 0.0f, 0.5f), Vector3(2.0f, 3.0f, 4.25f))),
                  "-1.00000000,0.00000000,0.50000000\n2.00000000,3.00000000,4.25000000");
    }

    // Each channel times 255, truncated towards zero and reduced to its low 8 bits; a channel that is
    // no number, or too large for any integer, is still a defined channel.
    TEST(MathToString, ColoursShowTheirChannelsAsBytes)
    {
        struct Case
        {
            float r, g, b, a;
            const char* text;
        };
        const float infinity = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // 0.5 gives 127.5, cut to 127. 1.5 gives 382.5, cut to 382, and 382 - 256 = 126. -0.1
        // gives -25.5, cut to -25, and 256 - 25 = 231. The last case expects 0 for huge, infinite
        // and NaN channels alike.
        for (const Case& c : { Case{ 1.0f, 0.5f, 0.0f, 1.0f, "R:255, G:127, B:0 A:255" }, Case{ 1.5f, -0.1f, 0.0f, 0.0f, "R:126, G:231, B:0 A:0" },
                 Case{ 1e20f, -1e20f, infinity, nan, "R:0, G:0, B:0 A:0" } })
        {
            EXPECT_EQ(Compact(Color(c.r, c.g, c.b, c.a)), c.text);
        }
    }

    TEST(MathToString, LabelledMatrixFormsJoinTheColumns)
    {
        EXPECT_EQ(Matrix3x3ToString(Matrix3x3::CreateDiagonal(Vector3(1.0f, 2.0f, 3.0f))),
                  "(x=1.0000000,y=0.0000000,z=0.0000000),(x=0.0000000,y=2.0000000,z=0.0000000),(x=0.0000000,y=0.0000000,z=3.0000000)");
        EXPECT_EQ(Matrix3x4ToString(Matrix3x4::CreateTranslation(Vector3(7.0f, 8.0f, 9.0f))),
                  "(x=1.0000000,y=0.0000000,z=0.0000000),(x=0.0000000,y=1.0000000,z=0.0000000),(x=0.0000000,y=0.0000000,z=1.0000000),"
                  "(x=7.0000000,y=8.0000000,z=9.0000000)");
        Matrix4x4 m = Matrix4x4::CreateIdentity();
        // Row 3 of column 0 shows up as the w of the first group, which proves that each group is
        // a column with its bottom element last.
        m.SetElement(3, 0, 0.5f);
        EXPECT_EQ(Matrix4x4ToString(m),
                  "(x=1.0000000,y=0.0000000,z=0.0000000,w=0.5000000),(x=0.0000000,y=1.0000000,z=0.0000000,w=0.0000000),"
                  "(x=0.0000000,y=0.0000000,z=1.0000000,w=0.0000000),(x=0.0000000,y=0.0000000,z=0.0000000,w=1.0000000)");
    }
} // namespace
