/*
 * Checks how MJCF camera elements become MJCFCamera values, and how attribute arrays and model
 * file paths are read. Most camera tests hand a single element straight to LoadCamera, through
 * ReadCamera or an ElementReader, while those on bodies and default classes parse a whole model.
 * Tables of cases pair attribute text with the expected fields and, where input is rejected or
 * adjusted, the exact messages. A trace has to exist before the load whose messages it records. A
 * quat attribute is written w x y z, but the expected Quat values list x y z w.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    using mujoco::MJCFCamera;
    using mujoco::Quat;
    using MujocoTest::XmlElement;

    // Loads one camera named c on construction and keeps both the result and the messages, so a
    // test can check them together. If LoadCamera throws, the exception leaves the constructor and
    // there is no object to inspect.
    struct ReadCamera
    {
        // Members are constructed before the constructor body runs, so the trace is already
        // recording when LoadCamera reports something.
        VqTest::RecordingTrace trace;
        MJCFCamera camera;
        explicit ReadCamera(const std::string& attributes)
        {
            // The attributes are pasted in as raw XML text, so a case can give any combination of
            // them. The fixed name is what the expected messages quote.
            XmlElement element("<camera name=\"c\" " + attributes + "/>");
            MujocoTest::ElementReader read;
            mujoco::LoadCamera(element.Get(), camera, read.reader);
        }
        // Joins each report into kind, colon and text, in the order recorded, so one vector
        // comparison covers severity, wording, order and the absence of extra messages. A report
        // from another window fails the test but is still returned.
        std::vector<std::string> Messages() const
        {
            std::vector<std::string> messages;
            for (const auto& report : trace.Reports())
            {
                EXPECT_EQ("MjcfParser", report.m_window);
                messages.push_back(report.m_kind + ": " + report.m_message);
            }
            return messages;
        }
    };

    TEST(MjcfReaderCamera, NumbersInMessagesHaveADecimalPointWhateverTheLocale)
    {
        // The locale must be in force before the reads below, because number parsing and
        // formatting in the C library follow it. Under a decimal comma, 0.024 could otherwise stop
        // at the 0 when parsed, or be printed as 0,024000.
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* attributes;
            float fovy;
            std::string message;
        };
        // Fractions are used on purpose: whole numbers such as 200 would parse alike under either
        // locale. The fovy values also show what each message leaves behind: a rejected sensorsize
        // keeps 50, and -0.05 is raised to 0.1.
        const Case cases[] = {
            { R"(sensorsize="0 0.024")", 50.0f, "error: Camera 'c' sensorsize must be positive (got 0.000000 0.024000), ignored." },
            { R"(sensorsize="-1.5 2.25")", 50.0f, "error: Camera 'c' sensorsize must be positive (got -1.500000 2.250000), ignored." },
            { R"(focal="0.05 0.05" fovy="42.5")", 42.5f, "error: Camera 'c' focal/focalpixel require sensorsize, using default fovy=42.5." },
            { R"(fovy="200.5")", 180.0f, "warning: Camera 'c' fovy (200.500000) out of range (0, 180], clamped to 180.000000." },
            { R"(fovy="-0.05")", 0.1f, "warning: Camera 'c' fovy (-0.050000) out of range (0, 180], clamped to 0.100000." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ReadCamera read(c.attributes);
            EXPECT_EQ(c.fovy, read.camera.fovy);
            EXPECT_EQ(std::vector<std::string>{ c.message }, read.Messages());
        }
    }

    TEST(MjcfReaderCamera, DefaultsAndPlainAttributes)
    {
        ReadCamera read(R"(pos="1 2 3" quat="0 0 0 1" mode="targetbody" target="base" user="1 2 3")");
        const MJCFCamera& camera = read.camera;
        EXPECT_EQ("c", camera.name);
        EXPECT_EQ((mujoco::Vec3{ 1, 2, 3 }), camera.pos);
        // The attribute's last number is z, so 0 0 0 1 in the order w x y z becomes z = 1 and w =
        // 0 here.
        EXPECT_EQ((Quat{ 0, 0, 1, 0 }), camera.quat);
        EXPECT_EQ(mujoco::CameraTargetBody, camera.mode);
        EXPECT_EQ("base", camera.target);
        EXPECT_EQ((std::vector<std::int32_t>{ 1, 2, 3 }), camera.user);
        EXPECT_EQ(50.0f, camera.fovy);
        // None of these attributes was given, so each has to stay unset instead of holding a
        // made-up default.
        EXPECT_FALSE(camera.width || camera.height || camera.output || camera.sensorHeight);
        EXPECT_TRUE(read.Messages().empty());

        // The written identity has to equal a default-constructed Quat, which pins the default to
        // no rotation.
        EXPECT_EQ(Quat{}, ReadCamera(R"(quat="1 0 0 0")").camera.quat);
        // An unknown mode falls back to the fixed camera.
        EXPECT_EQ(mujoco::CameraFixed, ReadCamera(R"(mode="orbit")").camera.mode);
        // The list ends at the first entry that is not a number: 1 is kept, and the 3 after the x
        // is not picked up.
        EXPECT_EQ((std::vector<std::int32_t>{ 1 }), ReadCamera(R"(user="1 x 3")").camera.user);
    }

    TEST(MjcfReaderCamera, ImageSettingsAndTheirChecks)
    {
        struct Case
        {
            const char* attributes;
            std::optional<std::int32_t> width, height, output;
            std::optional<float> sensorHeight;
            std::vector<std::string> messages;
        };
        // A resolution is cut to whole numbers, so 640.9 gives 640, and is dropped as a pair: 640
        // 0 leaves the width unset too. A single number is ignored without a message, and 1e12,
        // too large for 32 bits, is reported as 0. Output keywords combine as bits: rgb and depth
        // give 3, normal and segmentation 24, and an unknown word is skipped while the others
        // still count. The sensor height is the second number of sensorsize.
        const Case cases[] = {
            { R"(resolution="640.9 480.2")", 640, 480, {}, {}, {} },
            { R"(resolution="640 0")", {}, {}, {}, {}, { "error: Camera 'c' resolution must be positive integers (got 640 0), using default." } },
            { R"(resolution="640")", {}, {}, {}, {}, {} },
            { R"(resolution="1e12 5")", {}, {}, {}, {}, { "error: Camera 'c' resolution must be positive integers (got 0 5), using default." } },
            { R"(output="rgb depth foo")", {}, {}, 3, {}, { "warning: Camera 'c' output unknown keyword 'foo', ignored." } },
            { R"(output="normal  segmentation")", {}, {}, 24, {}, {} },
            { R"(output="foo")", {}, {}, {}, {}, { "warning: Camera 'c' output unknown keyword 'foo', ignored." } },
            { R"(sensorsize="0.036 0.024")", {}, {}, {}, 0.024f, {} },
            { R"(sensorsize="0 0.024")", {}, {}, {}, {}, { "error: Camera 'c' sensorsize must be positive (got 0.000000 0.024000), ignored." } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ReadCamera read(c.attributes);
            EXPECT_EQ(c.width, read.camera.width);
            EXPECT_EQ(c.height, read.camera.height);
            EXPECT_EQ(c.output, read.camera.output);
            EXPECT_EQ(c.sensorHeight, read.camera.sensorHeight);
            EXPECT_EQ(c.messages, read.Messages());
        }
    }

    TEST(MjcfReaderCamera, FieldOfViewFromFocalLengthsAndItsRange)
    {
        // Converts to float because fovy is one; the comparison below allows a thousandth of a
        // degree for rounding.
        const auto degrees = [](double radians) { return static_cast<float>(radians * 180.0 / 3.14159265358979); };
        struct Case
        {
            const char* attributes;
            float fovy;
            std::vector<std::string> messages;
        };
        // The angle is 2 * atan(half height / focal length). For a sensor 0.024 high and a focal
        // length of 0.05 that is 2 * atan(0.24), about 26.99 degrees. The vertical focal length is
        // used, and the horizontal one replaces it when it is 0. Pixel focal lengths are set
        // against the image height instead, so 480 rows at 500 give 2 * atan(0.48), about 51.28
        // degrees; without a resolution the result is the one for 480 rows. Two zeros count as no
        // focal length, so fovy stands and nothing is reported. The upper bound 180 is itself
        // allowed.
        const Case cases[] = {
            { R"(focal="0.05 0" sensorsize="0.036 0.024")", degrees(2 * std::atan(0.012 / 0.05)), {} },
            { R"(focal="0.04 0.05" sensorsize="0.036 0.024")", degrees(2 * std::atan(0.012 / 0.05)), {} },
            { R"(focalpixel="500 500" resolution="640 480" sensorsize="1 1")", degrees(2 * std::atan(240.0 / 500)), {} },
            { R"(focalpixel="500 0" resolution="640 960" sensorsize="1 1")", degrees(2 * std::atan(480.0 / 500)), {} },
            { R"(focalpixel="500 500" sensorsize="1 1")", degrees(2 * std::atan(240.0 / 500)), {} },
            { R"(focalpixel="500 500" fovy="30")", 30.0f, { "error: Camera 'c' focal/focalpixel require sensorsize, using default fovy=30.0." } },
            { R"(focal="0 0" fovy="30")", 30.0f, {} },
            { R"(fovy="200")", 180.0f, { "warning: Camera 'c' fovy (200.000000) out of range (0, 180], clamped to 180.000000." } },
            { R"(fovy="0")", 0.1f, { "warning: Camera 'c' fovy (0.000000) out of range (0, 180], clamped to 0.100000." } },
            { R"(fovy="-5")", 0.1f, { "warning: Camera 'c' fovy (-5.000000) out of range (0, 180], clamped to 0.100000." } },
            { R"(fovy="180")", 180.0f, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ReadCamera read(c.attributes);
            EXPECT_NEAR(c.fovy, read.camera.fovy, 1e-3f);
            EXPECT_EQ(c.messages, read.Messages());
        }
        // No clamp makes a NaN a field of view: the reader refuses it.
        EXPECT_THROW(ReadCamera(R"(fovy="nan")"), mujoco::MJCFError);
    }

    TEST(MjcfReaderCamera, CamerasOfBodiesAndTheWorld)
    {
        MujocoTest::ParsedModel model(R"(<mujoco><worldbody><camera name="eye"/><camera name="top"/>
            <body><camera name="a"/><camera fovy="20"/><body><camera/></body></body></worldbody></mujoco>)");
        // Stops the test if the count is wrong, because the next line indexes the second camera.
        ASSERT_EQ(2u, model.importer.model().worldBody.cameras.size());
        EXPECT_EQ("top", model.importer.model().worldBody.cameras[1]->name);
        // The outer body is the first entry of bodies, and the inner one is reached through its
        // children. Each camera has to land on the element that directly encloses it, not on the
        // world or an outer body.
        const auto& body = *model.importer.model().bodies.at(0);
        ASSERT_EQ(2u, body.cameras.size());
        EXPECT_EQ(20.0f, body.cameras[1]->fovy);
        EXPECT_EQ(1u, body.children.at(0)->cameras.size());
    }

    TEST(MjcfReaderAttributeLists, ArraysSplitAtSpacesOnly)
    {
        // Separates three outcomes: the array was read, it was passed over with a false return, or
        // it was refused with an exception.
        struct Case
        {
            const char* value;
            std::size_t count;
            bool read;
            std::vector<double> values;
            bool refused = false;
        };
        // A text with too few parts returns false: 1,2 holds no space and so is a single part.
        // With enough parts, one that begins as a number and goes on with other characters throws,
        // as 2,5 does, whereas x, which has no number at all, only returns false. Surplus numbers
        // are ignored, so 1 2 3 fills two places. Asking for sixteen returns false even though
        // sixteen are present.
        const Case cases[] = {
            { "1,2", 2, false, { 9, 9 } },
            { "1 2 3", 2, true, { 1, 2 } },
            { "   1    2", 2, true, { 1, 2 } },
            { "1\t2", 2, false, { 9, 9 } },
            // The prefix "1" of "1x" is no value the model gives.
            { "1x 2.5y", 2, false, { 9, 9 }, true },
            { "1 2,5", 2, false, { 9, 9 }, true },
            { "1 x", 2, false, { 9, 9 } },
            { "1", 2, false, { 9, 9 } },
            { "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", 16, false, std::vector<double>(16, 9) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.value);
            XmlElement element(std::string("<e a=\"") + c.value + "\"/>");
            // Nine is a marker that no case would store in these places, so a failed read that had
            // written part of the array would show up in the comparison below.
            std::vector<double> values(c.count, 9.0);
            bool read = false;
            bool refused = false;
            try
            {
                read = mujoco::readAttributeArray(element.Get(), "a", c.count, values.data());
            }
            catch (const mujoco::MJCFError&)
            {
                refused = true;
            }
            // Both flags are compared in each case, so a plain false return cannot pass for an
            // exception or the other way round.
            EXPECT_EQ(c.read, read);
            EXPECT_EQ(c.refused, refused);
            EXPECT_EQ(c.values, values);
        }
        XmlElement missing("<e/>");
        double value = 9.0;
        EXPECT_FALSE(mujoco::readAttributeArray(missing.Get(), "a", 1, &value));
    }

    TEST(MjcfReaderAttributeLists, ModelFilePaths)
    {
        EXPECT_EQ(std::filesystem::path(), mujoco::resolveModelFilePath("/m/model.xml", "meshes", ""));
        // Paths compare element by element, so the expected value matches only if the dot has been
        // removed. An absolute file name ignores both the model's folder and the mesh folder.
        EXPECT_EQ(std::filesystem::path("/abs/skin.obj"), mujoco::resolveModelFilePath("/m/model.xml", "meshes", "/abs/./skin.obj"));
        // A relative name is appended to the model's folder and the mesh folder, and parts/.. then
        // cancels out, leaving /m/meshes/skin.obj.
        EXPECT_EQ(std::filesystem::path("/m/meshes/skin.obj"), mujoco::resolveModelFilePath("/m/model.xml", "meshes", "parts/../skin.obj"));
        EXPECT_EQ(std::filesystem::path("/m/skin.obj"), mujoco::resolveModelFilePath("/m/model.xml", "", "skin.obj"));
    }
    TEST(MjcfReaderCamera, EveryOrientationForm)
    {
        // Each form gives the quarter turn about z that the quaternion states;
        // MuJoCo makes a quaternion unit before it turns the camera by it.
        const Quat quarter{ 0, 0, 0.70710677f, 0.70710677f };
        // Setting angle to true makes the reader take angles as radians; the default compiler
        // settings take degrees, as the cases with 90 show.
        mujoco::MJCFCompiler radians;
        radians.angle = true;
        // Capital letters ask for turns about the fixed axes, small ones about axes that move
        // along. With a single turn about z both give the same result, so this checks that the
        // capitals are accepted, not the order of composition.
        mujoco::MJCFCompiler fixedAxes;
        fixedAxes.eulerseq = "XYZ";
        struct Case
        {
            const char* attributes;
            mujoco::MJCFCompiler compiler;
        };
        // Vectors that are not of unit length are included: quat 2 0 0 2 has length 2.828 and
        // scales to 0.7071 in w and z, and the axis 0 0 2 must turn as far as 0 0 1. For xyaxes, x
        // goes to +y and y to -x, which is the same quarter turn.
        const Case cases[] = {
            { R"(quat="2 0 0 2")", {} },
            { R"(xyaxes="0 1 0 -1 0 0")", {} },
            { R"(euler="0 0 90")", {} },
            { R"(euler="0 0 1.5707964")", radians },
            { R"(euler="0 0 90")", fixedAxes },
            { R"(axisangle="0 0 1 90")", {} },
            { R"(axisangle="0 0 2 1.5707964")", radians },
        };
        for (const Case& c : cases)
        {
            XmlElement element(std::string("<camera ") + c.attributes + "/>");
            MJCFCamera camera;
            MujocoTest::ElementReader read;
            // Angle unit and euler sequence come from the model's compiler settings, so they have
            // to be in place before the camera is loaded.
            read.model.compiler = c.compiler;
            mujoco::LoadCamera(element.Get(), camera, read.reader);
            SCOPED_TRACE(c.attributes);
            // A quaternion and its negative describe the same rotation, but comparing components
            // also fixes the sign: z and w must both come out positive.
            EXPECT_NEAR(quarter.x, camera.quat.x, 1e-6f);
            EXPECT_NEAR(quarter.y, camera.quat.y, 1e-6f);
            EXPECT_NEAR(quarter.z, camera.quat.z, 1e-6f);
            EXPECT_NEAR(quarter.w, camera.quat.w, 1e-6f);
        }
        // zaxis turns +z onto the direction: the camera then looks along -x.
        XmlElement element(R"(<camera zaxis="1 0 0"/>)");
        MJCFCamera camera;
        MujocoTest::ElementReader read;
        mujoco::LoadCamera(element.Get(), camera, read.reader);
        // Rotating +z tests the effect of the quaternion, so the test does not depend on which of
        // the many rotations with that effect was chosen.
        const mujoco::Vec3 z = mujoco::QuatRotate(camera.quat, mujoco::Vec3{ 0, 0, 1 });
        EXPECT_NEAR(1.0f, z[0], 1e-6f);
        EXPECT_NEAR(0.0f, z[2], 1e-6f);
    }
} // namespace

namespace
{
    // The camera of a default class, childclass included, as MuJoCo 3 compiles
    // these cameras: its orientation given in another form than quat wins over
    // the camera's own quat.
    TEST(MjcfReaderCamera, ClassesGiveCamerasTheirDefaults)
    {
        // Nested classes inherit from the outer default, so class quat also carries euler 0 90 0.
        // The body's childclass applies to its cameras that name no class; ownPos names main and
        // so leaves the zaxis class.
        MujocoTest::ParsedModel model(R"(<mujoco>
  <default><camera pos="1 2 3" fovy="30" mode="track" euler="0 90 0"/>
    <default class="quat"><camera quat="0 0 0 1"/></default>
    <default class="zaxis"><camera zaxis="0 1 0"/></default>
  </default>
  <worldbody>
    <camera name="fromMain"/>
    <camera name="ownQuat" quat="0 1 0 0"/>
    <camera name="classQuat" class="quat"/>
    <camera name="ownEuler" class="quat" euler="90 0 0"/>
    <body name="b" childclass="zaxis"><geom size="0.1"/>
      <camera name="childclass"/>
      <camera name="childclassOwnQuat" quat="0 1 0 0"/>
      <camera name="ownPos" pos="0 0 1" class="main" fovy="45"/>
    </body>
  </worldbody>
</mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        // Sine and cosine of 45 degrees, the half angle of the quarter turns expected below.
        constexpr float h = 0.70710677f;
        struct Case
        {
            const char* name;
            Quat quat; //!< x y z w
            mujoco::Vec3 pos;
            float fovy;
        };
        // The euler of the outer default is a quarter turn about y, and it beats the quat of
        // ownQuat and of class quat alike. An own euler replaces it: 90 0 0 turns about x. In
        // class zaxis the direction 0 1 0 takes over, and bringing +z onto +y is a turn of -90
        // degrees about x, hence -h. Position and fovy are inherited one by one, so ownPos changes
        // both and still keeps the orientation.
        const Case cases[] = {
            { "fromMain", { 0, h, 0, h }, { 1, 2, 3 }, 30 },        { "ownQuat", { 0, h, 0, h }, { 1, 2, 3 }, 30 },
            { "classQuat", { 0, h, 0, h }, { 1, 2, 3 }, 30 },       { "ownEuler", { h, 0, 0, h }, { 1, 2, 3 }, 30 },
            { "childclass", { -h, 0, 0, h }, { 1, 2, 3 }, 30 },     { "childclassOwnQuat", { -h, 0, 0, h }, { 1, 2, 3 }, 30 },
            { "ownPos", { 0, h, 0, h }, { 0, 0, 1 }, 45 },
        };
        // World cameras come first, then those of the body, the same order as the table, because
        // the loop below pairs the two by index.
        std::vector<const MJCFCamera*> cameras;
        for (const auto& camera : model.importer.model().worldBody.cameras)
        {
            cameras.push_back(camera.get());
        }
        for (const auto& camera : model.importer.model().bodies.at(0)->cameras)
        {
            cameras.push_back(camera.get());
        }
        ASSERT_EQ(std::size(cases), cameras.size());
        for (std::size_t i = 0; i < cameras.size(); ++i)
        {
            const Case& c = cases[i];
            const MJCFCamera& camera = *cameras[i];
            SCOPED_TRACE(c.name);
            // Also guards the pairing by index: a camera read out of order fails here by name.
            EXPECT_EQ(c.name, camera.name);
            EXPECT_NEAR(c.quat.x, camera.quat.x, 1e-6f);
            EXPECT_NEAR(c.quat.y, camera.quat.y, 1e-6f);
            EXPECT_NEAR(c.quat.z, camera.quat.z, 1e-6f);
            EXPECT_NEAR(c.quat.w, camera.quat.w, 1e-6f);
            EXPECT_EQ(c.pos, camera.pos);
            EXPECT_EQ(c.fovy, camera.fovy);
            // The mode is set only in the outer default, so it has to reach the cameras of both
            // nested classes as well.
            EXPECT_EQ(mujoco::CameraTrack, camera.mode);
        }
    }
} // namespace
