/*
 * These tests follow how an engine is matched to a project, from parsing versions and constraints
 * such as "foo~>1.2", through checking one engine manifest against the project's engine field, to
 * searching the engines a manifest lists. The file based tests write small JSON manifests into a
 * temporary folder and point a registry at them through ZenoManifestRootFolder. They check the
 * returned folder as well as the keys the search leaves in the registry, since later code can read
 * the manifest and the error text from there. A registry is used for two searches only where
 * leftovers of the first are the point of the test.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/VersionConstraint.h>

#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using VQ::Version;
    using VQ::VersionConstraint;
    using Registry = VQ::SettingsRegistryInterface;

    Version<3> V(VQ::u64 major, VQ::u64 minor, VQ::u64 patch)
    {
        return Version<3>{{major, minor, patch}};
    }

    TEST(EngineVersion, ParsesExactlyThreeParts)
    {
        struct Case
        {
            const char* m_text;
            bool m_ok;
            const char* m_errorStart;
        };
        // Blanks around the numbers are accepted, but a missing part or a letter is not. The two
        // accepted texts both spell 1.2.3, so one expected value serves for both.
        const Case cases[] = {
            {"1.2.3", true, ""},
            {" 1. 2. 3 ", true, ""},
            {"1.2", false, "Failed to parse invalid version string \"1.2\". Number of parts in the string doesn't match the size. Expected: 3, got: 2"},
            {"1.2.3x", false, "Failed to parse invalid version string \"1.2.3x\". "},
            {"1.a.3", false, "Failed to parse invalid version string \"1.a.3\". "},
        };
        for (const Case& c : cases)
        {
            const auto parsed = Version<3>::ParseFromString(c.m_text);
            ASSERT_EQ(static_cast<bool>(parsed), c.m_ok) << c.m_text;
            if (c.m_ok)
            {
                EXPECT_EQ(parsed.GetValue(), V(1, 2, 3));
                EXPECT_EQ(parsed.GetValue().ToString(), "1.2.3");
            }
            else
            {
                // The error is compared as a whole, so the blank at the end of the last two
                // expected texts counts.
                EXPECT_EQ(parsed.GetError(), c.m_errorStart);
            }
        }
        // Parts compare as numbers, from the first to the last: 2.0.0 is above 1.9.9 although its
        // later parts are smaller, and 10 is above 9, which a comparison as text would turn round.
        EXPECT_LT(V(1, 9, 9), V(2, 0, 0));
        EXPECT_GT(V(1, 2, 10), V(1, 2, 9));
    }

    TEST(EngineVersionConstraint, ParsesBoundsAndMatches)
    {
        // Largest value a version part can hold; the long number written out in two of the
        // constraints below is the same value.
        constexpr VQ::u64 Top = std::numeric_limits<VQ::u64>::max();
        struct Case
        {
            const char* m_text;
            bool m_parses;
            const char* m_name;
            // The bound as it is written back after parsing. Missing parts are filled with zeros
            // and "=" becomes "==", so "foo=1.0" gives "==1.0.0". A "~>" bound keeps the parts it
            // was given, because their count decides its upper end: "~>1.2" stops before 2.0.0,
            // "~>1.2.3" before 1.3.0.
            const char* m_boundText;
            std::vector<Version<3>> m_accepted;
            std::vector<Version<3>> m_refused;
        };
        // The accepted and refused versions sit close to the ends of each bound, such as 1.9.9 and
        // 2.0.0 for "~>1.2". A constraint may leave out the name, but not the bound: "foo" alone
        // is refused, and so is "foo~>1", which has no next-to-last part to raise.
        const Case cases[] = {
            {"foo>=1", true, "foo", ">=1.0.0", {V(1, 0, 0), V(3, 0, 0)}, {V(0, 9, 9)}},
            {"foo=1.0", true, "foo", "==1.0.0", {V(1, 0, 0)}, {V(1, 0, 1)}},
            {"foo >= 1.2", true, "foo", ">=1.2.0", {V(1, 2, 0)}, {V(1, 1, 9)}},
            {"foo~>1.2", true, "foo", "~>1.2", {V(1, 2, 0), V(1, 9, 9)}, {V(2, 0, 0), V(1, 1, 0)}},
            {"foo~>1.2.3", true, "foo", "~>1.2.3", {V(1, 2, 3), V(1, 2, 9)}, {V(1, 3, 0), V(1, 2, 2)}},
            // The pessimistic bound's upper end is one past the next-to-last part: at the largest
            // part there is no such version, and the bound is open above instead of empty.
            {"foo~>18446744073709551615.5", true, "foo", "~>18446744073709551615.5", {V(Top, 5, 0), V(Top, Top, Top)}, {V(Top, 4, 9), V(1, 0, 0)}},
            {"foo~>1.18446744073709551615.2", true, "foo", "~>1.18446744073709551615.2", {V(1, Top, 2), V(1, Top, Top)}, {V(1, Top, 1), V(2, 0, 0)}},
            {"<2.0", true, "", "<2.0.0", {V(1, 9, 9)}, {V(2, 0, 0)}},
            // Blanks go from the bound, not from inside the name: engine names may hold them.
            {" my\tengine 2 ~> 1.2", true, "my\tengine 2", "~>1.2", {V(1, 2, 0)}, {V(2, 0, 0)}},
            {"foo>>1.0", false, "", "", {}, {}},
            {"foo~>1", false, "", "", {}, {}},
            {"foo", false, "", "", {}, {}},
        };
        for (const Case& c : cases)
        {
            VersionConstraint<3> constraint;
            // The parser takes a list of constraint texts, hence the inner braces around a single
            // one.
            const auto parsed = constraint.ParseFromString({c.m_text});
            ASSERT_EQ(static_cast<bool>(parsed), c.m_parses) << c.m_text;
            if (!c.m_parses)
            {
                EXPECT_NE(parsed.GetError().find("invalid format."), VQStd::string::npos);
                // A refused text has no name or bounds to check, so the case ends with its error.
                continue;
            }
            EXPECT_EQ(constraint.m_name, c.m_name);
            ASSERT_EQ(constraint.m_bounds.size(), 1u);
            EXPECT_EQ(constraint.m_bounds[0].m_text, c.m_boundText);
            for (const auto& version : c.m_accepted)
            {
                // The specifier has a null id and no engine name, yet constraints named "foo"
                // accept it: the version bounds decide here, and matching the name is a separate
                // step.
                EXPECT_TRUE(constraint.IsSatisfiedBy(VQ::Specifier<3>(VQ::Uuid::CreateNull(), version))) << c.m_text << " " << version.ToString();
            }
            for (const auto& version : c.m_refused)
            {
                EXPECT_FALSE(constraint.IsSatisfiedBy(VQ::Specifier<3>(VQ::Uuid::CreateNull(), version))) << c.m_text << " " << version.ToString();
            }
        }
        // Constraints read from manifests may be any length: a very long one is refused, not matched.
        for (const std::string& huge : { std::string(200000, 'a') + ">=1.0", ">=1." + std::string(200000, '0') })
        {
            VersionConstraint<3> constraint;
            const auto parsed = constraint.ParseFromString({ VQStd::string(huge.c_str()) });
            ASSERT_FALSE(parsed);
            EXPECT_NE(parsed.GetError().find("invalid format."), VQStd::string::npos);
        }
        // The "*" discards the bound already read from ">=1.0" and ends the reading: "garbage"
        // behind it would be refused by itself, but the parse succeeds.
        VersionConstraint<3> star;
        EXPECT_TRUE(star.ParseFromString({">=1.0", "*", "garbage"}));
        EXPECT_TRUE(star.m_bounds.empty());
    }

    // Gives each test its own folder for manifests. Path() returns absolute paths below that
    // folder, in the type the functions under test take.
    class EngineCompatibility : public ::testing::Test
    {
    protected:
        void Write(const std::string& relative, const std::string& text) { m_temp.Write(relative, text); }
        VQ::IO::FixedMaxPath Path(const std::string& relative) const { return VQ::IO::FixedMaxPath((m_root + "/" + relative).c_str()); }
        // Runs one check of a project's engine field against one engine manifest and returns "ok"
        // or the error text. The folder is wiped and the registry is new on each call, so several
        // calls in one test do not affect each other. engineField is pasted into the JSON as it
        // is, so a quote or backslash in it would need escaping by the caller.
        std::string Check(const std::string& engineField, const std::string& engineJson)
        {
            VQ::SettingsRegistryImpl registry;
            std::filesystem::remove_all(m_root);
            Write("project/project.json", R"({"engine": ")" + engineField + R"("})");
            Write("engine/engine.json", engineJson);
            const auto result = VQ::Internal::CheckEngineCompatibility(registry, Path("engine/engine.json"), Path("project/project.json"), {});
            return result ? "ok" : std::string(result.GetError());
        }
        // Has to be declared before m_root, which is initialized from it: members are initialized
        // in the order of their declaration.
        VqTest::SettingsTempFolder m_temp;
        const std::string m_root = m_temp.Path();
    };

    TEST_F(EngineCompatibility, EngineFieldAgainstEngineManifest)
    {
        // A field with just a name accepts any version of that engine, even 0.0.1. The engine with
        // the two-part version "1.2" passes too, although Version<3> refuses to parse such a text.
        const std::string v199 = R"({"engine_name": "foo", "version": "1.9.9"})";
        EXPECT_EQ(Check("foo", R"({"engine_name": "foo", "version": "0.0.1"})"), "ok");
        EXPECT_EQ(Check("foo~>1.2", v199), "ok");
        EXPECT_EQ(Check("foo>=1.0", R"({"engine_name": "foo", "version": "1.2"})"), "ok");
        EXPECT_EQ(Check("foo>=2.0", v199).rfind("Engine version '1.9.9' in '", 0), 0u);
        // The three blanks in "registered   to" are part of the message, so the expected text has
        // to keep them.
        EXPECT_NE(Check("foo>=2.0", v199).find("constraints 'foo>=2.0'.\nPlease verify you have a compatible engine installed and that the "
                                                "project is registered   to the correct engine."),
            std::string::npos);
        // The name is split off before the operator, and a blank inside it survives: "my engine >=
        // 1.0" looks for an engine called "my engine". The second call shows that the bound still
        // applies to such a name.
        EXPECT_EQ(Check("my engine >= 1.0", R"({"engine_name": "my engine", "version": "1.9.9"})"), "ok");
        EXPECT_EQ(Check("my engine >= 2.0", R"({"engine_name": "my engine", "version": "1.9.9"})").rfind("Engine version '1.9.9'", 0), 0u);
        // "foo>>1.0" does not parse as a constraint, so the whole text is taken for an engine
        // name, which then differs from "foo".
        EXPECT_EQ(Check("foo>>1.0", v199).rfind("Engine name 'foo>>1.0' in project.json does not match the engine_name 'foo'", 0), 0u);
        EXPECT_EQ(Check("bar", v199).rfind("Engine name 'bar'", 0), 0u);
        // An engine field that is there but empty is reported in the same words as a missing one.
        EXPECT_EQ(Check("", v199).rfind("Could not find an 'engine' key in 'project.json'.", 0), 0u);
        EXPECT_EQ(Check("foo", R"({"version": "1.0.0"})").rfind("Could not find an 'engine_name' key in '", 0), 0u);
        EXPECT_NE(Check("foo", "{ broken").find("Unable to parse"), std::string::npos);
    }

    TEST_F(EngineCompatibility, ReconcileChoosesTheHighestCompatibleEngine)
    {
        // Created before the search so that it sees the warnings raised during it.
        VqTest::RecordingTrace trace;
        // Of the five engines, e4 has the highest version but the wrong name, and e5 has the right
        // name but lies below 1.0. That leaves e1 with 1.5.0 and the equal pair e2 and e3 with
        // 2.1.0, where the one listed first wins.
        Write("project/project.json", R"({"engine": "foo>=1.0"})");
        Write("e1/engine.json", R"({"engine_name": "foo", "version": "1.5.0"})");
        Write("e2/engine.json", R"({"engine_name": "foo", "version": "2.1.0"})");
        Write("e3/engine.json", R"({"engine_name": "foo", "version": "2.1.0"})");
        Write("e4/engine.json", R"({"engine_name": "bar", "version": "9.0.0"})");
        Write("e5/engine.json", R"({"engine_name": "foo", "version": "0.5.0"})");
        Write("manifest/morva_manifest.json",
            R"({"engines": [")" + m_root + R"(/e1", ")" + m_root + R"(/e2", ")" + m_root + R"(/e3", ")" + m_root + R"(/e4", ")" + m_root + R"(/e5"]})");
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        const VQ::IO::FixedMaxPath chosen = VQ::Internal::ReconcileEngineRootFromProjectPath(registry, Path("project"));
        EXPECT_EQ(std::string(chosen.Native()), m_root + "/e2");
        // The search also leaves the manifest of the chosen engine in the registry, not that of
        // the last engine it looked at.
        VQStd::string version;
        EXPECT_TRUE(registry.Get(version, "/ZENO/Runtime/Manifest/Engine/version"));
        EXPECT_EQ(version, "2.1.0");
        // The single warning is about e3, the equal version that was passed over. Engines that do
        // not match, such as e4 and e5, raise none, and a successful search sets no error text.
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("Not using the engine at '" + m_root + "/e3'"), std::string::npos);
        EXPECT_EQ(registry.GetType("/ZENO/Runtime/FilePaths/ErrorText").m_type, Registry::Type::NoType);
    }

    TEST_F(EngineCompatibility, WithoutAUserFolderNoOtherProjectFileOverridesTheProject)
    {
        Write("project/project.json", R"({"engine": "foo", "project_name": "Mine"})");
        Write("e1/engine.json", R"({"engine_name": "foo", "version": "1.0.0"})");
        // This file lies next to the engine and asks for another one. If it were taken as an
        // override, "bar" would no longer match e1 and the search would fail, and the project name
        // would be the wrong one.
        Write("e1/project.json", R"({"engine": "bar", "project_name": "The engine's own"})");
        Write("manifest/morva_manifest.json", R"({"engines": [")" + m_root + R"(/e1"]})");
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        EXPECT_EQ(std::string(VQ::Internal::ReconcileEngineRootFromProjectPath(registry, Path("project")).Native()), m_root + "/e1");
        VQStd::string name;
        EXPECT_TRUE(registry.Get(name, "/ZENO/Runtime/Manifest/Project/project_name"));
        EXPECT_EQ(name, "Mine");

        // A user folder that is set still overrides the project.
        Write("user/project.json", R"({"project_name": "The user's"})");
        // A new registry, so that neither the manifests nor the result of the first search can
        // play a part.
        VQ::SettingsRegistryImpl withUser;
        withUser.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        withUser.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view(m_root + "/user"));
        // The user's file holds no engine key, so the project's "foo" still applies and e1 is
        // found; just the project name is replaced.
        EXPECT_EQ(std::string(VQ::Internal::ReconcileEngineRootFromProjectPath(withUser, Path("project")).Native()), m_root + "/e1");
        name.clear();
        EXPECT_TRUE(withUser.Get(name, "/ZENO/Runtime/Manifest/Project/project_name"));
        EXPECT_EQ(name, "The user's");
    }

    TEST_F(EngineCompatibility, ASecondSearchKeepsNothingOfTheEngineChosenBefore)
    {
        Write("project/project.json", R"({"engine": "foo"})");
        Write("e1/engine.json", R"({"engine_name": "foo", "version": "1.5.0", "display_name": "First"})");
        // Has neither a version nor a display name, so any value found under those keys after the
        // second search can have come only from e1.
        Write("e2/engine.json", R"({"engine_name": "foo"})");
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        // FindEngineRoot gets nothing but the registry, so the project folder has to be set there
        // beforehand.
        registry.Set("/ZENO/Runtime/FilePaths/SourceProjectPath", VQStd::string_view(m_root + "/project"));
        // Both rounds use the same registry. The manifest is rewritten to list one engine at a
        // time, which forces the second search to a different result.
        for (const std::string engine : { "e1", "e2" })
        {
            Write("manifest/morva_manifest.json", R"({"engines": [")" + m_root + "/" + engine + R"("]})");
            EXPECT_EQ(std::string(VQ::SettingsRegistryMergeUtils::FindEngineRoot(registry).Native()), m_root + "/" + engine);
        }
        VQStd::string name;
        EXPECT_TRUE(registry.Get(name, "/ZENO/Runtime/Manifest/Engine/engine_name"));
        EXPECT_EQ(name, "foo");
        EXPECT_EQ(registry.GetType("/ZENO/Runtime/Manifest/Engine/version").m_type, Registry::Type::NoType);
        EXPECT_EQ(registry.GetType("/ZENO/Runtime/Manifest/Engine/display_name").m_type, Registry::Type::NoType);
    }

    TEST_F(EngineCompatibility, ReconcileWithoutManifestExplainsWhy)
    {
        Write("project/project.json", R"({"engine": "foo"})");
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/nomanifest"));
        registry.MergeSettingsFile((m_root + "/project/project.json").c_str(), Registry::Format::JsonMergePatch, "/ZENO/Runtime/Manifest/Project");
        EXPECT_TRUE(VQ::Internal::ReconcileEngineRootFromProjectPath(registry, Path("project")).empty());
        VQStd::string error;
        ASSERT_TRUE(registry.Get(error, "/ZENO/Runtime/FilePaths/ErrorText"));
        EXPECT_EQ(error.rfind("No engine was found in morva_manifest.json that is compatible with the one set in the project.json 'foo'\n", 0), 0u);
        // No engine was looked at, so the list under this heading is empty and the advice follows
        // directly.
        EXPECT_NE(error.find("Engines that were checked:\n\nPlease check"), VQStd::string::npos);

        // The field is named as the checks read it, though the caller's registry holds no project manifest yet.
        Write("project/project.json", R"({"engine": "foo>=9.0"})");
        Write("manifest/morva_manifest.json", R"({"engines": [")" + m_root + R"(/old"]})");
        Write("old/engine.json", R"({"engine_name": "foo", "version": "1.0.0"})");
        VQ::SettingsRegistryImpl fresh;
        fresh.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        // The listed engine has the right name, but its version 1.0.0 is below 9.0. The message
        // has to quote 'foo>=9.0' from the file, since nothing was merged into this registry
        // beforehand.
        EXPECT_TRUE(VQ::Internal::ReconcileEngineRootFromProjectPath(fresh, Path("project")).empty());
        error.clear();
        ASSERT_TRUE(fresh.Get(error, "/ZENO/Runtime/FilePaths/ErrorText"));
        EXPECT_EQ(error.rfind("No engine was found in morva_manifest.json that is compatible with the one set in the project.json 'foo>=9.0'\n", 0), 0u)
            << error;

        // A manifest engine checked against a folder without project.json names the folder.
        Write("manifest/morva_manifest.json", R"({"engines": [")" + m_root + R"(/e1"]})");
        Write("e1/engine.json", R"({"engine_name": "foo"})");
        VQ::SettingsRegistryImpl second;
        second.Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", VQStd::string_view(m_root + "/manifest"));
        // The folder "elsewhere" is not created by this test. The engine itself is listed and
        // readable, so the missing project.json is what the error has to explain, with the folder
        // that was searched.
        EXPECT_TRUE(VQ::Internal::ReconcileEngineRootFromProjectPath(second, Path("elsewhere")).empty());
        error.clear();
        ASSERT_TRUE(second.Get(error, "/ZENO/Runtime/FilePaths/ErrorText"));
        const std::string expected = "missing 'project.json') at these locations:\n  " + m_root + "/elsewhere\nPlease supply";
        EXPECT_NE(std::string(error).find(expected), std::string::npos) << error;
    }
} // namespace
