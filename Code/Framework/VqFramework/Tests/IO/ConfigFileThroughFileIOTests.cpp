#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;
    using ReaderClass = MergeUtils::ConfigParserSettings::FileReaderClass;

    // A configuration file read through the installed file IO only is found there, and one the file IO
    // cannot open is not looked for elsewhere.
    TEST(ConfigFileThroughFileIO, FileIOOnlyReadsThroughTheInstalledFileIO)
    {
        VqTest::SettingsTempFolder temp;
        std::ofstream(temp.Path("game.cfg")) << "[Graphics]\nwidth=800\n";
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
        registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(temp.Path()));
        MergeUtils::ConfigParserSettings settings;
        settings.m_registryAnchorPath = "/Settings";
        settings.m_fileReaderClass = ReaderClass::FileIOOnly;

        VQ::IO::LocalFileIO fileIO;
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        const bool merged = MergeUtils::MergeSettingsToRegistry_ConfigFile(registry, "game.cfg", settings);
        const bool absentMerged = MergeUtils::MergeSettingsToRegistry_ConfigFile(registry, "absent.cfg", settings);
        VQ::IO::FileIOBase::SetInstance(nullptr);

        EXPECT_TRUE(merged);
        VQ::s64 width = -1;
        EXPECT_TRUE(registry.Get(width, "/Settings/Graphics/width"));
        EXPECT_EQ(width, 800);
        EXPECT_FALSE(absentMerged);
    }
} // namespace
