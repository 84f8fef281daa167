// The preview-surface writer: what an untouched table writes, which changes
// are authored, the two workflows, textures with their coordinate sources.

#include <Common/Convert/Material/MaterialConvertUtil.h>

#include "Common/TestStageFolder.h"

#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/shader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace pxr;

    // Each test fills m_table, calls CreatePreviewSurfaceShader once and then reads back the prims
    // under the material. The stage is in memory and gtest builds a new fixture object per test,
    // so no table value or prim carries over from one test to the next.
    class MaterialConvertUtilTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_stage = UsdStage::CreateInMemory();
            m_material = UsdShadeMaterial::Define(m_stage, SdfPath("/Looks/material_red"));
        }

        // Names come in stage order and the tests compare the whole list, so a shader prim that is
        // extra, missing or defined in a different order fails them.
        std::vector<std::string> ChildNames() const
        {
            std::vector<std::string> names;
            for (const UsdPrim& child : m_material.GetPrim().GetAllChildren())
            {
                names.push_back(child.GetName().GetString());
            }
            return names;
        }

        // Looks up a direct child of the material by name. Where no such child exists the result
        // is an invalid shader object, so a test should have established the child through
        // ChildNames() or know that it is written.
        UsdShadeShader Shader(const char* name) const
        {
            return UsdShadeShader(m_stage->GetPrimAtPath(m_material.GetPath().AppendChild(TfToken(name))));
        }

        // GetInputs() reports authored inputs by default, and GetBaseName() drops the "inputs:"
        // prefix. An input left at its default is therefore absent from the list, which is how the
        // tests tell "not authored" from "authored with the default value".
        std::vector<std::string> InputNames(const char* shader) const
        {
            std::vector<std::string> names;
            for (const UsdShadeInput& input : Shader(shader).GetInputs())
            {
                names.push_back(input.GetBaseName().GetString());
            }
            return names;
        }

        // The path of the output an input is connected to, or empty.
        std::string Source(const char* shader, const char* input) const
        {
            // The raw paths are the connections as authored, without a check that the target
            // exists. Only the first is returned, which is enough here because the tests expect
            // one source per input.
            const SdfPathVector sources = Shader(shader).GetInput(TfToken(input)).GetRawConnectedSourcePaths();
            return sources.empty() ? std::string() : sources.front().GetString();
        }

        UsdStageRefPtr m_stage;
        UsdShadeMaterial m_material;
        UsdImport::PreviewSurfaceInputTable m_table;
    };

    TEST_F(MaterialConvertUtilTest, DefaultTableWritesABareShaderDrivingTheSurface)
    {
        // Values equal to the defaults, or within the tolerances, are not authored.
        m_table.opacityMode.value = TfToken("transparent");
        // Assigning a field does not by itself cause it to be written: the decision rests on
        // comparing the value with the default, so this explicit 0.5 leaves no trace on the
        // shader.
        m_table.roughness.value = 0.5f;
        m_table.diffuseColor.value = GfVec3f(0.18f, 0.18f, 0.18f);
        // An exact comparison would author this value, since 1e-10 is not 0. The empty input list
        // below holds only if the comparison allows a small difference.
        m_table.metallic.value = 1e-10f;
        m_table.emissiveColor.value = GfVec3f(1e-10f, 0.0f, 0.0f);
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        EXPECT_EQ(ChildNames(), std::vector<std::string>{ "PBRShader" });
        TfToken id;
        ASSERT_TRUE(Shader("PBRShader").GetShaderId(&id));
        EXPECT_EQ(id, TfToken("UsdPreviewSurface"));
        EXPECT_TRUE(InputNames("PBRShader").empty());
        TfToken sourceName;
        // Resolves the material's surface output through its connection, so this fails if the
        // shader exists but is not wired to the material. The name returned with it is that of the
        // output on the shader side.
        EXPECT_EQ(m_material.ComputeSurfaceSource(TfToken(), &sourceName).GetPath(), SdfPath("/Looks/material_red/PBRShader"));
        EXPECT_EQ(sourceName, TfToken("surface"));
    }

    // Opacity is assigned before metallic here, yet metallic is expected first. The order of the
    // inputs comes from the writer and not from the order in which a caller fills the table.
    TEST_F(MaterialConvertUtilTest, ChangedValuesAreAuthoredInTableOrder)
    {
        m_table.diffuseColor.value = GfVec3f(1.0f, 0.0f, 0.0f);
        m_table.opacity.value = 0.0f;
        m_table.metallic.value = 0.25f;
        m_table.specularColor.value = GfVec3f(1.0f, 1.0f, 1.0f); // metallic workflow: never written
        m_table.normal.value = GfVec3f(0.0f, 1.0f, 0.0f);
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        EXPECT_EQ(InputNames("PBRShader"), (std::vector<std::string>{ "diffuseColor", "metallic", "opacity", "normal" }));
        GfVec3f color;
        ASSERT_TRUE(Shader("PBRShader").GetInput(TfToken("diffuseColor")).Get(&color));
        EXPECT_EQ(color, GfVec3f(1.0f, 0.0f, 0.0f));
        // Colours and normals are both held as GfVec3f, so reading the value cannot show a wrong
        // role. The type name has to be checked separately.
        EXPECT_EQ(Shader("PBRShader").GetInput(TfToken("diffuseColor")).GetTypeName(), SdfValueTypeNames->Color3f);
        EXPECT_EQ(Shader("PBRShader").GetInput(TfToken("normal")).GetTypeName(), SdfValueTypeNames->Normal3f);
        EXPECT_EQ(ChildNames(), std::vector<std::string>{ "PBRShader" });
    }

    // Any ordered comparison with NaN is false, so a test of the form "difference greater than
    // tolerance" would drop the value. For these inputs the writer has to ask whether the value is
    // within tolerance and author it when the answer is no.
    TEST_F(MaterialConvertUtilTest, ValuesThatAreNotNumbersAreAuthoredAsSet)
    {
        // A value that is not a number is within no tolerance of its default: it
        // is written, not silently replaced by the default. A rotation that is not
        // a number alone measurably changes nothing, so makes no Transform2d.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Only the first component differs from the default of 0.18. One component outside the
        // tolerance is enough to author the whole vector.
        m_table.diffuseColor.value = GfVec3f(nan, 0.18f, 0.18f);
        m_table.metallic.value = nan;
        m_table.normal.value = GfVec3f(0.0f, 0.0f, nan);
        // The rule is the opposite for the transform: with scale and the rest untouched, a NaN
        // rotation must not count as a change. The single child expected below proves that no
        // Transform2d was made.
        m_table.transform2d.rotation.value = nan;
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        EXPECT_EQ(InputNames("PBRShader"), (std::vector<std::string>{ "diffuseColor", "metallic", "normal" }));
        EXPECT_EQ(ChildNames(), std::vector<std::string>{ "PBRShader" });
        GfVec3f color;
        float metallic = 0.0f;
        ASSERT_TRUE(Shader("PBRShader").GetInput(TfToken("diffuseColor")).Get(&color));
        ASSERT_TRUE(Shader("PBRShader").GetInput(TfToken("metallic")).Get(&metallic));
        // NaN compares unequal to itself, so EXPECT_EQ could never pass here. The second component
        // is checked as well, to show that the remaining numbers of the vector are written
        // unaltered.
        EXPECT_TRUE(std::isnan(color[0]));
        EXPECT_EQ(color[1], 0.18f);
        EXPECT_TRUE(std::isnan(metallic));
    }

    // Metallic has both a changed value and a texture, so either one would normally produce an
    // input. The workflow has to be tested before both, and before any reader is made: otherwise a
    // metallicTexture or stReader prim would be left with nothing using it.
    TEST_F(MaterialConvertUtilTest, SpecularWorkflowDropsMetallicEvenWhenTextured)
    {
        m_table.useSpecularWorkflow.value = 1;
        m_table.specularColor.value = GfVec3f(0.5f, 0.5f, 0.5f);
        m_table.metallic.value = 1.0f;
        m_table.metallic.texture.file.value = "textures/metal.png";
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        EXPECT_EQ(InputNames("PBRShader"), (std::vector<std::string>{ "useSpecularWorkflow", "specularColor" }));
        EXPECT_EQ(ChildNames(), std::vector<std::string>{ "PBRShader" });
    }

    // Four textured inputs cover the cases that matter: a colour with wrap modes, a single channel
    // of a file that is already in use, a scalar without a named channel, and a normal map.
    TEST_F(MaterialConvertUtilTest, TexturesShareOneStReaderAndReadTheirChannel)
    {
        m_table.diffuseColor.texture.file.value = "textures/skin.png";
        m_table.diffuseColor.texture.outputChannel = "rgb";
        m_table.diffuseColor.texture.wrapS.value = TfToken("repeat");
        m_table.diffuseColor.texture.wrapT.value = TfToken("repeat");
        m_table.diffuseColor.value = GfVec3f(1.0f, 0.0f, 0.0f); // a textured input's value is not written
        m_table.opacity.texture.file.value = "textures/skin.png";
        m_table.opacity.texture.outputChannel = "a";
        m_table.metallic.texture.file.value = "textures/metal.png"; // no channel: a scalar reads "r"
        m_table.normal.texture.file.value = "textures/normal.png";
        m_table.normal.texture.outputChannel = "rgb";
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        // The shared coordinate reader comes before the texture readers, which follow the table
        // order: metallic precedes opacity although opacity was set first. Readers are made per
        // input and not per file, so skin.png gets two of them, each with its own output channel.
        EXPECT_EQ(ChildNames(), (std::vector<std::string>{ "PBRShader", "stReader", "diffuseColorTexture", "metallicTexture",
                                                           "opacityTexture", "normalTexture" }));
        TfToken varname;
        ASSERT_TRUE(Shader("stReader").GetInput(TfToken("varname")).Get(&varname));
        EXPECT_EQ(varname, TfToken("st"));

        const std::string root = "/Looks/material_red/";
        EXPECT_EQ(Source("PBRShader", "diffuseColor"), root + "diffuseColorTexture.outputs:rgb");
        EXPECT_EQ(Source("PBRShader", "opacity"), root + "opacityTexture.outputs:a");
        EXPECT_EQ(Source("PBRShader", "metallic"), root + "metallicTexture.outputs:r");
        EXPECT_EQ(Source("PBRShader", "normal"), root + "normalTexture.outputs:rgb");
        for (const char* reader : { "diffuseColorTexture", "opacityTexture", "metallicTexture", "normalTexture" })
        {
            // All readers must point at the same stReader prim. The reader name is added to the
            // message because a failure inside the loop would not otherwise show which one broke.
            EXPECT_EQ(Source(reader, "st"), root + "stReader.outputs:result") << reader;
        }

        SdfAssetPath file;
        ASSERT_TRUE(Shader("opacityTexture").GetInput(TfToken("file")).Get(&file));
        EXPECT_EQ(file.GetAssetPath(), "textures/skin.png");
        // Wrap modes are authored only where the table sets them. Opacity reads the same file as
        // the diffuse colour but does not inherit its wrapS and wrapT.
        EXPECT_EQ(InputNames("diffuseColorTexture"), (std::vector<std::string>{ "file", "st", "wrapS", "wrapT" }));
        EXPECT_EQ(InputNames("opacityTexture"), (std::vector<std::string>{ "file", "st" }));

        // A normal map's reader always expands [0, 1] to [-1, 1].
        GfVec4f scale, bias;
        ASSERT_TRUE(Shader("normalTexture").GetInput(TfToken("scale")).Get(&scale));
        ASSERT_TRUE(Shader("normalTexture").GetInput(TfToken("bias")).Get(&bias));
        // The reader computes value * scale + bias: 0 becomes -1, 0.5 becomes 0 and 1 becomes 1.
        // The fourth component uses 1 and 0, so alpha passes through unchanged.
        EXPECT_EQ(scale, GfVec4f(2.0f, 2.0f, 2.0f, 1.0f));
        EXPECT_EQ(bias, GfVec4f(-1.0f, -1.0f, -1.0f, 0.0f));
        EXPECT_EQ(Shader("normalTexture").GetOutput(TfToken("rgb")).GetTypeName(), SdfValueTypeNames->Normal3f);
    }

    TEST_F(MaterialConvertUtilTest, TextureTransformSitsBetweenStReaderAndEveryReader)
    {
        // The scale alone makes the Transform2d prim necessary. The rotation below stays out of
        // its inputs, so each field of the transform is judged separately.
        m_table.transform2d.scale.value = GfVec2f(2.0f, 2.0f);
        m_table.transform2d.rotation.value = 1e-10f; // below the tolerance: not authored
        m_table.diffuseColor.texture.file.value = "a.png";
        m_table.roughness.texture.file.value = "b.png";
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);

        EXPECT_EQ(ChildNames(), (std::vector<std::string>{ "PBRShader", "Transform2d", "stReader", "diffuseColorTexture",
                                                           "roughnessTexture" }));
        const std::string root = "/Looks/material_red/";
        // Coordinates run from stReader through Transform2d to the texture readers. A reader still
        // connected directly to stReader would ignore the scale, so both ends of the chain are
        // checked for every reader.
        EXPECT_EQ(Source("Transform2d", "in"), root + "stReader.outputs:result");
        EXPECT_EQ(Source("diffuseColorTexture", "st"), root + "Transform2d.outputs:result");
        EXPECT_EQ(Source("roughnessTexture", "st"), root + "Transform2d.outputs:result");
        EXPECT_EQ(InputNames("Transform2d"), (std::vector<std::string>{ "in", "scale" }));
        TfToken id;
        ASSERT_TRUE(Shader("Transform2d").GetShaderId(&id));
        EXPECT_EQ(id, TfToken("UsdTransform2d"));
    }

    // It is the file path that calls for a reader. A texture scale without a file creates neither
    // a texture prim nor an stReader.
    TEST_F(MaterialConvertUtilTest, UntexturedNormalGetsNoReader)
    {
        m_table.normal.texture.scale.value = GfVec4f(5.0f, 5.0f, 5.0f, 5.0f);
        UsdImport::CreatePreviewSurfaceShader(m_table, m_material);
        EXPECT_EQ(ChildNames(), std::vector<std::string>{ "PBRShader" });
        // The caller's table must come back as it was. The fixed scale used for normal maps is not
        // to be stored in it.
        EXPECT_EQ(m_table.normal.texture.scale.value, GfVec4f(5.0f, 5.0f, 5.0f, 5.0f));
    }

    // Uses a folder on disk because the independent reader opens files by path and cannot see an
    // in-memory stage. The suite name becomes part of the folder name, so it keeps these files
    // apart from those of other suites.
    class MaterialFileTest : public UsdImportTest::TestStageFolder
    {
    };

    TEST_F(MaterialFileTest, FullNetworkOpensWithTheIndependentReader)
    {
        // The extension selects the text format of USD for the saved layer.
        const std::filesystem::path file = Path("looks.usda");
        UsdStageRefPtr stage = UsdStage::CreateNew(file.string());
        UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/Looks/material_skin"));
        UsdImport::PreviewSurfaceInputTable table;
        table.diffuseColor.texture.file.value = "texture/skin.png";
        table.diffuseColor.texture.outputChannel = "rgb";
        table.diffuseColor.texture.wrapS.value = TfToken("repeat");
        table.opacity.texture.file.value = "texture/skin.png";
        table.opacity.texture.outputChannel = "a";
        table.normal.texture.file.value = "texture/normal.png";
        table.normal.texture.outputChannel = "rgb";
        table.emissiveColor.value = GfVec3f(0.5f, 0.5f, 0.5f);
        // The rotation brings a Transform2d into the network, so the file holds the surface
        // shader, the coordinate reader, the transform and texture readers all at once.
        table.transform2d.rotation.value = 45.0f;
        UsdImport::CreatePreviewSurfaceShader(table, material);
        // Saving has to come before the check, because the reader works from the file and not from
        // the open stage. A failed save stops the test here, so that it is not reported as a
        // reader error.
        ASSERT_TRUE(stage->Save());
        EXPECT_EQ(IndependentReaderErrors({ file }), "");
    }
} // namespace
