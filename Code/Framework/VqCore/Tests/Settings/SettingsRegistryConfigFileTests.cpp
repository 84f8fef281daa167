/*
 * These tests merge INI-style config files into a settings registry and check where the entries
 * land and which inputs are refused. The fixture gives each test a temporary folder and a registry
 * whose project path points at it, so a bare file name resolves inside that folder.
 * ConfigParserSettings picks the anchor, the file reader and the way an entry is split into path
 * and value. The false results cover files that are absent or not regular, reader choices that
 * cannot serve, and entries that are turned down.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include "Common/RecordingTrace.h"

#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;
    using ReaderClass = MergeUtils::ConfigParserSettings::FileReaderClass;

    // Member order matters: m_root is initialised from m_temp, so m_temp has to be declared before
    // it. GoogleTest builds a new fixture object for each test, so files and registry keys do not
    // carry over.
    class SettingsRegistryConfigFile : public ::testing::Test
    {
    protected:
        // Runs before each test body. With the project path set to the temporary folder,
        // "game.cfg" resolves to m_root + "/game.cfg".
        void SetUp() override
        {
            m_registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
            m_registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root));
        }
        // The result of Get is not checked. The value starts at -1, which no config text here
        // contains, so a key that was not filled in fails the comparison.
        VQ::s64 GetInt(const char* key)
        {
            VQ::s64 value = -1;
            m_registry.Get(value, key);
            return value;
        }
        VqTest::SettingsTempFolder m_temp;
        const std::string m_root = m_temp.Path();
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(SettingsRegistryConfigFile, EntriesMergeBelowTheAnchorBySection)
    {
        // The section name becomes a path level between anchor and key, so width under [Graphics]
        // is /Settings/Graphics/width, while top, written before any section, sits right below the
        // anchor. Blanks around the equals sign and the trailing comment have to go for "800" to
        // read as an integer. The leading slash of [/abs] adds no empty level.
        std::ofstream(m_root + "/game.cfg")
            << "top=1\n[Graphics]\nwidth = 800 ; comment\ndepth=24\n[profile:dev]\nport=80\n[a=b]\nc=2\n[/abs]\nd=3\n";
        MergeUtils::ConfigParserSettings settings;
        settings.m_registryAnchorPath = "/Settings";
        // A relative path is found below the project root.
        EXPECT_TRUE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "game.cfg", settings));
        EXPECT_EQ(GetInt("/Settings/top"), 1);
        EXPECT_EQ(GetInt("/Settings/Graphics/width"), 800);
        EXPECT_EQ(GetInt("/Settings/Graphics/depth"), 24);
        // A section whose name holds a key-value delimiter still only names where its entries go.
        EXPECT_EQ(GetInt("/Settings/profile:dev/port"), 80);
        EXPECT_EQ(GetInt("/Settings/a=b/c"), 2);
        EXPECT_EQ(GetInt("/Settings/abs/d"), 3);
        // Shows that "profile:dev" stayed one name and was not cut at the colon.
        EXPECT_EQ(m_registry.GetType("/Settings/profile").m_type, Registry::Type::NoType);

        // An absolute path is used as it stands.
        std::filesystem::create_directories(m_root + "/elsewhere");
        std::ofstream(m_root + "/elsewhere/other.cfg") << "x=5\n";
        // The anchor set earlier still applies, since the same settings object is reused and only
        // the reader changes; x therefore lands at /Settings/x.
        settings.m_fileReaderClass = ReaderClass::SystemFileOnly;
        EXPECT_TRUE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, m_root + "/elsewhere/other.cfg", settings));
        EXPECT_EQ(GetInt("/Settings/x"), 5);
    }

    // A FIFO named as a config file is no file to merge: opened for reading it waited for a writer that never
    // came. Each merge runs on a thread with a bounded wait; a reader left waiting is let go by a writer.
    TEST_F(SettingsRegistryConfigFile, AFifoIsRefusedWithoutWaitingForAWriter)
    {
        const std::string fifo = m_root + "/pipe.cfg";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Both readers that can reach the system's files are tried. The trace is created anew in
        // each round, so exactly one error is expected per reader.
        for (const ReaderClass reader : { ReaderClass::SystemFileOnly, ReaderClass::FileIOThenSystemFile })
        {
            VqTest::RecordingTrace trace;
            MergeUtils::ConfigParserSettings settings;
            settings.m_fileReaderClass = reader;
            // The merge needs a thread of its own, since a blocked open could not be timed out
            // from the thread that made it.
            std::future<bool> pending =
                std::async(std::launch::async, [&] { return MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "pipe.cfg", settings); });
            const bool ended = pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            if (!ended)
            {
                // Opening the write end releases a reader blocked in open, and closing it at once
                // gives that reader an end of file. Without this, pending.get() below would never
                // return. O_NONBLOCK makes the open fail instead of hanging when no reader is
                // there.
                close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            }
            EXPECT_FALSE(pending.get());
            EXPECT_TRUE(ended) << "the merge waited for a writer of the FIFO";
            // The message carries the resolved path although the merge was given just "pipe.cfg".
            EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"SettingsRegistryMergeUtils: Config file \"" + fifo + "\" is not a regular file."}));
        }
    }

    // "-" names the standard input, redirected from a file or fed by a pipe, which has no length to go by.
    TEST_F(SettingsRegistryConfigFile, DashReadsTheStandardInputFromAFileOrAPipe)
    {
        std::string text = "[Graphics]\nwidth=800\n";
        // Each round adds 35 bytes, so the text comes to about 35,000. That is small enough for
        // the usual 64 KiB pipe buffer on Linux, yet long enough to need more than one read with a
        // smaller buffer. Since depth comes after all the comments, it is found only if the input
        // is read to its end.
        for (int line = 0; line < 1000; ++line)
        {
            text += "; more than one buffer of comments\n";
        }
        text += "depth=24\n";
        std::ofstream(m_root + "/stdin.cfg") << text;
        for (const bool pipe : { false, true })
        {
            SCOPED_TRACE(pipe ? "a pipe" : "a file");
            // A registry for each round keeps the pipe case from passing on values the file case
            // left behind.
            VQ::SettingsRegistryImpl registry;
            registry.Set("/ZENO/Runtime/Internal/project_root_scan_up_path", "");
            registry.Set("/Vantor/VqCore/Bootstrap/project_path", VQStd::string_view(m_root));
            int source = -1;
            if (pipe)
            {
                // The text fits a pipe's buffer, so it is all written, and the end closed, before the merge reads.
                int ends[2];
                ASSERT_EQ(::pipe(ends), 0);
                source = ends[0];
                ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
                close(ends[1]);
            }
            else
            {
                source = open((m_root + "/stdin.cfg").c_str(), O_RDONLY);
            }
            ASSERT_GE(source, 0);
            // Keeps a copy of the real standard input, which dup2 is about to replace for the
            // whole process. It is put back right after the merge, before the results are checked,
            // so later tests do not read from this source.
            const int saved = dup(STDIN_FILENO);
            ASSERT_EQ(dup2(source, STDIN_FILENO), STDIN_FILENO);
            // Standard input now refers to the same open file or pipe, so the extra descriptor is
            // no longer needed.
            close(source);
            MergeUtils::ConfigParserSettings settings;
            settings.m_fileReaderClass = ReaderClass::SystemFileOnly;
            const bool merged = MergeUtils::MergeSettingsToRegistry_ConfigFile(registry, "-", settings);
            dup2(saved, STDIN_FILENO);
            close(saved);
            EXPECT_TRUE(merged);
            VQ::s64 width = -1;
            VQ::s64 depth = -1;
            EXPECT_TRUE(registry.Get(width, "/Graphics/width"));
            EXPECT_TRUE(registry.Get(depth, "/Graphics/depth"));
            EXPECT_EQ(width, 800);
            EXPECT_EQ(depth, 24);
        }
    }

    TEST_F(SettingsRegistryConfigFile, MissingFilesAndBadSettingsFail)
    {
        VqTest::RecordingTrace trace;
        std::ofstream(m_root + "/game.cfg") << "a=1\n";
        MergeUtils::ConfigParserSettings settings;
        EXPECT_FALSE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "absent.cfg", settings));
        // The same merge is tried before and after this change, yet just one message is expected:
        // an absent file returns false either way, but is mentioned only at the higher log level.
        trace.SetTraceLogLevel(5);
        EXPECT_FALSE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "absent.cfg", settings));
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{"SettingsRegistryMergeUtils: Optional config file \"" + m_root + "/absent.cfg\" not found.\n"}));

        // The file exists this time, so the failure comes from the choice of reader. It records no
        // error, as the exact list below holds only the message for the invalid enum value.
        settings.m_fileReaderClass = ReaderClass::FileIOOnly;
        EXPECT_FALSE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "game.cfg", settings));
        settings.m_fileReaderClass = static_cast<ReaderClass>(7);
        EXPECT_FALSE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "game.cfg", settings));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"SettingsRegistryMergeUtils: An Invalid FileReaderClass enum value has been supplied"}));
        // Neither failed attempt may have merged the a=1 of the existing file.
        EXPECT_EQ(m_registry.GetType("/a").m_type, Registry::Type::NoType);
    }

    TEST_F(SettingsRegistryConfigFile, RefusedEntryFailsButOthersStay)
    {
        std::ofstream(m_root + "/mixed.cfg") << "good=1\n[s]\n=novalue\nlater=2\n";
        MergeUtils::ConfigParserSettings settings;
        // An argument delimiter that yields no key refuses the entry.
        settings.m_argumentSettings.m_delimiterFunc = [](VQStd::string_view argument)
        {
            Registry::CommandLineArgumentSettings::JsonPathValue pathValue;
            const auto split = argument.find('=');
            pathValue.m_path = argument.substr(0, split);
            pathValue.m_value = argument.substr(split + 1);
            if (pathValue.m_path == "s/later")
            {
                pathValue.m_path = {};
            }
            return pathValue;
        };
        // The merge is not all or nothing: one refused entry makes the result false, but good,
        // merged before it, stays in the registry. A caller therefore cannot take false to mean
        // that nothing changed.
        EXPECT_FALSE(MergeUtils::MergeSettingsToRegistry_ConfigFile(m_registry, "mixed.cfg", settings));
        EXPECT_EQ(GetInt("/good"), 1);
        EXPECT_EQ(m_registry.GetType("/s/later").m_type, Registry::Type::NoType);
    }
} // namespace
