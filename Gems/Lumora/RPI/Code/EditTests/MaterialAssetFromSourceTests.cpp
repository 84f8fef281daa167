/*
 * Builds material assets from .material and .materialtype files on disk, following parents as
 * source files instead of loading their products. The fixture writes the files into a scan folder,
 * tells the fake asset system about them, and provides a shader product for the material types to
 * refer to. A test loads a material with MaterialUtils and hands it to
 * CreateMaterialAssetFromSourceData together with its own path, from which relative references are
 * resolved. The tests look at the final property values, the reported errors and the set of files
 * the build names as dependencies.
 */
#include "FakeAssetSystem.h"

#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using Calls = std::vector<std::string>;

    //! Material and material type sources written to a scan folder the fake asset system knows.
    class MaterialAssetFromSourceTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            VQ::SerializeContext* context = &Context();
            // The source classes are reflected into the serialize context and again into the
            // application's registration context. The latter belongs to the application, so
            // TearDown takes these entries out again.
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            RpiTest::ReflectMaterialProducts(context);
            ReflectMaterialDynamicMetadata(context);
            MaterialPropertySourceData::Reflect(context);
            MaterialSourceData::Reflect(context);
            MaterialTypeSourceData::Reflect(context);
            VQ::Name::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@products@", (m_folder / "Cache").string().c_str());
            // Has to be set before AddShader and Write, which place and register their files under
            // it.
            m_root = (m_folder / "Assets").string();
            AddShader("Depth.shader");

            // Properties are addressed as group and name, such as "g.f". Only "f" states a
            // default, so the colours and images seen in the tests come from the materials.
            Write("standard.materialtype", R"({"version": 1, "shaders": [{"file": "Depth.shader"}], "propertyLayout": {"propertyGroups": [{"name": "g", "properties": [
                {"name": "f", "type": "Float", "defaultValue": 0.5}, {"name": "c", "type": "Color"},
                {"name": "img", "type": "Image"}, {"name": "spare", "type": "Image"}]}]}})");
            // A complete type of its own, so a material using it loads well and is refused only as
            // the parent of a material of the standard type.
            Write("other.materialtype", R"({"version": 1, "shaders": [{"file": "Depth.shader"}], "propertyLayout": {"propertyGroups": [{"name": "g", "properties": [
                {"name": "f", "type": "Float"}]}]}})");
            // The textures lie in different folders under different names, so an image path
            // resolved from the wrong material's folder would not find its texture.
            m_subTexture = m_assets.Add(m_root, "sub/tex.png");
            m_otherTexture = m_assets.Add(m_root, "other/ctex.png");
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_shader.Reset();
            VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            // While removal is enabled, the same Reflect calls take their entries out. They run in
            // the reverse order of SetUp.
            m_application.Registration().EnableRemoveReflection();
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            VQ::Name::Reflect(&m_application.Registration());
            m_application.Registration().DisableRemoveReflection();
            ShaderAssetTest::TearDown();
        }

        //! Writes the source under the scan folder, known to the asset system; answers its absolute path.
        std::string Write(const std::string& relativePath, const std::string& text)
        {
            const std::filesystem::path path = std::filesystem::path(m_root) / relativePath;
            // Paths such as "sub/b.material" need their folder before the stream can open the
            // file.
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before anything loads it. Binary mode keeps line ends as given.
            std::ofstream(path, std::ios::binary) << text;
            m_assets.Add(m_root, relativePath);
            return path.string();
        }

        //! A shader source the asset system knows, with its product held by the asset manager.
        void AddShader(const char* file)
        {
            // The text is an empty object because the tests rely on the product made below, which
            // is tied to this source by its guid.
            const std::string path = Write(file, "{}");
            ShaderAssetCreator creator;
            // The fake system keys its sources by absolute path, which is what Write answers.
            creator.Begin(AssetId(m_assets.m_sources.at(path).m_guid, 0));
            creator.SetName(VQ::Name(file));
            creator.SetDrawListName(VQ::Name("forward"));
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_a", 0, 0) });
            // Layout answers a pointer to const while the creator takes a non-const one, hence the
            // cast around the same object.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", {}, { VQ::RHI::ShaderStage::Vertex }, false, nullptr);
            EXPECT_TRUE(creator.EndAPI());
            // The member keeps a reference to the product until TearDown, so it is there whenever
            // a material type refers to the shader.
            EXPECT_TRUE(creator.End(m_shader));
        }

        // A failed load is recorded and answered with an empty source, since a method returning a
        // value cannot use ASSERT_TRUE. The caller's own expectation then deals with the result.
        MaterialSourceData Load(const std::string& path)
        {
            auto loaded = MaterialUtils::LoadMaterialSourceData(path);
            EXPECT_TRUE(loaded) << path;
            return loaded ? loaded.GetValue() : MaterialSourceData();
        }

        static const MaterialPropertyValue& ValueOf(const MaterialAsset& material, const char* name)
        {
            return material.GetPropertyValues()[material.GetMaterialPropertiesLayout()->FindPropertyIndex(VQ::Name(name)).GetIndex()];
        }

        RpiEditTest::FakeAssetSystem m_assets;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::FileIOBase* m_previousFileIO = nullptr;
        std::string m_root;
        VQ::Uuid m_subTexture;
        VQ::Uuid m_otherTexture;
        Asset<ShaderAsset> m_shader;
    };

    // The chain is a, sub/b, other/c and is applied from c to a, so the nearest material wins.
    // "g.f" goes from 0.2 to 0.1, "g.c" from red to green, "g.img" from ctex.png to tex.png, and
    // "g.spare" keeps the value that c alone sets.
    TEST_F(MaterialAssetFromSourceTest, AParentChainAppliesFromTheFarthestParentEachAgainstItsOwnFile)
    {
        // The three files spell the type differently, with and without "../", yet mean one file.
        // Sharing a type is thus decided on the resolved file and not on the text.
        const std::string a = Write("a.material", R"({"materialType": "standard.materialtype", "parentMaterial": "sub/b.material",
            "propertyValues": {"g.f": 0.1}})");
        const std::string b = Write("sub/b.material", R"({"materialType": "../standard.materialtype", "parentMaterial": "../other/c.material",
            "propertyValues": {"g.f": 0.2, "g.c": [0, 1, 0], "g.img": "tex.png"}})");
        const std::string c = Write("other/c.material", R"({"materialType": "../standard.materialtype",
            "propertyValues": {"g.c": [1, 0, 0], "g.img": "ctex.png", "g.spare": "ctex.png"}})");

        // The dependency set is optional: a null pointer must give the same material.
        for (bool withDependencies : { true, false })
        {
            m_trace.Clear();
            MaterialUtils::ImportedJsonFiles dependencies;
            const auto built = Load(a).CreateMaterialAssetFromSourceData(AssetId(VQ::Uuid::CreateRandom(), 0), a, false, withDependencies ? &dependencies : nullptr);
            ASSERT_TRUE(built) << ::testing::PrintToString(m_trace.Errors());
            const MaterialAsset& material = *built.GetValue().Get();
            EXPECT_EQ(ValueOf(material, "g.f"), MaterialPropertyValue(0.1f));
            // The colour is written with three numbers, and the alpha left out reads as 1.
            EXPECT_EQ(ValueOf(material, "g.c"), MaterialPropertyValue(VQ::Color(0, 1, 0, 1)));
            // "tex.png" is found beside sub/b.material, the file that states it. Seen from the
            // folder of a.material there is no such source.
            EXPECT_EQ(ValueOf(material, "g.img").GetValue<Asset<ImageAsset>>().GetId().m_guid, m_subTexture);
            EXPECT_EQ(ValueOf(material, "g.spare").GetValue<Asset<ImageAsset>>().GetId().m_guid, m_otherTexture);
            // An image path that did not resolve would show up here as a warning.
            EXPECT_EQ(m_trace.Warnings(), Calls{});
            if (withDependencies)
            {
                // A successful build names the material itself, both parents and the material
                // type, so a change to one of them can lead to a rebuild.
                for (const std::string& path : { a, b, c, (std::filesystem::path(m_root) / "standard.materialtype").string() })
                {
                    EXPECT_EQ(dependencies.count(VQ::IO::Path(path.c_str())), 1u) << path;
                }
            }
        }
    }

    TEST_F(MaterialAssetFromSourceTest, CyclesAndForeignParentsFailWithoutDependencies)
    {
        const std::string self = Write("self.material", R"({"materialType": "standard.materialtype", "parentMaterial": "self.material"})");
        // The cycle runs between b and c and does not include loop.material itself. The walk is
        // loop, b, c, b, so comparing parents with the starting material alone would not end it.
        const std::string loop = Write("loop.material", R"({"materialType": "standard.materialtype", "parentMaterial": "b.material"})");
        const std::string b = Write("b.material", R"({"materialType": "standard.materialtype", "parentMaterial": "c.material"})");
        Write("c.material", R"({"materialType": "standard.materialtype", "parentMaterial": "b.material"})");
        const std::string foreign = Write("foreign.material", R"({"materialType": "standard.materialtype", "parentMaterial": "otherType.material"})");
        Write("otherType.material", R"({"materialType": "other.materialtype"})");
        // No such parent is written. The expected message repeats the path as the material states
        // it, not the resolved one.
        const std::string orphan = Write("orphan.material", R"({"materialType": "standard.materialtype", "parentMaterial": "absent.material"})");
        const std::string untyped = Write("untyped.material", R"({"propertyValues": {"g.f": 1.0}})");
        const struct
        {
            std::string m_path;
            std::string m_error;
        } cases[] = {
            { self, "MaterialSourceData: Detected circular dependency between materials: '" + self + "' and '" + self + "'." },
            { loop, "MaterialSourceData: Detected circular dependency between materials: '" + loop + "' and '" + b + "'." },
            { foreign, "MaterialSourceData: This material and its parent material do not share the same material type." },
            { orphan, "MaterialSourceData: Failed to load MaterialSourceData for parent material: 'absent.material'." },
            { untyped, "MaterialSourceData: materialType was not specified" },
        };
        for (const auto& c : cases)
        {
            m_trace.Clear();
            MaterialUtils::ImportedJsonFiles dependencies;
            // Load expects success for these files too, so the refusal comes from the build and
            // not from reading the JSON.
            EXPECT_FALSE(Load(c.m_path).CreateMaterialAssetFromSourceData(AssetId(VQ::Uuid::CreateRandom(), 0), c.m_path, false, &dependencies));
            const Calls errors = m_trace.Errors();
            // Looks for the reason among the errors, since others may be reported along with it.
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.m_error), errors.end()) << ::testing::PrintToString(errors);
            // The starting material is in the set after a successful build, as the chain test
            // shows, so its absence tells that a failed build hands out no such entry.
            EXPECT_EQ(dependencies.count(VQ::IO::Path(c.m_path.c_str())), 0u) << c.m_path;
        }
    }
} // namespace
