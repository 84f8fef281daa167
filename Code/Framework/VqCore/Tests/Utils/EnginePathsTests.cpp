/*
 * Fills a settings registry with keys by hand and checks what text or path the getters derive from
 * it. Each test builds its own registry and passes its address to the getters, so no setting leaks
 * from one test to the next. Within a test the order of Set calls matters, because later keys are
 * added to show which one wins or what an empty one does. The last test also needs the disk: the
 * registry only leads to a folder, and the answer is read from a JSON file inside it.
 */
#include <VqCore/Utils/EnginePaths.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    using GetterFunction = VQ::Utils::SettingsText (*)(VQ::SettingsRegistryInterface*);

    TEST(EnginePaths, EachGetterReadsItsOwnKey)
    {
        struct Case
        {
            GetterFunction getter;
            const char* key;
        };
        const Case cases[] = {
            { &VQ::Utils::GetEnginePath, "/ZENO/Runtime/FilePaths/EngineRootFolder" },
            { &VQ::Utils::GetProjectPath, "/ZENO/Runtime/FilePaths/SourceProjectPath" },
            { &VQ::Utils::GetProjectName, "/ZENO/Runtime/Manifest/Project/project_name" },
            { &VQ::Utils::GetProjectUserPath, "/ZENO/Runtime/FilePaths/SourceProjectUserPath" },
            { &VQ::Utils::GetProjectLogPath, "/ZENO/Runtime/FilePaths/SourceProjectLogPath" },
            { &VQ::Utils::GetDevWriteStoragePath, "/ZENO/Runtime/FilePaths/DevWriteStorage" },
            { &VQ::Utils::GetProjectProductPathForPlatform, "/ZENO/Runtime/FilePaths/CacheRootFolder" },
            { &VQ::Utils::GetProjectProjectCachePath, "/ZENO/Runtime/FilePaths/CacheProjectRootFolder" },
        };
        VQ::SettingsRegistryImpl registry;
        // This pass has to run before any Set call: it pins that an absent key reads as empty
        // text.
        for (const Case& c : cases)
        {
            EXPECT_TRUE(c.getter(&registry).empty()) << c.key << " before it is set";
        }
        // Distinct values, so a getter that reads a neighbour's key is caught.
        for (const Case& c : cases)
        {
            ASSERT_TRUE(registry.Set(c.key, (std::string("/value") + c.key).c_str()));
        }
        // Reading starts only once all keys are set, so a getter on the wrong key returns another
        // key's text instead of an empty one. GetEnginePath, for example, must give
        // "/value/ZENO/Runtime/FilePaths/EngineRootFolder".
        for (const Case& c : cases)
        {
            EXPECT_EQ(std::string(c.getter(&registry).c_str()), std::string("/value") + c.key);
        }
    }

    TEST(EnginePaths, DisplayNameFallsBackToTheProjectName)
    {
        // The registry grows step by step: with neither key the result is empty, with project_name
        // alone it is "Robots", and once display_name exists that one wins although project_name
        // is still set.
        VQ::SettingsRegistryImpl registry;
        EXPECT_TRUE(VQ::Utils::GetProjectDisplayName(&registry).empty());
        registry.Set("/ZENO/Runtime/Manifest/Project/project_name", "Robots");
        EXPECT_STREQ(VQ::Utils::GetProjectDisplayName(&registry).c_str(), "Robots");
        registry.Set("/ZENO/Runtime/Manifest/Project/display_name", "Robot Lab");
        EXPECT_STREQ(VQ::Utils::GetProjectDisplayName(&registry).c_str(), "Robot Lab");
    }

    TEST(EnginePaths, GemPathOfListedGemsOnly)
    {
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/Manifest/Gems/Mujoco/Path", "/engine/Gems/Mujoco");
        EXPECT_STREQ(VQ::Utils::GetGemPath("Mujoco", &registry).c_str(), "/engine/Gems/Mujoco");
        // The view covers the six characters "Mujoco", but the next byte in memory is 'E', not a
        // terminator. A lookup that treated the name as a C string would search for "MujocoExtra"
        // and come back empty.
        EXPECT_STREQ(VQ::Utils::GetGemPath(VQStd::string_view("MujocoExtra").substr(0, 6), &registry).c_str(), "/engine/Gems/Mujoco");
        EXPECT_TRUE(VQ::Utils::GetGemPath("Physics", &registry).empty());
    }

    TEST(EnginePaths, ManifestFoldersFromTheKeyOrTheHomeFolder)
    {
        VQ::SettingsRegistryImpl registry;
        // With no manifest root key set, the folder is built from this home folder plus "/.morva".
        registry.Set("/Vantor/Settings/override_home_dir", "/home/tester");
        EXPECT_STREQ(VQ::Utils::GetZenoManifestDirectory(&registry).c_str(), "/home/tester/.morva");
        EXPECT_STREQ(VQ::Utils::GetZenoManifestPath(&registry).c_str(), "/home/tester/.morva/morva_manifest.json");

        // The home override stays set from here on, so the results below also show that the root
        // folder key takes precedence over it.
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", "/opt/manifest");
        struct Case
        {
            VQ::IO::FixedMaxPath (*getter)(VQ::SettingsRegistryInterface*);
            const char* expected;
        };
        const Case cases[] = {
            { &VQ::Utils::GetZenoManifestDirectory, "/opt/manifest" },
            { &VQ::Utils::GetZenoManifestPath, "/opt/manifest/morva_manifest.json" },
            { &VQ::Utils::GetZenoLogsDirectory, "/opt/manifest/Logs" },
            { &VQ::Utils::GetZenoPythonVenvRoot, "/opt/manifest/Python/venv" },
        };
        for (const Case& c : cases)
        {
            EXPECT_STREQ(c.getter(&registry).c_str(), c.expected);
        }

        // An empty folder key leaves every folder unknown, not relative to wherever the process runs.
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", "");
        // The home folder is still known here, yet a key that is present but empty must not fall
        // back to "/home/tester/.morva"; the file and subfolder getters must not return a bare
        // "/Logs" or the like either.
        for (const Case& c : cases)
        {
            EXPECT_STREQ(c.getter(&registry).c_str(), "") << c.expected;
        }
    }

    TEST(EnginePaths, ThirdPartyFolderComesFromTheManifestFile)
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/VqManifestTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", folder);
        const std::string manifest = folder + "/morva_manifest.json";

        // Asked before the manifest is first written, so the error must be the one for a file that
        // cannot be opened, with its full path.
        const auto missing = VQ::Utils::Get3rdPartyDirectory(&registry);
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ(std::string(missing.GetError().c_str()), "Failed to open '" + manifest + "'.");

        struct Case
        {
            const char* m_json;
            const char* m_folder; // null when the read fails
        };
        // One readable manifest, then three that must fail: a value that is a number, an absent
        // key, and JSON that breaks off after the colon.
        const Case cases[] = {
            { R"({"default_third_party_folder": "/opt/3rdParty", "other": 1})", "/opt/3rdParty" },
            { R"({"default_third_party_folder": 5})", nullptr },
            { R"({"other": "/opt/3rdParty"})", nullptr },
            { R"({"default_third_party_folder": )", nullptr },
        };
        for (const Case& c : cases)
        {
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the getter opens it. Truncating drops the text of the case
            // before.
            std::ofstream(manifest, std::ios::trunc) << c.m_json;
            const auto folderOutcome = VQ::Utils::Get3rdPartyDirectory(&registry);
            EXPECT_EQ(folderOutcome.IsSuccess(), c.m_folder != nullptr) << c.m_json;
            // The EXPECT above does not stop the test, so success is checked again before the
            // value or the error is taken from the outcome.
            if (c.m_folder && folderOutcome.IsSuccess())
            {
                EXPECT_EQ(std::string(folderOutcome.GetValue().c_str()), c.m_folder);
            }
            else if (!folderOutcome.IsSuccess())
            {
                EXPECT_FALSE(folderOutcome.GetError().empty()) << c.m_json;
            }
        }
        std::filesystem::remove_all(folder);
    }
} // namespace
