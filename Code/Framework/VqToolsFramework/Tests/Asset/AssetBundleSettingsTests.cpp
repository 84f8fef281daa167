/*
 * Checks how platform identifiers and extensions are read from asset file names, and how
 * AssetBundleSettings objects travel to disk and back. The plain tests work on strings alone. The
 * fixture tests also need the settings class reflected on the application's serializer, and reach
 * the disk through the fixture's File, WriteFile and ReadFile. Load hands its reason back inside
 * the result, whereas Save returns a bool and reports through the trace, so the save tests compare
 * m_trace.Errors() as a complete, ordered list.
 */
#include "SeedManagerFixture.h"

#include <VqToolsFramework/Asset/AssetBundler.h>

#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using namespace VqToolsFramework;

    class AssetBundleSettingsTest : public VqTest::SeedManagerTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs before m_application is touched. Without the Reflect call that
            // follows, the serializer would have no description of AssetBundleSettings to save or
            // load by.
            SeedManagerTest::SetUp();
            AssetBundleSettings::Reflect(&m_application.Serialize());
        }
    };

    TEST(AssetBundlerFileNames, PlatformIdentifiersEndTheBaseName)
    {
        // One path is put through SplitFilename, GetPlatformIdentifier and
        // RemovePlatformIdentifier, so the three have to agree on where the identifier begins.
        struct Case
        {
            std::string m_path;
            std::string m_name; //!< "kept" when the outputs stay as they were
            std::string m_platform;
            std::string m_withoutIdentifier;
        };
        // An identifier counts when it is a known platform, follows an underscore and ends the
        // base name. Its case is ignored and it is reported in lower case: "levels_PC" gives "pc".
        // "levels_unix", "levelspc" and "pc_levels" each miss one of these conditions and stay
        // whole.
        const Case cases[] = {
            { "lists/levels_PC.assetlist", "levels", "pc", "lists/levels.assetlist" },
            { "lists/levels_linux.assetlist", "levels", "linux", "lists/levels.assetlist" },
            { "folder/base_linux", "base", "linux", "folder/base" },
            // A dot inside the base name is part of the name, not a second extension.
            { "folder/my.list_pc.assetlist", "my.list", "pc", "folder/my.list.assetlist" },
            { "lists.v2/my.list_linux.assetlist", "my.list", "linux", "lists.v2/my.list.assetlist" },
            { "lists/levels_unix.assetlist", "kept", "kept", "lists/levels_unix.assetlist" },
            { "lists/levelspc.assetlist", "kept", "kept", "lists/levelspc.assetlist" },
            { "lists/pc_levels.assetlist", "kept", "kept", "lists/pc_levels.assetlist" },
            { "lists\\levels_pc.assetlist", "levels", "pc", "lists\\levels.assetlist" },
            // Separators after the name leave it the name: that name loses the identifier, not one added after it.
            { "lists/levels_pc/", "levels", "pc", "lists/levels/" },
            { "lists/levels_pc.assetlist//", "levels", "pc", "lists/levels.assetlist//" },
        };
        for (const Case& c : cases)
        {
            // Both outputs start with a marker, so a row expecting "kept" proves that
            // SplitFilename leaves them untouched when it finds no identifier, rather than
            // clearing them.
            VQStd::string name = "kept";
            VQStd::string platform = "kept";
            SplitFilename(c.m_path.c_str(), name, platform);
            EXPECT_EQ(name.c_str(), c.m_name) << c.m_path;
            EXPECT_EQ(platform.c_str(), c.m_platform) << c.m_path;
            // GetPlatformIdentifier has no output to leave alone, so the same miss shows up as an
            // empty string: "lists/levels_unix.assetlist" expects "" here.
            EXPECT_EQ(GetPlatformIdentifier(c.m_path.c_str()).c_str(), c.m_platform == "kept" ? "" : c.m_platform) << c.m_path;
            // RemovePlatformIdentifier edits its argument in place, hence the copy; a path without
            // an identifier must come out unchanged.
            VQStd::string stripped = c.m_path.c_str();
            RemovePlatformIdentifier(stripped);
            EXPECT_EQ(stripped.c_str(), c.m_withoutIdentifier) << c.m_path;
        }
    }

    TEST(AssetBundlerFileNames, ExtensionsAreCheckedIgnoringCase)
    {
        EXPECT_TRUE(AssetBundleSettings::ValidateBundleFileExtension("out/levels.PAK").IsSuccess());
        const auto zip = AssetBundleSettings::ValidateBundleFileExtension("out/levels.zip");
        ASSERT_FALSE(zip.IsSuccess());
        EXPECT_EQ(zip.GetError(), "Invalid Bundle file path ( out/levels.zip ). Invalid file extension, Bundles can only have ( .pak ) extension.\n");
        EXPECT_TRUE(AssetBundleSettings::IsBundleSettingsFile("a.BundleSettings"));
        // The last extension decides: ".bundlesettings" in the middle of the name does not help
        // when ".bak" ends it.
        EXPECT_FALSE(AssetBundleSettings::IsBundleSettingsFile("a.bundlesettings.bak"));
    }

    TEST_F(AssetBundleSettingsTest, SavedSettingsLoadBackWithThePlatformOfTheirAssetList)
    {
        AssetBundleSettings settings;
        // The platform is not stored but worked out on load from the asset list path, so this
        // value must vanish on the way through the file.
        settings.m_platform = "not written";
        settings.m_assetFileInfoListPath = "lists/levels_linux.assetlist";
        settings.m_bundleFilePath = "out/levels.pak";
        settings.m_bundleVersion = 2;
        settings.m_maxBundleSizeInMB = 100;
        settings.m_comment = "nightly";
        const std::string path = File("levels.bundlesettings");
        ASSERT_TRUE(AssetBundleSettings::Save(settings, path));
        // The raw text is searched because Load replaces the platform anyway; the loaded object
        // could not show whether the stale value had been written.
        EXPECT_EQ(ReadFile(path).find("not written"), std::string::npos);

        const auto loaded = AssetBundleSettings::Load(path);
        ASSERT_TRUE(loaded.IsSuccess());
        EXPECT_EQ(loaded.GetValue().m_platform, "linux");
        EXPECT_EQ(loaded.GetValue().m_bundleFilePath, "out/levels.pak");
        EXPECT_EQ(loaded.GetValue().m_bundleVersion, 2);
        EXPECT_EQ(loaded.GetValue().m_maxBundleSizeInMB, 100u);
        EXPECT_EQ(loaded.GetValue().m_comment, "nightly");

        settings.m_assetFileInfoListPath = "lists/levels.assetlist";
        // m_platform still holds "not written" at this point, so the empty answer shows that the
        // path is consulted and not the member.
        EXPECT_EQ(AssetBundleSettings::GetPlatformFromAssetInfoFilePath(settings), "");
        // Saving again to the same path must replace the earlier file, or the load below would
        // still find "linux".
        ASSERT_TRUE(AssetBundleSettings::Save(settings, path));
        EXPECT_EQ(AssetBundleSettings::Load(path).GetValue().m_platform, "");
    }

    TEST_F(AssetBundleSettingsTest, MissingFieldsKeepTheirDefaults)
    {
        // The stream holds the asset list path and no other field. Version and size limit must
        // therefore come from the class defaults, while the platform still follows from
        // "a_pc.assetlist".
        const std::string path = WriteFile("old.bundlesettings",
            "<ObjectStream version=\"3\">\n"
            "\t<Class name=\"AssetBundleSettings\" version=\"3\" type=\"{B9597C91-540E-41A9-9572-80A629061914}\">\n"
            "\t\t<Class name=\"VQStd::string\" field=\"AssetFileInfoListPath\" value=\"a_pc.assetlist\" type=\"{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}\"/>\n"
            "\t</Class>\n"
            "</ObjectStream>\n");
        const auto loaded = AssetBundleSettings::Load(path);
        ASSERT_TRUE(loaded.IsSuccess());
        EXPECT_EQ(loaded.GetValue().m_platform, "pc");
        EXPECT_EQ(loaded.GetValue().m_bundleVersion, 3);
        EXPECT_EQ(loaded.GetValue().m_maxBundleSizeInMB, 51200u);
    }

    TEST_F(AssetBundleSettingsTest, BadSettingsFilesAreRefusedWithTheirReason)
    {
        struct Case
        {
            std::string m_name;
            std::string m_bytes; //!< empty: no file
            std::string m_error;
        };
        const std::string failed = "Failed to load AssetBundleSettings file (%s) from disk.\n";
        // The extension is tested before the disk: "a.settings" does not exist either, yet its
        // error is about the extension. "missing.BundleSettings" passes that test despite its
        // capitals and fails at loading. The last row is a complete stream whose root is another
        // class, which must not be taken for settings.
        const Case cases[] = {
            { "a.settings", "", "Invalid Bundle Settings file path ( %s ). Invalid file extension, Bundle Settings files can only have ( .bundlesettings ) extension.\n" },
            { "missing.BundleSettings", "", failed },
            { "garbage.bundlesettings", "garbage", failed },
            { "truncated.bundlesettings", "<ObjectStream version=\"3\">\n<Class name=\"AssetBundleSettings\"", failed },
            { "other.bundlesettings", "<ObjectStream version=\"3\">\n<Class name=\"X\" type=\"{11111111-2222-3333-4444-555555555555}\"/>\n</ObjectStream>\n", failed },
        };
        for (const Case& c : cases)
        {
            // With no bytes, the path is formed but no file is written, which gives the
            // missing-file rows.
            const std::string path = c.m_bytes.empty() ? File(c.m_name) : WriteFile(c.m_name, c.m_bytes);
            const auto loaded = AssetBundleSettings::Load(path);
            ASSERT_FALSE(loaded.IsSuccess()) << c.m_name;
            std::string expected = c.m_error;
            // Every expected text needs one "%s"; without it find returns npos and replace throws
            // std::out_of_range.
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(loaded.GetError().c_str(), expected) << c.m_name;
        }
    }

    TEST_F(AssetBundleSettingsTest, ASettingsPathThatIsNoRegularFileIsRefused)
    {
        // The paths come from the command line: a FIFO standing there would hold the load or the save until
        // some other program opened its other end, a folder holds no settings.
        const std::string fifo = File("pipe.bundlesettings");
        const auto fromFifo = VqTest::ReadBesideFifo(fifo, [&] { return AssetBundleSettings::Load(fifo); });
        const std::string folder = File("folder.bundlesettings");
        // The folder carries the right extension, so its refusal cannot come from the name check.
        std::filesystem::create_directories(folder);
        const auto fromFolder = AssetBundleSettings::Load(folder);
        // Pointers let one loop check both results without copying them. The list compiles because
        // both pairs have the same type.
        for (const auto& [path, loaded] : { std::pair(fifo, &fromFifo), std::pair(folder, &fromFolder) })
        {
            ASSERT_FALSE(loaded->IsSuccess()) << path;
            EXPECT_EQ(loaded->GetError().c_str(), "Failed to load AssetBundleSettings file (" + path + ") from disk.\n");
        }

        const AssetBundleSettings settings;
        // Drops whatever the loads above reported, as the comparison below expects exactly the two
        // save errors, in call order.
        m_trace.Clear();
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("out.bundlesettings"), [&] { return AssetBundleSettings::Save(settings, File("out.bundlesettings")); }));
        EXPECT_FALSE(AssetBundleSettings::Save(settings, folder));
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "AssetBundler: Failed to save file (" + File("out.bundlesettings") + ") to disk.",
                "AssetBundler: Failed to save file (" + folder + ") to disk." }));
        // A refused save must also leave the FIFO in place, not replace it with a regular file.
        EXPECT_TRUE(std::filesystem::is_fifo(File("out.bundlesettings")));
    }

    TEST_F(AssetBundleSettingsTest, SavingRefusesWrongExtensionsAndReadOnlyFiles)
    {
        AssetBundleSettings settings;
        EXPECT_FALSE(AssetBundleSettings::Save(settings, File("a.settings")));
        // The file gets its content before it is marked read-only, so that the check for "old" can
        // show the refused save did not empty or overwrite it.
        const std::string path = WriteFile("locked.bundlesettings", "old");
        VqTest::ReadOnlyFileIO readOnly(path);
        EXPECT_FALSE(AssetBundleSettings::Save(settings, path));
        EXPECT_EQ(ReadFile(path), "old");
        // The trace was not cleared between the two saves, so the extension error comes first and
        // the read-only error second.
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "AssetBundler: Invalid Bundle Settings file path ( " + File("a.settings") +
                    " ). Invalid file extension, Bundle Settings files can only have ( .bundlesettings ) extension.\n",
                "AssetBundler: Unable to save bundle settings file (" + path + "): file is marked Read-Only.\n" }));
    }
} // namespace
