/*
 * The tests enter a shader in the fixture's catalog under a chosen product path, then ask
 * LoadShaderAssetFromProductPath for it and compare the asset pointers. Failed loads are judged by
 * the empty asset and, at the Error level, by the text in the recording trace. The second test
 * also switches the settings registry to show when a path is redirected.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>

#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    class LoadShaderAssetTest : public RpiTest::ShaderAssetTest
    {
    protected:
        //! A shader entered in the catalog under the product path.
        VQ::Data::Asset<ShaderAsset> ShaderAt(const char* productPath)
        {
            VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
            // The entry ties the asset's id to the product path, so each test decides where its
            // shader is found.
            m_catalog->AddAt(shader.GetId(), productPath, (m_folder / "shader.vqshader").string(), ShaderAsset::RTTI_Type());
            return shader;
        }
    };

    TEST_F(LoadShaderAssetTest, AShaderIsLoadedByItsProductPathOrReportedAtTheLevel)
    {
        const VQ::Data::Asset<ShaderAsset> shader = ShaderAt("shaders/found.vqshader");
        const VQ::Data::Asset<ShaderAsset> loaded = LoadShaderAssetFromProductPath("shaders/found.vqshader");
        ASSERT_TRUE(loaded.IsReady());
        // The same pointer means the catalog's asset itself came back, not a second copy.
        EXPECT_EQ(loaded.Get(), shader.Get());
        EXPECT_TRUE(m_trace.Reports().empty());

        EXPECT_FALSE(LoadShaderAssetFromProductPath("shaders/missing.vqshader", AssetUtils::TraceLevel::Error).GetData());
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        // Only the last error is compared, so earlier reports from the load do not matter here.
        EXPECT_EQ(errors.back(), "AssetUtils: Could not load 'shaders/missing.vqshader'");
    }

    TEST_F(LoadShaderAssetTest, ADistributionLayoutFindsTheEngineShaderLibraryUnderItsShippedFolder)
    {
        // Only the render folder has an entry. Asking for the lumora folder can therefore succeed
        // only if the path is rewritten.
        const VQ::Data::Asset<ShaderAsset> shipped = ShaderAt("shaderlib/render/lighting.vqshader");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Checked before the setting is made, so the same request is seen to fail first and
        // succeed afterwards.
        EXPECT_FALSE(LoadShaderAssetFromProductPath("shaderlib/lumora/lighting.vqshader", AssetUtils::TraceLevel::None).GetData())
            << "a source layout keeps the path";
        registry->Set("/XELT/DistributionLayout", true);
        const VQ::Data::Asset<ShaderAsset> loaded = LoadShaderAssetFromProductPath("shaderlib/lumora/lighting.vqshader");
        EXPECT_EQ(loaded.Get(), shipped.Get());
        // This path has the lumora folder too, but starts with shaders/ instead of shaderlib/.
        EXPECT_FALSE(LoadShaderAssetFromProductPath("shaders/lumora/lighting.vqshader", AssetUtils::TraceLevel::None).GetData())
            << "only the library prefix is replaced";
    }
} // namespace
