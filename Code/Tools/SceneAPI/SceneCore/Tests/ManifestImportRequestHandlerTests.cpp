/*
 * Runs a ManifestImportRequestHandler against real files in a temporary folder with a "project"
 * and a "cache" tree. The fixture installs the shared services that the lookup relies on: file IO,
 * the settings registry and a bus handler that makes paths relative. A lookup test writes its
 * manifests, sets a cache root if it needs one and calls Load. It then checks the result, the
 * manifest filename left on the scene, the entry count or the roots the path handler recorded. The
 * last two tests leave the lookup aside and cover the bus connection and the reflected import
 * settings.
 */
#include "ManifestTestTypes.h"
#include "ScriptHostFixture.h"

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Import/ManifestImportRequestHandler.h>
#include <SceneCore/Import/SceneImportSettings.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <cstring>
#include <string>

namespace
{
    using VQ::SceneAPI::Containers::Scene;
    using VQ::SceneAPI::Events::LoadingResult;
    using VQ::SceneAPI::Import::ManifestImportRequestHandler;

    // Makes paths relative to the project folder, as the application does.
    class ProjectRelativePaths : public VqFramework::ApplicationRequests::Bus::Handler
    {
    public:
        ProjectRelativePaths() { BusConnect(); }
        ~ProjectRelativePaths() override { BusDisconnect(); }
        void NormalizePath(VQStd::string&) override {}
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
        // Cuts `root` and the slash after it from the front of `path`, and leaves any other path
        // as it was. With root "/t/project", "/t/project/Objects" becomes "Objects". The test is
        // purely textual and ".." is not resolved, so "/t/project/../elsewhere" becomes
        // "../elsewhere".
        void MakePathRelative(VQStd::string& path, const char* root) override
        {
            // Recorded before the prefix test, so a call counts even when the path stays
            // unchanged.
            m_roots.push_back(root);
            // The added slash keeps a sibling folder such as "project2" from passing as part of
            // "project".
            const std::string prefix = std::string(root) + "/";
            if (std::string(path.c_str()).rfind(prefix, 0) == 0)
            {
                path = VQStd::string(path.c_str() + prefix.size());
            }
        }
        // One root per call, in call order. Tests read it as the sign that a lookup went as far as
        // the cache.
        std::vector<std::string> m_roots;
    };

    class ManifestImportRequestHandlerTest : public SceneCoreTest::ScriptHostTest
    {
    protected:
        // The body runs once the base and all members exist, so m_host, m_folder and m_settings
        // can be used here.
        ManifestImportRequestHandlerTest()
        {
            SceneCoreTest::ReflectManifestTypes(m_host.Serialize());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            (void)VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_settings);
            // Only the project path is set for every test. The cache root is left unset, so a test
            // that wants the cache searched has to set it.
            m_settings.Set("/ZENO/Runtime/FilePaths/SourceProjectPath", Project().c_str());
        }
        // The body runs before the members are destroyed, so the registry and the file IO are
        // withdrawn while both objects are still alive.
        ~ManifestImportRequestHandlerTest() override
        {
            (void)VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_settings);
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        std::string Project() const { return (m_folder.Path() / "project").string(); }
        std::string Cache() const { return (m_folder.Path() / "cache").string(); }

        // Calls the handler directly and not over the bus, so the tests that use it need no
        // Activate.
        LoadingResult Load(Scene& scene, const std::string& source)
        {
            return m_handler.LoadAsset(scene, source.c_str(), VQ::Uuid(), ManifestImportRequestHandler::RequestingApplication::Generic);
        }

        VqTest::TempFolder m_folder{ "manifest-handler-" };
        VQ::IO::LocalFileIO m_fileIO;
        VQ::SettingsRegistryImpl m_settings;
        ManifestImportRequestHandler m_handler;
        ProjectRelativePaths m_application;
        // Holds exactly one entry of a type reflected in the constructor. An entry count of 1
        // therefore shows that this text was loaded, and 0 that it was not.
        const std::string m_manifest = R"({"values":[{"$type":"NamedGroup","name":"arm"}]})";
    };

    TEST_F(ManifestImportRequestHandlerTest, ExtensionsAndNameReplaceWhatTheStringHeld)
    {
        // Starts with text in it, so a getter that appended would give "old.assetinfo" and fail.
        VQStd::string text = "old";
        m_handler.GetManifestExtension(text);
        EXPECT_EQ(text, ".assetinfo");
        text = "old";
        m_handler.GetGeneratedManifestExtension(text);
        EXPECT_EQ(text, ".assetinfo.generated");
        // The string still holds ".assetinfo.generated" from the call before, which serves as the
        // old content here.
        m_handler.GetPolicyName(text);
        EXPECT_EQ(text, "ManifestImportRequestHandler");
    }

    TEST_F(ManifestImportRequestHandlerTest, TheManifestBesideTheSourceWinsOverTheGeneratedOne)
    {
        const std::string source = Project() + "/Objects/chair.fbx";
        m_folder.Write("project/Objects/chair.fbx.assetinfo", m_manifest);
        // Valid but without entries, so the count of 1 below can only come from the manifest
        // beside the source.
        m_folder.Write("cache/Objects/chair.fbx.assetinfo.generated", R"({"values":[]})");
        m_settings.Set("/ZENO/Runtime/FilePaths/CacheRootFolder", Cache().c_str());
        Scene scene("chair");
        EXPECT_EQ(Load(scene, source), LoadingResult::ManifestLoaded);
        EXPECT_EQ(scene.GetManifestFilename(), (source + ".assetinfo").c_str());
        EXPECT_EQ(scene.GetManifest().GetEntryCount(), 1u);
        EXPECT_TRUE(m_application.m_roots.empty()) << "the cache is not searched";
    }

    TEST_F(ManifestImportRequestHandlerTest, AGeneratedManifestIsFoundInTheCacheUnderTheProjectRelativeFolder)
    {
        const std::string source = Project() + "/Objects/chair.fbx";
        const std::string generated = m_folder.Write("cache/Objects/chair.fbx.assetinfo.generated", m_manifest);
        m_settings.Set("/ZENO/Runtime/FilePaths/CacheRootFolder", Cache().c_str());
        Scene scene("chair");
        EXPECT_EQ(Load(scene, source), LoadingResult::ManifestLoaded);
        // After a hit in the cache the scene names the generated file, not the path beside the
        // source.
        EXPECT_EQ(scene.GetManifestFilename(), generated.c_str());
        EXPECT_EQ(scene.GetManifest().GetEntryCount(), 1u);
        // One call with the project folder as root: "Objects" is what remains of the source's
        // folder, and it is looked up under the cache root.
        EXPECT_EQ(m_application.m_roots, std::vector<std::string>{ Project() });
    }

    // The cases share one registry and nothing removes a setting again, so the case without a
    // cache root has to come first.
    TEST_F(ManifestImportRequestHandlerTest, WithoutAManifestTheLoaderIgnoresTheSource)
    {
        struct Case
        {
            const char* name;
            const char* cacheRoot; // null: not set
        };
        // Kept in a local because the table stores only a pointer to its characters. The temporary
        // returned by Cache() would be gone before the loop reads it.
        const std::string cache = Cache();
        const Case cases[] = { { "no cache setting", nullptr }, { "empty cache setting", "" }, { "nothing in the cache", cache.c_str() } };
        const std::string source = Project() + "/Objects/chair.fbx";
        for (const Case& c : cases)
        {
            if (c.cacheRoot)
            {
                m_settings.Set("/ZENO/Runtime/FilePaths/CacheRootFolder", c.cacheRoot);
            }
            Scene scene("chair");
            EXPECT_EQ(Load(scene, source), LoadingResult::Ignored) << c.name;
            // The filename is set even though no such file exists. It names the place beside the
            // source.
            EXPECT_EQ(scene.GetManifestFilename(), (source + ".assetinfo").c_str()) << c.name;
        }
        // The roots add up over all three loads. The unset and the empty cache root stop before
        // the path is made relative, so only the third case leaves an entry.
        EXPECT_EQ(m_application.m_roots.size(), 1u) << "only a set cache root leads to the cache";
    }

    TEST_F(ManifestImportRequestHandlerTest, AGeneratedManifestIsOnlyLookedForInsideTheCache)
    {
        // Sources the project folder does not hold lead to no folder of the cache.
        struct Case
        {
            const char* name;
            std::string source;
            // Relative to the test folder. In the second case the source's folder relative to the
            // project is "../elsewhere", which, simply joined to the cache root, would name this
            // planted file's folder.
            std::string planted; // a generated manifest where a cache-less lookup would find it
        };
        // With a cache root set, the Ignored results below cannot be put down to a missing
        // setting.
        m_settings.Set("/ZENO/Runtime/FilePaths/CacheRootFolder", Cache().c_str());
        const std::string outside = (m_folder.Path() / "elsewhere").string();
        const Case cases[] = {
            { "source outside the project", outside + "/Objects/chair.fbx", "elsewhere/Objects/chair.fbx.assetinfo.generated" },
            { "source climbing out of the project", Project() + "/../elsewhere/table.fbx", "elsewhere/table.fbx.assetinfo.generated" },
        };
        for (const Case& c : cases)
        {
            m_folder.Write(c.planted, m_manifest);
            Scene scene("chair");
            EXPECT_EQ(Load(scene, c.source), LoadingResult::Ignored) << c.name;
            EXPECT_EQ(scene.GetManifestFilename(), (c.source + ".assetinfo").c_str()) << c.name;
            // The planted manifest has one entry, so 0 shows that it was not read.
            EXPECT_EQ(scene.GetManifest().GetEntryCount(), 0u) << c.name;
        }
    }

    TEST_F(ManifestImportRequestHandlerTest, AManifestThatDoesNotLoadIsAFailure)
    {
        // Each of these files exists, so the result has to be ManifestFailure and not Ignored.
        // They range from an empty file and cut-off JSON to well-formed JSON that names a type
        // nobody reflected.
        for (const char* text : { "", "{", "not json", R"({"values":[{"$type":"NoSuchType"}]})", "<ObjectStream" })
        {
            m_folder.Write("project/broken.fbx.assetinfo", text);
            // The same file is overwritten in each round, but the scene is new, so no entries
            // carry over from an earlier text.
            Scene scene("broken");
            EXPECT_EQ(Load(scene, Project() + "/broken.fbx"), LoadingResult::ManifestFailure) << text;
            EXPECT_EQ(scene.GetManifest().GetEntryCount(), 0u) << text;
        }
    }

    // A manifest whose path is longer than the file IO takes cannot be looked for, beside the source or in the
    // cache; the import is told, rather than going on as if the source had no manifest.
    TEST_F(ManifestImportRequestHandlerTest, AManifestPathTheFileIOCannotTakeIsAFailureNotIgnored)
    {
        // Folders under `root` whose full path is 1005 characters: short of the file IO's paths, which a file
        // name and the manifest's extension then pass.
        const auto deepFolders = [this](const std::string& root)
        {
            // Measures the full path each time, so the number of folders adapts to the length of
            // the temporary folder. The starting path must be shorter than 1005 characters, or the
            // unsigned subtraction at the end wraps around.
            std::string folders = root;
            const auto length = [&] { return (m_folder.Path() / folders).string().size(); };
            // Each round adds 101 characters, a slash and a 100-character name, which stays below
            // the 255 that common file systems allow for one name. From 100 characters, eight
            // rounds reach 908; a ninth would give 1009, so the loop stops.
            while (length() + 101 < 1005)
            {
                folders += "/" + std::string(100, 'd');
            }
            // Fills up to exactly 1005. From 908 that is a slash and 96 letters.
            folders += "/" + std::string(1005 - length() - 1, 'e');
            return folders;
        };
        struct Case
        {
            const char* m_name;
            std::string m_source; // relative to the test folder
            std::string m_manifest; // relative to the test folder
            bool m_cache;
        };
        const std::string deepSource = deepFolders("project") + "/chair.fbx";
        const std::string deepCache = deepFolders("cache");
        // The second source has a short path, so the lookup beside it simply finds nothing and
        // only the path in the cache is too long. The case without a cache comes first, while the
        // cache root is still unset.
        const Case cases[] = {
            { "beside the source", deepSource, deepSource + ".assetinfo", false },
            { "generated in the cache", "project/Objects/table.fbx", deepCache + "/Objects/table.fbx.assetinfo.generated", true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new recorder for each case, so the single error expected below belongs to this
            // load.
            VqTest::RecordingTrace trace;
            const std::string manifest = m_folder.Write(c.m_manifest, m_manifest);
            // Confirms what the test rests on. The paths come to 1025 characters beside the source
            // and 1043 in the cache, and both must exceed the limit, or the case would test an
            // ordinary load.
            ASSERT_GT(manifest.size(), std::size_t(VQ::IO::MaxPathLength));
            if (c.m_cache)
            {
                m_settings.Set("/ZENO/Runtime/FilePaths/CacheRootFolder", (m_folder.Path() / deepCache).string().c_str());
            }
            const std::string source = (m_folder.Path() / c.m_source).string();
            Scene scene("chair");
            EXPECT_EQ(Load(scene, source), LoadingResult::ManifestFailure);
            // The scene names the path beside the source even when the path in the cache was the
            // one that failed.
            EXPECT_EQ(scene.GetManifestFilename(), (source + ".assetinfo").c_str());
            ASSERT_EQ(trace.Errors().size(), 1u);
            EXPECT_NE(trace.Errors().front().find("is longer than the file IO takes"), std::string::npos) << trace.Errors().front();
        }
    }

    TEST_F(ManifestImportRequestHandlerTest, WhileActiveTheHandlerAnswersTheBus)
    {
        // Both calls are repeated to check that a second Activate or Deactivate does no harm.
        m_handler.Activate();
        m_handler.Activate();
        // Asked over the bus, so it also shows that the handler is connected. The upper-case
        // extension shows that case is ignored.
        EXPECT_TRUE(VQ::SceneAPI::Events::AssetImportRequest::IsManifestExtension("a/chair.fbx.ASSETINFO"));
        m_handler.Deactivate();
        m_handler.Deactivate();
        EXPECT_FALSE(m_handler.BusIsConnected());
    }

    TEST_F(ManifestImportRequestHandlerTest, ImportSettingsSerializeThreeSwitchesWithEditorLabels)
    {
        // Created before Reflect, so that there is an edit context to take the labels checked
        // below.
        m_host.Serialize().CreateEditContext();
        VQ::SceneAPI::SceneImportSettings::Reflect(&m_host.Serialize());
        const VQ::SerializeContext::ClassData* data = m_host.Serialize().FindClassData(VQ::SceneAPI::SceneImportSettings::RTTI_Type());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 1u);
        // An assertion that ends the test, because the loop below indexes three elements.
        ASSERT_EQ(data->m_elements.size(), 3u);
        const char* names[] = { "OptimizeScene", "OptimizeMeshes", "ExtractEmbeddedTextures" };
        const char* labels[] = { "Collapse/Join Scene Nodes", "Merge Duplicate Meshes", "Extract Embedded Textures" };
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "Import Settings");
        // Names and labels are paired by position, so the order in which the fields are reflected
        // matters here too.
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(data->m_elements[i].m_name, names[i]);
            ASSERT_NE(data->m_elements[i].m_editData, nullptr);
            EXPECT_STREQ(data->m_elements[i].m_editData->m_name, labels[i]);
        }
        // All three switches are off by default.
        const VQ::SceneAPI::SceneImportSettings settings;
        EXPECT_FALSE(settings.m_optimizeScene || settings.m_optimizeMeshes || settings.m_extractEmbeddedTextures);
    }
} // namespace
