/*
 * Checks how settings are gathered from manifests, gems and the engine, project, cache and user
 * folders, and which source wins when several set the same key. Each test lays out a small tree in
 * a temporary folder, stores the root paths in the registry under the keys the merge functions
 * read, and calls those functions. The roots therefore have to be set before the call. Gem tests
 * work in two stages, since a gem's path comes from the manifest keys while its being active comes
 * from a separate list in the registry.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;

    class SettingsRegistryMergeOrder : public ::testing::Test
    {
    protected:
        void Write(const std::string& relative, const std::string& text) { m_temp.Write(relative, text); }
        // Stores the full path below the temporary root, in the form in which the functions under
        // test find their folders.
        void SetPath(const char* key, const std::string& relative) { m_registry.Set(key, VQStd::string_view(m_root + "/" + relative)); }
        // Returns a marker for a key that is missing or is not a string, so that this cannot be
        // mistaken for an empty value.
        std::string Get(const std::string& key)
        {
            VQStd::string value;
            return m_registry.Get(value, key) ? std::string(value) : std::string("<absent>");
        }
        VQ::SettingsRegistryImpl m_registry;
        VqTest::SettingsTempFolder m_temp;
        // Taken from m_temp, so it has to be declared after it.
        const std::string m_root = m_temp.Path();
    };

    TEST_F(SettingsRegistryMergeOrder, ManifestsNameGemsDepthFirstAndLaterManifestsWin)
    {
        // Listed folders are relative to the folder of the manifest that names them: "../gems/a"
        // seen from "manifest" is "gems/a".
        Write("manifest/morva_manifest.json", R"({"morva_manifest_name": "user", "external_subdirectories": ["../gems/a"]})");
        Write("engine/engine.json", R"({"engine_name": "eng", "external_subdirectories": ["../gems/b", "../gems/a"]})");
        Write("project/project.json", R"({"project_name": "proj", "external_subdirectories": ["local/a"]})");
        // b names c, which names b again: the cycle is not followed.
        Write("gems/a/gem.json", R"({"gem_name": "A"})");
        Write("gems/b/gem.json", R"({"gem_name": "B", "external_subdirectories": ["../c"]})");
        Write("gems/c/gem.json", R"({"gem_name": "C", "external_subdirectories": ["../b"]})");
        // A second gem called A in another folder, so that two manifests give different paths for
        // one name.
        Write("project/local/a/gem.json", R"({"gem_name": "A"})");
        SetPath("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", "manifest");
        SetPath("/ZENO/Runtime/FilePaths/EngineRootFolder", "engine");
        SetPath("/ZENO/Runtime/FilePaths/SourceProjectPath", "project");

        std::vector<std::string> visited;
        EXPECT_TRUE(MergeUtils::VisitAllManifestGems(m_registry, [&visited](VQStd::string_view key, VQStd::string_view name, VQStd::string_view)
        {
            visited.push_back(std::string(key) + "=" + std::string(name));
        }));
        // Each manifest is reported before the gems it names: user then A, eng then B, C and A,
        // proj then its local A. The shared "gems/a" appears twice because repeats are dropped
        // within the walk of one top manifest and not across them.
        EXPECT_EQ(visited, (std::vector<std::string>{"/morva_manifest_name=user", "/gem_name=A", "/engine_name=eng", "/gem_name=B",
                               "/gem_name=C", "/gem_name=A", "/project_name=proj", "/gem_name=A"}));

        MergeUtils::MergeSettingsToRegistry_ManifestGemsPaths(m_registry);
        // The user and engine manifests point A to "gems/a", but the project is walked last and
        // replaces that path. C is reached only through B, and its "../c" is stored in resolved
        // form.
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Gems/A/Path"), m_root + "/project/local/a");
        EXPECT_EQ(Get("/ZENO/Runtime/Manifest/Gems/C/Path"), m_root + "/gems/c");
    }

    TEST_F(SettingsRegistryMergeOrder, AGemNamedOverAndOverInOneWalkIsVisitedOnce)
    {
        // Each gem names the next one three times: followed every time, ten levels make 3^10 visits.
        constexpr int Depth = 10;
        // Writes eleven gems, G0 to G10. The last has an empty list, which ends the chain.
        for (int level = 0; level <= Depth; ++level)
        {
            const std::string next = "\"../g" + std::to_string(level + 1) + "\"";
            const std::string list = level < Depth ? next + "," + next + "," + next : "";
            Write("g" + std::to_string(level) + "/gem.json",
                R"({"gem_name": "G)" + std::to_string(level) + R"(", "external_subdirectories": [)" + list + "]}");
        }
        std::vector<std::string> visited;
        EXPECT_TRUE(MergeUtils::VisitManifestJson([&visited](VQStd::string_view, VQStd::string_view name, VQStd::string_view)
            { visited.push_back(std::string(name)); },
            m_root + "/g0/gem.json", "/gem_name"));
        ASSERT_EQ(visited.size(), static_cast<std::size_t>(Depth + 1));
        for (int level = 0; level <= Depth; ++level)
        {
            EXPECT_EQ(visited[static_cast<std::size_t>(level)], "G" + std::to_string(level)) << "depth first, in order";
        }
    }

    TEST_F(SettingsRegistryMergeOrder, BrokenManifestIsWarnedAndNotFollowed)
    {
        VqTest::RecordingTrace trace;
        // Valid JSON, but without the name key. The walk stops there, so gem A below it is not
        // reported, although its own manifest is in order.
        Write("engine/engine.json", R"({"external_subdirectories": ["../gems/a"]})");
        Write("gems/a/gem.json", R"({"gem_name": "A"})");
        Write("project/project.json", "{ broken");
        SetPath("/ZENO/Runtime/FilePaths/EngineRootFolder", "engine");
        SetPath("/ZENO/Runtime/FilePaths/SourceProjectPath", "project");
        std::size_t calls = 0;
        const auto count = [&calls](VQStd::string_view, VQStd::string_view, VQStd::string_view) { ++calls; };
        EXPECT_FALSE(MergeUtils::VisitEngineGems(m_registry, count));
        EXPECT_FALSE(MergeUtils::VisitProjectGems(m_registry, count));
        EXPECT_EQ(calls, 0u);
        const auto warnings = trace.Warnings();
        ASSERT_EQ(warnings.size(), 2u);
        // Finding the text at position 0 tests for a prefix. The rest of the message holds the
        // file's path, which changes with the temporary folder.
        EXPECT_EQ(warnings[0].rfind("SettingsRegistryMergeUtils: Failed to read manifest key of \"/engine_name\" from manifest file of ", 0), 0u);
        EXPECT_EQ(warnings[1].rfind("SettingsRegistryMergeUtils: Failed to merge manifest file of ", 0), 0u);
    }

    TEST_F(SettingsRegistryMergeOrder, OnlyActiveGemsWithKnownPathsMerge)
    {
        Write("gems/a/Registry/a.setreg", R"({"fromA": 1})");
        Write("gems/b/Registry/b.setreg", R"({"fromB": 1})");
        // Both forms of entry, an object and true, mark a gem as active. B is active and its
        // folder exists, but no path is set for it below, so its settings stay out and the call
        // still succeeds.
        ASSERT_TRUE(m_registry.MergeSettings(R"({"ZENO": {"Gems": {"A": {}, "B": true}}})", Registry::Format::JsonMergePatch));
        SetPath("/ZENO/Runtime/Manifest/Gems/A/Path", "gems/a");
        EXPECT_TRUE(MergeUtils::MergeSettingsToRegistry_GemRegistries(m_registry, "Linux", {}));
        EXPECT_EQ(m_registry.GetType("/fromA").m_type, Registry::Type::Integer);
        EXPECT_EQ(m_registry.GetType("/fromB").m_type, Registry::Type::NoType);
    }

    // A gem callback may write to the registry (activate gems, drop one): it is told of the gems active when the
    // walk began, and its writes neither trip the registry's guard against writes during a walk nor are lost.
    TEST_F(SettingsRegistryMergeOrder, AnActiveGemCallbackMayChangeTheActiveGems)
    {
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(m_registry.MergeSettings(R"({"ZENO": {"Gems": {"A": {}, "B": true}}})", Registry::Format::JsonMergePatch));
        SetPath("/ZENO/Runtime/Manifest/Gems/A/Path", "gems/a");
        SetPath("/ZENO/Runtime/Manifest/Gems/B/Path", "gems/b");
        std::vector<std::string> visited;
        MergeUtils::VisitActiveGems(m_registry, [this, &visited](VQStd::string_view name, VQStd::string_view path)
        {
            visited.push_back(std::string(name) + "=" + std::string(path));
            if (name == "A")
            {
                // Adds many members to the very object that holds the active gems. None of them
                // may turn up in this walk, yet they must be in the registry afterwards.
                for (int i = 0; i < 64; ++i)
                {
                    m_registry.Set("/ZENO/Gems/N" + std::to_string(i), true);
                }
                // B has not been reported yet when it is removed. It is still visited, with its
                // path, because the list was taken before the first callback.
                m_registry.Remove("/ZENO/Gems/B");
            }
        });
        EXPECT_EQ(visited, (std::vector<std::string>{ "A=" + m_root + "/gems/a", "B=" + m_root + "/gems/b" }));
        // The streamed text is evaluated only if the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        EXPECT_EQ(m_registry.GetType("/ZENO/Gems/N63").m_type, Registry::Type::Boolean);
        EXPECT_EQ(m_registry.GetType("/ZENO/Gems/B").m_type, Registry::Type::NoType);
    }

    // A gem whose registry folder is longer than a path holds is refused with an error: cut, the folder would
    // be another one (the gem's "Reg" beside its "Registry"), whose settings would merge in the gem's place.
    TEST_F(SettingsRegistryMergeOrder, AGemWhoseRegistryFolderIsLongerThanAPathIsRefusedNotCut)
    {
        // 1020 characters plus "/Registry" make 1029, and the first 1024 of them end in "/Reg",
        // which is why a decoy folder of that name is written. At 1100 the gem's own path is
        // already longer than that.
        for (const std::size_t length : { std::size_t(1020), std::size_t(1100) })
        {
            SCOPED_TRACE(length);
            VqTest::RecordingTrace trace;
            // A new registry for each length, so that settings merged in one round cannot satisfy
            // or upset the checks of the next.
            VQ::SettingsRegistryImpl registry;
            const std::string gem = m_temp.PathOfLength(length);
            ASSERT_EQ(gem.size(), length);
            // Write takes paths below the temporary root, so the root and the slash behind it are
            // removed.
            const std::string relative = gem.substr(m_root.size() + 1);
            Write(relative + "/Registry/right.setreg", R"({"right": 1})");
            Write(relative + "/Reg/wrong.setreg", R"({"wrong": 1})");
            Write("short/Registry/short.setreg", R"({"short": 1})");
            ASSERT_TRUE(registry.MergeSettings(R"({"ZENO": {"Gems": {"Long": {}, "Short": {}}}})", Registry::Format::JsonMergePatch));
            registry.Set("/ZENO/Runtime/Manifest/Gems/Long/Path", VQStd::string_view(gem));
            registry.Set("/ZENO/Runtime/Manifest/Gems/Short/Path", VQStd::string_view(m_root + "/short"));

            const auto result = MergeUtils::MergeSettingsToRegistry_GemRegistries(registry, "Linux", {});
            // One gem was refused and the other merged, so the result is neither a full success
            // nor a failure.
            EXPECT_EQ(result.GetResultCode(), Registry::MergeSettingsReturnCode::PartialSuccess);
            EXPECT_NE(std::string(result.GetMessages().c_str()).find("gem \"Long\""), std::string::npos) << result.GetMessages().c_str();
            EXPECT_EQ(registry.GetType("/wrong").m_type, Registry::Type::NoType);
            EXPECT_EQ(registry.GetType("/right").m_type, Registry::Type::NoType);
            EXPECT_EQ(registry.GetType("/short").m_type, Registry::Type::Integer) << "the other gems still merge";
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            const std::vector<std::string> errors = trace.Errors();
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
            EXPECT_EQ(errors[0].rfind("SettingsRegistryMergeUtils: The registry folder of gem \"Long\" is ", 0), 0u) << errors[0];
        }
    }

    TEST_F(SettingsRegistryMergeOrder, FolderStepsReadTheirRootsFromTheRegistry)
    {
        // The two folders differ only in the case of one letter, so the test needs a file system
        // that tells them apart. The cache is read from the lower-case one, while the other roots
        // use "Registry".
        Write("cache/registry/c.setreg", R"({"cache": "lower"})");
        Write("cache/Registry/c.setreg", R"({"cacheUpper": 1})");
        Write("bin/Registry/b.setreg", R"({"bin": 1})");
        Write("engine/Registry/e.setreg", R"({"order": "engine"})");
        Write("project/Registry/p.setreg", R"({"order": "project"})");
        Write("project/user/Registry/u.setreg", R"({"user": 1})");
        Write("project/Registry/Platform/Linux/p.setreg", R"({"platform": 1})");
        SetPath("/ZENO/Runtime/FilePaths/CacheRootFolder", "cache");
        SetPath("/ZENO/Runtime/FilePaths/ProjectConfigurationBinPath", "bin");
        SetPath("/ZENO/Runtime/FilePaths/EngineRootFolder", "engine");
        SetPath("/ZENO/Runtime/FilePaths/SourceProjectPath", "project");

        // This one call reads both the cache folder and the binary folder.
        EXPECT_TRUE(MergeUtils::MergeSettingsToRegistry_TargetBuildDependencyRegistry(m_registry, "Linux", {}));
        EXPECT_EQ(Get("/cache"), "lower");
        EXPECT_EQ(m_registry.GetType("/cacheUpper").m_type, Registry::Type::NoType);
        EXPECT_EQ(m_registry.GetType("/bin").m_type, Registry::Type::Integer);
        // Engine and project both set "/order", and the later merge overwrites the earlier one.
        // With these two calls swapped the value would be "engine".
        MergeUtils::MergeSettingsToRegistry_EngineRegistry(m_registry, "Linux", {});
        MergeUtils::MergeSettingsToRegistry_ProjectRegistry(m_registry, "Linux", {});
        EXPECT_EQ(Get("/order"), "project");
        EXPECT_EQ(m_registry.GetType("/platform").m_type, Registry::Type::Integer);
        // The user folder has no key of its own; it is found as "user/Registry" below the project
        // path.
        MergeUtils::MergeSettingsToRegistry_ProjectUserRegistry(m_registry, "Linux", {});
        EXPECT_EQ(m_registry.GetType("/user").m_type, Registry::Type::Integer);
    }

    TEST_F(SettingsRegistryMergeOrder, SpecializationsFromTheRegistry)
    {
        // Only a member that is true becomes a tag: "debug" is false and "x" is a number, so both
        // are left out.
        ASSERT_TRUE(m_registry.MergeSettings(R"({"ZENO": {"Settings": {"Specializations": {"editor": true, "debug": false, "x": 1}}}})",
            Registry::Format::JsonMergePatch));
        // Stores the target name and also adds it to the specializations, behind the members
        // already there.
        EXPECT_TRUE(MergeUtils::MergeSettingsToRegistry_AddBuildSystemTargetSpecialization(m_registry, "Batch/Tool"));
        EXPECT_EQ(Get("/ZENO/Settings/BuildTargetName"), "Batch/Tool");
        // The query appends to the tags passed in, so "release" keeps index 0, followed by
        // "editor" and the target name, three in all.
        Registry::Specializations tags{"release"};
        EXPECT_TRUE(MergeUtils::QuerySpecializationsFromRegistry(m_registry, tags));
        ASSERT_EQ(tags.GetCount(), 3u);
        EXPECT_EQ(tags.GetSpecialization(1), "editor");
        // The target name is one member, not a nested key.
        EXPECT_EQ(tags.GetSpecialization(2), "batch/tool");
    }
} // namespace
