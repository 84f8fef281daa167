/*
 * Builds MaterialTypeAsset products from JSON sources and checks either the finished asset or the
 * reported reason for a refusal. The fixture creates a temporary folder with two shader sources,
 * makes their products in memory and registers a test functor under the name "Tint". A test passes
 * its text through Load, or through ValidSource, which splices additions into a working document,
 * and hands the result to Build. A failed build returns no message of its own, so the reasons are
 * read from m_trace, which has to be cleared between builds whose reports must not mix. SetUp also
 * replaces the global file IO instance, and TearDown has to put the old one back.
 */
#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <FakeAssetSystem.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using Source = MaterialTypeSourceData;
    using Messages = std::vector<std::string>;
    using SrgLayoutPtr = VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>;

    //! Reads the property its group names, sets one shader option and writes one parameter; makes nothing when asked.
    class TintFunctorSourceData : public MaterialFunctorSourceData
    {
    public:
        VQ_RTTI(TintFunctorSourceData, "{5B1F0E7C-3D2A-4F86-9C41-7A0E2D6B8F13}", MaterialFunctorSourceData);
        VQ_CLASS_ALLOCATOR(TintFunctorSourceData, VQ::SystemAllocator);

        // Three outcomes are possible: a functor, a success holding null, which means there is
        // nothing to add, and a failure when the property is missing.
        FunctorResult CreateFunctor(const RuntimeContext& context) const override
        {
            if (m_createNothing)
            {
                return FunctorResult::Success(nullptr);
            }
            // The smart pointer owns the functor from the start, so the early return below frees
            // it.
            VQStd::intrusive_ptr<MaterialFunctor> functor(new MaterialFunctor);
            // The name is given without its group. The context resolves it, so for a functor in
            // group "base" the index found is that of "base.roughness".
            const MaterialPropertyIndex index = context.FindMaterialPropertyIndex(VQ::Name("roughness"));
            if (!index.IsValid())
            {
                return FunctorResult::Failure();
            }
            // The finished asset exposes this dependency as a bit flag per property index, which
            // the first test compares.
            AddMaterialPropertyDependency(functor, index);
            SetFunctorShaderParameter(functor, GetMaterialShaderParameters(context.GetNameContext()));
            return FunctorResult::Success(functor);
        }
        // The build marks these options as owned by the material in the shaders that have them.
        // Group "base" sets no prefix for shader options, so "o_b" is used as it stands there.
        VQStd::vector<VQ::Name> GetShaderOptionDependencies() const override { return { VQ::Name("o_b") }; }

        // Set from the "args" object of a functor entry, through the "createNothing" field
        // reflected in SetUp.
        bool m_createNothing = false;
    };

    class MaterialTypeSourceDataAssetTest : public RpiTest::ShaderAssetTest
    {
    protected:
        // The base class goes first because the application it provides is used below. Files and
        // shader products follow, then the reflection that loading needs, then the functor
        // registry.
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            // The process id keeps test processes that run side by side out of each other's
            // folder. Tests within one process use the same name in turn, which works because
            // TearDown deletes the folder.
            m_folder = std::filesystem::temp_directory_path() / ("rpi_material_type_build_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
            // The previous instance is kept so that TearDown can restore it.
            m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@products@", m_folder.string().c_str());
            // No file is written here. The path just places the material type in the same folder
            // as the shader sources, which it refers to by bare file name.
            m_sourcePath = (m_folder / "standard.materialtype").string();

            ShaderInputContract uvs;
            // The channels are out of order and include one that is not a UV, so the test can show
            // that the build sorts and filters them.
            for (const char* uv : { "UV1", "UV0", "UV10", "POSITION" })
            {
                ShaderInputContract::StreamChannelInfo channel;
                // Splits the text into a semantic name and index: "UV10" gives "UV" and 10, while
                // "POSITION" keeps its eight characters and gets index 0.
                channel.m_semantic = VQ::RHI::ShaderSemantic(std::string_view(uv).substr(0, uv[0] == 'U' ? 2 : 8), uv[0] == 'U' ? std::stoul(uv + 2) : 0);
                uvs.m_streamChannels.push_back(channel);
            }
            // Forward.shader gets the material resource group and the vertex streams. Depth.shader
            // gets neither, which suits tests that need a shader but no material inputs.
            AddShaderSource("Forward.shader", { MaterialSrg() }, &uvs);
            AddShaderSource("Depth.shader", {});

            VQ::SerializeContext& serialize = m_application.Serialize();
            VQ::RHI::ReflectSystemComponent::Reflect(&serialize);
            RpiTest::ReflectMaterialTypeProduct(&serialize);
            ReflectMaterialDynamicMetadata(&serialize);
            MaterialPropertySourceData::Reflect(&serialize);
            MaterialTypeSourceData::Reflect(&serialize);
            MaterialFunctorSourceData::Reflect(&serialize);
            // Naming the base class lets a Tint object be handled as a MaterialFunctorSourceData;
            // the string is the key read from the JSON "args".
            serialize.Class<TintFunctorSourceData, MaterialFunctorSourceData>()->Field("createNothing", &TintFunctorSourceData::m_createNothing);
            VQ::Name::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            m_functors.Init();
            // Ties the "type" text used in documents to the class, through its type id.
            m_functors.RegisterMaterialFunctor("Tint", VQ::VqTypeInfo<TintFunctorSourceData>::Uuid());
            // Drops whatever was reported during setup, because several tests compare the complete
            // list of messages.
            m_trace.Clear();
        }
        // Undoes SetUp roughly in reverse, with the base class last because the application is
        // still needed until then.
        void TearDown() override
        {
            // Releases the shader products while the application and the asset system still exist.
            m_shaders.clear();
            m_functors.Shutdown();
            // In this mode the same Reflect calls take their registrations out instead of adding
            // them. They run in the reverse of the order used in SetUp, and the mode is switched
            // off again afterwards.
            m_application.Registration().EnableRemoveReflection();
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            VQ::Name::Reflect(&m_application.Registration());
            m_application.Registration().DisableRemoveReflection();
            // m_fileIO is a member of the fixture, so the global pointer would dangle after the
            // test if it were not restored here.
            VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            std::filesystem::remove_all(m_folder);
            ShaderAssetTest::TearDown();
        }

        static SrgLayoutPtr MaterialSrg()
        {
            SrgLayoutPtr layout = SrgLayout("MaterialSrg", 2);
            // The name joins the parameter struct, the "m_base_" prefix of the group and the
            // connected input "roughness". If one of these changes in ValidSource, this has to
            // change with it.
            layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_params.m_base_roughness"), 0, 4, 0, 0));
            EXPECT_TRUE(layout->Finalize());
            return layout;
        }

        //! A shader source on disk that the asset system knows, with its product made in memory.
        void AddShaderSource(const char* file, std::initializer_list<SrgLayoutPtr> layouts, const ShaderInputContract* contract = nullptr)
        {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete on disk before the asset system is told of it.
            std::ofstream(m_folder / file) << "{}";
            const VQ::Uuid guid = m_assets.Add(m_folder.string(), file);
            ShaderAssetCreator creator;
            // The product id reuses the guid of the source file, which links the in-memory product
            // to the file named in a document.
            creator.Begin(VQ::Data::AssetId(guid, 0));
            creator.SetName(VQ::Name(file));
            creator.SetDrawListName(VQ::Name("forward"));
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_a", 0, 0), Bool("o_b", 1, 1) });
            // Layout hands out a pointer to const while the creator takes a mutable one, hence the
            // cast.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            // A supervariant belongs to one API, so it is added between BeginAPI and EndAPI.
            AddSupervariant(creator, "", layouts, { VQ::RHI::ShaderStage::Vertex }, false, contract);
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            // Keeps a reference to the product for the whole test, until TearDown clears the list.
            m_shaders.push_back(shader);
        }

        //! The source of the JSON text, loaded with its older layout upgraded.
        Source Load(const std::string& json)
        {
            rapidjson::Document document;
            document.Parse(json.c_str());
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            Source source;
            // A document that loads with skipped or failed parts does not count as completed, so a
            // typing error in a test's JSON shows up here and not as a puzzling build result.
            EXPECT_EQ(VQ::JsonSerialization::Load(&source, VQ::VqTypeInfo<Source>::Uuid(), document, settings).GetProcessing(),
                VQ::JsonSerializationResult::Processing::Completed)
                << json;
            source.UpgradeLegacyFormat();
            return source;
        }

        //! One shader, a group "base" (inputs prefixed "m_base_") with a connected float, an enum and a functor,
        //! and a version update; `extra` adds members to the document.
        Source ValidSource(const std::string& extra = "", const std::string& extraProperty = "")
        {
            // extraProperty lands inside the "properties" array and extra after the
            // "propertyLayout" object, so non-empty text for either has to start with a comma.
            // With extra = R"(, "materialShaderCode": "main.vqsl")" the document gains one
            // top-level member. A member may also be repeated: RapidJSON keeps both copies, which
            // is how the failure cases bring in a second "shaders" or "propertyLayout".
            return Load(R"({"version": 2, "uvNameMap": {"UV1": "Detail"},
                "shaders": [{"file": "Forward.shader", "tag": "forward", "options": {"o_a": "True"}}],
                "versionUpdates": [{"toVersion": 2, "actions": [{"op": "rename", "from": "base.rough", "to": "base.roughness"}]}],
                "propertyLayout": {"propertyGroups": [{"name": "base", "shaderInputsPrefix": "m_base_", "functors": [{"type": "Tint"}],
                    "properties": [{"name": "roughness", "type": "Float", "defaultValue": 0.5, "connection": {"type": "ShaderInput", "name": "roughness"}},
                                   {"name": "mode", "type": "Enum", "enumValues": ["Opaque", "Cutout"], "defaultValue": "Cutout"})" +
                extraProperty + "]}]}" + extra + "}");
        }

        // A new random id for each build keeps repeated builds of one source distinct. With
        // elevateWarnings set, as it is by default, a warning is enough to fail the build.
        VQ::Outcome<VQ::Data::Asset<MaterialTypeAsset>, void> Build(const Source& source, bool elevateWarnings = true)
        {
            return source.CreateMaterialTypeAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_sourcePath, elevateWarnings);
        }

        MaterialFunctorSourceDataRegistration m_functors;
        RpiEditTest::FakeAssetSystem m_assets;
        VQ::IO::LocalFileIO m_fileIO;
        // Not owned; it is held between SetUp and TearDown.
        VQ::IO::FileIOBase* m_previousFileIO = nullptr;
        std::filesystem::path m_folder;
        std::string m_sourcePath;
        std::vector<VQ::Data::Asset<ShaderAsset>> m_shaders;
    };

    TEST_F(MaterialTypeSourceDataAssetTest, AnExplicitSourceBecomesAMaterialTypeAsset)
    {
        // The extra pipeline brings its own shader and a property connected to the shader option
        // "o_b", so general and pipeline data can be told apart below.
        const Source source = ValidSource(R"(, "materialPipelines": {"deferred": {
            "shaders": [{"file": "Depth.shader", "tag": "depth"}],
            "properties": [{"name": "castShadows", "type": "Bool", "defaultValue": true, "connection": {"type": "ShaderOption", "name": "o_b"}}]}})");
        EXPECT_EQ(source.GetFormat(), Source::Format::Explicit);
        // Shaders of pipelines count too: Forward.shader from the document and Depth.shader from
        // "deferred".
        EXPECT_EQ(source.GetShaderReferences().size(), 2u);
        // This has to stay a named local, because the reference taken below points into the asset
        // it holds.
        const auto built = Build(source);
        ASSERT_TRUE(built) << ::testing::PrintToString(m_trace.Errors()) << ::testing::PrintToString(m_trace.Asserts());
        const MaterialTypeAsset& asset = *built.GetValue().Get();

        EXPECT_EQ(asset.GetVersion(), 2u);
        // Depth.shader is missing from the general collection on purpose; it appears in the
        // payload of its pipeline.
        ASSERT_EQ(asset.GetGeneralShaderCollection().size(), 1u);
        const ShaderCollection::Item& forward = asset.GetGeneralShaderCollection()[0];
        EXPECT_EQ(forward.GetShaderTag(), VQ::Name("forward"));
        // "True" is the second value of a boolean option, so its index is 1.
        EXPECT_EQ(forward.GetShaderOptionGroup()->GetValue(VQ::Name("o_a")).GetIndex(), 1u);
        // The group's functor claimed "o_b" in the shaders that have it.
        EXPECT_TRUE(forward.MaterialOwnsShaderOption(VQ::Name("o_b")));

        const MaterialPropertiesLayout* layout = asset.GetMaterialPropertiesLayout();
        const MaterialPropertyIndex roughness = layout->FindPropertyIndex(VQ::Name("base.roughness"));
        const MaterialPropertyIndex mode = layout->FindPropertyIndex(VQ::Name("base.mode"));
        ASSERT_TRUE(roughness.IsValid() && mode.IsValid());
        // Default values are stored in the order of the property layout, so the index of a
        // property also selects its default.
        EXPECT_EQ(asset.GetDefaultPropertyValues()[roughness.GetIndex()], MaterialPropertyValue(0.5f));
        // An enum default is turned from its name into its position: in ["Opaque", "Cutout"],
        // "Cutout" becomes the unsigned number 1.
        EXPECT_EQ(asset.GetDefaultPropertyValues()[mode.GetIndex()], MaterialPropertyValue(1u));
        EXPECT_TRUE(asset.GetMaterialShaderParameterLayout().GetParameterIndex("m_base_roughness").IsValid());

        ASSERT_EQ(asset.GetMaterialFunctors().size(), 1u);
        // The flags are compared as a whole, so a dependency on "base.mode" would fail this as
        // well.
        EXPECT_EQ(asset.GetMaterialFunctors()[0]->GetMaterialPropertyDependencies(), MaterialPropertyFlags().set(roughness.GetIndex()));

        // UV names in the order of their text forms; only UV1 is renamed.
        std::vector<std::string> uvNames;
        for (const UvNamePair& pair : asset.GetUvNameMap())
        {
            uvNames.push_back(std::string(pair.m_shaderInput.ToString().c_str()) + "=" + pair.m_uvName.GetCStr());
        }
        // POSITION was in the input contract but is no UV stream, so it has no entry. "UV10" keeps
        // its own name, which shows that the rename matches the full text "UV1" and not a prefix.
        EXPECT_EQ(uvNames, (Messages{ "UV0=UV0", "UV1=Detail", "UV10=UV10" }));

        const auto& deferred = asset.GetMaterialPipelinePayloads().at(VQ::Name("deferred"));
        EXPECT_EQ(deferred.m_shaderCollection[0].GetShaderTag(), VQ::Name("depth"));
        // Pipeline properties sit in no group, so the id is the bare name, and it is looked up in
        // the pipeline's own layout.
        EXPECT_TRUE(deferred.m_materialPropertiesLayout->FindPropertyIndex(VQ::Name("castShadows")).IsValid());
        EXPECT_EQ(asset.GetMaterialVersionUpdates().GetVersionUpdateCount(), 1u);

        // The parameter layout the source implies on its own holds the ids and the connected input.
        const MaterialShaderParameterLayout fromSource = source.CreateMaterialShaderParameterLayout();
        EXPECT_EQ(fromSource.GetDescriptors()[0].m_name, "m_materialType");
        EXPECT_EQ(fromSource.GetDescriptors()[1].m_name, "m_materialInstance");
        EXPECT_TRUE(fromSource.GetParameterIndex("m_base_roughness").IsValid());
    }

    TEST_F(MaterialTypeSourceDataAssetTest, BrokenSourcesFailWithTheirReason)
    {
        // Each case takes the valid document and breaks one thing. All of them must still load
        // completely, since Load checks that, so the refusal has to come from the build.
        const struct
        {
            const char* m_case;
            // Goes in as top-level members of the document, with its leading comma.
            std::string m_extra;
            // Goes into the property list of group "base", again with its leading comma.
            std::string m_extraProperty;
            std::string m_error; //!< a reported error or assertion
        } cases[] = {
            { "deprecated layout version", R"(, "propertyLayout": {"version": 3, "propertyGroups": []})", "",
                "MaterialTypeAsset: The field '/propertyLayout/version' is deprecated and moved to '/version'. Please edit this material type "
                "source file and move the '\"version\": 3' setting up one level." },
            { "missing shader", R"(, "shaders": [{"file": "Missing.shader"}])", "",
                "MaterialTypeAsset: Shader asset not found for source file 'Missing.shader'. See above for details." },
            { "shader code beside shaders", R"(, "materialShaderCode": "main.vqsl")", "",
                "MaterialTypeSourceData: Invalid material type format, an explicit shader list and pipeline data cannot be combined with "
                "materialShaderCode, materialShaderDefines or lightingModel fields." },
            { "pipeline shader input", R"(, "materialPipelines": {"deferred": {"properties": [
                {"name": "bias", "type": "Float", "defaultValue": 1.0, "connection": {"type": "ShaderInput", "name": "m_bias"}}]}})", "",
                "MaterialTypeSourceData: Material pipeline 'deferred' property 'bias' uses unsupported connection type 'ShaderInput'." },
            { "unknown enum name", "", R"(, {"name": "blend", "type": "Enum", "enumValues": ["Add"], "defaultValue": "Multiply"})",
                "MaterialTypeAsset: Material property 'base.blend': Enum value 'Multiply' couldn't be found" },
        };
        for (const auto& c : cases)
        {
            // Reports pile up across builds, so without this a case could pass on the message of
            // an earlier one.
            m_trace.Clear();
            std::string json = c.m_extra;
            Source source = ValidSource(json, c.m_extraProperty);
            EXPECT_FALSE(Build(source)) << c.m_case;
            // Some sources are refused with an error and others with an assertion. Both lists are
            // joined in a copy and searched, so further messages beside the expected one are
            // accepted.
            Messages reports = m_trace.Errors();
            const Messages asserts = m_trace.Asserts();
            reports.insert(reports.end(), asserts.begin(), asserts.end());
            EXPECT_NE(std::find(reports.begin(), reports.end(), c.m_error), reports.end()) << c.m_case << ": " << ::testing::PrintToString(reports);
        }

        m_trace.Clear();
        // A lighting model without a shader list makes the source an intermediate one. It loads
        // normally, but the build turns it down with a single assertion.
        Source intermediate = Load(R"({"lightingModel": "Standard"})");
        EXPECT_EQ(intermediate.GetFormat(), Source::Format::Intermediate);
        EXPECT_FALSE(Build(intermediate));
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    TEST_F(MaterialTypeSourceDataAssetTest, WarningsFailTheBuildOnlyWhenElevated)
    {
        // Option values are plain text while loading, so "Maybe" passes here. It is checked when
        // the build looks it up in the option layout of the shader.
        const Source unknownOption = Load(R"({"shaders": [{"file": "Forward.shader", "options": {"o_a": "Maybe"}}]})");
        EXPECT_FALSE(Build(unknownOption, true));
        EXPECT_NE(std::find(m_trace.Warnings().begin(), m_trace.Warnings().end(), "MaterialTypeAsset: Could not set shader option 'o_a' to 'Maybe'."),
            m_trace.Warnings().end());
        m_trace.Clear();
        // The same source now builds: the bad option value is reported but the shader stays in the
        // collection.
        const auto lenient = Build(unknownOption, false);
        ASSERT_TRUE(lenient);
        EXPECT_EQ(lenient.GetValue()->GetGeneralShaderCollection().size(), 1u);

        // A default that holds nothing only warns; a functor that makes nothing adds nothing.
        m_trace.Clear();
        // Group "g" has no "roughness" property, so without createNothing the Tint functor would
        // return a failure. With it, the functor gives a null success, which leaves just the
        // default value to be reported.
        Source noDefault = Load(R"({"shaders": [{"file": "Depth.shader"}], "propertyLayout": {"propertyGroups": [{"name": "g",
            "functors": [{"type": "Tint", "args": {"createNothing": true}}], "properties": [{"name": "p", "type": "Float"}]}]}})");
        // Emptied by hand after loading, because a property that names no default can still be
        // given one of its type by the loader.
        noDefault.FindProperty("g.p")->m_value = MaterialPropertyValue();
        const auto built = Build(noDefault, false);
        ASSERT_TRUE(built);
        EXPECT_TRUE(built.GetValue()->GetMaterialFunctors().empty());
        // The complete list is compared, so the functor that made nothing must not have caused a
        // warning.
        EXPECT_EQ(m_trace.Warnings(), Messages{ "MaterialTypeAsset: Default value for material property 'g.p' is invalid." });
        EXPECT_FALSE(Build(noDefault, true));
    }

    TEST_F(MaterialTypeSourceDataAssetTest, APropertyNamedLikeANestedGroupFails)
    {
        // The property and the nested group both have the id "g.x". Loading accepts this, unlike
        // AddProperty, so the build has to catch it; the group collides even though it is empty.
        const Source source = Load(R"({"shaders": [{"file": "Depth.shader"}], "propertyLayout": {"propertyGroups": [{"name": "g",
            "properties": [{"name": "x", "type": "Float", "defaultValue": 1.0}], "propertyGroups": [{"name": "x"}]}]}})");
        EXPECT_FALSE(Build(source));
        EXPECT_EQ(m_trace.Errors(), Messages{ "MaterialTypeSourceData: Material property 'g.x' collides with a PropertyGroup with the same ID." });
    }
} // namespace
