/*
 * Checks the materials that the conversion writes for geoms and sites: their names, shader inputs,
 * texture copies and bindings. Most tests build a GeomStage, run addMaterial or addGeomMaterial on
 * one prim at a time, then follow the prim's binding to the material and its PBRShader. Material
 * names are counted up within a stage, so the expected suffixes depend on the order of the calls
 * before them. The tests on the Looks name and on many geoms run a whole conversion instead.
 */
#include "MjcfGeomTestStage.h"
#include "MjcfImporterSteps.h"
#include "MjcfStageTestModel.h"

#include <Importer/MjcfToUsd/Usd/MjcfUsdStringAttribute.h>

#include <pxr/base/gf/vec.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
    using MujocoTest::BodyPrim;
    using MujocoTest::GeomStage;

    const std::string Looks = BodyPrim + "/Looks/";

    // The single material bound directly to the prim. No binding and more than one target both
    // give the empty path, so comparing with an expected path also catches a prim that was bound
    // twice.
    pxr::SdfPath BoundMaterial(const pxr::UsdPrim& prim)
    {
        pxr::SdfPathVector targets;
        pxr::UsdShadeMaterialBindingAPI(prim).GetDirectBindingRel().GetTargets(&targets);
        return targets.size() == 1 ? targets[0] : pxr::SdfPath();
    }

    //! The shader's authored inputs of a material, by name without "inputs:".
    std::vector<std::string> AuthoredInputs(const GeomStage& model, const std::string& material)
    {
        std::vector<std::string> names;
        for (const pxr::UsdAttribute& attribute : model.Prim(Looks + material + "/PBRShader").GetAttributes())
        {
            const std::string name = attribute.GetName().GetString();
            if (name.rfind("inputs:", 0) == 0)
            {
                // Seven is the length of "inputs:", so "inputs:opacity" becomes "opacity".
                // Attributes without that prefix, such as outputs, are left out.
                names.push_back(name.substr(7));
            }
        }
        return names;
    }

    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text fails for a missing copy too.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One model for several tests. The material "lost" names a texture that is not defined, and
    // the geom "unknown" a material that is not defined. The geom "plain" has neither material nor
    // rgba.
    const char* const Materials = R"(<mujoco><asset>
        <texture name="wood" file="wood.png" type="2d"/><texture name="orm" file="my orm.png" type="2d"/>
        <material name="red" rgba="1 0 0 0.5" metallic="0.5"/>
        <material name="my red" rgba="1 0 0 1"/>
        <material name="wooden" texture="wood"/>
        <material name="packed" metallic="0.8"><layer role="orm" texture="orm"/></material>
        <material name="lost" texture="nowhere"/>
        </asset><worldbody><body name="b">
        <geom name="plain"/><geom name="dark" rgba="0.2 0.2 0.2 0.4"/><geom name="hidden" group="3" material="red"/>
        <geom name="unknown" material="none"/>
        </body></worldbody></mujoco>)";

    // The texture files hold short words instead of image data. That is enough here, since the
    // tests compare only the bytes of the copies and never decode them.
    struct MaterialStage : GeomStage
    {
        MaterialStage()
            : GeomStage(Materials, { { "wood.png", "wood" }, { "my orm.png", "orm" } })
        {
        }

        // A bare mesh prim under the body, with no geom behind it, for tests that need only
        // something to bind a material to.
        pxr::UsdPrim Target(const std::string& name) const { return stage->DefinePrim(pxr::SdfPath(BodyPrim + "/" + name), pxr::TfToken("Mesh")); }
        void Add(const pxr::UsdPrim& prim, const std::string& material)
        {
            // The material must be one the model defines: at() throws for any other name.
            mujoco::MJCFImporterSteps(Importer()).addMaterial(stage, prim, &Importer().model().materials.at(material), nullptr, false);
        }
    };

    TEST(MjcfMaterials, EveryCallMakesItsOwnMaterial)
    {
        MaterialStage model;
        const pxr::UsdPrim first = model.Target("a");
        const pxr::UsdPrim second = model.Target("b");
        model.Add(first, "red");
        // The same material again, for another prim. It is not shared: the first call takes the
        // plain name and this one gets the suffix _1.
        model.Add(second, "red");
        EXPECT_EQ("Scope", model.Prim(BodyPrim + "/Looks").GetTypeName().GetString());
        EXPECT_EQ(pxr::SdfPath(Looks + "material_red"), BoundMaterial(first));
        EXPECT_EQ(pxr::SdfPath(Looks + "material_red_1"), BoundMaterial(second));
        EXPECT_EQ("Material", model.Prim(Looks + "material_red_1").GetTypeName().GetString());
        // rgba gives colour and opacity; a metallic value is kept.
        EXPECT_EQ(pxr::GfVec3f(1, 0, 0), model.Get<pxr::GfVec3f>(model.Prim(Looks + "material_red/PBRShader"), "inputs:diffuseColor"));
        EXPECT_EQ(0.5f, model.Get<float>(model.Prim(Looks + "material_red/PBRShader"), "inputs:opacity"));
        EXPECT_EQ(0.5f, model.Get<float>(model.Prim(Looks + "material_red/PBRShader"), "inputs:metallic"));

        // A space is not allowed in a prim name and becomes an underscore.
        model.Add(model.Target("c"), "my red");
        EXPECT_TRUE(model.Prim(Looks + "material_my_red").IsValid());
    }

    TEST(MjcfMaterials, GeomColourRule)
    {
        MaterialStage model;
        const pxr::UsdPrim plain = model.Visual("plain");
        mujoco::MJCFImporterSteps(model.Importer()).addGeomMaterial(model.stage, plain, model.Geom("plain"));
        EXPECT_EQ(pxr::SdfPath(Looks + "material_rgba"), BoundMaterial(plain));
        // Exactly one input is authored. The default grey is opaque, so no opacity is written for
        // it.
        EXPECT_EQ((std::vector<std::string>{ "diffuseColor" }), AuthoredInputs(model, "material_rgba"));
        EXPECT_EQ(pxr::GfVec3f(0.5f, 0.5f, 0.5f), model.Get<pxr::GfVec3f>(model.Prim(Looks + "material_rgba/PBRShader"), "inputs:diffuseColor"));

        // MJCF's grey gets no material, whatever its alpha; nor does an unknown material.
        for (const char* name : { "dark", "unknown" })
        {
            const pxr::UsdPrim prim = model.Visual(name);
            mujoco::MJCFImporterSteps(model.Importer()).addGeomMaterial(model.stage, prim, model.Geom(name));
            EXPECT_TRUE(BoundMaterial(prim).IsEmpty()) << name;
        }
        // The one child is the material made for "plain". The count shows that the two geoms
        // without a binding left no unused material behind either.
        EXPECT_EQ(1u, model.Prim(BodyPrim + "/Looks").GetChildren().size());

        // Helper geometry of group 3 and up is see-through, whatever its material says.
        const pxr::UsdPrim hidden = model.Visual("hidden");
        mujoco::MJCFImporterSteps(model.Importer()).addGeomMaterial(model.stage, hidden, model.Geom("hidden"));
        EXPECT_EQ(pxr::SdfPath(Looks + "material_red"), BoundMaterial(hidden));
        // The list is compared as a whole: neither the red nor the metallic value of the material
        // is written, only the opacity of 0. The name has no suffix because this is the first use
        // of "red" on this stage.
        EXPECT_EQ((std::vector<std::string>{ "opacity" }), AuthoredInputs(model, "material_red"));
        EXPECT_EQ(0.0f, model.Get<float>(model.Prim(Looks + "material_red/PBRShader"), "inputs:opacity"));
    }

    TEST(MjcfMaterials, AGeomsOwnRgbaWithoutAMaterialKeepsItsAlpha)
    {
        // Models hide helper geoms with an alpha of 0; shown opaque they would
        // cover what the model shows.
        GeomStage model(R"(<mujoco><worldbody><body name="b">
            <geom name="clear" rgba="1 0 0 0"/><geom name="glass" rgba="0 1 0 0.25"/><geom name="solid" rgba="0 0 1 1"/>
            </body></worldbody></mujoco>)");
        const std::pair<const char*, float> cases[] = { { "clear", 0.0f }, { "glass", 0.25f }, { "solid", 1.0f } };
        for (const auto& [geom, opacity] : cases)
        {
            SCOPED_TRACE(geom);
            const pxr::UsdPrim prim = model.Visual(geom);
            mujoco::MJCFImporterSteps(model.Importer()).addGeomMaterial(model.stage, prim, model.Geom(geom));
            // The shader is reached through the binding, so the test does not depend on which
            // suffix each of the three materials was given.
            const pxr::UsdPrim shader = model.stage->GetPrimAtPath(BoundMaterial(prim).AppendChild(pxr::TfToken("PBRShader")));
            ASSERT_TRUE(shader.IsValid());
            // An opacity of 1 is the shader's own and may be left unwritten.
            float shown = 1;
            // Get leaves the variable alone when the attribute has no value, so an unwritten
            // opacity counts as 1.
            shader.GetAttribute(pxr::TfToken("inputs:opacity")).Get(&shown);
            EXPECT_EQ(opacity, shown);
        }
    }

    // The colour MuJoCo shows: an rgba of the geom's own (given or from its
    // class) over its material, wherever the material comes from, but for the
    // default grey, which leaves the material's.
    TEST(MjcfMaterials, AGeomsOwnRgbaShowsOverItsMaterial)
    {
        GeomStage model(R"(<mujoco><asset><material name="red" rgba="1 0 0 0.5" metallic="0.5"/><material name="blue" rgba="0 0 1 1"/></asset>
        <default><default class="red"><geom material="red"/></default><default class="green"><geom material="red" rgba="0 1 0 1"/></default></default>
        <worldbody><body name="b">
        <geom name="classMaterialOwnRgba" class="red" rgba="0 1 0 0.25"/>
        <geom name="ownMaterialOwnRgba" material="blue" rgba="0 1 0 1"/>
        <geom name="bothFromClass" class="green"/>
        <geom name="ownMaterialOverClass" class="green" material="blue"/>
        <geom name="defaultGrey" class="red" rgba="0.5 0.5 0.5 1"/>
        <geom name="classMaterialOnly" class="red"/>
        </body></worldbody></mujoco>)");
        // The order of the rows matters, as every call adds a material and the suffix counts the
        // earlier ones of that name. "red" is used by rows one, three, five and six, giving
        // material_red, _1, _2 and _3; "blue" by rows two and four, giving material_blue and _1. A
        // row added in between shifts the names after it.
        const struct
        {
            const char* geom;
            const char* material;
            pxr::GfVec3f colour;
            float opacity;
        } cases[] = {
            { "classMaterialOwnRgba", "material_red", { 0, 1, 0 }, 0.25f },
            { "ownMaterialOwnRgba", "material_blue", { 0, 1, 0 }, 1 },
            { "bothFromClass", "material_red_1", { 0, 1, 0 }, 1 },
            { "ownMaterialOverClass", "material_blue_1", { 0, 1, 0 }, 1 },
            { "defaultGrey", "material_red_2", { 1, 0, 0 }, 0.5f },
            { "classMaterialOnly", "material_red_3", { 1, 0, 0 }, 0.5f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.geom);
            const pxr::UsdPrim prim = model.Visual(c.geom);
            mujoco::MJCFImporterSteps(model.Importer()).addGeomMaterial(model.stage, prim, model.Geom(c.geom));
            EXPECT_EQ(pxr::SdfPath(Looks + c.material), BoundMaterial(prim));
            const pxr::UsdPrim shader = model.Prim(Looks + c.material + "/PBRShader");
            // In the row "defaultGrey" the geom's rgba equals MJCF's default, so it counts as not
            // given, and the material's red with its opacity of 0.5 is expected.
            EXPECT_EQ(c.colour, model.Get<pxr::GfVec3f>(shader, "inputs:diffuseColor"));
            // An opacity of 1 is the shader's own and left unwritten.
            float opacity = 1;
            shader.GetAttribute(pxr::TfToken("inputs:opacity")).Get(&opacity);
            EXPECT_EQ(c.opacity, opacity);
        }
        // The rest of the material stays.
        EXPECT_EQ(0.5f, model.Get<float>(model.Prim(Looks + "material_red/PBRShader"), "inputs:metallic"));
    }

    TEST(MjcfMaterials, TexturesAreCopiedBesideTheStage)
    {
        MaterialStage model;
        const std::filesystem::path materials = model.parsed.folder.Path() / "robot" / "materials";
        std::filesystem::create_directories(materials);
        // A file already stands where the copy would go. The source holds "wood" and this one
        // "kept", so reading "kept" after the call shows that an existing file is not overwritten.
        std::ofstream(materials / "wood.png") << "kept";
        model.Add(model.Target("w"), "wooden");
        const pxr::UsdPrim reader = model.Prim(Looks + "material_wooden/diffuseColorTexture");
        ASSERT_TRUE(reader.IsValid());
        // The path is relative to the folder of the stage file, so the stage and its textures can
        // be moved together.
        EXPECT_EQ("robot/materials/wood.png", model.Get<pxr::SdfAssetPath>(reader, "inputs:file").GetAssetPath());
        EXPECT_EQ("repeat", model.Get<pxr::TfToken>(reader, "inputs:wrapS").GetString());
        EXPECT_TRUE(reader.HasAttribute(pxr::TfToken("outputs:rgb")));
        EXPECT_EQ("kept", ReadFile(materials / "wood.png"));

        // The packed texture drives occlusion, roughness and metallic; the metallic value goes unused.
        model.Add(model.Target("p"), "packed");
        const std::string packed = Looks + "material_packed/";
        // Each channel has a texture prim of its own, three in all, and all three name the same
        // copied file.
        for (const auto& [input, channel] : { std::pair{ "occlusion", "r" }, std::pair{ "roughness", "g" }, std::pair{ "metallic", "b" } })
        {
            const pxr::UsdPrim texture = model.Prim(packed + input + "Texture");
            ASSERT_TRUE(texture.IsValid()) << input;
            EXPECT_TRUE(texture.HasAttribute(pxr::TfToken(std::string("outputs:") + channel))) << input;
            // Copies are named by the prim name rule, so no model names a file elsewhere.
            EXPECT_EQ("robot/materials/my_orm.png", model.Get<pxr::SdfAssetPath>(texture, "inputs:file").GetAssetPath());
        }
        EXPECT_EQ("orm", ReadFile(materials / "my_orm.png"));

        // A texture the model does not define leaves the colour untextured.
        model.Add(model.Target("l"), "lost");
        // Only the texture prim is missing; the material and its shader are still written.
        EXPECT_FALSE(model.Prim(Looks + "material_lost/diffuseColorTexture").IsValid());
        EXPECT_TRUE(model.Prim(Looks + "material_lost/PBRShader").IsValid());
    }

    TEST(MjcfMaterials, TexturesOfOneNameFromTwoFoldersKeepTheirOwnCopies)
    {
        GeomStage model(R"(<mujoco><asset>
            <texture name="oak" file="d1/wood.png" type="2d"/><texture name="pine" file="d2/wood.png" type="2d"/>
            <material name="a" texture="oak"/><material name="b" texture="pine"/><material name="c" texture="oak"/>
            </asset><worldbody><body name="b"><geom name="g"/></body></worldbody></mujoco>)",
                        { { "d1/wood.png", "oak" }, { "d2/wood.png", "pine" } });
        // A copy belongs to its source file, not to the material using it. Both sources are called
        // wood.png, so the second becomes wood_1.png, while material "c" uses the oak texture
        // again and gets the copy of "a".
        const struct
        {
            const char* material;
            const char* copy;
        } expected[] = { { "a", "robot/materials/wood.png" }, { "b", "robot/materials/wood_1.png" }, { "c", "robot/materials/wood.png" } };
        for (const auto& e : expected)
        {
            mujoco::MJCFImporterSteps(model.Importer()).addMaterial(model.stage, model.stage->DefinePrim(pxr::SdfPath(BodyPrim + "/" + e.material), pxr::TfToken("Mesh")),
                                         &model.Importer().model().materials.at(e.material), nullptr, false);
            const pxr::UsdPrim reader = model.Prim(Looks + "material_" + e.material + "/diffuseColorTexture");
            ASSERT_TRUE(reader.IsValid()) << e.material;
            EXPECT_EQ(e.copy, model.Get<pxr::SdfAssetPath>(reader, "inputs:file").GetAssetPath()) << e.material;
        }
        const std::filesystem::path materials = model.parsed.folder.Path() / "robot" / "materials";
        EXPECT_EQ("oak", ReadFile(materials / "wood.png"));
        EXPECT_EQ("pine", ReadFile(materials / "wood_1.png"));
        // Three materials but two files: the third material added no further copy.
        EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(materials), std::filesystem::directory_iterator()));
    }

    TEST(MjcfMaterials, StringAttribute)
    {
        MaterialStage model;
        const pxr::UsdPrim prim = model.Target("s");
        mujoco::setStringAttribute(prim, "xml", "first");
        // Setting the attribute again replaces its value instead of failing or adding a second
        // one.
        mujoco::setStringAttribute(prim, "xml", "second");
        EXPECT_EQ("second", model.Get<std::string>(prim, "xml"));
        EXPECT_TRUE(prim.GetAttribute(pxr::TfToken("xml")).IsCustom());
    }

    // MJCF names are free: a site or a world geom may be called Looks. Its prim
    // keeps its type, and the materials beside it go to a scope of their own.
    TEST(MjcfMaterials, AnElementNamedLooksKeepsItsPrim)
    {
        // The whole conversion runs here, because the clash arises between prims written by
        // different steps: an element called Looks and the scope for materials beside it. The
        // model has the clash twice, once in the world and once in a body.
        const MujocoTest::ConvertedModel model(R"(<mujoco><worldbody>
            <geom name="Looks" type="box" size="1 1 1"/><site name="mark" size="0.1" rgba="0 1 0 1"/>
            <body name="c"><inertial mass="1" pos="0 0 0" diaginertia="1 1 1"/><site name="Looks" size="0.2" rgba="1 0 0 1"/></body>
            </worldbody></mujoco>)");
        const std::string world = MujocoTest::RootPrim + "/worldBody/";
        const std::string body = MujocoTest::RootPrim + "/c/c/";
        // Had the material scope taken over this path, the type would read Scope. The kinematic
        // flag shows in addition that the prim is still the geom's own.
        EXPECT_EQ("Xform", model.Prim(world + "Looks").GetTypeName().GetString());
        EXPECT_TRUE(model.Get<bool>(world + "Looks", "physics:kinematicEnabled"));
        // The site "mark" needs a material, but Looks is taken by the geom, so the scope moves on
        // to Looks_1.
        EXPECT_EQ(pxr::SdfPath(world + "Looks_1/material_rgba"), BoundMaterial(model.Prim(world + "mark")));
        EXPECT_EQ("Sphere", model.Prim(body + "Looks").GetTypeName().GetString());
        EXPECT_EQ("Scope", model.Prim(body + "Looks_1").GetTypeName().GetString());
        // Here the element named Looks is itself the coloured one: its material goes into the
        // scope next to it, not below it.
        EXPECT_EQ(pxr::SdfPath(body + "Looks_1/material_rgba"), BoundMaterial(model.Prim(body + "Looks")));
        EXPECT_EQ(pxr::GfVec3f(1, 0, 0), model.Get<pxr::GfVec3f>(body + "Looks_1/material_rgba/PBRShader", "inputs:diffuseColor"));
    }

    // Each coloured geom of a body adds a material to one scope; the names are
    // found without walking every earlier one again. Four times the geoms take
    // about four times as long, not sixteen: timed against a quarter of them, so
    // that a slow machine or a sanitizer build times both alike.
    TEST(MjcfMaterials, ThousandsOfColouredGeomsInOneBodyConvertInSeconds)
    {
        constexpr int Geoms = 4000;
        // The geoms have no name and all the same red, which is not the default grey, so each asks
        // for a material with the same base name. That is the worst case for finding a free one.
        const auto body = [](int geoms) {
            std::string mjcf = "<mujoco><worldbody><body name=\"b\">";
            for (int i = 0; i < geoms; ++i)
            {
                mjcf += "<geom type=\"sphere\" size=\"0.1\" rgba=\"1 0 0 1\"/>";
            }
            return mjcf + "</body></worldbody></mujoco>";
        };
        const std::string quarter = body(Geoms / 4);
        const std::string mjcf = body(Geoms);
        auto started = std::chrono::steady_clock::now();
        {
            // The inner block ends the small model's life before the clock is read, so its time
            // includes tearing it down.
            const MujocoTest::ConvertedModel small(quarter);
        }
        const auto smallTime = std::chrono::steady_clock::now() - started;
        started = std::chrono::steady_clock::now();
        const MujocoTest::ConvertedModel model(mjcf);
        const auto wholeTime = std::chrono::steady_clock::now() - started;
        // The factor 8 lies between linear growth (4) and quadratic growth (16), and the added
        // second absorbs noise when both times are short. If the quarter takes 200 ms, the limit
        // is 2.6 s: linear growth needs about 0.8 s, quadratic about 3.2 s.
        EXPECT_LT(wholeTime, 8 * smallTime + std::chrono::seconds(1)) << "a quarter of the geoms took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(smallTime).count() << " ms, all of them "
            << std::chrono::duration_cast<std::chrono::milliseconds>(wholeTime).count() << " ms";
        const std::string looks = MujocoTest::RootPrim + "/b/b/Looks/";
        EXPECT_EQ(static_cast<std::size_t>(Geoms), model.Prim(MujocoTest::RootPrim + "/b/b/Looks").GetChildren().size());
        EXPECT_TRUE(model.Prim(looks + "material_rgba").IsValid());
        // The first material has no suffix, so 4000 of them end at material_rgba_3999.
        EXPECT_TRUE(model.Prim(looks + "material_rgba_" + std::to_string(Geoms - 1)).IsValid());
    }
} // namespace
