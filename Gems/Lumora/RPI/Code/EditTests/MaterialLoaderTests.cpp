/*
 * Exercises the file loaders for materials, material types, material pipelines and plain JSON
 * sources with imports, using real files on disk. The fixture registers the source types with the
 * stub application's contexts, makes a temporary folder and installs a local file IO as the global
 * instance; teardown puts the earlier instance back and deletes the folder. A typical test writes
 * small JSON files, calls a loader, then checks both the returned outcome and what the recording
 * trace caught. The trace accumulates, so tests clear it between loads whose reports must be told
 * apart.
 */
#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>
#include <Tests/Support/BoundedAddressSpace.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    //! The loaders read with the application's contexts: the stub's, knowing the material sources.
    class MaterialLoaderTest : public ::testing::Test
    {
    protected:
        // Registration comes before any file is written or loaded, because the loaders are given
        // no context and find these through the application. The serialize context describes the
        // types' fields; the registration context takes the types that bring JSON handling of
        // their own.
        void SetUp() override
        {
            VQ::SerializeContext& serialize = m_application.Serialize();
            VQ::Name::Reflect(&serialize);
            VQ::RHI::ReflectSystemComponent::Reflect(&serialize);
            MaterialPropertyDescriptor::Reflect(&serialize);
            ReflectMaterialDynamicMetadata(&serialize);
            MaterialPropertyValue::Reflect(&serialize);
            MaterialPropertySourceData::Reflect(&serialize);
            MaterialSourceData::Reflect(&serialize);
            MaterialTypeSourceData::Reflect(&serialize);
            MaterialPipelineSourceData::Reflect(&serialize);
            VQ::Name::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            MaterialPipelineSourceData::Reflect(&m_application.Registration());

            // The process id keeps test processes that run at the same time out of each other's
            // folders. Tests within one process share the name one after another, which works
            // because teardown removes the folder.
            m_folder = std::filesystem::temp_directory_path() / ("rpi_loaders_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
            // Kept so that teardown can restore it; the instance is global and m_fileIO dies with
            // the fixture.
            m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }
        void TearDown() override
        {
            // Done before the fixture's members are destroyed, so the global pointer does not
            // outlive the m_fileIO it refers to.
            VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            std::filesystem::remove_all(m_folder);
            // From here on the same Reflect calls remove registrations instead of adding them.
            m_application.Registration().EnableRemoveReflection();
            MaterialTypeSourceData::Reflect(&m_application.Registration());
            MaterialPropertySourceData::Reflect(&m_application.Registration());
            VQ::Name::Reflect(&m_application.Registration());
        }

        // Writes the text under the test's folder, replacing a file of the same name, and returns
        // the full path for the loaders.
        std::string Write(const std::string& name, const std::string& text)
        {
            const std::string path = (m_folder / name).string();
            // The stream is a temporary, destroyed at the end of this statement, so the file is
            // flushed and closed before its path is returned. Binary mode keeps the bytes as
            // given.
            std::ofstream(path, std::ios::binary) << text;
            return path;
        }

        // Comes before the application stub and its contexts, so it is built earlier and destroyed
        // later than they are.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::FileIOBase* m_previousFileIO = nullptr;
        std::filesystem::path m_folder;
    };

    TEST_F(MaterialLoaderTest, MaterialSourcesLoadAndUpgrade)
    {
        // Mixes two layouts in one file: "properties" nests values by group, while
        // "propertyValues" is flat with dotted names. After loading, the nested baseColor/factor
        // pair must be found as "baseColor.factor" next to "opacity.mode", which gives the two
        // values counted below.
        const std::string path = Write("oak.material", R"({
            "materialType": "standard.materialtype", "materialTypeVersion": 2,
            "properties": {"baseColor": {"factor": 0.5}}, "propertyValues": {"opacity.mode": "Cutout"}
        })");
        const auto loaded = MaterialUtils::LoadMaterialSourceData(path);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.GetValue().m_materialType, "standard.materialtype");
        EXPECT_EQ(loaded.GetValue().GetPropertyValue(VQ::Name("baseColor.factor")), MaterialPropertyValue(0.5f));
        EXPECT_EQ(loaded.GetValue().GetPropertyValues().size(), 2u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MaterialLoaderTest, WarningsFailOnlyWhenAsked)
    {
        // The field "colour" is not one the material source knows, which yields a warning and no
        // error.
        const std::string path = Write("extra.material", R"({"materialType": "a.materialtype", "colour": 1})");
        EXPECT_TRUE(MaterialUtils::LoadMaterialSourceData(path));
        EXPECT_FALSE(m_trace.Warnings().empty());
        EXPECT_TRUE(m_trace.Errors().empty());

        m_trace.Clear();
        // The third argument turns warnings into failure: the same file that loaded above is now
        // refused, with a single error naming the path.
        EXPECT_FALSE(MaterialUtils::LoadMaterialSourceData(path, nullptr, true));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Warnings reported while loading '" + path + "'" }));

        // A document given by the caller is read instead of the file.
        rapidjson::Document document;
        document.Parse(R"({"description": "given"})");
        // The path still names the file with the unknown field, which would fail under this flag.
        // Success, and the description "given", therefore show that the document was used.
        const auto given = MaterialUtils::LoadMaterialSourceData(path, &document, true);
        ASSERT_TRUE(given);
        EXPECT_EQ(given.GetValue().m_description, "given");
    }

    // Read as 1, a version of 1.5 would make the material run the type's updates from version 1 with no word.
    TEST_F(MaterialLoaderTest, AFractionalTypeVersionIsReportedAndNotReadAsAnother)
    {
        const std::string path = Write("half.material", R"({"materialType": "a.materialtype", "materialTypeVersion": 1.5})");
        const auto loaded = MaterialUtils::LoadMaterialSourceData(path);
        ASSERT_TRUE(loaded) << "a warning, as for any field that cannot be read";
        // This is 2^32 - 1, the largest 32-bit unsigned value. A result of 1 or 2 would mean that
        // the fraction had been cut off or rounded.
        EXPECT_EQ(loaded.GetValue().m_materialTypeVersion, 4294967295u) << "the version stays unknown";
        ASSERT_FALSE(m_trace.Warnings().empty());
        // Only part of the message is compared, so the text around it may change without breaking
        // the test.
        EXPECT_NE(m_trace.Warnings()[0].find("The number has a fraction, which an integer cannot hold"), std::string::npos)
            << m_trace.Warnings()[0];
        m_trace.Clear();
        EXPECT_FALSE(MaterialUtils::LoadMaterialSourceData(path, nullptr, true));
    }

    TEST_F(MaterialLoaderTest, UnreadableFilesFail)
    {
        const std::string missing = (m_folder / "missing.material").string();
        const std::string broken = Write("broken.material", R"({"materialType": )");
        // The description alone has as many characters as the size limit; the JSON around it adds
        // 19 more bytes, which puts the file just over. The text is well-formed, so its size is
        // what makes it fail.
        const std::string huge = Write("huge.material", "{\"description\": \"" + std::string(MaterialUtils::MaxSourceFileSize, 'x') + "\"}");
        for (const std::string& path : { missing, broken, huge })
        {
            m_trace.Clear();
            EXPECT_FALSE(MaterialUtils::LoadMaterialSourceData(path)) << path;
            // Each kind of failure must be reported exactly once, whether the file is absent, cut
            // short or too large.
            ASSERT_EQ(m_trace.Errors().size(), 1u) << path;
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the prefix.
            EXPECT_EQ(m_trace.Errors()[0].rfind("MaterialUtils: ", 0), 0u) << m_trace.Errors()[0];
        }
    }

    // A source, or a file it imports, that names a pipe has no content to load; opening it for reading waited for a
    // writer that may never come, and the build that read the source waited with it.
    TEST_F(MaterialLoaderTest, ASourceOrImportThatIsAPipeFailsWithoutWaiting)
    {
        const std::string pipe = (m_folder / "pipe.json").string();
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // The import is a relative name, expected to resolve against the folder of the importing
        // file, where the pipe was made.
        const std::string importing = Write("importing.materialtype", R"({"$import": "pipe.json"})");
        struct Case
        {
            const char* m_name;
            std::function<bool()> m_load;
        };
        // The lambdas refer to the local paths and run on another thread, so the paths must stay
        // alive until the future's result has been taken below.
        const Case cases[] = {
            { "a material source", [&] { return bool(MaterialUtils::LoadMaterialSourceData(pipe)); } },
            { "a material type importing a pipe", [&] { return bool(MaterialUtils::LoadMaterialTypeSourceData(importing)); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            // Runs on its own thread so that the test can give up waiting after five seconds. A
            // future from std::async also waits in its destructor, so a load that stayed stuck
            // would hang the test even after a failure had been recorded.
            std::future<bool> loaded = std::async(std::launch::async, c.m_load);
            if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                // A writer end lets the waiting open go on, so the load's thread ends with the test.
                const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                // A non-blocking open for writing fails when no reader has the pipe open, so a
                // valid descriptor means there was a reader to release. Closing it at once, with
                // nothing written, lets that reader see the end of the file.
                if (writer >= 0)
                {
                    close(writer);
                }
                ADD_FAILURE() << "the load waits for a writer";
            }
            // Waits for the load to finish, so its thread is done with the trace before the errors
            // are read and before the next case clears them.
            EXPECT_FALSE(loaded.get());
            EXPECT_FALSE(m_trace.Errors().empty());
        }
    }

    TEST_F(MaterialLoaderTest, ADocumentThatIsNotAnObjectFails)
    {
        // Nothing of such a document can be read: an empty source built from it would pass for the file's content.
        int index = 0;
        // Each text is valid JSON, so parsing succeeds and only the check of the root's type can
        // refuse it.
        for (const char* text : { "[1, 2]", "42", "\"oak\"", "null", "true" })
        {
            const std::string stem = "root" + std::to_string(index++);
            const std::string material = Write(stem + ".material", text);
            const std::string materialType = Write(stem + ".materialtype", text);
            const std::string pipeline = Write(stem + ".materialpipeline", text);
            m_trace.Clear();
            EXPECT_FALSE(MaterialUtils::LoadMaterialSourceData(material)) << text;
            EXPECT_FALSE(MaterialUtils::LoadMaterialTypeSourceData(materialType)) << text;
            EXPECT_FALSE(MaterialUtils::LoadMaterialPipelineSourceData(pipeline)) << text;
            // One error from each of the three loaders, so none of them fails silently or reports
            // twice.
            EXPECT_EQ(m_trace.Errors().size(), 3u) << text;
        }
    }

    TEST_F(MaterialLoaderTest, AMaterialTypeListingANullGroupOrPropertyFails)
    {
        // Each read as an empty slot in the property tree, which the loader's own upgrade then followed into nothing.
        const char* const texts[] = {
            R"({"propertyLayout": {"propertyGroups": [null]}})",
            R"({"propertyLayout": {"propertyGroups": [{"name": "g", "properties": [null]}]}})",
            R"({"propertyLayout": {"propertyGroups": [{"name": "g", "propertyGroups": [{"name": "h"}, null]}]}})",
        };
        int index = 0;
        for (const char* text : texts)
        {
            const std::string path = Write("holes" + std::to_string(index++) + ".materialtype", text);
            m_trace.Clear();
            EXPECT_FALSE(MaterialUtils::LoadMaterialTypeSourceData(path)) << text;
            EXPECT_EQ(m_trace.Errors().size(), 1u) << text;
        }
    }

    TEST_F(MaterialLoaderTest, ImportsResolveAndReplaceTheImportedFiles)
    {
        Write("shared.json", R"({"name": "factor", "type": "Float", "defaultValue": 0.25})");
        const std::string path = Write("property.json", R"({"$import": "shared.json"})");
        // Starts with an unrelated entry to show that the loader replaces the caller's set instead
        // of adding to it: afterwards it holds one entry, and the stale one is gone.
        MaterialUtils::ImportedJsonFiles imported{ VQ::IO::Path("stale.json") };
        const auto loaded = MaterialUtils::LoadJsonSourceDataWithImports<MaterialPropertySourceData>(path, nullptr, &imported);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.GetValue().GetName(), "factor");
        EXPECT_EQ(loaded.GetValue().m_dataType, MaterialPropertyDataType::Float);
        EXPECT_EQ(loaded.GetValue().m_value, MaterialPropertyValue(0.25f));
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported.count(VQ::IO::Path("stale.json")), 0u);

        m_trace.Clear();
        const std::string badImport = Write("bad.json", R"({"$import": "nowhere.json"})");
        // The importing file itself exists and parses; an import that cannot be found is enough to
        // fail the whole load.
        EXPECT_FALSE(MaterialUtils::LoadJsonSourceDataWithImports<MaterialPropertySourceData>(badImport, nullptr, &imported));
        EXPECT_FALSE(m_trace.Errors().empty());
    }

    // Each file imports the next one twice, so the resolved document doubles with every file: thirty small files and
    // one of 100 KB asked for 2^30 copies of the last and brought the loader down. What imports bring in is bounded in
    // all, as the file itself is; the child's memory is bounded so that the unbounded form cannot fill the machine.
    TEST_F(MaterialLoaderTest, ImportsThatMultiplyTheirContentFail)
    {
        // In this style the child process runs the test binary again and reaches the death test
        // from the start, so it goes through the fixture's setup and writes its own files instead
        // of continuing from a bare fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        constexpr int Files = 30;
        for (int i = 0; i < Files; ++i)
        {
            const std::string next = "\"f" + std::to_string(i + 1) + ".json\"";
            // File i holds the next file under both "a" and "b". So f0 needs f1 twice, f2 four
            // times, and f30, the leaf written after the loop, 2^30 times.
            Write("f" + std::to_string(i) + ".json", "{\"a\": {\"$import\": " + next + "}, \"b\": {\"$import\": " + next + "}}");
        }
        Write("f" + std::to_string(Files) + ".json", "{\"name\": \"" + std::string(100000, 'x') + "\"}");
        const std::string first = (m_folder / "f0.json").string();
        const auto failsInBoundedMemory = [&]
        {
            // The limit is 3 GiB. The cast comes before the shift because 3 << 30 is 3221225472,
            // more than a 32-bit int can hold.
            VqTest::BoundAddressSpace(rlim_t(3) << 30);
            const bool loaded = static_cast<bool>(MaterialUtils::LoadJsonSourceDataWithImports<MaterialPropertySourceData>(first));
            const bool reported = !m_trace.Errors().empty();
            // Ends the child at once, without running destructors, and encodes the outcome in the
            // exit code. Code 0 needs both a failed load and a reported error, so a crash or a
            // silent failure does not pass.
            std::_Exit(loaded ? 3 : reported ? 0 : 4);
        };
        EXPECT_EXIT(failsInBoundedMemory(), ::testing::ExitedWithCode(0), "") << "3: it loaded; 4: it failed without a word";
    }

    TEST_F(MaterialLoaderTest, MaterialTypeSourcesLoadUpgradedWithTheirUvEnums)
    {
        // Written in the layout with separate "groups" and "properties" lists. The enum property
        // gives no values of its own; with "enumIsUv" set they must come from uvNameMap, here
        // "Tiled" and "Unwrapped".
        const std::string path = Write("standard.materialtype", R"({
            "version": 2, "uvNameMap": {"UV0": "Tiled", "UV1": "Unwrapped"},
            "propertyLayout": {"groups": [{"name": "general"}],
                               "properties": {"general": [{"name": "uv", "type": "Enum", "enumIsUv": true}]}}
        })");
        const auto loaded = MaterialUtils::LoadMaterialTypeSourceData(path);
        ASSERT_TRUE(loaded);
        const MaterialPropertySourceData* uv = loaded.GetValue().FindProperty("general.uv");
        ASSERT_TRUE(uv);
        EXPECT_EQ(uv->m_enumValues, (VQStd::vector<VQStd::string>{ "Tiled", "Unwrapped" }));
        // The old list must be empty after the load: the upgrade moves properties into their
        // groups, which is also why "general.uv" can be found above.
        EXPECT_TRUE(loaded.GetValue().GetPropertyLayout().m_propertiesOld.empty());

        m_trace.Clear();
        EXPECT_FALSE(MaterialUtils::LoadMaterialTypeSourceData((m_folder / "missing.materialtype").string()));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }

    TEST_F(MaterialLoaderTest, MaterialPipelineSourcesLoadWithTheirImports)
    {
        // The fixture does not register this type, and the functor entry below needs it. Only
        // "Plain" is made known to the registry, so "Blur" in the imported file stays
        // unregistered.
        MaterialFunctorSourceData::Reflect(&m_application.Serialize());
        MaterialFunctorSourceDataRegistration registry;
        registry.Init();
        registry.RegisterMaterialFunctor("Plain", VQ::VqTypeInfo<MaterialFunctorSourceData>::Uuid());

        Write("runtime.json", R"({"properties": [{"name": "castShadows", "type": "Bool"}], "functors": [{"type": "Plain"}, {"type": "Blur"}]})");
        // The whole "runtime" object comes from the other file, so the checks on runtime controls
        // below also prove that the import was resolved before the fields were read.
        const std::string path = Write("forward.materialpipeline", R"({
            "shaderTemplates": [{"shader": "Forward.shader", "vqsli": "Forward.vqsli", "tag": "forward", "type": "Deferred"}],
            "runtime": {"$import": "runtime.json"}, "pipelineScript": "pipeline.lua",
            "objectSrgAdditions": ["uint m_id;"], "drawSrgAdditions": ["float m_lod;"]})");
        MaterialUtils::ImportedJsonFiles imported;
        const auto loaded = MaterialUtils::LoadMaterialPipelineSourceData(path, nullptr, &imported);
        ASSERT_TRUE(loaded);
        const MaterialPipelineSourceData& pipeline = loaded.GetValue();
        ASSERT_EQ(pipeline.m_shaderTemplates.size(), 1u);
        EXPECT_EQ(pipeline.m_shaderTemplates[0].m_shader, "Forward.shader");
        EXPECT_EQ(pipeline.m_shaderTemplates[0].m_includeFile, "Forward.vqsli");
        EXPECT_EQ(pipeline.m_shaderTemplates[0].m_shaderTag, VQ::Name("forward"));
        EXPECT_EQ(pipeline.m_shaderTemplates[0].m_drawItemType, ShaderCollection::Item::DrawItemType::Deferred);
        ASSERT_EQ(pipeline.m_runtimeControls.m_materialTypeProperties.size(), 1u);
        EXPECT_EQ(pipeline.m_runtimeControls.m_materialTypeProperties[0].GetName(), "castShadows");
        // The unregistered kind is a warning: its entry is left out and the load goes on.
        ASSERT_EQ(pipeline.m_runtimeControls.m_materialFunctorSourceData.size(), 1u);
        EXPECT_TRUE(pipeline.m_runtimeControls.m_materialFunctorSourceData[0]->GetActualSourceData());
        EXPECT_EQ(pipeline.m_pipelineScript, "pipeline.lua");
        EXPECT_EQ(pipeline.m_objectSrgAdditions, VQStd::vector<VQStd::string>{ "uint m_id;" });
        EXPECT_EQ(pipeline.m_drawSrgAdditions, VQStd::vector<VQStd::string>{ "float m_lod;" });
        EXPECT_EQ(imported.size(), 1u);
        bool reported = false;
        for (const std::string& warning : m_trace.Warnings())
        {
            // Looks through all warnings, since the position of this one among them is not part of
            // what is tested.
            reported = reported || warning.find("Functor type name is not registered.") != std::string::npos;
        }
        EXPECT_TRUE(reported);

        // An empty object is a valid pipeline: every field may be left out, and those checked here
        // stay empty. It differs from the cut-off text below, which does not parse and must fail.
        const auto empty = MaterialUtils::LoadMaterialPipelineSourceData(Write("empty.materialpipeline", "{}"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty.GetValue().m_shaderTemplates.empty());
        EXPECT_TRUE(empty.GetValue().m_runtimeControls.m_materialFunctorSourceData.empty());
        EXPECT_TRUE(empty.GetValue().m_pipelineScript.empty());
        EXPECT_FALSE(MaterialUtils::LoadMaterialPipelineSourceData(Write("broken.materialpipeline", "{\"runtime\": ")));
        registry.Shutdown();
    }
} // namespace
