/*
 * Checks what converting a parsed MJCF model leaves on a USD stage. Most tests hand inline MJCF to
 * ConvertedModel and then query the stage by prim path. Those that need a say in when or onto what
 * the conversion runs build a ParsedModel, give it a stage through MJCFImporterSteps and call
 * ConvertToUsdStage themselves. World geoms are looked up below RootPrim/worldBody and a top-level
 * body at its name twice over, as in RootPrim/b/b, while actuators, tendons, equalities, sensors
 * and keyframes sit at the stage's root. The importer's conversion() records are compared with the
 * stage too, since they tie MJCF names to the prims or files made for them.
 */
#include "MjcfStageTestModel.h"
#include "MjcfImporterSteps.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdPhysics/articulationRootAPI.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
    using MujocoTest::ConvertedModel;
    using MujocoTest::RootPrim;

    // Binary mode keeps the bytes as they lie on disk, without line end translation. A file that
    // cannot be opened gives an empty string rather than an exception, so a missing copy shows up
    // as a failed comparison with the expected text.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TEST(MjcfConvertStage, RootAndWorldBodyLayout)
    {
        // Even a model without any elements gets its root prim and its world body.
        const ConvertedModel model("<mujoco/>");
        EXPECT_TRUE(model.converted);
        EXPECT_EQ(pxr::SdfPath(RootPrim), model.stage->GetDefaultPrim().GetPath());
        EXPECT_TRUE(model.Prim(RootPrim).IsA<pxr::UsdGeomXform>());
        const pxr::UsdPrim world = model.Prim(RootPrim + "/worldBody");
        ASSERT_TRUE(world.IsValid());
        EXPECT_TRUE(world.IsA<pxr::UsdGeomXform>());
        EXPECT_TRUE(world.HasAPI(pxr::UsdPhysicsArticulationRootAPI::GetSchemaName()));
        EXPECT_EQ(pxr::TfToken("Z"), pxr::UsdGeomGetStageUpAxis(model.stage));
        EXPECT_EQ(1.0, pxr::UsdGeomGetStageMetersPerUnit(model.stage));
        // These records have their place at the stage's root, not below RootPrim, and a model
        // without such elements gets no empty parents for them. ModelWideRecordsReachTheStage
        // looks in the same places for a model that has them.
        for (const char* absent : { "/keyframe", "/sensor", "/actuators", "/tendons", "/equalities" })
        {
            EXPECT_FALSE(model.Prim(absent).IsValid()) << absent;
        }
    }

    TEST(MjcfConvertStage, RootIsDefaultPrimOnlyWhenAsked)
    {
        ImportConfig config;
        // The setting touches only the stage's default prim entry: the root prim itself is still
        // written at the same path.
        config.root_as_default_prim = false;
        const ConvertedModel model("<mujoco/>", config);
        EXPECT_TRUE(model.Prim(RootPrim).IsValid());
        EXPECT_FALSE(model.stage->HasDefaultPrim());
    }

    TEST(MjcfConvertStage, ExpiredStageIsAFailure)
    {
        // The model is valid and has a geom to write, so a false result below comes from the stage
        // and not from the reading.
        MujocoTest::ParsedModel parsed("<mujoco><worldbody><body><geom size='1'/></body></worldbody></mujoco>");
        {
            // The test's own strong reference ends with this inner scope. The importer must not
            // keep the stage alive by itself, or the conversion below would find a stage and
            // succeed.
            const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
            mujoco::MJCFImporterSteps(parsed.importer).setStage(stage);
        }
        EXPECT_FALSE(parsed.importer.ConvertToUsdStage(RootPrim));
    }

    //! The stage's text, to see that a call wrote nothing.
    std::string StageText(const pxr::UsdStageRefPtr& stage)
    {
        // ExportToString writes the composed stage as text, so two equal results before and after
        // a call mean that the call changed no prim, attribute or metadata.
        std::string text;
        stage->ExportToString(&text);
        return text;
    }

    // One object writes its model once: a second run, or one after a run that
    // stopped part way, would write a second copy of the model beside the first.
    TEST(MjcfConvertStage, AModelObjectConvertsOnce)
    {
        MujocoTest::ParsedModel parsed(R"(<mujoco><worldbody><body name="b"><geom name="g" size="1"/></body></worldbody></mujoco>)");
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        mujoco::MJCFImporterSteps(parsed.importer).setStage(stage);
        ASSERT_TRUE(parsed.importer.ConvertToUsdStage(RootPrim));
        // Taken right after the first run, as the state that the refused second run must leave
        // untouched.
        const std::string first = StageText(stage);
        // Without this check two empty texts would compare equal and prove nothing.
        ASSERT_TRUE(stage->GetPrimAtPath(pxr::SdfPath(RootPrim + "/b")).IsValid());
        EXPECT_FALSE(parsed.importer.ConvertToUsdStage(RootPrim));
        EXPECT_EQ(first, StageText(stage));

        // The second half of the test covers a run that is broken off: 200 unnamed geoms on one
        // body give it plenty to write.
        std::string geoms;
        for (int i = 0; i < 200; ++i)
        {
            geoms += "<geom size=\"1\"/>";
        }
        // Built without a model, so that the stop request can be installed before Parse is called.
        MujocoTest::ParsedModel stopped;
        bool stop = false;
        // The callback holds the flag by reference. It is false while the model is read, so the
        // reading completes, and the same callback can later stop the conversion.
        stopped.importer.setStopRequest([&stop]() { return stop; });
        stopped.Parse("<mujoco><worldbody><body name=\"b\">" + geoms + "</body></worldbody></mujoco>");
        ASSERT_TRUE(stopped.importer.parsed());
        const pxr::UsdStageRefPtr half = pxr::UsdStage::CreateInMemory();
        mujoco::MJCFImporterSteps(stopped.importer).setStage(half);
        // Raised only after the model has been read and the stage set, so that it is the
        // conversion that gets stopped.
        stop = true;
        // A stop is reported by an exception, unlike the refusal of a second run, which returns
        // false.
        EXPECT_THROW(stopped.importer.ConvertToUsdStage(RootPrim), mujoco::MJCFError);
        // Whatever the broken run had written by then; the text need not be empty.
        const std::string left = StageText(half);
        // Lowered again so that the false below is due to the earlier attempt: with the flag still
        // raised, the call could end in a stop instead of a refusal.
        stop = false;
        EXPECT_FALSE(stopped.importer.ConvertToUsdStage(RootPrim));
        EXPECT_EQ(left, StageText(half));
    }

    TEST(MjcfConvertStage, AModelNotReadIsNotWritten)
    {
        ImportConfig config;
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        // The importer gets a stage and a config but no MJCF. Converting must then report false
        // and leave not even the root prim behind.
        mujoco::MJCFImporter importer(stage, config);
        EXPECT_FALSE(importer.ConvertToUsdStage(RootPrim));
        EXPECT_FALSE(stage->GetPrimAtPath(pxr::SdfPath(RootPrim)).IsValid());
    }

    TEST(MjcfConvertStage, WorldGeomsAreUniqueKinematicBodies)
    {
        // Three geoms share one name, and the fourth has a dot, which a prim name cannot hold and
        // which becomes an underscore.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <geom name="box" type="box" size="1 1 1"/><geom name="box" type="box" size="1 1 1"/>
            <geom name="box" type="box" size="1 1 1"/><geom name="floor.1" type="plane" size="1 1 1"/>
            </worldbody></mujoco>)");
        // The first geom keeps its name and the repeats count up from it: box, box_1, box_2. The
        // name floor_1 comes from floor.1 and not from numbering.
        for (const char* name : { "box", "box_1", "box_2", "floor_1" })
        {
            const std::string path = RootPrim + "/worldBody/" + name;
            const pxr::UsdPrim prim = model.Prim(path);
            ASSERT_TRUE(prim.IsValid()) << path;
            EXPECT_TRUE(prim.IsA<pxr::UsdGeomXform>());
            EXPECT_TRUE(prim.HasAPI(pxr::UsdPhysicsRigidBodyAPI::GetSchemaName()));
            // World geoms do not move, so their rigid bodies are kinematic: the simulation takes
            // their pose as given instead of letting them fall.
            EXPECT_TRUE(model.Get<bool>(path, "physics:kinematicEnabled"));
        }
        // A box_3 would mean one prim too many. A box_1_1 would mean that the third geom was
        // numbered from the second one's finished name instead of from its own name, box.
        EXPECT_FALSE(model.Prim(RootPrim + "/worldBody/box_3").IsValid());
        EXPECT_FALSE(model.Prim(RootPrim + "/worldBody/box_1_1").IsValid());
    }

    TEST(MjcfConvertStage, GeomsCollideOrShowWithTheirLook)
    {
        // One nonzero mask is enough to collide: wall has conaffinity 2 alone and counts as a
        // collider, while ghost and skin have both masks at zero. As for looks, ghost, wall and
        // arm give neither colour nor material and still get one, painted gets its material's, and
        // grey and skin with their rgba of 0.2 and undefined with its unknown material get none.
        const ConvertedModel model(R"(<mujoco><asset><material name="red" rgba="1 0 0 1"/></asset><worldbody>
            <geom name="ghost" contype="0" conaffinity="0" size="1"/><geom name="wall" contype="0" conaffinity="2" size="1"/>
            <geom name="grey" rgba="0.2 0.2 0.2 1" size="1"/><geom name="undefined" material="none" size="1"/>
            <geom name="painted" material="red" size="1"/>
            <body name="b"><geom name="arm" size="1"/><geom name="skin" contype="0" conaffinity="0" rgba="0.2 0.2 0.2 1" size="1"/></body>
            </worldbody></mujoco>)");
        struct Case
        {
            // Full path of the shape. The suffix _col or _vis is part of the expectation: a wrong
            // role gives another path, and the lookup fails.
            std::string shape;
            bool collides;
            // True when the shape itself has a material bound.
            bool hasLook;
        };
        const std::string world = RootPrim + "/worldBody/";
        const Case cases[] = {
            { world + "ghost/ghost_vis", false, true },     { world + "wall/wall_col", true, true },
            { world + "grey/grey_col", true, false },       { world + "undefined/undefined_col", true, false },
            { world + "painted/painted_col", true, true },  { RootPrim + "/b/b/arm_col", true, true },
            { RootPrim + "/b/b/skin_vis", false, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.shape);
            const pxr::UsdPrim shape = model.Prim(c.shape);
            ASSERT_TRUE(shape.IsValid());
            pxr::SdfPathVector looks;
            // Reads the binding on the shape alone. A material bound to a parent and inherited
            // from there would not be counted.
            pxr::UsdShadeMaterialBindingAPI(shape).GetDirectBindingRel().GetTargets(&looks);
            EXPECT_EQ(c.hasLook, !looks.empty());
            // Both suffixes are four characters long, so cutting four gives the geom's name:
            // ghost_vis becomes ghost and wall_col becomes wall. That name is the key of
            // collisionPrimPaths.
            const std::string geom = pxr::SdfPath(c.shape).GetName().substr(0, pxr::SdfPath(c.shape).GetName().size() - 4);
            const auto& recorded = model.parsed.importer.conversion().collisionPrimPaths;
            // A geom that is only shown must be missing from the record altogether, not be listed
            // with an empty path.
            EXPECT_EQ(c.collides, recorded.count(geom) == 1);
            // Only colliders have an entry, and at() throws for a missing key, so the path is
            // compared for them alone. For wall_col it is worldBody/wall, for arm_col it is b/b.
            if (c.collides)
            {
                // A world geom's shape hangs below its own Xform, a body geom's below the body.
                EXPECT_EQ(pxr::SdfPath(c.shape).GetParentPath().GetString(), recorded.at(geom));
            }
        }
    }

    // A geom whose masks touch nothing may still touch what a contact pair
    // names, the usual foot on a floor: it needs a shape to collide with.
    TEST(MjcfConvertStage, AGeomThatTouchesOnlyThroughAPairCollides)
    {
        // The masks of mat, sole and shin are all zero. The pairs name sole twice and mat once,
        // each in the geom2 place at least once, while shin is named by none and stays a visual.
        // The floor has its default masks and would collide without any pair.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <geom name="floor" type="plane" size="5 5 0.1"/><geom name="mat" contype="0" conaffinity="0" size="1"/>
            <body name="leg"><geom name="sole" contype="0" conaffinity="0" size="0.1"/><geom name="shin" contype="0" conaffinity="0" size="0.1"/></body>
            </worldbody><contact><pair geom1="floor" geom2="sole"/><pair geom1="sole" geom2="mat"/></contact></mujoco>)");
        ASSERT_TRUE(model.converted);
        struct Case
        {
            std::string shape;
            bool collides;
        };
        const std::string world = RootPrim + "/worldBody/";
        const Case cases[] = {
            { world + "floor/floor_col", true },
            { world + "mat/mat_col", true },
            { RootPrim + "/leg/leg/sole_col", true },
            { RootPrim + "/leg/leg/shin_vis", false },
        };
        // Held by reference to the importer's own map, which is valid as long as model lives.
        const auto& recorded = model.parsed.importer.conversion().collisionPrimPaths;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.shape);
            EXPECT_TRUE(model.Prim(c.shape).IsValid());
            // Drops the four characters of _col or _vis, as sole_col gives sole, to get the key
            // under which a collider is recorded.
            const std::string geom = pxr::SdfPath(c.shape).GetName().substr(0, pxr::SdfPath(c.shape).GetName().size() - 4);
            EXPECT_EQ(c.collides, recorded.count(geom) == 1);
        }
    }

    // Users keep stages under version control and compare runs: a model's
    // stage is the same text whichever models were converted before it.
    TEST(MjcfConvertStage, UnnamedElementsAreNumberedPerModel)
    {
        // Holds unnamed elements of several kinds, in the world as well as in a body, so that each
        // has to be given a made-up name.
        const std::string mjcf = R"(<mujoco><worldbody>
  <geom type="plane" size="1 1 0.1"/><geom size="0.1" contype="0" conaffinity="0"/><camera pos="0 0 1"/>
  <body name="b"><geom size="0.1"/><site/><camera/></body>
</worldbody></mujoco>)";
        // The prims, without the header that names the stage's own temporary file.
        const auto prims = [](const ConvertedModel& model) {
            std::string text;
            EXPECT_TRUE(model.stage->ExportToString(&text));
            // Cuts at the first prim definition. If there is none, find gives npos, min turns that
            // into the text's length and substr returns an empty string, where npos itself would
            // make it throw.
            return text.substr(std::min(text.size(), text.find("def ")));
        };
        const std::string first = prims(ConvertedModel(mjcf));
        // This model has unnamed elements too. A counter shared between conversions would be moved
        // on by them, and the third conversion would then start at other numbers than the first.
        const ConvertedModel other("<mujoco><worldbody><geom size=\"1\"/><camera/></worldbody></mujoco>");
        ASSERT_TRUE(other.converted);
        const std::string again = prims(ConvertedModel(mjcf));
        // Numbering starts at zero for each model. The check also makes sure that the two texts
        // compared next have content and are not merely both empty.
        EXPECT_NE(std::string::npos, first.find("def Xform \"_0\""));
        EXPECT_EQ(first, again);
    }

    TEST(MjcfConvertStage, ExcludedBodiesFilterEachOther)
    {
        // The MJCF names the pair once, as body1 and body2, but the filter is written on both
        // bodies, each one pointing at the other.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <body name="a"><geom name="ga" size="1"/></body><body name="b"><geom name="gb" size="1"/></body>
            </worldbody><contact><exclude body1="a" body2="b"/></contact></mujoco>)");
        // The relationship sits on the inner prim, a/a, which stands for the body itself, and its
        // target is the other body's inner prim.
        EXPECT_EQ(pxr::SdfPath(RootPrim + "/b/b"), model.Target(RootPrim + "/a/a", "physics:filteredPairs"));
        EXPECT_EQ(pxr::SdfPath(RootPrim + "/a/a"), model.Target(RootPrim + "/b/b", "physics:filteredPairs"));
    }

    TEST(MjcfConvertStage, UniquePathExtendsTheNameHandedIn)
    {
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        // A path that nobody holds comes back as it was given.
        EXPECT_EQ(pxr::SdfPath("/a/box"), mujoco::getUniquePrimPath(stage, pxr::SdfPath("/a/box")));
        // With box and box_1 both taken, a request for box has to skip the first number and arrive
        // at box_2.
        stage->DefinePrim(pxr::SdfPath("/a/box"));
        stage->DefinePrim(pxr::SdfPath("/a/box_1"));
        EXPECT_EQ(pxr::SdfPath("/a/box_2"), mujoco::getUniquePrimPath(stage, pxr::SdfPath("/a/box")));
        // A number at the end of the name handed in is not read as a counter: box_1 is taken as a
        // whole and gets its own suffix, giving box_1_1 and not box_2.
        EXPECT_EQ(pxr::SdfPath("/a/box_1_1"), mujoco::getUniquePrimPath(stage, pxr::SdfPath("/a/box_1")));
    }

    TEST(MjcfConvertStage, BodiesWhoseNamesGiveOnePrimNameKeepAPrimEach)
    {
        // Top-level bodies and siblings below one body, in document order: the
        // first keeps the name, the next ones take a numbered suffix, and each
        // renamed prim shows its MJCF name. A body's prim name is its own in the
        // whole model, wherever it stands, as equalities refer to it by name.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <body name="arm-left"><body name="c1"><geom size="1"/></body></body>
            <body name="arm_left"><body name="c2"><geom size="1"/></body></body>
            <body name="top"><body name="a b"><geom size="1"/></body><body name="a.b"><geom size="2"/></body></body>
            <body name="&#x5DE6;&#x817F;"><geom size="1"/></body>
            <body name="&#x53F3;&#x817F;"><geom size="1"/></body>
            </worldbody></mujoco>)");
        // The child bodies c1 and c2 tell the two parents apart: arm-left turns into arm_left and
        // comes first, so the body really called arm_left has to move to arm_left_1 and take c2
        // with it.
        EXPECT_TRUE(model.Prim(RootPrim + "/arm_left/arm_left/c1").IsValid());
        EXPECT_TRUE(model.Prim(RootPrim + "/arm_left_1/arm_left_1/c2").IsValid());
        // Finding c2 here would mean that the second body was written into the first one's prim.
        EXPECT_FALSE(model.Prim(RootPrim + "/arm_left/arm_left/c2").IsValid());
        // Both "a b" and "a.b" turn into a_b. They are siblings inside one body, so the numbering
        // has to work below the top level as well.
        EXPECT_TRUE(model.Prim(RootPrim + "/top/top/a_b").IsValid());
        EXPECT_TRUE(model.Prim(RootPrim + "/top/top/a_b_1").IsValid());
        // The record is keyed by the MJCF name, not by the prim's name. Looking up arm_left
        // therefore leads to the prim arm_left_1, although a prim called arm_left exists and
        // belongs to the other body.
        EXPECT_EQ(pxr::SdfPath(RootPrim + "/arm_left_1/arm_left_1"), model.parsed.importer.conversion().bodyPrims.at("arm_left").GetPath());

        // Gives "(none)" when the prim has no display name or holds one of another type, so that a
        // failure prints something readable and Get is not called on the wrong type.
        const auto displayName = [&](const std::string& path) {
            pxr::VtValue value;
            model.Prim(path).GetMetadata(pxr::TfToken("displayName"), &value);
            return value.IsHolding<std::string>() ? value.Get<std::string>() : std::string("(none)");
        };
        // The display name brings back the spelling that the prim name lost, here the hyphen.
        EXPECT_EQ("arm-left", displayName(RootPrim + "/arm_left/arm_left"));
        EXPECT_EQ("arm_left", displayName(RootPrim + "/arm_left_1/arm_left_1"));
        EXPECT_EQ("a.b", displayName(RootPrim + "/top/top/a_b_1"));
        // Names in other scripts keep their characters apart, and read as they are.
        EXPECT_EQ("\xe5\xb7\xa6\xe8\x85\xbf", displayName(RootPrim + "/_u5DE6_u817F/_u5DE6_u817F"));
        // The two names share their second character, U+817F, and differ only in the first.
        // Spelling every character out as _u and its code keeps the prims apart, where an
        // underscore per character would have made them equal. The display name holds the
        // characters themselves, as UTF-8 bytes.
        EXPECT_EQ("\xe5\x8f\xb3\xe8\x85\xbf", displayName(RootPrim + "/_u53F3_u817F/_u53F3_u817F"));
    }

    TEST(MjcfConvertStage, DisplayNamesOfNamesThatAreNotUtf8AreUtf8)
    {
        // Files saved in Latin-1 hand their names over as bytes that are no
        // UTF-8; the stage's text is UTF-8, so those bytes are spelled out.
        const ConvertedModel model("<mujoco><worldbody><body name=\"b\xe4r\"><joint name=\"k\xf6pf\"/><geom size=\"1\"/>"
                                   "<camera name=\"s\xe9n\"/></body></worldbody></mujoco>");
        // The prim name gets an underscore for such a byte, while the display name spells out its
        // value: the byte E4 gives b_r as prim and b_xE4r as shown name. When adding a case, mind
        // that a hex escape swallows all hex digits after it, so the letter following the byte
        // must not be one of a to f unless the literal is split.
        const std::pair<std::string, std::string> cases[] = {
            { RootPrim + "/b_r/b_r", "b_xE4r" },
            { RootPrim + "/b_r/b_r/joints/k_pf", "k_xF6pf" },
            { RootPrim + "/b_r/b_r/cameras/s_n", "s_xE9n" },
        };
        for (const auto& [path, shown] : cases)
        {
            SCOPED_TRACE(path);
            pxr::VtValue value;
            EXPECT_TRUE(model.Prim(path).GetMetadata(pxr::TfToken("displayName"), &value));
            EXPECT_EQ(shown, value.IsHolding<std::string>() ? value.Get<std::string>() : std::string("(none)"));
        }
    }

    TEST(MjcfConvertStage, CamerasStayWithTheirBodyBesideElementsNamedLikeTheirScope)
    {
        // A child body or a world geom named "cameras" is written before the
        // cameras are; they must not take its prim, and its pose, for their own.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <geom name="cameras" type="box" size="0.1 0.1 0.1" pos="5 0 0"/><camera name="eye" pos="1 2 3"/>
            <body name="base"><geom size="0.1"/><camera name="cam" pos="0 0 1"/>
            <body name="cameras" pos="3 0 0"><geom size="0.1"/></body></body>
            </worldbody></mujoco>)");
        // Each camera with the prim that has to own it: the world body for eye, the inner body
        // prim for cam.
        const std::pair<std::string, std::string> cases[] = { { "eye", RootPrim + "/worldBody" }, { "cam", RootPrim + "/base/base" } };
        for (const auto& [name, owner] : cases)
        {
            SCOPED_TRACE(name);
            std::vector<pxr::UsdPrim> found;
            // The whole stage is searched by name, because the scope that holds the camera cannot
            // count on being called "cameras" here and its path is therefore not fixed.
            for (const pxr::UsdPrim& prim : model.stage->Traverse())
            {
                if (prim.GetName() == name)
                {
                    found.push_back(prim);
                }
            }
            // Exactly one, so that a camera written twice fails as well. It also has to stop the
            // test, as found[0] is read next.
            ASSERT_EQ(1u, found.size());
            // Placed by its own pose alone, in a plain scope of the owner: not in
            // the Xform of a body or geom, which moves it along.
            const pxr::UsdPrim scope = found[0].GetParent();
            // The camera's grandparent is the owner, with the scope as the one step between them.
            EXPECT_EQ(owner, scope.GetParent().GetPath().GetString());
            // A scope has no type name. A body or geom prim would answer Xform here, and its
            // translation, 3 or 5 along x, would be added to the camera's own.
            EXPECT_EQ("", scope.GetTypeName().GetString()) << scope.GetPath().GetString();
        }
    }

    TEST(MjcfConvertStage, SitesNamedLikeABodysScopesKeepTheirPrims)
    {
        // Sites are written before a body's joints and flex components: their
        // scopes must not be made inside, or out of, a site's prim.
        const ConvertedModel model(R"(<mujoco><worldbody><body name="base"><geom size="0.1"/>
            <body name="arm"><joint name="swing" type="hinge"/><geom size="0.1"/>
            <site name="joints" pos="0 0 1"/><site name="flexComps" pos="0 1 0"/><flexcomp name="cloth"/></body>
            </body></worldbody></mujoco>)");
        // Only a top-level body has its name twice in the path. The nested body arm lies directly
        // below the inner prim of base.
        const std::string arm = RootPrim + "/base/base/arm";
        for (const char* site : { "joints", "flexComps" })
        {
            SCOPED_TRACE(site);
            // The site keeps both its path and its type, so no scope was defined over it, and
            // having no children means that neither the joint nor the flex component landed inside
            // it.
            EXPECT_EQ("Sphere", model.Prim(arm + "/" + site).GetTypeName().GetString());
            EXPECT_TRUE(model.Prim(arm + "/" + site).GetChildren().empty());
        }
        std::vector<std::string> found;
        // Found by name, since the scopes have to give way to the sites and get other names than
        // usual.
        for (const pxr::UsdPrim& prim : model.stage->Traverse())
        {
            if (prim.GetName() == "swing" || prim.GetName() == "cloth")
            {
                found.push_back(prim.GetName().GetString());
                // Two steps up from the element is the body arm: the step between is the scope,
                // whatever it is called.
                EXPECT_EQ(arm, prim.GetParent().GetParent().GetPath().GetString()) << prim.GetPath().GetString();
            }
        }
        // Compares names, number and order at once: one joint and one flex component, the joint's
        // scope being reached first by the traversal.
        EXPECT_EQ((std::vector<std::string>{ "swing", "cloth" }), found);
    }

    TEST(MjcfConvertStage, ModelWideRecordsReachTheStage)
    {
        // Holds one element of each kind that is recorded outside the body tree, all of them
        // referring to the same joint where they need one.
        const ConvertedModel model(R"(<mujoco><worldbody><body name="b"><geom name="g" size="1"/><joint name="j"/></body></worldbody>
            <actuator><motor joint="j"/></actuator><tendon><fixed name="f"><joint joint="j" coef="1"/></fixed></tendon>
            <equality><joint joint1="j"/></equality><keyframe><key/></keyframe><sensor><jointpos joint="j"/></sensor></mujoco>)");
        // The names are made of a kind and a number, not of the MJCF name: the tendon f is
        // fixed_0. The numbers start at 0 except for the sensor, whose single record is sensor_1.
        for (const char* present : { "/actuators/actuator_0", "/tendons/fixed_0", "/equalities/equality_0", "/keyframe/key_0",
                                     "/sensor/sensor_1" })
        {
            EXPECT_TRUE(model.Prim(present).IsValid()) << present;
        }
    }

    TEST(MjcfConvertStage, ReferencesNameThePrimTheirElementGot)
    {
        // Joints, sites, bodies, geoms and tendons whose names give one prim name, in different
        // bodies: each keeps a prim name no other element of its kind holds, and
        // whatever refers to it names that prim.
        const ConvertedModel model(R"(<mujoco><worldbody>
            <body name="a"><joint name="j-1"/><geom size="1"/><site name="s 1"/><geom name="g-1" size="1"/>
              <body name="b"><joint name="j_1"/><geom size="1"/><site name="s_1"/><geom name="g_1" size="1"/></body>
              <body name="b_x"><joint/><geom size="1"/></body></body>
            <body name="b-x"><geom size="1"/></body></worldbody>
            <actuator><motor joint="j_1"/><motor joint="j-1"/><adhesion body="b-x"/><motor site="s_1"/><motor joint="gone-1"/><motor tendon="t_1"/></actuator>
            <tendon><fixed name="t-1"><joint joint="j_1" coef="1"/><joint joint="j-1" coef="1"/></fixed>
              <spatial name="t_1"><site site="s_1"/><geom geom="g_1"/><geom geom="g-1"/><site site="s 1"/></spatial></tendon>
            <equality><joint joint1="j_1" joint2="j-1"/><connect body1="b_x" body2="b-x" anchor="0 0 0"/><tendon tendon1="t_1" tendon2="t-1"/></equality></mujoco>)");
        const auto strings = [&](const std::string& path, const char* attribute) { return model.Get<pxr::VtStringArray>(path, attribute); };
        // A record stores its settings as two string arrays, where values[i] belongs to keys[i].
        // The loop stops at the shorter one, and a key that is not there gives "(none)", which
        // differs from all expected names.
        const auto value = [&](const std::string& path, const std::string& key) {
            const pxr::VtStringArray keys = strings(path, "keys");
            const pxr::VtStringArray values = strings(path, "values");
            for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
            {
                if (keys[i] == key)
                {
                    return values[i];
                }
            }
            return std::string("(none)");
        };
        // Names are handed out in document order: j-1 comes first and takes j_1, so the joint
        // really named j_1 gets j_1_1, and sites and geoms follow the same pattern. For the body
        // b-x the outer prim is free to be b_x, as it has no such sibling, but the inner prim
        // carries the name that is unique in the model and becomes b_x_1.
        for (const char* prim : { "/a/a/joints/j_1", "/a/a/b/joints/j_1_1", "/a/a/s_1", "/a/a/b/s_1_1", "/a/a/b_x", "/b_x/b_x_1", "/a/a/g_1_col",
                                  "/a/a/b/g_1_1_col" })
        {
            EXPECT_TRUE(model.Prim(RootPrim + prim).IsValid()) << prim;
        }
        // Each reference has to be resolved through the element it means. Merely making the text
        // valid would leave j_1 as it is and so point the first motor at the joint j-1, whose prim
        // has that name; the right answer is j_1_1. The second motor, written as j-1, gets j_1 in
        // turn.
        const struct
        {
            std::string path;
            std::string key;
            std::string expected;
        } cases[] = {
            { "/actuators/actuator_0", "joint", "j_1_1" },
            { "/actuators/actuator_1", "joint", "j_1" },
            { "/actuators/actuator_2", "body", "b_x_1" },
            { "/actuators/actuator_3", "site", "s_1_1" },
            // An element the model does not have keeps the name's valid form.
            { "/actuators/actuator_4", "joint", "gone_1" },
            { "/equalities/equality_0", "joint1", "j_1_1" },
            { "/equalities/equality_0", "joint2", "j_1" },
            { "/equalities/equality_1", "body1", "b_x" },
            { "/equalities/equality_1", "body2", "b_x_1" },
            // Tendons have no prims named after them: the names they carry are their own.
            { "/tendons/fixed_0", "name", "t_1" },
            { "/tendons/spatial_0", "name", "t_1_1" },
            { "/actuators/actuator_5", "tendon", "t_1_1" },
            { "/equalities/equality_2", "tendon1", "t_1_1" },
            { "/equalities/equality_2", "tendon2", "t_1" },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.expected, value(c.path, c.key)) << c.path << " " << c.key;
        }
        // The list follows the order inside the tendon, which names j_1 before j-1. In the spatial
        // tendon sites and geoms share one list in the same way.
        EXPECT_EQ((pxr::VtStringArray{ "j_1_1", "j_1" }), strings("/tendons/fixed_0", "names"));
        // A geom's prim is its name and the suffix of its role; the name alone tells it apart.
        EXPECT_EQ((pxr::VtStringArray{ "s_1_1", "g_1_1", "g_1", "s_1" }), strings("/tendons/spatial_0", "names"));
    }

    TEST(MjcfConvertStage, CopiesReferencedFilesBesideTheStage)
    {
        MujocoTest::TempFolder folder;
        // Write returns the full path of the file. The two arm.stl files have the same name but
        // other folders and contents, so the copies can be told apart by their text.
        const std::string terrain = folder.Write("m/hf/terrain.png", "png");
        const std::string arm = folder.Write("m/parts/arm.stl", "first arm");
        const std::string otherArm = folder.Write("m/other/arm.stl", "second arm");
        // No MJCF is read here: the list of asset files is filled in by hand, so that the copying
        // step runs by itself.
        MujocoTest::ParsedModel parsed;
        mujoco::MJCFImporter& importer = parsed.importer;
        // Files no reader would take: a missing one, and texts in place of meshes.
        mujoco::MJCFImporterSteps(importer).model().assetFiles = { { "arm", arm }, { "arm2", otherArm }, { "base", "usd:base.usd" },
                                { "hf", terrain }, { "missing", (folder.Path() / "none.stl").string() } };

        // The argument is the path of the stage file. The copies go into a folder beside it that
        // has the file's name without its extension: x/robot.usda gives x/robot/meshes.
        mujoco::MJCFImporterSteps(importer).copyAssetFiles((folder.Path() / "x/robot.usda").string());

        const std::filesystem::path meshes = folder.Path() / "x/robot/meshes";
        // The heightfield's image gets .mj appended to its full name, and no file with the plain
        // .png name may lie beside it.
        EXPECT_EQ("png", ReadFile(meshes / "terrain.png.mj"));
        EXPECT_FALSE(std::filesystem::exists(meshes / "terrain.png"));
        EXPECT_EQ("first arm", ReadFile(meshes / "arm.stl"));
        // A second file of the same name gets a copy of its own.
        EXPECT_EQ("second arm", ReadFile(meshes / "arm_1.stl"));
        // Counting the entries catches extra files that the checks by name would miss. Five assets
        // give three copies: the image and the two arms, with nothing for the missing file or for
        // the usd: entry.
        std::size_t copies = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(meshes))
        {
            ++copies;
        }
        EXPECT_EQ(3u, copies);
        // The record is keyed by the asset's name and holds the copy's path, including the number
        // it got on the way.
        EXPECT_EQ((meshes / "arm_1.stl").string(), importer.conversion().assetCopies.at("arm2"));
        EXPECT_EQ(0u, importer.conversion().assetCopies.count("base"));
    }

    TEST(MjcfConvertStage, EachSourceFileHasOneCopyOfItsOwn)
    {
        // The two shapes differ in their points and faces, so a copy's text shows which source it
        // came from.
        const std::string first = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        const std::string second = "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 0 0 2\nf 1 2 3\nf 1 2 4\n";
        const ConvertedModel model(R"(<mujoco><asset>
              <mesh name="a" file="d1/x.obj"/><mesh name="b" file="d2/x.obj"/><mesh name="c" file="d1/../d1/x.obj"/>
            </asset><worldbody><body name="body">
              <geom name="ga" type="mesh" mesh="a"/><geom name="gb" type="mesh" mesh="b"/><geom name="gc" type="mesh" mesh="c"/>
            </body></worldbody></mujoco>)",
                                   ImportConfig(), { { "d1/x.obj", first }, { "d2/x.obj", second } });
        // Meshes a and c name one file, the second time by a detour through the parent folder,
        // while b is another file of the same name. That makes two copies for three meshes.
        const std::filesystem::path meshes = model.parsed.folder.Path() / "robot/meshes";
        EXPECT_EQ(first, ReadFile(meshes / "x.obj"));
        EXPECT_EQ(second, ReadFile(meshes / "x_1.obj"));
        std::size_t copies = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(meshes))
        {
            ++copies;
        }
        EXPECT_EQ(2u, copies);

        const struct
        {
            const char* geom;
            const char* file;
        } expected[] = { { "ga", "/robot/meshes/x.obj" }, { "gb", "/robot/meshes/x_1.obj" }, { "gc", "/robot/meshes/x.obj" } };
        for (const auto& e : expected)
        {
            const std::string path = RootPrim + "/body/body/" + e.geom + "_col";
            ASSERT_TRUE(model.Prim(path).IsValid()) << path;
            // The attribute holds a path that starts with a slash at the stage's folder, not the
            // place of the copy on disk. The geom gc has to name the same copy as ga.
            EXPECT_EQ(e.file, model.Get<std::string>(path, "meshFile")) << e.geom;
        }
    }

    TEST(MjcfConvertStage, StageInMemoryNamesTheCopiesASavedStageWouldHave)
    {
        MujocoTest::ParsedModel parsed;
        parsed.folder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // A stage in memory has no file whose name could be given to the folder of copies, so the
        // model's name stands in for it. It is set before Parse, together with the mesh file on
        // disk.
        parsed.config.model_name = "robot";
        parsed.Parse(R"(<mujoco><asset><mesh name="tri" file="tri.obj"/></asset>
            <worldbody><body name="b"><geom name="g" type="mesh" mesh="tri"/></body></worldbody></mujoco>)");
        const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        mujoco::MJCFImporterSteps(parsed.importer).setStage(stage);
        // Having no file to put copies beside must neither throw nor make the conversion report a
        // failure.
        ASSERT_NO_THROW(EXPECT_TRUE(parsed.importer.ConvertToUsdStage(RootPrim)));
        // Stays empty if the attribute cannot be read, which the comparison below then reports.
        std::string meshFile;
        stage->GetPrimAtPath(pxr::SdfPath(RootPrim + "/b/b/g_col")).GetAttribute(pxr::TfToken("meshFile")).Get(&meshFile);
        EXPECT_EQ("/robot/meshes/tri.obj", meshFile);
    }

    TEST(MjcfConvertStage, ConversionCopiesTheModelsMeshes)
    {
        // No geom uses this mesh, yet it is copied. Its folder "parts" is not repeated: the copy
        // lies directly in meshes.
        const ConvertedModel model(R"(<mujoco><asset><mesh name="tri" file="parts/tri.obj"/></asset></mujoco>)", ImportConfig(),
                                   { { "parts/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" } });
        EXPECT_TRUE(std::filesystem::exists(model.parsed.folder.Path() / "robot/meshes/tri.obj"));
    }
} // namespace
