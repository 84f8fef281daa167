/*
 * Turns material source data held in memory into material assets, with the material type and any
 * parent taken as finished products from the asset manager. The fixture registers source paths
 * with the fake asset system and builds the products under the ids it hands out, so a path in a
 * source leads to an id and the id to a product. The tests then apply a source to a creator, build
 * it with CreateMaterialAsset, or go the other way and list a type's defaults as a source.
 * Messages are read back from m_trace, which is cleared once preparation is done so that the
 * comparisons see the build alone.
 */
#include "FakeAssetSystem.h"

#include <Tests/RPI/MaterialProductFixture.h>

#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAssetCreator.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using Calls = std::vector<std::string>;

    // Scan folder of the pretend project. A material at Root + "/Materials/a.material" that names
    // "../Types/standard.materialtype" therefore means the source added as
    // "Types/standard.materialtype".
    constexpr const char* Root = "/project/Assets";

    // Builds the string form in which a source holds enum names and image paths. They become an
    // enum number or an image reference when the source is applied to a creator.
    MaterialPropertyValue Text(const char* text)
    {
        return MaterialPropertyValue(VQStd::string(text));
    }

    //! Material types and material products held by the asset manager under the ids of the sources the
    //! fake asset system knows, so that the builders load them as an asset builder would.
    class MaterialAssetBuildTest : public RpiTest::MaterialProductTest
    {
    protected:
        // The oak source has to be added before MakeType runs, because the type's default for
        // "img" is built from m_oak. The trace is cleared last, so messages from building the type
        // do not reach the tests.
        void SetUp() override
        {
            MaterialProductTest::SetUp();
            // The instance is global while m_fileIO belongs to this fixture, so the former one is
            // kept for TearDown to put back. Otherwise the global pointer would outlive the object
            // it points to.
            m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@products@", m_folder.string().c_str());

            m_oak = m_assets.Add(Root, "Materials/oak.png");
            m_type = MakeType("Types/standard.materialtype");
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The asset handles are members and would otherwise last until the fixture is
            // destroyed, after the base tear-down. They are released here first.
            m_products.clear();
            m_type.Reset();
            VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            MaterialProductTest::TearDown();
        }

        //! Properties "f" (float, 0.5), "e" (enum Low/High, High), "img" (image, the oak texture), "spare" (image, none)
        //! and "c" (colour), under the id of the source at `relativePath`.
        Asset<MaterialTypeAsset> MakeType(const char* relativePath)
        {
            MaterialTypeAssetCreator creator;
            creator.Begin(AssetId(m_assets.Add(Root, relativePath), 0));
            RpiTest::AddBasicMaterialProperties(creator, { "spare" });
            // Sub id 1000 with the streaming image type is the same reference that a resolved path
            // yields, as the first test expects for "oak.png".
            creator.SetPropertyValue(VQ::Name("img"), Asset<ImageAsset>(AssetId(m_oak, 1000), VQ::VqTypeInfo<StreamingImageAsset>::Uuid()));
            // Has to agree with the version that Source() writes and the tests read back.
            creator.SetVersion(2);
            Asset<MaterialTypeAsset> type;
            // A method that returns a value cannot use ASSERT_TRUE, so a failure is recorded here
            // and the type is returned as it is.
            EXPECT_TRUE(creator.End(type)) << ::testing::PrintToString(m_trace.Errors());
            return type;
        }

        //! A material product on `type` with "f" and "c" set, under the id of the source at `relativePath`.
        void MakeParentProduct(const char* relativePath, const Asset<MaterialTypeAsset>& type)
        {
            // Leaves "e", "img" and "spare" unset, so a child built on this product shows which
            // values came from the parent and which from the type behind it.
            MaterialAssetCreator creator;
            creator.Begin(AssetId(m_assets.Add(Root, relativePath), 0), type);
            creator.SetPropertyValue(VQ::Name("f"), 0.75f);
            creator.SetPropertyValue(VQ::Name("c"), VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
            Asset<MaterialAsset> product;
            ASSERT_TRUE(creator.End(product)) << ::testing::PrintToString(m_trace.Errors());
            // The local handle ends with this method. The copy keeps a reference for the rest of
            // the test, while the child build finds the product by its id.
            m_products.push_back(product);
        }

        // Values are stored by layout index, so the name is turned into an index first. The name
        // must be in the material's layout, as the index is used without a check.
        static const MaterialPropertyValue& ValueOf(const MaterialAsset& material, const char* name)
        {
            return material.GetPropertyValues()[material.GetMaterialPropertiesLayout()->FindPropertyIndex(VQ::Name(name)).GetIndex()];
        }

        // An empty parent means that the material starts from the defaults of its type.
        static MaterialSourceData Source(const char* materialType, const char* parent = "")
        {
            MaterialSourceData source;
            source.m_materialType = materialType;
            source.m_parentMaterial = parent;
            source.m_materialTypeVersion = 2;
            return source;
        }

        RpiEditTest::FakeAssetSystem m_assets;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::FileIOBase* m_previousFileIO = nullptr;
        VQ::Uuid m_oak;
        Asset<MaterialTypeAsset> m_type;
        std::vector<Asset<MaterialAsset>> m_products;
    };

    // Applies the source to a creator directly instead of through CreateMaterialAsset, which lets
    // the test read the creator's own warning count before End.
    TEST_F(MaterialAssetBuildTest, SourceValuesReachTheCreatorWithImagePathsAsReferences)
    {
        MaterialSourceData source = Source("../Types/standard.materialtype");
        source.SetPropertyValue(VQ::Name("f"), 0.25f);
        source.SetPropertyValue(VQ::Name("e"), Text("Low"));
        source.SetPropertyValue(VQ::Name("img"), Text("oak.png"));
        source.SetPropertyValue(VQ::Name("spare"), Text("gone.png"));
        // A default-constructed value holds no type, so it stands for an unusable entry and not
        // for a black colour.
        source.SetPropertyValue(VQ::Name("c"), MaterialPropertyValue());

        MaterialAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        // The path is that of the material file, and images are looked up from its folder:
        // "oak.png" becomes "Materials/oak.png", the source added in SetUp.
        source.ApplyPropertiesToAssetCreator(creator, std::string(Root) + "/Materials/oak.material");
        EXPECT_EQ(creator.GetWarningCount(), 2);
        Calls warnings = m_trace.Warnings();
        // Sorted because the order in which the properties are applied is no part of the
        // expectation.
        std::sort(warnings.begin(), warnings.end());
        EXPECT_EQ(warnings, (Calls{ "MaterialAsset: Material property 'spare': Could not find the image 'gone.png'",
                                "MaterialAsset: Value for material property 'c' is invalid." }));
        Asset<MaterialAsset> material;
        // Two warnings do not stop End here, since nothing asked for warnings to count as errors.
        ASSERT_TRUE(creator.End(material)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(ValueOf(*material.Get(), "f"), MaterialPropertyValue(0.25f));
        // The enum is declared as Low, High, so "Low" is stored as the unsigned number 0.
        EXPECT_EQ(ValueOf(*material.Get(), "e"), MaterialPropertyValue(0u));
        const auto& image = ValueOf(*material.Get(), "img").GetValue<Asset<ImageAsset>>();
        EXPECT_EQ(image.GetId(), AssetId(m_oak, 1000));
        EXPECT_EQ(image.GetType(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
        // The image that cannot be found still gets its placeholder reference; the invalid colour keeps the default.
        EXPECT_TRUE(ValueOf(*material.Get(), "spare").Is<Asset<ImageAsset>>());
        // Index 4 is "c" in the order f, e, img, spare, c.
        EXPECT_EQ(ValueOf(*material.Get(), "c"), m_type->GetDefaultPropertyValues()[4]);
    }

    TEST_F(MaterialAssetBuildTest, AChildStartsFromEveryFinalValueOfItsParentProduct)
    {
        MakeParentProduct("Materials/parent.material", m_type);
        MaterialSourceData source = Source("../Types/standard.materialtype", "parent.material");
        // The parent product holds High for "e", taken from the type, so the 0 expected below can
        // come from the child alone. The 0.75 and the red come from the parent, and the oak image
        // reaches the child from the type by way of the parent.
        source.SetPropertyValue(VQ::Name("e"), Text("Low"));
        const AssetId id(VQ::Uuid::CreateRandom(), 0);
        const auto built = source.CreateMaterialAsset(id, std::string(Root) + "/Materials/child.material", false);
        ASSERT_TRUE(built) << ::testing::PrintToString(m_trace.Errors());
        const MaterialAsset& material = *built.GetValue().Get();
        EXPECT_EQ(material.GetId(), id);
        EXPECT_EQ(material.GetMaterialTypeAsset().GetId(), m_type.GetId());
        EXPECT_EQ(material.GetMaterialTypeVersion(), 2u);
        EXPECT_EQ(ValueOf(material, "f"), MaterialPropertyValue(0.75f));
        EXPECT_EQ(ValueOf(material, "c"), MaterialPropertyValue(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f)));
        EXPECT_EQ(ValueOf(material, "e"), MaterialPropertyValue(0u));
        EXPECT_EQ(ValueOf(material, "img").GetValue<Asset<ImageAsset>>().GetId(), AssetId(m_oak, 1000));
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(MaterialAssetBuildTest, ProductBuildsFailWithTheirReason)
    {
        // Has the same properties as the standard type under another id, so the refusal of its
        // material as a parent rests on which type it is and not on a differing layout.
        const Asset<MaterialTypeAsset> otherType = MakeType("Types/other.materialtype");
        MakeParentProduct("Materials/foreign.material", otherType);
        // A source with an id but no product. Its path resolves and the load then fails, whereas
        // "nowhere.material" already fails when the path is looked up.
        m_assets.Add(Root, "Materials/unbuilt.material");
        m_trace.Clear();
        struct Case
        {
            const char* m_name;
            MaterialSourceData m_source;
            Calls m_errors;
        };
        const std::vector<Case> cases = {
            { "no material type", Source(""), { "MaterialSourceData: materialType was not specified" } },
            { "unknown material type", Source("../Types/missing.materialtype"),
                { "AssetUtils: Could not find asset for source file [../Types/missing.materialtype]" } },
            { "parent of another type", Source("../Types/standard.materialtype", "foreign.material"),
                { "MaterialSourceData: This material and its parent material do not share the same material type." } },
            { "unknown parent", Source("../Types/standard.materialtype", "nowhere.material"),
                { "AssetUtils: Could not find asset for source file [nowhere.material]" } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const auto built = c.m_source.CreateMaterialAsset(AssetId(VQ::Uuid::CreateRandom(), 0), std::string(Root) + "/Materials/child.material", false);
            EXPECT_FALSE(built) << c.m_name;
            // Compares the whole list, so a second error following from the first would fail the
            // case as well.
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_name;
        }
        // A parent whose product is not there fails in the load, which reports it.
        m_trace.Clear();
        EXPECT_FALSE(Source("../Types/standard.materialtype", "unbuilt.material")
                         .CreateMaterialAsset(AssetId(VQ::Uuid::CreateRandom(), 0), std::string(Root) + "/Materials/child.material", false));
        // The text comes from the asset load, so the test asks for a report without fixing its
        // wording.
        EXPECT_FALSE(m_trace.Errors().empty());
    }

    TEST_F(MaterialAssetBuildTest, ElevatedWarningsFailTheBuildAtItsEnd)
    {
        MaterialSourceData source = Source("../Types/standard.materialtype");
        source.SetPropertyValue(VQ::Name("spare"), Text("gone.png"));
        // The same source is built twice and gives the same warning both times. Only the outcome
        // differs: with false the asset is built, with true the build fails.
        for (bool elevate : { false, true })
        {
            m_trace.Clear();
            const auto built = source.CreateMaterialAsset(AssetId(VQ::Uuid::CreateRandom(), 0), std::string(Root) + "/Materials/a.material", elevate);
            EXPECT_EQ(static_cast<bool>(built), !elevate);
            EXPECT_EQ(m_trace.Warnings(), Calls{ "MaterialAsset: Material property 'spare': Could not find the image 'gone.png'" });
        }
        // The trace is cleared at the start of each pass, so these are the errors of the second,
        // elevated pass.
        const Calls errors = m_trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), "MaterialAsset: Failed to build MaterialAsset because 1 warning(s) reported"), errors.end());
    }

    // Covers the way back from a built type to an authored source: the number stored for "e" is
    // listed as "High", and the image id as the path of its source.
    TEST_F(MaterialAssetBuildTest, TheDefaultsListingNamesEnumsAndImageSources)
    {
        const MaterialSourceData source = MaterialSourceData::CreateAllPropertyDefaultsMaterial(m_type, "Types/standard.materialtype");
        EXPECT_EQ(source.m_materialType, "Types/standard.materialtype");
        EXPECT_EQ(source.m_materialTypeVersion, 2u);
        EXPECT_EQ(source.m_description, "For reference, lists the default values for every available property in 'Types/standard.materialtype'");
        EXPECT_TRUE(source.m_parentMaterial.empty());
        EXPECT_EQ(source.GetPropertyValues().size(), 5u);
        EXPECT_EQ(source.GetPropertyValue(VQ::Name("f")), MaterialPropertyValue(0.5f));
        EXPECT_EQ(source.GetPropertyValue(VQ::Name("e")), Text("High"));
        // The path is relative to the scan folder, since the listing has no material file of its
        // own to be relative to.
        EXPECT_EQ(source.GetPropertyValue(VQ::Name("img")), Text("Materials/oak.png"));
        // A property without an image is listed with an empty string, so it keeps its entry and
        // counts among the five.
        EXPECT_EQ(source.GetPropertyValue(VQ::Name("spare")), Text(""));
        EXPECT_EQ(source.GetPropertyValue(VQ::Name("c")), m_type->GetDefaultPropertyValues()[4]);
        EXPECT_EQ(m_trace.Asserts(), Calls{});

        // Without a loaded type nothing is listed, and that is reported.
        const MaterialSourceData empty = MaterialSourceData::CreateAllPropertyDefaultsMaterial(Asset<MaterialTypeAsset>(), "x.materialtype");
        EXPECT_TRUE(empty.GetPropertyValues().empty());
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }
} // namespace
