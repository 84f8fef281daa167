/*
 * Checks how a geom read from MJCF is written onto a USD prim. The tests build an MJCFGeom by
 * hand, pass it to addCollisionGeomParse or applyCollisionApis with a fresh prim, and read the
 * resulting attributes and schemas back by name. The stage lives in memory, but its name matters,
 * because the paths of mesh and height field copies are derived from it. Attribute order is part
 * of what is checked, so adding or moving an attribute changes AlwaysWritten and the offsets in
 * FromtoAndMass.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdCollision.h>

#include <Common/RecordingTrace.h>

#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdPhysics/collisionAPI.h>
#include <pxr/usd/usdPhysics/meshCollisionAPI.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    //! A prim on a stage whose root layer looks like the given stage file.
    struct GeomPrim
    {
        // Declared ahead of prim, because members are initialised in declaration order and prim's
        // initialiser calls DefinePrim on the stage. The reference also keeps the stage alive,
        // without which the prim would expire.
        pxr::UsdStageRefPtr stage;
        pxr::UsdPrim prim;

        // DefinePrim gets no type name, so the prim starts without a schema's built-in attributes
        // and Names() shows what the called function added.
        explicit GeomPrim(const std::string& stageFile = "/tmp/imp/robot.usda")
            : stage(pxr::UsdStage::CreateInMemory(stageFile))
            , prim(stage->DefinePrim(pxr::SdfPath("/g")))
        {
        }

        // T has to be the attribute's own value type, since USD does not convert on reading:
        // asking for a double where a float is stored fails the check. The test then goes on with
        // a value-initialised T.
        template<class T>
        T Get(const char* name) const
        {
            T value{};
            EXPECT_TRUE(prim.GetAttribute(pxr::TfToken(name)).Get(&value)) << name;
            return value;
        }
        bool Has(const char* name) const { return prim.HasAttribute(pxr::TfToken(name)); }
        // Gives the names in the order USD reports them. USD sorts properties by name unless the
        // prim authors an order, so the unsorted expectations below also check that order.
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (const pxr::UsdAttribute& attribute : prim.GetAttributes())
            {
                names.push_back(attribute.GetName().GetString());
            }
            return names;
        }
    };

    // The 21 attributes written whatever the geom's type, in the expected order. Optional ones
    // follow from index 21, and "type" comes last.
    const std::vector<std::string> AlwaysWritten{ "density", "conaffinity", "condim", "contype", "margin", "friction", "material",
                                                  "rgba", "solimp", "solref", "priority", "geomSize", "name", "pos", "quat",
                                                  "axisangle", "zaxis", "mjcfGeom", "group", "hasFromto", "hasMass" };

    // The geom's type is left at its default, which is the sphere. Density 1000 and the grey rgba
    // are not set here either, so those two checks pin the defaults of MJCFGeom.
    TEST(MjcfUsdCollision, SphereCarriesTheGeomParametersInOrder)
    {
        mujoco::MJCFGeom geom;
        geom.name = "ball";
        geom.pos = { 1, 2, 3 };
        geom.quat = { 0.1f, 0.2f, 0.3f, 0.9f };
        geom.friction = { 0.8f, 0.005f, 0.0001f };
        geom.mesh = "ignored"; // primitives may name a mesh for their size
        GeomPrim g;
        // The function returns the prim it was given. The file map holds an entry for the mesh,
        // yet the exact name list shows that a sphere gets neither "mesh" nor "meshFile".
        EXPECT_EQ(g.prim, mujoco::addCollisionGeomParse(g.prim, geom, ImportConfig{}, { { "ignored", "/m/a.obj" } }, {}, false));
        std::vector<std::string> expected = AlwaysWritten;
        expected.push_back("type");
        EXPECT_EQ(expected, g.Names());
        EXPECT_EQ("sphere", g.Get<std::string>("type"));
        EXPECT_EQ("ball", g.Get<std::string>("name"));
        EXPECT_EQ(pxr::GfVec3f(0.8f, 0.005f, 0.0001f), g.Get<pxr::GfVec3f>("friction"));
        // The model's quaternion is stored x, y, z, w while GfQuatf takes the real part first, so
        // { 0.1, 0.2, 0.3, 0.9 } becomes (0.9, 0.1, 0.2, 0.3).
        EXPECT_EQ(pxr::GfQuatf(0.9f, 0.1f, 0.2f, 0.3f), g.Get<pxr::GfQuatf>("quat"));
        EXPECT_EQ(1000.0f, g.Get<float>("density"));
        EXPECT_EQ(pxr::GfVec4f(0.5f, 0.5f, 0.5f, 1.0f), g.Get<pxr::GfVec4f>("rgba"));
        EXPECT_EQ(pxr::SdfVariabilityVarying, g.prim.GetAttribute(pxr::TfToken("density")).GetVariability());
    }

    TEST(MjcfUsdCollision, FromtoAndMass)
    {
        mujoco::MJCFGeom geom;
        geom.type = mujoco::GeomCapsule;
        geom.hasFromto = true;
        geom.fromto = { 0, 0, 0, 1, 2, 3 };
        geom.hasMass = true;
        geom.mass = 2.5f;
        GeomPrim g;
        mujoco::addCollisionGeomParse(g.prim, geom, ImportConfig{}, {}, {}, false);
        EXPECT_TRUE(g.Get<bool>("hasFromto"));
        EXPECT_EQ(pxr::GfVec3f(0, 0, 0), g.Get<pxr::GfVec3f>("from"));
        EXPECT_EQ(pxr::GfVec3f(1, 2, 3), g.Get<pxr::GfVec3f>("to"));
        EXPECT_EQ(2.5f, g.Get<float>("mass"));
        const std::vector<std::string> names = g.Names();
        // Index 21 is the first after the names in AlwaysWritten, so "from" and "to" sit at 21 and
        // 22. The constant must follow that list's length.
        EXPECT_EQ((std::vector<std::string>{ "from", "to" }), std::vector<std::string>(names.begin() + 21, names.begin() + 23));
        EXPECT_EQ((std::vector<std::string>{ "mass", "type" }), std::vector<std::string>(names.end() - 2, names.end()));
    }

    // The folder in the path comes from the stage: its file name less ".usda", or for a split
    // stage the name of the folder it lies in, so both /tmp/imp/robot.usda and
    // /tmp/imp/robot/link1.usda give "/robot/meshes/". The file name comes from the source path.
    // It gains ".mj" when it contains ".png" in lower case, even in the middle as in a.png.obj,
    // while A.PNG stays as it is.
    TEST(MjcfUsdCollision, FilePathsOfMeshAndHeightFieldCopies)
    {
        struct Case
        {
            std::int32_t type;
            std::string source;
            std::string stageFile;
            bool split;
            const char* attribute;
            std::string expected;
        };
        const Case cases[] = {
            { mujoco::GeomMesh, "/models/robot/assets/link1.STL", "/tmp/imp/robot.usda", false, "meshFile", "/robot/meshes/link1.STL" },
            { mujoco::GeomMesh, "/models/robot/assets/link1.STL", "/tmp/imp/robot/link1.usda", true, "meshFile", "/robot/meshes/link1.STL" },
            { mujoco::GeomHField, "/m/terrain.png", "/tmp/imp/robot.usda", false, "hfieldFile", "/robot/meshes/terrain.png.mj" },
            { mujoco::GeomMesh, "/m/a.png.obj", "/tmp/imp/robot.usda", false, "meshFile", "/robot/meshes/a.png.obj.mj" },
            { mujoco::GeomHField, "/m/A.PNG", "/tmp/imp/robot.usda", false, "hfieldFile", "/robot/meshes/A.PNG" },
            // Dots in the stage's name or folder: the copies lie in the folder named as the stage less ".usda".
            { mujoco::GeomMesh, "/m/x.obj", "/tmp/imp/robot.v2.usda", false, "meshFile", "/robot.v2/meshes/x.obj" },
            { mujoco::GeomMesh, "/m/x.obj", "/tmp/my.imp/robot.usda", false, "meshFile", "/robot/meshes/x.obj" },
            { mujoco::GeomMesh, "/m/x.obj", "/tmp/imp/_...usda", false, "meshFile", "/_../meshes/x.obj" },
            // A stage held in memory under a name without a folder: the model's name stands in.
            { mujoco::GeomMesh, "/m/x.obj", "tmp.usda", false, "meshFile", "/model/meshes/x.obj" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.expected);
            mujoco::MJCFGeom geom;
            geom.type = c.type;
            (c.type == mujoco::GeomMesh ? geom.mesh : geom.hfield) = "part";
            mujoco::MJCFHField hfield;
            // A file name marks the height field as one read from a file. The copy is still named
            // after the source in the file map: the A.PNG case expects A.PNG although this says
            // terrain.png.
            hfield.file = "terrain.png";
            GeomPrim g(c.stageFile);
            ImportConfig config;
            config.model_name = "model";
            // Height field files go into the same map as meshes but under a key made by
            // hfieldFileKey, so the plain name "part" would not be found for them.
            const std::string key = c.type == mujoco::GeomMesh ? "part" : mujoco::hfieldFileKey("part");
            mujoco::addCollisionGeomParse(g.prim, geom, config, { { key, c.source } }, { { "part", hfield } }, c.split);
            EXPECT_EQ(c.expected, g.Get<std::string>(c.attribute));
            EXPECT_EQ("part", g.Get<std::string>(c.type == mujoco::GeomMesh ? "mesh" : "hfield"));
            // Rows and columns are written just for inline height fields; one with a file leaves
            // them out.
            EXPECT_FALSE(g.Has("nrow"));
        }
    }

    TEST(MjcfUsdCollision, InlineHeightFieldKeepsItsDataWithoutAFileOrAReport)
    {
        // Created before the call, so that whatever the call reports is recorded.
        VqTest::RecordingTrace trace;
        mujoco::MJCFGeom geom;
        geom.type = mujoco::GeomHField;
        geom.hfield = "ground";
        mujoco::MJCFHField hfield;
        hfield.nrow = 2;
        hfield.ncol = 2;
        hfield.elevation = { 0, 0.5f, 1, 0.25f };
        hfield.size = { 1, 2, 3, 0.5f };
        // A content type alone does not make this a file: it is written as an attribute, and no
        // "hfieldFile" appears.
        hfield.content_type = "image/png";
        GeomPrim g;
        mujoco::addCollisionGeomParse(g.prim, geom, ImportConfig{}, {}, { { "ground", hfield } }, false);
        // Elevation data in the model is a documented form, not an internal fault.
        EXPECT_EQ(std::vector<std::string>{}, trace.Asserts());
        EXPECT_EQ(std::vector<std::string>{}, trace.Errors());
        EXPECT_EQ(std::vector<std::string>{}, trace.Warnings());
        EXPECT_FALSE(g.Has("hfieldFile"));
        EXPECT_EQ(pxr::GfVec4f(1, 2, 3, 0.5f), g.Get<pxr::GfVec4f>("hfieldSize"));
        EXPECT_EQ(2, g.Get<int>("nrow"));
        EXPECT_EQ(2, g.Get<int>("ncol"));
        const pxr::VtFloatArray elevation = g.Get<pxr::VtFloatArray>("elevation");
        EXPECT_EQ((std::vector<float>{ 0, 0.5f, 1, 0.25f }), std::vector<float>(elevation.begin(), elevation.end()));
        EXPECT_EQ("image/png", g.Get<std::string>("contentType"));
        EXPECT_EQ("hfield", g.Get<std::string>("type"));
    }

    // The position in the list is the type's number, for example 1 for "sphere". Renumbering the
    // geom constants therefore breaks this test, and a number outside 0 to 8 gives an empty
    // string.
    TEST(MjcfUsdCollision, TypeNames)
    {
        const std::vector<std::string> names{ "capsule", "sphere", "ellipsoid", "cylinder", "box", "mesh", "plane", "hfield", "other" };
        for (std::int32_t type = 0; type < 9; ++type)
        {
            EXPECT_EQ(names[static_cast<std::size_t>(type)], mujoco::geomTypeName(type));
        }
        EXPECT_EQ("", mujoco::geomTypeName(9));
        EXPECT_EQ("", mujoco::geomTypeName(-1));
    }

    TEST(MjcfUsdCollision, CollisionSchemasByType)
    {
        struct Case
        {
            std::int32_t type;
            const char* approximation;
        };
        const Case cases[] = { { mujoco::GeomSphere, "boundingSphere" }, { mujoco::GeomBox, "boundingCube" },
                               { mujoco::GeomCapsule, "convexHull" },    { mujoco::GeomCylinder, "convexHull" },
                               { mujoco::GeomEllipsoid, "convexHull" },  { mujoco::GeomMesh, "convexHull" } };
        for (const Case& c : cases)
        {
            mujoco::MJCFGeom geom;
            geom.type = c.type;
            GeomPrim g;
            mujoco::applyCollisionApis(g.prim, geom);
            EXPECT_TRUE(g.prim.HasAPI(pxr::UsdPhysicsCollisionAPI::GetSchemaName())) << c.approximation;
            // Starts empty, so an approximation that was never written shows up as a mismatch with
            // the expected name.
            pxr::TfToken approximation;
            pxr::UsdPhysicsMeshCollisionAPI(g.prim).GetApproximationAttr().Get(&approximation);
            EXPECT_EQ(c.approximation, approximation.GetString());
            // The "guide" purpose lets renderers leave collision shapes out of the normal picture.
            pxr::TfToken purpose;
            pxr::UsdGeomImageable(g.prim).GetPurposeAttr().Get(&purpose);
            EXPECT_EQ("guide", purpose.GetString());
        }
        // A plane is left untouched: no collision schema, no approximation and no purpose. A fresh
        // prim is needed, as those in the loop already carry schemas.
        mujoco::MJCFGeom plane;
        plane.type = mujoco::GeomPlane;
        GeomPrim g;
        mujoco::applyCollisionApis(g.prim, plane);
        EXPECT_TRUE(g.prim.GetAppliedSchemas().empty());
        EXPECT_TRUE(g.prim.GetAttributes().empty());
    }
} // namespace
