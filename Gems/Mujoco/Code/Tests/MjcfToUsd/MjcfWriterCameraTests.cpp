/*
 * Checks how MJCF cameras become Xform prims with custom attributes, both below a body and below
 * the world body. CameraStage does the writing in its constructor: it registers two body prims,
 * then runs the body-camera and world-camera steps, so a test only has to read the finished stage.
 * The tests cover placement, target lookup, attributes that are left out when the model does not
 * give them, and prim names that would clash.
 */
#include "MjcfWriterTestStage.h"
#include "MjcfImporterSteps.h"

#include <pxr/base/gf/matrix.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gtest/gtest.h>

namespace
{
    using MujocoTest::WriterStage;

    //! A stage with the body prims /rootPrim/arm and /rootPrim/base registered.
    struct CameraStage : WriterStage
    {
        // The body prims must be registered before the cameras are written, because a camera's
        // target is looked up among them by body name. Body arm comes first in the text and is
        // therefore bodies.at(0); base exists only as a target. The world camera eye is part of
        // every stage built here.
        explicit CameraStage(const std::string& cameras)
            : WriterStage("<mujoco><worldbody><camera name=\"eye\" pos=\"1 2 3\"/><body name=\"arm\">" + cameras +
                          "</body><body name=\"base\"/></worldbody></mujoco>")
        {
            mujoco::MJCFImporterSteps(Importer()).conversion().bodyPrims["arm"] = Define("/rootPrim/arm");
            mujoco::MJCFImporterSteps(Importer()).conversion().bodyPrims["base"] = Define("/rootPrim/base");
            mujoco::MJCFImporterSteps(Importer()).addBodyCameras(stage, *Importer().model().bodies.at(0), mujoco::MJCFImporterSteps(Importer()).conversion().bodyPrims["arm"]);
            mujoco::MJCFImporterSteps(Importer()).addWorldCameras(stage, "/rootPrim");
        }

        // Reads the raw op, so the pose is relative to the parent prim; no transforms of prims
        // above it are included.
        pxr::GfMatrix4d Transform(const std::string& path) const
        {
            return Get<pxr::GfMatrix4d>(path, "xformOp:transform");
        }
    };

    TEST(MjcfWriterCamera, FixedCamerasGetTheirSettingsAndPlacement)
    {
        // The quat is written w first, so this is a quarter turn about z. The space in the name
        // becomes an underscore in the prim path.
        CameraStage s(R"(<camera name="cam 1" pos="1 0 0" quat="0.7071068 0 0 0.7071068" fovy="30" user="4 5"/>)");
        const std::string path = "/rootPrim/arm/cameras/cam_1";
        ASSERT_TRUE(s.Prim(path).IsValid());
        EXPECT_EQ(pxr::TfToken("Xform"), s.Prim(path).GetTypeName());
        EXPECT_TRUE(s.Get<bool>(path, "mjCamera"));
        EXPECT_EQ(30.0f, s.Get<float>(path, "fovy"));
        EXPECT_EQ((pxr::VtIntArray{ 4, 5 }), s.Get<pxr::VtIntArray>(path, "user"));
        for (const char* absent : { "target", "width", "height", "output" })
        {
            EXPECT_FALSE(s.Has(path, absent)) << absent;
        }
        // A quarter turn about z: the x axis goes onto the y axis.
        const pxr::GfMatrix4d m = s.Transform(path);
        // Transforming a point adds the translation too, so it is taken off again: (1, 0, 0) goes
        // to (1, 1, 0), and less the position (1, 0, 0) that leaves (0, 1, 0).
        const pxr::GfVec3d x = m.Transform(pxr::GfVec3d(1, 0, 0)) - m.ExtractTranslation();
        EXPECT_NEAR(0.0, x[0], 1e-6);
        EXPECT_NEAR(1.0, x[1], 1e-6);
        EXPECT_EQ(pxr::GfVec3d(1, 0, 0), m.ExtractTranslation());

        // USD ignores an xform op that is missing from xformOpOrder, so the attribute alone would
        // not place the camera.
        const pxr::VtTokenArray order = s.Get<pxr::VtTokenArray>(path, "xformOpOrder");
        EXPECT_EQ((pxr::VtTokenArray{ pxr::TfToken("xformOp:transform") }), order);

        // World cameras stand below the root's world body.
        EXPECT_TRUE(s.Get<bool>("/rootPrim/worldBody/cameras/eye", "mjCamera"));
        EXPECT_EQ(pxr::GfVec3d(1, 2, 3), s.Transform("/rootPrim/worldBody/cameras/eye").ExtractTranslation());
    }

    TEST(MjcfWriterCamera, TargetsAndImageAttributes)
    {
        CameraStage s(R"(<camera name="t" mode="targetbody" target="base" resolution="640 480" output="rgb depth"/>
            <camera name="lost" mode="targetbodycom" target="nowhere" resolution="640 480"/>
            <camera name="bare" mode="track" pos="1 2 3" fovy="30"/>)");
        // The target is stored as the path of the body's prim, not as the body name from the
        // model.
        EXPECT_EQ("/rootPrim/base", s.Get<std::string>("/rootPrim/arm/cameras/t", "target"));
        EXPECT_EQ(640, s.Get<int>("/rootPrim/arm/cameras/t", "width"));
        EXPECT_EQ(480, s.Get<int>("/rootPrim/arm/cameras/t", "height"));
        // The output words are folded into one integer; rgb and depth together give 3.
        EXPECT_EQ(3, s.Get<int>("/rootPrim/arm/cameras/t", "output"));

        EXPECT_EQ("", s.Get<std::string>("/rootPrim/arm/cameras/lost", "target"));
        EXPECT_FALSE(s.Has("/rootPrim/arm/cameras/lost", "output"));
        // Looking up an unknown target leaves an entry under its name. A key in bodyPrims is
        // therefore no proof that the body has a prim.
        EXPECT_EQ(1u, s.Importer().conversion().bodyPrims.count("nowhere"));

        // A camera that follows its own body names no target, and keeps its pose and settings.
        ASSERT_TRUE(s.Prim("/rootPrim/arm/cameras/bare").IsValid());
        EXPECT_FALSE(s.Has("/rootPrim/arm/cameras/bare", "target"));
        EXPECT_EQ(30.0f, s.Get<float>("/rootPrim/arm/cameras/bare", "fovy"));
        EXPECT_EQ(pxr::GfVec3d(1, 2, 3), s.Transform("/rootPrim/arm/cameras/bare").ExtractTranslation());
    }

    // Both "a b" and "a-b" normalise to a_b. The later one gets the suffix _1 and keeps its
    // written name as the displayName metadata; a camera without a name gets a prim whose name
    // starts with an underscore.
    TEST(MjcfWriterCamera, NamesThatNormaliseAlikeKeepAPrimEach)
    {
        CameraStage s(R"(<camera name="a b" fovy="10"/><camera name="a-b" fovy="20"/><camera/>)");
        const auto children = s.Prim("/rootPrim/arm/cameras").GetChildrenNames();
        ASSERT_EQ(3u, children.size());
        EXPECT_EQ(10.0f, s.Get<float>("/rootPrim/arm/cameras/a_b", "fovy"));
        EXPECT_EQ(20.0f, s.Get<float>("/rootPrim/arm/cameras/a_b_1", "fovy"));
        EXPECT_EQ('_', children[2].GetString()[0]);
        pxr::VtValue shown;
        s.Prim("/rootPrim/arm/cameras/a_b_1").GetMetadata(pxr::TfToken("displayName"), &shown);
        EXPECT_EQ("a-b", shown.GetWithDefault<std::string>());
        // The first camera carries one op only, its own; the second was not written on top of it.
        EXPECT_EQ(1u, s.Get<pxr::VtTokenArray>("/rootPrim/arm/cameras/a_b", "xformOpOrder").size());
    }
} // namespace
