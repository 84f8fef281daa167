/*
 * Checks the helpers that turn MJCF names and attribute text into USD names, file names, numbers
 * and rotations. Most tests walk a table of cases; those for attributes parse a single element
 * with XmlElement and let the reader write into a variable. That variable often starts with an
 * unlikely value such as { 1, 2, 3, 4 }, which tells a reader that left it alone from one that
 * wrote the identity. Quaternions are in x, y, z, w order, and an empty Quat is the identity.
 */
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include "MjcfTestModel.h"

#include <gtest/gtest.h>

#include <thread>

#include <string>

namespace
{
    using mujoco::Quat;
    using MujocoTest::XmlElement;

    // Compares component by component, so q and -q count as different although they are the same
    // rotation; expected values must carry the sign the code produces. Failures point at these
    // lines, which is why callers in loops set SCOPED_TRACE.
    void ExpectQuat(const Quat& expected, const Quat& actual, float tolerance = 2e-6f)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
        EXPECT_NEAR(expected.w, actual.w, tolerance);
    }

    // A leading digit gets "_" put before it, and an ASCII character that is not allowed is
    // replaced by "_". A valid multi-byte character becomes "_u" and at least four hex digits: C3
    // BC is 0x3 * 64 + 0x3C = 0xFC, so "_u00FC". Invalid input yields one "_" per byte: a cut-off
    // sequence of two bytes gives two, and an encoded surrogate of three bytes gives three.
    TEST(MjcfUtils, ValidUsdNames)
    {
        struct Case
        {
            const char* name;
            const char* expected;
        };
        // A hex escape in a C++ literal takes in every hex digit that follows, so the character
        // after one must not be 0-9 or a-f. The "x" in the robot-face case is fine; an "a" there
        // would change the byte.
        const Case cases[] = {
            { "1 arm", "_1_arm" }, { "j-1", "j_1" }, { "9lives", "_9lives" }, { "a.b c", "a_b_c" }, { "ok_Name2", "ok_Name2" },
            // A character outside ASCII keeps its code point; bytes that are not UTF-8 become "_".
            { "\xc3\xbc", "_u00FC" }, { "\xe5\xb7\xa6\xe8\x85\xbf", "_u5DE6_u817F" }, { "\xf0\x9f\xa4\x96x", "_u1F916x" },
            { "a\xff", "a_" }, { "\xe5\xb7", "__" }, { "\xc0\xaf", "__" }, { "\xed\xa0\x80", "___" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.expected, mujoco::makeValidUsdName(c.name)) << c.name;
        }
    }

    // Unlike makeValidUsdName, this keeps valid UTF-8 as it is and touches only bytes that do not
    // decode. Each of those becomes "_x" and two upper-case hex digits, so names that differ in a
    // stray byte stay different.
    TEST(MjcfUtils, FileNamesThatAreNotUtf8HaveTheirStrayBytesWrittenOut)
    {
        const struct
        {
            const char* name;
            const char* expected;
        } cases[] = {
            { "arm.obj", "arm.obj" }, { "\xe5\xb7\xa6.obj", "\xe5\xb7\xa6.obj" }, { "t\xe9t.obj", "t_xE9t.obj" }, { "a\xff", "a_xFF" },
            { "\xe5\xb7.stl", "_xE5_xB7.stl" }, { "\xc0\xaf", "_xC0_xAF" }, { "\xed\xa0\x80", "_xED_xA0_x80" }, { "\xf0\x9f\xa4\x96", "\xf0\x9f\xa4\x96" },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.expected, mujoco::validUtf8FileName(c.name)) << c.name;
        }
    }

    // The suffix is "_" and eight hex digits, 9 bytes, which leaves 231 of 240 for the name. The
    // two names of 241 bytes share those first 231 and are told apart by the checksum alone. With
    // a bound of 64, 55 bytes are left, but the letters take two each, so the cut falls at 54.
    TEST(MjcfUtils, NamesTooLongForAFileNameAreShortenedApartFromEachOther)
    {
        const std::string letters = [] {
            std::string text;
            for (int i = 0; i < 120; ++i)
            {
                text += "\xC3\xA9"; // two bytes each: a cut must not split one
            }
            return text;
        }();
        struct Case
        {
            std::string name;
            std::size_t maxBytes;
            std::string expected;
        };
        const Case cases[] = {
            { "robot", 240, "robot" },
            { std::string(240, 'a'), 240, std::string(240, 'a') },
            // Past the bound: whole characters that leave room for "_" and the CRC-32 of the whole name.
            { std::string(241, 'a'), 240, std::string(231, 'a') + "_c824d626" },
            { std::string(240, 'a') + "b", 240, std::string(231, 'a') + "_512d879c" },
            { letters, 64, letters.substr(0, 54) + "_e44e6943" },
            // A stray byte counts as the four of its written form "_xNN".
            { std::string(60, '\xE9'), 240, std::string(60, '\xE9') },
            { std::string(61, '\xE9'), 240, std::string(57, '\xE9') + "_21ffba5d" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name.size());
            const std::string shortened = mujoco::fileNameWithin(c.name, c.maxBytes);
            EXPECT_EQ(c.expected, shortened);
            // The bound holds for the written-out form, not for the returned bytes: 57 strays and
            // the suffix are 66 bytes here but 57 * 4 + 9 = 237 once written out.
            EXPECT_LE(mujoco::validUtf8FileName(shortened).size(), c.maxBytes);
        }
    }

    // The number comes from a counter kept per thread, and earlier calls on this thread may have
    // moved it. The first part therefore reads the current number and expects the next one, rather
    // than a fixed name.
    TEST(MjcfUtils, EmptyNamesTakeTheNextNumber)
    {
        const std::string first = mujoco::makeValidUsdName("");
        ASSERT_EQ('_', first[0]);
        const int number = std::stoi(first.substr(1));
        EXPECT_EQ("_" + std::to_string(number + 1), mujoco::makeValidUsdName(""));

        // Each model starts again from 0; another thread counts on its own.
        mujoco::restartEmptyNameNumbers();
        EXPECT_EQ("_0", mujoco::makeValidUsdName(""));
        std::string onOtherThread;
        // Joined at once, so the string is complete before it is read. The new thread starts at 0
        // although this one has already used 0, and this one then goes on with 1.
        std::thread([&onOtherThread]() { onOtherThread = mujoco::makeValidUsdName(""); }).join();
        EXPECT_EQ("_0", onOtherThread);
        EXPECT_EQ("_1", mujoco::makeValidUsdName(""));
    }

    TEST(MjcfUtils, ValidUsdNameInMapRewritesOnlyThePresentKey)
    {
        std::map<std::string, std::string> attributes{ { "joint", "a-b" }, { "other", "c-d" } };
        mujoco::makeValidUsdNameInMap(attributes, "joint");
        // An absent key must not be added, which the size check below confirms; the lookups with
        // [] before it name keys that exist and so add nothing themselves.
        mujoco::makeValidUsdNameInMap(attributes, "missing");
        EXPECT_EQ("a_b", attributes["joint"]);
        EXPECT_EQ("c-d", attributes["other"]);
        EXPECT_EQ(2u, attributes.size());
    }

    // Only "true", "1", "false" and "0" are recognised, without regard for other cases or spaces.
    // "yes" starts from true and stays true, which shows that an unknown word keeps the old value
    // rather than reading as false.
    TEST(MjcfUtils, BoolAttributes)
    {
        struct Case
        {
            const char* element;
            bool before;
            bool expected;
        };
        const Case cases[] = {
            { R"(<e b="true"/>)", false, true },   { R"(<e b="1"/>)", false, true },  { R"(<e b="false"/>)", true, false },
            { R"(<e b="0"/>)", true, false },      { R"(<e b="TRUE"/>)", false, false }, { R"(<e b=" true"/>)", false, false },
            { R"(<e b="yes"/>)", true, true },     { R"(<e/>)", true, true },
        };
        for (const Case& c : cases)
        {
            XmlElement element(c.element);
            bool value = c.before;
            mujoco::readBoolAttribute(element.Get(), "b", value);
            EXPECT_EQ(c.expected, value) << c.element;
        }
    }

    // Each letter takes the next angle, and lower-case turns are multiplied on the right: "xyz"
    // gives qx * qy * qz. That is why the same angles under "zyx" give another result, and why "0
    // 90" with "zy" is a quarter turn about y. For 1 radian about x, the values are sin 0.5 and
    // cos 0.5. An empty sequence overwrites the starting value with the identity.
    TEST(MjcfUtils, EulerAngles)
    {
        struct Case
        {
            const char* angles;
            const char* sequence;
            bool radians;
            Quat expected;
        };
        const Case cases[] = {
            { "90 0 0", "xyz", false, { 0.7071068f, 0, 0, 0.7071068f } },
            { "30 40 50", "xyz", false, { 0.360042f, 0.196628f, 0.463827f, 0.785221f } },
            { "30 40 50", "zyx", false, { 0.303372f, 0.402198f, 0.080805f, 0.860042f } },
            { "1 0 0", "xyz", true, { 0.4794255f, 0, 0, 0.8775826f } },
            { "0 90", "zy", false, { 0, 0.7071068f, 0, 0.7071068f } },
            { "30 40 50", "", false, {} },
        };
        for (const Case& c : cases)
        {
            XmlElement element(std::string("<e euler=\"") + c.angles + "\"/>");
            Quat quat{ 1, 2, 3, 4 };
            mujoco::readEulerAttribute(element.Get(), "euler", quat, c.sequence, c.radians);
            SCOPED_TRACE(std::string(c.angles) + " " + c.sequence);
            ExpectQuat(c.expected, quat);
        }
    }

    TEST(MjcfUtils, AbsentOrientationAttributesChangeNothing)
    {
        XmlElement element("<e/>");
        Quat quat{ 1, 2, 3, 4 };
        mujoco::readEulerAttribute(element.Get(), "euler", quat, "xyz", false);
        mujoco::readZAxisAttribute(element.Get(), "zaxis", quat);
        EXPECT_EQ((Quat{ 1, 2, 3, 4 }), quat);
    }

    // The letter "w" uses up its angle, 30, but adds no turn. What remains is the 90 about x and 0
    // about z, so the result still has unit length.
    TEST(MjcfUtils, UnknownEulerLetterKeepsAUnitQuaternion)
    {
        XmlElement element(R"(<e euler="90 30 0"/>)");
        Quat quat;
        mujoco::readEulerAttribute(element.Get(), "euler", quat, "xwz", false);
        ExpectQuat(Quat{ 0.7071068f, 0, 0, 0.7071068f }, quat);
    }

    // The angles stay in step with the letters: "XYZ" with 30 40 50 is z(50) * y(40) * x(30),
    // which is "zyx" read with 50 40 30. The case of the first letter makes no difference, as
    // there is no earlier turn to go before or after; "XYz" and "xYz" therefore expect the same
    // product.
    TEST(MjcfUtils, UpperCaseEulerLettersTurnAboutTheFixedAxes)
    {
        // Turns about the fixed axes in one order are the turns about the moving
        // axes in the reverse order; a mixed sequence puts each fixed-axis turn
        // before all turns so far.
        const auto read = [](const char* angles, const char* sequence) {
            XmlElement element(std::string("<e euler=\"") + angles + "\"/>");
            Quat quat;
            mujoco::readEulerAttribute(element.Get(), "euler", quat, sequence, false);
            return quat;
        };
        // Builds a single turn by reading one angle with a one-letter sequence, so the expected
        // products rest on the lower-case reading that EulerAngles checks against numbers.
        const auto turn = [&](const char* angle, const char* axis) { return read(angle, axis); };
        struct Case
        {
            const char* sequence;
            Quat expected;
        };
        const Case cases[] = {
            { "XYZ", read("50 40 30", "zyx") },
            { "ZYX", read("50 40 30", "xyz") },
            { "XYz", mujoco::QuatMultiply(mujoco::QuatMultiply(turn("40", "y"), turn("30", "x")), turn("50", "z")) },
            { "xYZ", mujoco::QuatMultiply(mujoco::QuatMultiply(turn("50", "z"), turn("40", "y")), turn("30", "x")) },
            { "xYz", mujoco::QuatMultiply(mujoco::QuatMultiply(turn("40", "y"), turn("30", "x")), turn("50", "z")) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.sequence);
            ExpectQuat(c.expected, read("30 40 50", c.sequence));
        }
    }

    // The third axis follows from x cross y. In "0 2 0 -1 5 0", x becomes (0, 1, 0) and the part
    // of y along it, 5, is taken away, leaving (-1, 0, 0), the same frame as the case before. The
    // half turn has w = 0, so the conversion cannot rely on dividing by w.
    TEST(MjcfUtils, XYAxes)
    {
        struct Case
        {
            const char* axes;
            Quat expected;
        };
        const Case cases[] = {
            { "1 0 0 0 1 0", {} },
            // A quarter turn about z: x onto y.
            { "0 1 0 -1 0 0", { 0, 0, 0.7071068f, 0.7071068f } },
            // y is made square to x and both are made unit first.
            { "0 2 0 -1 5 0", { 0, 0, 0.7071068f, 0.7071068f } },
            // Half a turn about x.
            { "1 0 0 0 -1 0", { 1, 0, 0, 0 } },
        };
        for (const Case& c : cases)
        {
            XmlElement element(std::string("<e xyaxes=\"") + c.axes + "\"/>");
            Quat quat{ 1, 2, 3, 4 };
            SCOPED_TRACE(c.axes);
            EXPECT_TRUE(mujoco::readXYAxesAttribute(element.Get(), "xyaxes", quat));
            ExpectQuat(c.expected, quat);
        }
        // A degenerate frame, or none, leaves the quaternion as it was.
        for (const char* text : { "<e xyaxes=\"0 0 0 0 1 0\"/>", "<e xyaxes=\"1 0 0 2 0 0\"/>", "<e/>" })
        {
            XmlElement element(text);
            Quat quat{ 1, 2, 3, 4 };
            EXPECT_FALSE(mujoco::readXYAxesAttribute(element.Get(), "xyaxes", quat)) << text;
            EXPECT_EQ((Quat{ 1, 2, 3, 4 }), quat) << text;
        }
    }

    // The result is the shortest turn that takes +Z onto the direction, whatever its length. For
    // "1 1 0" the axis is (-1, 1, 0) / sqrt(2) and the angle 90 degrees, hence -0.5, 0.5, 0 and
    // 0.7071068. Numbers left out count as 0, so "1" reads as "1 0 0".
    TEST(MjcfUtils, ZAxis)
    {
        struct Case
        {
            const char* direction;
            Quat expected;
        };
        const Case cases[] = {
            { "1 0 0", { 0, 0.7071068f, 0, 0.7071068f } },
            { "1 1 0", { -0.5f, 0.5f, 0, 0.7071068f } },
            { "0 0 1", {} },
            { "0 0 2", {} },
            { "1", { 0, 0.7071068f, 0, 0.7071068f } },
            // Opposite to +Z: half a turn that does take +Z onto -Z.
            { "0 0 -1", { 1, 0, 0, 0 } },
        };
        for (const Case& c : cases)
        {
            XmlElement element(std::string("<e zaxis=\"") + c.direction + "\"/>");
            Quat quat{ 1, 2, 3, 4 };
            mujoco::readZAxisAttribute(element.Get(), "zaxis", quat);
            SCOPED_TRACE(c.direction);
            ExpectQuat(c.expected, quat);
        }
    }

    // An axis of zero length has no direction, so the reader returns false and leaves the
    // quaternion alone. It still hands back the four numbers as they stand in the text, with 90
    // not converted.
    TEST(MjcfUtils, AnAxisAngleWithoutAnAxisChangesNothing)
    {
        XmlElement element(R"(<e axisangle="0 0 0 90"/>)");
        Quat quat{ 1, 2, 3, 4 };
        std::array<float, 4> asWritten{};
        EXPECT_FALSE(mujoco::readAxisAngleAttribute(element.Get(), "axisangle", quat, false, &asWritten));
        EXPECT_EQ((Quat{ 1, 2, 3, 4 }), quat);
        EXPECT_EQ((std::array<float, 4>{ 0, 0, 0, 90 }), asWritten);
    }

    // The position becomes the midpoint, and the rotation takes +Z onto the segment. In the first
    // case the segment is (1, 1, 2), of length sqrt(6), so the half length is 1.2247449. Capsules
    // and cylinders keep it in size[1]; boxes and ellipsoids copy size[0] into size[1] and keep it
    // in size[2]; a sphere's size does not change.
    TEST(MjcfUtils, FromTo)
    {
        struct Case
        {
            std::int32_t type;
            std::array<float, 6> fromto;
            mujoco::Vec3 pos;
            Quat quat;
            mujoco::Vec3 size;
        };
        const Case cases[] = {
            { mujoco::GeomCapsule, { 1, 2, 3, 2, 3, 5 }, { 1.5f, 2.5f, 4 }, { -0.2141865f, 0.2141865f, 0, 0.9530206f }, { 0.1f, 1.2247449f, 0.3f } },
            { mujoco::GeomCylinder, { 0, 0, 0, 0, 0, 2 }, { 0, 0, 1 }, {}, { 0.1f, 1, 0.3f } },
            { mujoco::GeomBox, { 0, 0, 0, 0, 0, 2 }, { 0, 0, 1 }, {}, { 0.1f, 0.1f, 1 } },
            { mujoco::GeomEllipsoid, { 0, 0, 0, 0, 0, 2 }, { 0, 0, 1 }, {}, { 0.1f, 0.1f, 1 } },
            { mujoco::GeomSphere, { 0, 0, 0, 0, 0, 2 }, { 0, 0, 1 }, {}, { 0.1f, 0.2f, 0.3f } },
            { mujoco::GeomCapsule, { 0, 0, 0, 0, 0, -2 }, { 0, 0, -1 }, { 0, -1, 0, -4.371139e-8f }, { 0.1f, 1, 0.3f } },
            // No length: no direction, and no NaN either.
            { mujoco::GeomCapsule, { 1, 1, 1, 1, 1, 1 }, { 1, 1, 1 }, {}, { 0.1f, 0, 0.3f } },
        };
        for (const Case& c : cases)
        {
            mujoco::MJCFGeom geom;
            geom.type = c.type;
            geom.size = { 0.1f, 0.2f, 0.3f };
            // Position and rotation start with values that no case expects, so each case shows
            // that both are replaced, even when the segment has no length.
            geom.pos = { 9, 9, 9 };
            geom.quat = { 1, 0, 0, 0 };
            geom.fromto = c.fromto;
            mujoco::applyFromTo(geom);
            SCOPED_TRACE(c.type);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(c.pos[i], geom.pos[i], 1e-6f);
                EXPECT_NEAR(c.size[i], geom.size[i], 1e-6f);
            }
            ExpectQuat(c.quat, geom.quat);
        }
    }

    // The first matrix has moment 3 along (1, 1, 0), a frame turned by 45 degrees about z, so the
    // quaternion holds sin 22.5 and cos 22.5 degrees. Moments stay with their axes and are not
    // sorted by size: 4, 5, 6 comes back in that order with the identity. A zero matrix gives zero
    // moments and the identity too.
    TEST(MjcfUtils, DiagonalizeInertia)
    {
        struct Case
        {
            std::array<std::array<float, 3>, 3> matrix;
            mujoco::Vec3 moments;
            Quat quat;
        };
        const Case cases[] = {
            { { { { 2, 1, 0 }, { 1, 2, 0 }, { 0, 0, 1 } } }, { 3, 1, 1 }, { 0, 0, 0.3826834f, 0.9238795f } },
            { { { { 4, 0, 0 }, { 0, 5, 0 }, { 0, 0, 6 } } }, { 4, 5, 6 }, {} },
            { { { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } } }, { 0, 0, 0 }, {} },
        };
        for (const Case& c : cases)
        {
            Quat quat{ 1, 2, 3, 4 };
            const mujoco::Vec3 moments = mujoco::diagonalizeInertia(c.matrix, quat);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(c.moments[i], moments[i], 1e-5f);
            }
            ExpectQuat(c.quat, quat);
        }
    }

    // Rebuilding the matrix avoids fixing the order of the moments or the sign of the axes, either
    // of which may differ between correct answers.
    TEST(MjcfUtils, DiagonalizeInertiaRebuildsAGeneralMatrix)
    {
        // M = R diag R^T must hold for a matrix with every off-diagonal set.
        const std::array<std::array<float, 3>, 3> m{ { { 3.0f, 0.4f, -0.2f }, { 0.4f, 2.0f, 0.3f }, { -0.2f, 0.3f, 1.5f } } };
        Quat q;
        const mujoco::Vec3 d = mujoco::diagonalizeInertia(m, q);
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        // The rotation matrix of a unit quaternion, whose columns are the principal axes. With d
        // on the diagonal, element i, j of the product is the sum over k of r[i][k] * d[k] *
        // r[j][k].
        const float r[3][3] = { { 1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy) },
                                { 2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx) },
                                { 2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy) } };
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                const float rebuilt = r[i][0] * d[0] * r[j][0] + r[i][1] * d[1] * r[j][1] + r[i][2] * d[2] * r[j][2];
                EXPECT_NEAR(m[i][j], rebuilt, 1e-4f) << i << "," << j;
            }
        }
    }

    // Reading stops at the first piece that is not a number, and the values from there on keep
    // what they held: "4 x 6" sets the first and never reaches the 6. Numbers beyond the array's
    // size are ignored.
    TEST(MjcfUtils, NumberListsKeepWhatDoesNotScan)
    {
        struct Case
        {
            const char* element;
            std::array<float, 3> expected;
        };
        const Case cases[] = {
            { R"(<e v="4 5 6"/>)", { 4, 5, 6 } }, { R"(<e v="4"/>)", { 4, 2, 3 } }, { R"(<e v="4 x 6"/>)", { 4, 2, 3 } },
            { R"(<e v="abc"/>)", { 1, 2, 3 } },  { R"(<e v="4 5 6 7"/>)", { 4, 5, 6 } }, { R"(<e/>)", { 1, 2, 3 } },
        };
        for (const Case& c : cases)
        {
            XmlElement element(c.element);
            std::array<float, 3> values{ 1, 2, 3 };
            mujoco::readFloatsAttribute(element.Get(), "v", values);
            EXPECT_EQ(c.expected, values) << c.element;
        }
    }

    TEST(MjcfUtils, PathsInsideFolder)
    {
        MujocoTest::TempFolder folder;
        const std::filesystem::path root = folder.Path() / "model";
        // The model folder must exist before the link can be created in it. The files named in the
        // cases are not created, so the answer does not depend on their existence.
        std::filesystem::create_directories(root / "parts");
        std::filesystem::create_symlink("/etc", root / "escape");
        struct Case
        {
            std::filesystem::path path;
            bool inside;
        };
        // ".." is resolved before comparing, so parts/../arm.xml stays inside while
        // parts/../../secret.xml leaves. Links are followed, which puts escape/passwd under /etc.
        // The folder modelx shares its first letters with model but is a different folder, so
        // comparing the paths as plain text would give the wrong answer.
        const Case cases[] = {
            { root / "parts/arm.xml", true },          { root / "parts/../arm.xml", true }, { root / "../secret.xml", false },
            { root / "parts/../../secret.xml", false }, { root / "escape/passwd", false },  { folder.Path() / "modelx/a.xml", false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.inside, mujoco::isPathInsideFolder(c.path, root)) << c.path;
        }
    }
} // namespace
