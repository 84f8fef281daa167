#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

    // The file IO opens what a path resolves to: an alias, or for a relative path the products folder. A FIFO
    // there waited for a writer as one named directly did. Each merge runs on a thread with a bounded wait; a
    // reader left waiting is let go by a writer.
    TEST(ConfigFileThroughFileIO, AFifoTheFileIOResolvesToIsRefusedWithoutWaiting)
    {
        VqTest::SettingsTempFolder temp;
        const std::string fifo = temp.Path("pipe.cfg");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // No project root: the path reaches the file IO as it is given.
        VQ::SettingsRegistryImpl registry;
        registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
        VQ::IO::LocalFileIO fileIO;
        fileIO.SetAlias("@config@", temp.Path().c_str());
        fileIO.SetAlias("@products@", temp.Path().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        for (const char* path : { "@config@/pipe.cfg", "pipe.cfg" })
        {
            for (const ReaderClass reader : { ReaderClass::FileIOThenSystemFile, ReaderClass::FileIOOnly })
            {
                VqTest::RecordingTrace trace;
                MergeUtils::ConfigParserSettings settings;
                settings.m_fileReaderClass = reader;
                std::future<bool> pending =
                    std::async(std::launch::async, [&] { return MergeUtils::MergeSettingsToRegistry_ConfigFile(registry, path, settings); });
                const bool ended = pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
                if (!ended)
                {
                    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
                }
                EXPECT_FALSE(pending.get()) << path;
                EXPECT_TRUE(ended) << path << ": the merge waited for a writer of the FIFO";
                EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "SettingsRegistryMergeUtils: Config file \"" + fifo + "\" is not a regular file." }))
                    << path;
            }
        }
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }
} // namespace
