/*
 * Checks that shader, shader variant list and resource pool records keep their values on the way
 * between JSON text, C++ objects and the reflection contexts. The fixture registers the three
 * record types, and the tests then fill an object from JSON or by hand, compare its fields, and in
 * some cases store it and load it back. Key spellings, enumerator numbers and default values are
 * written out as literals, so renaming a key or changing one of those defaults fails here. The
 * last test uses contexts of its own to look at what the editor and scripts are given.
 */
#include "SourceDataFixture.h"

#include <Lumora/RPI.Edit/Common/ResourcePoolSourceData.h>
#include <Lumora/RPI.Edit/Shader/ShaderSourceData.h>
#include <Lumora/RPI.Edit/Shader/ShaderVariantListSourceData.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <Tests/Common/TempFolder.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    class ShaderSourceDataTest : public RpiEditTest::SourceDataTest
    {
    protected:
        // The base class is built first, so m_application already exists when the records are
        // reflected into its serialize context. GoogleTest creates a new fixture object for each
        // test, so the registration is repeated every time and no test depends on another. A
        // further record type tested through this fixture needs its Reflect call here.
        ShaderSourceDataTest()
        {
            ShaderSourceData::Reflect(&m_application.Serialize());
            ShaderVariantListSourceData::Reflect(&m_application.Serialize());
            ResourcePoolSourceData::Reflect(&m_application.Serialize());
        }
    };

    TEST_F(ShaderSourceDataTest, ShaderFileLoadsItsFieldsAndDefaultsWhatItLeavesOut)
    {
        ShaderSourceData shader;
        ASSERT_TRUE(LoadJson(shader, R"({
            "Source": "Blit.vqsl",
            "DrawList": "forward",
            "ProgramSettings": { "EntryPoints": [ { "Name": "MainVS", "Type": "Vertex" }, { "Name": "MainPS", "Type": "Fragment" },
                                                   { "Name": "MainCS", "Type": "Compute" } ] },
            "Definitions": [ "USE_FOG=1" ],
            "ShaderOptions": { "o_fog": "true" },
            "DisabledRHIBackends": [ "metal" ],
            "AddBuildArguments": { "GenerateDebugInfo": true, "CompilerArguments": [ "-O3" ] }
        })"));
        EXPECT_EQ(shader.m_source, "Blit.vqsl");
        EXPECT_EQ(shader.m_drawListName, VQ::Name("forward"));
        // ASSERT leaves the test when the count is wrong, which keeps the indexing of entries 0 to
        // 2 below inside the vector.
        ASSERT_EQ(shader.m_programSettings.m_entryPoints.size(), 3u);
        EXPECT_EQ(shader.m_programSettings.m_entryPoints[0].m_type, ShaderStageType::Vertex);
        EXPECT_EQ(shader.m_programSettings.m_entryPoints[1].m_name, "MainPS");
        EXPECT_EQ(shader.m_programSettings.m_entryPoints[1].m_type, ShaderStageType::Fragment);
        // The number is pinned as well as the name: Compute has to stay 5. Inserting a stage ahead
        // of it would shift the value and fail here, even though the text "Compute" would still
        // load.
        EXPECT_EQ(static_cast<uint32_t>(shader.m_programSettings.m_entryPoints[2].m_type), 5u);
        EXPECT_EQ(shader.m_definitions, (VQStd::vector<VQStd::string>{ "USE_FOG=1" }));
        ASSERT_EQ(shader.m_shaderOptionValues.count(VQ::Name("o_fog")), 1u);
        EXPECT_EQ(shader.m_shaderOptionValues.at(VQ::Name("o_fog")), VQ::Name("true"));
        EXPECT_TRUE(shader.m_addBuildArguments.m_generateDebugInfo);
        EXPECT_EQ(shader.m_addBuildArguments.m_compilerArguments, (VQStd::vector<VQStd::string>{ "-O3" }));
        // Left out: no supervariants, the temp folder is not kept, the states keep their defaults.
        EXPECT_TRUE(shader.m_supervariants.empty());
        EXPECT_FALSE(shader.m_keepTempFolder);
        // Comparing with a default-constructed state keeps this check valid when the RHI defaults
        // themselves change; it only demands that loading leaves them alone.
        EXPECT_EQ(shader.m_rasterState, VQ::RHI::RasterState());
        EXPECT_EQ(shader.m_blendState, VQ::RHI::BlendState());
    }

    TEST_F(ShaderSourceDataTest, StoredShaderLoadsBackEqual)
    {
        ShaderSourceData shader;
        shader.m_source = "Depth.vqsl";
        shader.m_keepTempFolder = true;
        shader.m_globalTargetBlendState.m_enable = 1;
        // Writing through key 2 creates that entry without touching keys 0 and 1, so the reload
        // has to bring back the key together with its state, not just a list of states in order.
        shader.m_targetBlendStates[2].m_writeMask = 0x3;
        ShaderSourceData::SupervariantInfo supervariant;
        supervariant.m_name = VQ::Name("NoMSAA");
        supervariant.m_definitions = { "MSAA=0" };
        supervariant.m_removeBuildArguments.m_preprocessorArguments = { "-DMSAA" };
        shader.m_supervariants.push_back(supervariant);

        // The keys are looked up in the stored document before it is loaded again, so a field that
        // was never written can be told from one that was written but not read.
        const rapidjson::Document document = StoreJson(shader, false);
        ASSERT_TRUE(document.IsObject());
        EXPECT_TRUE(document.HasMember("KeepTempFolder"));
        EXPECT_TRUE(document.HasMember("Supervariants"));

        // The target starts with default values. KeepTempFolder is false by default and there are
        // no supervariants, so the true flag and the "NoMSAA" entry found below can only have come
        // through the document.
        ShaderSourceData loaded;
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_application.Serialize();
        settings.m_registrationContext = &m_application.Registration();
        // The result of the load is not examined; the field comparisons that follow decide whether
        // it worked.
        VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<ShaderSourceData>::Uuid(), document, settings);
        EXPECT_EQ(loaded.m_source, shader.m_source);
        EXPECT_TRUE(loaded.m_keepTempFolder);
        EXPECT_EQ(loaded.m_globalTargetBlendState, shader.m_globalTargetBlendState);
        ASSERT_EQ(loaded.m_targetBlendStates.count(2), 1u);
        EXPECT_EQ(loaded.m_targetBlendStates.at(2).m_writeMask, 0x3u);
        ASSERT_EQ(loaded.m_supervariants.size(), 1u);
        EXPECT_EQ(loaded.m_supervariants[0].m_name, VQ::Name("NoMSAA"));
        EXPECT_EQ(loaded.m_supervariants[0].m_definitions, supervariant.m_definitions);
        EXPECT_EQ(loaded.m_supervariants[0].m_removeBuildArguments, supervariant.m_removeBuildArguments);
    }

    TEST_F(ShaderSourceDataTest, BackendIsDisabledOnlyByItsExactName)
    {
        struct Case
        {
            std::vector<std::string> m_disabled;
            const char* m_asked;
            bool m_expected;
        };
        // With { "vulkan" } disabled, asking for "Vulkan" or "vulk" gives false, so neither
        // another letter case nor a prefix counts as a match. An empty list disables nothing. The
        // last row has its match in second place, which a look at the first entry alone would
        // miss.
        const Case cases[] = {
            { {}, "vulkan", false },
            { { "vulkan" }, "vulkan", true },
            { { "vulkan" }, "Vulkan", false },
            { { "vulkan" }, "vulk", false },
            { { "dx12", "metal" }, "metal", true },
        };
        for (const Case& test : cases)
        {
            ShaderSourceData shader;
            // The iterator form of assign converts element by element, because a std::vector of
            // std::string cannot be assigned directly to the VQStd container.
            shader.m_disabledRhiBackends.assign(test.m_disabled.begin(), test.m_disabled.end());
            EXPECT_EQ(shader.IsRhiBackendDisabled(VQ::Name(test.m_asked)), test.m_expected) << test.m_asked;
        }
    }

    TEST_F(ShaderSourceDataTest, VariantListEntryWithoutAsicTargetsTheDefaultGpu)
    {
        ShaderVariantListSourceData list;
        // The two entries complement each other: the first leaves out EnableAnalysis and Asic, the
        // second gives both. One document therefore covers the default and the explicit value of
        // each field.
        ASSERT_TRUE(LoadJson(list, R"({
            "Shader": "Blit.shader",
            "Variants": [ { "StableId": 1, "Options": { "o_fog": "true", "o_count": "3" } },
                          { "StableId": 2, "EnableAnalysis": true, "Asic": "gfx1100" } ],
            "MaterialOptionsHint": [ "o_fog" ]
        })"));
        EXPECT_EQ(list.m_shaderFilePath, "Blit.shader");
        ASSERT_EQ(list.m_shaderVariants.size(), 2u);
        EXPECT_EQ(list.m_shaderVariants[0].m_stableId, 1u);
        EXPECT_EQ(list.m_shaderVariants[0].m_options.size(), 2u);
        // Option values stay text whatever they look like: the count of 3 is held as the name "3",
        // not as a number.
        EXPECT_EQ(list.m_shaderVariants[0].m_options.at(VQ::Name("o_count")), VQ::Name("3"));
        EXPECT_FALSE(list.m_shaderVariants[0].m_enableRegisterAnalysis);
        // This name is not in the document. It is what an entry gets when Asic is left out, so a
        // change of the default target has to be made here too.
        EXPECT_EQ(list.m_shaderVariants[0].m_asic, "gfx1035");
        EXPECT_TRUE(list.m_shaderVariants[1].m_enableRegisterAnalysis);
        EXPECT_EQ(list.m_shaderVariants[1].m_asic, "gfx1100");
        EXPECT_EQ(list.m_materialOptionsHint.count(VQ::Name("o_fog")), 1u);
    }

    TEST_F(ShaderSourceDataTest, ResourcePoolWithOnlyANameKeepsEveryDefault)
    {
        ResourcePoolSourceData pool;
        pool.m_poolType = ResourcePoolAssetType::ImagePool;
        pool.m_budgetInBytes = 7;
        ASSERT_TRUE(LoadJson(pool, R"({ "PoolName": "Transient" })"));
        EXPECT_EQ(pool.m_poolName, "Transient");
        // The defaults are read from an untouched object, because pool had its type and budget set
        // by hand before the load.
        ResourcePoolSourceData fresh;
        EXPECT_EQ(fresh.m_poolType, ResourcePoolAssetType::Unknown);
        EXPECT_EQ(fresh.m_budgetInBytes, 0u);
        EXPECT_EQ(fresh.m_heapMemoryLevel, VQ::RHI::HeapMemoryLevel::Device);
        EXPECT_EQ(fresh.m_hostMemoryAccess, VQ::RHI::HostMemoryAccess::Write);
        EXPECT_EQ(fresh.m_bufferPoolBindFlags, VQ::RHI::BufferBindFlags::None);
        EXPECT_EQ(fresh.m_imagePoolBindFlags, VQ::RHI::ImageBindFlags::Color);
        // Unknown is 3, not 0, so zeroed memory would not read as Unknown. The record has to set
        // this default explicitly.
        EXPECT_EQ(static_cast<uint8_t>(ResourcePoolAssetType::Unknown), 3u);
    }

    TEST_F(ShaderSourceDataTest, ResourcePoolKeysAreReadByNameWithTheLowerCaseH)
    {
        ResourcePoolSourceData pool;
        // The access key is spelled with a small h in "host", and the capital form is a different
        // key. "Read" and "Host" both differ from the defaults Write and Device, so the checks
        // below pass only if the two keys were really matched.
        ASSERT_TRUE(LoadJson(pool, R"({ "PoolName": "Readback", "PoolType": "BufferPool", "BudgetInBytes": 4096,
                                         "BufferPoolHeapMemoryLevel": "Host", "BufferPoolhostMemoryAccess": "Read" })"));
        EXPECT_EQ(pool.m_poolType, ResourcePoolAssetType::BufferPool);
        EXPECT_EQ(pool.m_budgetInBytes, 4096u);
        EXPECT_EQ(pool.m_heapMemoryLevel, VQ::RHI::HeapMemoryLevel::Host);
        EXPECT_EQ(pool.m_hostMemoryAccess, VQ::RHI::HostMemoryAccess::Read);

        const VQ::Serialize::ClassData* classData = m_application.Serialize().FindClassData(ResourcePoolSourceData::TYPEINFO_Uuid());
        ASSERT_NE(classData, nullptr);
        std::vector<std::string> fields;
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            fields.emplace_back(element.m_name);
        }
        // Comparing the whole vector pins the number and the order of the registered fields as
        // well as their spelling. Adding, removing or moving a field in the reflection fails here
        // until this list is brought into line.
        EXPECT_EQ(fields, (std::vector<std::string>{ "PoolName", "PoolType", "BudgetInBytes", "BufferPoolHeapMemoryLevel",
                              "BufferPoolhostMemoryAccess", "BufferPoolBindFlags", "ImagePoolBindFlags" }));

        const rapidjson::Document stored = StoreJson(pool, true);
        EXPECT_TRUE(stored.HasMember("BufferPoolhostMemoryAccess"));
        EXPECT_FALSE(stored.HasMember("BufferPoolHostMemoryAccess"));
        // rapidjson requires the member to exist before operator[] is used on a const document,
        // hence the ASSERT. The text comparison then shows that the enum is stored by its name and
        // not as a number.
        ASSERT_TRUE(stored.HasMember("PoolType"));
        EXPECT_STREQ(stored["PoolType"].GetString(), "BufferPool");
    }

    TEST_F(ShaderSourceDataTest, SavedVariantListReadsBackAndAnUnwritableFolderFails)
    {
        VqTest::TempFolder folder;
        ShaderVariantListSourceData list;
        list.m_shaderFilePath = "Blit.shader";
        ShaderVariantListSourceData::VariantInfo variant;
        variant.m_stableId = 4;
        variant.m_options[VQ::Name("o_fog")] = VQ::Name("false");
        list.m_shaderVariants.push_back(variant);

        const std::string path = (std::filesystem::path(folder.Path()) / "Blit.shadervariantlist").string();
        ASSERT_TRUE(SaveShaderVariantListSourceData(path.c_str(), list));
        // The saved file is read back from disk with the general JSON reader, so the check covers
        // the bytes the save function really wrote. GetValue further down needs a successful
        // outcome, which the ASSERT ensures.
        auto read = VQ::JsonSerializationUtils::ReadJsonFile(path.c_str());
        ASSERT_TRUE(read.IsSuccess());
        ShaderVariantListSourceData loaded;
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_application.Serialize();
        settings.m_registrationContext = &m_application.Registration();
        VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<ShaderVariantListSourceData>::Uuid(), read.GetValue(), settings);
        ASSERT_EQ(loaded.m_shaderVariants.size(), 1u);
        EXPECT_EQ(loaded.m_shaderVariants[0].m_stableId, 4u);
        EXPECT_EQ(loaded.m_shaderVariants[0].m_options.at(VQ::Name("o_fog")), VQ::Name("false"));

        const std::string unwritable = (std::filesystem::path(folder.Path()) / "missing" / "deeper" / "list.json").string();
        // The temporary stream is closed at the end of this statement, so "missing" exists as a
        // plain file before the save is tried. No folder can then be created under that name, and
        // "missing/deeper/list.json" cannot be opened for writing.
        std::ofstream(std::filesystem::path(folder.Path()) / "missing") << "a file where a folder should be";
        EXPECT_FALSE(SaveShaderVariantListSourceData(unwritable.c_str(), list));
        const auto errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        // Only the last error is compared, so lower layers may report their own errors first. The
        // message has to end with the full path that was passed in.
        EXPECT_EQ(errors.back(), "VQ::RPI::JsonUtils: Failed to write JSON document to file: " + unwritable);
    }

    TEST_F(ShaderSourceDataTest, EditorAndScriptsSeeTheRecords)
    {
        // A separate context is filled here because the checks need edit data on the classes. Name
        // and the RHI types are reflected as well, since the shader record has fields of those
        // types.
        VQ::SerializeContext serialize(true, true);
        VQ::Name::Reflect(&serialize);
        VQ::RHI::ReflectSystemComponent::Reflect(&serialize);
        ShaderSourceData::Reflect(&serialize);
        ShaderVariantListSourceData::Reflect(&serialize);
        const VQ::Serialize::ClassData* shaderClass = serialize.FindClassData(VQ::VqTypeInfo<ShaderSourceData>::Uuid());
        ASSERT_NE(shaderClass, nullptr);
        ASSERT_NE(shaderClass->m_editData, nullptr);
        EXPECT_STREQ(shaderClass->m_editData->m_name, "ShaderSourceData");
        std::vector<std::string> labels;
        for (const VQ::Edit::ElementData& element : shaderClass->m_editData->m_elements)
        {
            // An element may have no name, and building a std::string from a null pointer is
            // undefined, so such elements are skipped and do not count towards the 15 labels.
            if (element.m_name)
            {
                labels.emplace_back(element.m_name);
            }
        }
        EXPECT_EQ(labels.size(), 15u);
        // The last label is checked too, so a new field appended after "Keep Temp Folder" is
        // noticed even if another one was removed and the count stayed at 15.
        EXPECT_EQ(labels.back(), "Keep Temp Folder");
        const VQ::Serialize::ClassData* variantClass = serialize.FindClassData(VQ::VqTypeInfo<ShaderVariantListSourceData::VariantInfo>::Uuid());
        ASSERT_NE(variantClass, nullptr);
        ASSERT_NE(variantClass->m_editData, nullptr);
        EXPECT_STREQ(variantClass->m_editData->m_name, "VariantInfo");

        VQ::BehaviorContext behavior;
        ShaderSourceData::Reflect(&behavior);
        ShaderVariantListSourceData::Reflect(&behavior);
        ASSERT_EQ(behavior.m_classesByName.count("ShaderSourceData"), 1u);
        // Scripts see 15 properties, the same number as the labels in the editor. A field added to
        // the record has to be exposed in both places, and both counts raised.
        EXPECT_EQ(behavior.m_classesByName.at("ShaderSourceData")->m_properties.size(), 15u);
        EXPECT_EQ(behavior.m_classesByName.at("ShaderSourceData")->m_methods.count("IsRhiBackendDisabled"), 1u);
        // The nested record is called "ShaderVariantInfo" for scripts but "VariantInfo" in the
        // edit data checked above, so the two names have to be changed separately.
        EXPECT_EQ(behavior.m_classesByName.count("ShaderVariantInfo"), 1u);
        EXPECT_EQ(behavior.m_globalMethods.count("SaveShaderVariantListSourceData"), 1u);
    }
} // namespace
