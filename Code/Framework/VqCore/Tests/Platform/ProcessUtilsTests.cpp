/*
 * Exercises the platform layer of a Linux process: machine id, environment, memory figures,
 * executable and home paths, random bytes, thread locale, command line and blocking dialog. Some
 * tests feed prepared text or files to the parsing functions, others compare with a direct system
 * call such as readlink or getpwuid. Much of the state they touch belongs to the process or the
 * thread, such as environment variables, the locale and the registered settings registry, so the
 * order of setting, checking and restoring matters.
 */
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Random_UnixLike.h>
#include <VqCore/NativeUI/NativeUIPlatform.h>
#include <VqCore/Platform/Platform.h>
#include <VqCore/Process/ProcessInfo_Linux.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Settings/CommandLinePlatform.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Utils/EnvUtils.h>
#include <VqCore/Utils/ExecutablePath.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // A fresh folder under the system's temporary folder, removed with its files.
    class TempFolder
    {
    public:
        // mkdtemp replaces the X characters in place and returns the same buffer, so the pattern
        // has to be a writable array, and the result is copied into m_path before that array goes
        // away.
        TempFolder()
        {
            char pattern[] = "/tmp/vqplatformXXXXXX";
            m_path = mkdtemp(pattern);
        }
        ~TempFolder()
        {
            // rmdir removes only an empty folder, so the recorded files go first. A path that was
            // not created, or that is listed twice, just makes unlink fail, and that result is
            // ignored.
            for (const std::string& file : m_files)
            {
                unlink(file.c_str());
            }
            rmdir(m_path.c_str());
        }
        std::string Write(const std::string& name, const std::string& contents, mode_t mode = 0644)
        {
            const std::string file = m_path + "/" + name;
            // The stream is a temporary that closes at the end of this statement, so the contents
            // are flushed before the path is handed out. An existing file of that name is
            // overwritten.
            std::ofstream(file, std::ios::binary) << contents;
            // Sets the exact mode whatever the umask left; the dialog script relies on this to be
            // executable.
            chmod(file.c_str(), mode);
            m_files.push_back(file);
            return file;
        }
        // Reserves a path without creating the file, so that another process can write it and the
        // destructor still removes it.
        std::string File(const std::string& name)
        {
            m_files.push_back(m_path + "/" + name);
            return m_files.back();
        }
        const std::string& Path() const { return m_path; }

    private:
        std::string m_path;
        // Full paths to delete. Writing the same name again, as the process name test does, adds
        // another entry for it.
        std::vector<std::string> m_files;
    };

    // A file that can't be opened reads as an empty string.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string ExeLink()
    {
        char buffer[4096];
        // readlink writes no terminator, so the string is built from the returned length. A
        // failure returns -1 and ends up as an empty string, which the caller asserts against.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
        return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
    }

    TEST(MachineId, StaysTheSameUntilReplacedAndNeverBecomesZero)
    {
        const VQ::u32 first = VQ::Platform::GetLocalMachineId();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(VQ::Platform::GetLocalMachineId(), first);

        VQ::Platform::SetLocalMachineId(first + 1);
        EXPECT_EQ(VQ::Platform::GetLocalMachineId(), first + 1);

        VqTest::RecordingTrace trace;
        // Zero is refused: the assert is recorded and the id set just before stays in force.
        VQ::Platform::SetLocalMachineId(0);
        EXPECT_EQ(trace.Messages("assert"), std::vector<std::string>{"0 machine ID is reserved!"});
        EXPECT_EQ(VQ::Platform::GetLocalMachineId(), first + 1);
        EXPECT_EQ(VQ::Platform::GetCurrentProcessId(), getpid());
    }

    TEST(Environment, GetEnvCopiesOrExplainsWhyNot)
    {
        using Reason = VQ::Utils::GetEnvErrorResult::ErrorReason;
        ASSERT_TRUE(VQ::Utils::SetEnv("VQ_TEST_SIX", "abcdef", true));
        ASSERT_TRUE(VQ::Utils::SetEnv("VQ_TEST_THREE", "abc", true));
        ASSERT_TRUE(VQ::Utils::UnsetEnv("VQ_TEST_UNSET"));

        // Four bytes filled with # make writes visible: six characters can't fit, and three leave
        // the last byte to show whether a terminator was added.
        char buffer[4] = {'#', '#', '#', '#'};
        const struct
        {
            const char* m_name;
            Reason m_reason;
            // The size reported with the error: the full length of 6 when the buffer is too small,
            // so a caller can make room and try again, and 0 when the variable is not set.
            std::size_t m_length;
        } failures[] = {{"VQ_TEST_SIX", Reason::BufferTooSmall, 6}, {"VQ_TEST_UNSET", Reason::VariableNotSet, 0}};
        for (const auto& c : failures)
        {
            const auto outcome = VQ::Utils::GetEnv(buffer, c.m_name);
            const auto* error = std::get_if<VQ::Utils::GetEnvErrorResult>(&outcome);
            ASSERT_NE(error, nullptr) << c.m_name;
            EXPECT_EQ(error->m_errorReason, c.m_reason) << c.m_name;
            EXPECT_EQ(error->m_valueSize, c.m_length) << c.m_name;
        }

        const auto outcome = VQ::Utils::GetEnv(buffer, "VQ_TEST_THREE");
        const auto* value = std::get_if<VQStd::string_view>(&outcome);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, "abc");
        // The view points into the caller's buffer, so it is good only while that buffer lives and
        // is not written again.
        EXPECT_EQ(value->data(), buffer);
        EXPECT_EQ(buffer[3], '#'); // no terminator written

        EXPECT_TRUE(VQ::Utils::IsEnvSet("VQ_TEST_SIX"));
        // Without overwriting, an existing variable keeps its value and the call still counts as a
        // success.
        EXPECT_TRUE(VQ::Utils::SetEnv("VQ_TEST_SIX", "kept?", false));
        EXPECT_STREQ(getenv("VQ_TEST_SIX"), "abcdef");
        EXPECT_TRUE(VQ::Utils::UnsetEnv("VQ_TEST_SIX"));
        EXPECT_FALSE(VQ::Utils::IsEnvSet("VQ_TEST_SIX"));
        // The equals sign separates name and value in the environment, so it can't be part of a
        // name.
        EXPECT_FALSE(VQ::Utils::SetEnv("BAD=NAME", "x", true));
        VQ::Utils::UnsetEnv("VQ_TEST_THREE");
    }

    TEST(Environment, PrintsOneLinePerNameAndAnErrorWithoutNames)
    {
        ASSERT_TRUE(VQ::Utils::SetEnv("VQ_TEST_PRINTED", "value one", true));
        VQ::Utils::UnsetEnv("VQ_TEST_NOT_THERE");
        VqTest::RecordingTrace trace;
        const VQStd::string_view names[] = {"VQ_TEST_PRINTED", "VQ_TEST_NOT_THERE"};
        VQ::Utils::Internal::PrintEnvVariables(names);
        // An empty list is reported as an error, the third report, instead of printing nothing.
        VQ::Utils::Internal::PrintEnvVariables({});
        const auto reports = trace.Reports();
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[0].m_window, "os_GetEnv");
        EXPECT_EQ(reports[0].m_message, "VQ_TEST_PRINTED=value one\n");
        EXPECT_EQ(reports[1].m_message, "VQ_TEST_NOT_THERE=\n");
        EXPECT_EQ(reports[2].m_kind, "error");
        EXPECT_EQ(reports[2].m_message, "No environment variable name has been supplied.");
        VQ::Utils::UnsetEnv("VQ_TEST_PRINTED");
    }

    TEST(ProcessMemInfo, ReadsLabelledKilobytesAndFaultCounts)
    {
        TempFolder folder;
        // The lines differ in layout on purpose: leading blanks, tabs and blanks before the
        // number, and a final VmRSSx without colon or number that must not disturb the value read
        // from VmRSS.
        const std::string status = folder.Write("status",
            "Name:\tapp\n  VmPeak:\t  4096 kB\nVmSize:\t  3072 kB\nVmRSS:   \t2048 kB\nVmSwap:\t999 kB\nVmRSSx\n");
        // Fields 10 and 12 are the minor and major fault counts.
        const std::string stat = folder.Write("stat", "1 (app) S 0 1 1 0 -1 4194560 150 0 7 0 0");
        VQ::Process::ProcessMemInfo info;
        // A stale value: no line in the files supplies this field, so the 0 expected below shows
        // that the query resets it.
        info.m_peakPagefileUsage = 77;
        ASSERT_TRUE(VQ::Process::Internal::QueryMemInfoFromFiles(status.c_str(), stat.c_str(), info));
        EXPECT_EQ(info.m_workingSet, 2048u * 1024);
        // The peak comes from VmPeak and the pagefile usage from VmSize, each turned from
        // kilobytes into bytes: 4096 kB gives 4096 * 1024 = 4194304.
        EXPECT_EQ(info.m_peakWorkingSet, 4096u * 1024);
        EXPECT_EQ(info.m_pagefileUsage, 3072u * 1024);
        EXPECT_EQ(info.m_peakPagefileUsage, 0u);
        // 150 minor faults plus 7 major ones.
        EXPECT_EQ(info.m_pageFaultCount, 157u);
    }

    // The second field is the process name in parentheses, and a name may hold blanks, digits and
    // parentheses of its own: the fault counts are counted from the name's closing parenthesis.
    TEST(ProcessMemInfo, FaultCountsAreFoundWhateverTheProcessName)
    {
        TempFolder folder;
        const std::string status = folder.Write("status", "VmRSS: 8 kB\n");
        // Splitting the line at blanks would go wrong for the last two names. "(my tool)" makes
        // two words, so the tenth word would be 4194560 instead of 150; "(a) 9 9 (9)" makes four
        // and also holds an earlier closing parenthesis.
        for (const char* name : { "(app)", "(my tool)", "(a) 9 9 (9)" })
        {
            SCOPED_TRACE(name);
            const std::string stat = folder.Write("stat", std::string("1 ") + name + " S 0 1 1 0 -1 4194560 150 0 7 0 0");
            VQ::Process::ProcessMemInfo info;
            ASSERT_TRUE(VQ::Process::Internal::QueryMemInfoFromFiles(status.c_str(), stat.c_str(), info));
            EXPECT_EQ(info.m_pageFaultCount, 157u);
        }
    }

    TEST(ProcessMemInfo, LineSplitAcrossReadChunksIsStillRead)
    {
        TempFolder folder;
        // Filler puts "VmRSS:" across the 4096-byte boundary.
        std::string text = "Filler:\t" + std::string(4090 - 8, 'x') + "\n";
        // The filler line takes 8 + 4082 + 1 = 4091 bytes, so VmRSS starts at offset 4091 and its
        // colon falls on offset 4096, the first byte after the boundary.
        text += "VmRSS:\t  12 kB\nVmSize:\t 5 kB\n";
        // These two checks guard the layout: if the filler changed and the line no longer crossed
        // the boundary, the test would pass without testing a split.
        ASSERT_LT(text.find("VmRSS"), 4096u);
        ASSERT_GT(text.find("kB"), 4096u);
        const std::string status = folder.Write("status", text);
        // Here fields 10 and 12 are x and y.
        const std::string stat = folder.Write("stat", "1 (a) S 0 0 0 0 0 0 x 0 y");
        VQ::Process::ProcessMemInfo info;
        ASSERT_TRUE(VQ::Process::Internal::QueryMemInfoFromFiles(status.c_str(), stat.c_str(), info));
        EXPECT_EQ(info.m_workingSet, 12u * 1024);
        EXPECT_EQ(info.m_pagefileUsage, 5u * 1024);
        EXPECT_EQ(info.m_pageFaultCount, 0u); // fields without digits add nothing
    }

    TEST(ProcessMemInfo, MissingFilesAndTheRunningProcess)
    {
        TempFolder folder;
        const std::string status = folder.Write("status", "VmRSS: 8 kB\n");
        const std::string missing = folder.Path() + "/missing";
        VQ::Process::ProcessMemInfo info;
        EXPECT_FALSE(VQ::Process::Internal::QueryMemInfoFromFiles(missing.c_str(), missing.c_str(), info));
        EXPECT_EQ(info.m_workingSet, 0u);
        // A missing stat file also makes the query fail, but only after the status file has filled
        // the memory fields. A false result therefore does not mean that the structure was left
        // untouched.
        EXPECT_FALSE(VQ::Process::Internal::QueryMemInfoFromFiles(status.c_str(), missing.c_str(), info));
        EXPECT_EQ(info.m_workingSet, 8u * 1024);

        ASSERT_TRUE(VQ::Process::QueryMemInfo(info));
        EXPECT_GT(info.m_workingSet, 0u);
        // These two fields are read from VmPeak and VmSize, the peak and the current virtual size,
        // so the first can't be the smaller one.
        EXPECT_GE(info.m_peakWorkingSet, info.m_pagefileUsage);
        EXPECT_GT(info.m_pageFaultCount, 0u);
        EXPECT_EQ(info.m_workingSet % 1024, 0u);
    }

    TEST(ExecutablePath, MatchesTheProcessLinkAndNeedsRoomForTheTerminator)
    {
        const std::string exe = ExeLink();
        ASSERT_FALSE(exe.empty());
        using VQ::Utils::ExecutablePathResult;

        // One byte short: there is room for the path but not for its terminator. The result still
        // says that the path includes the file name.
        std::vector<char> exact(exe.size());
        auto result = VQ::Utils::GetExecutablePath(exact.data(), exact.size());
        EXPECT_EQ(result.m_pathStored, ExecutablePathResult::BufferSizeNotLargeEnough);
        EXPECT_TRUE(result.m_pathIncludesFilename);

        std::vector<char> roomy(exe.size() + 1, '#');
        result = VQ::Utils::GetExecutablePath(roomy.data(), roomy.size());
        EXPECT_EQ(result.m_pathStored, ExecutablePathResult::Success);
        EXPECT_STREQ(roomy.data(), exe.c_str());

        const std::string folder = exe.substr(0, exe.rfind('/'));
        // The buffer still holds the longer executable path from the call above, so the comparison
        // passes only if the folder is followed by a terminator.
        result = VQ::Utils::GetExecutableDirectory(roomy.data(), roomy.size());
        EXPECT_EQ(result.m_pathStored, ExecutablePathResult::Success);
        EXPECT_STREQ(roomy.data(), folder.c_str());
        EXPECT_EQ(VQ::Utils::GetExecutableDirectory().Native(), folder);

        // The folder with its terminator would fit into this buffer, yet the call is expected to
        // fail, as it does for the full path. The # fill shows that the first byte is then
        // cleared, leaving an empty string.
        exact.assign(exe.size(), '#');
        result = VQ::Utils::GetExecutableDirectory(exact.data(), exact.size());
        EXPECT_EQ(result.m_pathStored, ExecutablePathResult::BufferSizeNotLargeEnough);
        EXPECT_EQ(exact[0], '\0');
    }

    TEST(ExecutablePath, LauncherModuleIsFoundByFileNameInTheMapsText)
    {
        // Laid out like /proc/self/maps: address range, permissions, offset, device, inode and an
        // optional path. The .bak entry comes before the wanted one to rule out a substring match,
        // and the /other entry comes after it to show that the first exact file name wins.
        const std::string maps =
            "55d0-55d1 r--p 00000000 08:01 123    /usr/bin/host\n"
            "7f00-7f01 r-xp 00000000 00:00 0 \n"
            "7f01-7f02 r-xp 00000000 00:00 0      [vdso]\n"
            "7f02-7f03 r-xp 00000000 08:01 456    /opt/x/libVoRereZevaZorarera.so.bak\n"
            "7f03-7f04 r-xp 00000000 08:01 789    /opt/tool/bin/libVoRereZevaZorarera.so\n"
            "7f04-7f05 r-xp 00000000 08:01 790    /other/libVoRereZevaZorarera.so\n";
        EXPECT_EQ(VQ::Utils::Internal::FindMappedModulePath(maps, "libVoRereZevaZorarera.so"), "/opt/tool/bin/libVoRereZevaZorarera.so");
        EXPECT_EQ(VQ::Utils::Internal::FindMappedModulePath(maps, "host"), "/usr/bin/host");
        // A label in brackets is not a path, so it is not found even when asked for by its exact
        // text.
        EXPECT_EQ(VQ::Utils::Internal::FindMappedModulePath(maps, "[vdso]"), "");
        EXPECT_EQ(VQ::Utils::Internal::FindMappedModulePath("", "host"), "");
    }

    TEST(ExecutablePath, ALauncherPathWithBlanksIsFoundWhole)
    {
        // The path is the rest of the line: it may hold blanks of its own.
        struct Case { const char* line; const char* expected; };
        // The second line has a double blank that must survive and no newline at its end. The
        // third carries the suffix the kernel adds once a mapped file is gone, which must be cut
        // off. The last has a longer file name, so it is no match.
        const Case cases[] = {
            {"7f03-7f04 r-xp 00000000 08:01 789    /opt/My Tools/bin/libVoRereZevaZorarera.so\n", "/opt/My Tools/bin/libVoRereZevaZorarera.so"},
            {"7f03-7f04 r-xp 00000000 08:01 789    /opt/a  b/libVoRereZevaZorarera.so", "/opt/a  b/libVoRereZevaZorarera.so"},
            {"7f03-7f04 r-xp 00000000 08:01 789    /opt/tool/libVoRereZevaZorarera.so (deleted)\n", "/opt/tool/libVoRereZevaZorarera.so"},
            {"7f03-7f04 r-xp 00000000 08:01 789    /opt/My Tools/libVoRereZevaZorarera.so.1\n", ""},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::Utils::Internal::FindMappedModulePath(c.line, "libVoRereZevaZorarera.so"), c.expected) << c.line;
        }
    }

    TEST(HomeDirectory, PasswordDatabaseComesBeforeHomeVariable)
    {
        const char* savedHome = getenv("HOME");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        const std::string saved = savedHome ? savedHome : "";
        // HOME is moved away from the real folder so that the two sources can be told apart. It is
        // the expected answer only when the password database has no folder for this user.
        setenv("HOME", "/nowhere/else", 1);
        const passwd* entry = getpwuid(getuid());
        const std::string expected = entry && entry->pw_dir ? entry->pw_dir : "/nowhere/else";
        EXPECT_EQ(VQ::Utils::GetHomeDirectory().Native(), expected);
        if (savedHome)
        {
            setenv("HOME", saved.c_str(), 1);
        }
        EXPECT_FALSE(VQ::Utils::GetDefaultAppRootPath().has_value());
        EXPECT_FALSE(VQ::Utils::GetDefaultDevWriteStoragePath().has_value());
    }

    TEST(HomeDirectory, TheRegistryOverrideWinsInTheGivenOrTheProcessRegistry)
    {
        const passwd* entry = getpwuid(getuid());
        const char* home = getenv("HOME");
        const std::string system = entry && entry->pw_dir ? entry->pw_dir : (home ? home : "");
        VQ::SettingsRegistryImpl given;
        // A registry without the override key changes nothing: the answer is still the system's.
        EXPECT_EQ(VQ::Utils::GetHomeDirectory(&given).Native(), system);
        ASSERT_TRUE(given.Set("/Vantor/Settings/override_home_dir", "/given/home"));
        EXPECT_EQ(VQ::Utils::GetHomeDirectory(&given).Native(), "/given/home");

        VQ::SettingsRegistryImpl processWide;
        ASSERT_TRUE(processWide.Set("/Vantor/Settings/override_home_dir", "/process/home"));
        ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&processWide));
        EXPECT_EQ(VQ::Utils::GetHomeDirectory().Native(), "/process/home");
        // With overrides in both places the registry passed by the caller wins over the registered
        // one.
        EXPECT_EQ(VQ::Utils::GetHomeDirectory(&given).Native(), "/given/home");
        // processWide is a local object, so it has to be unregistered before it goes out of scope.
        // After that the lookup falls back to the system's folder.
        EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&processWide));
        EXPECT_EQ(VQ::Utils::GetHomeDirectory().Native(), system);
    }

    TEST(BetterPseudoRandom, FillsWholeBuffersWithFreshBytes)
    {
        VQ::BetterPseudoRandom_UnixLike random;
        unsigned char a[32] = {};
        unsigned char b[32] = {};
        ASSERT_TRUE(random.GetRandom(a, sizeof(a)));
        ASSERT_TRUE(random.GetRandom(b, sizeof(b)));
        // Two random fills of 32 bytes agree with a chance of 1 in 2^256, so equal buffers mean
        // that they were not filled afresh.
        EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
        // A request for zero bytes counts as a success, not as a failed read.
        EXPECT_TRUE(random.GetRandom(a, 0));
    }

    TEST(SerializationLocale, ThreadUsesCLocaleAndReturnsToItsOwnLocale)
    {
        // A locale object of its own, told apart from the "C" one by identity.
        const locale_t own = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // newlocale returns a null locale when the system lacks this one. The thread's locale has
        // not been changed yet, so skipping needs no cleanup.
        if (own == static_cast<locale_t>(0))
        {
            GTEST_SKIP() << "no C.UTF-8 locale";
        }
        uselocale(own);
        {
            VQ::Locale::ScopedSerializationLocale scoped(true);
            // uselocale with a null argument only reports the thread's current locale and changes
            // nothing.
            const locale_t active = uselocale(static_cast<locale_t>(0));
            EXPECT_NE(active, own);
            EXPECT_NE(active, LC_GLOBAL_LOCALE);
            scoped.ActivatePlatform(); // again: the first locale is given up first
            EXPECT_NE(uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE);
        }
        // Back to the locale the thread had before, not to the global one.
        EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
        {
            // Constructed with false, the object has not switched the locale, so its end must
            // leave own in place.
            VQ::Locale::ScopedSerializationLocale inactive(false);
            uselocale(own);
        }
        EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
        // The thread has to let go of own before it is freed, since freeing a locale that is still
        // in use is undefined.
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(own);
    }

    TEST(CommandLinePlatform, DoubleDashIsTriedBeforeSingleDash)
    {
        const auto prefixes = VQ::Settings::Platform::GetDefaultOptionPrefixes();
        ASSERT_EQ(prefixes.size(), 2u);
        // An option starting with two dashes also starts with one, so trying the single dash first
        // would leave a dash on the name: "--x" would become "-x".
        EXPECT_EQ(prefixes[0], "--");
        EXPECT_EQ(prefixes[1], "-");
    }

    TEST(CommandLinePlatform, ConverterLeavesTheArgumentsAsTheyCame)
    {
        char program[] = "program";
        char option[] = "--option=\xC3\xA9";
        char empty[] = "";
        // As in main, the list ends with a null pointer that argc does not count, so argc is 3 for
        // an array of four.
        char* arguments[] = { program, option, empty, nullptr };
        int argc = 3;
        char** argv = arguments;
        VQ::Settings::Platform::CommandLineConverter(argc, argv);
        EXPECT_EQ(argc, 3);
        // The same array must come back, not a copy with equal text. This one is an assertion
        // because the lines below index into argv.
        ASSERT_EQ(argv, arguments);
        EXPECT_EQ(argv[0], program);
        EXPECT_STREQ(argv[1], "--option=\xC3\xA9");
        EXPECT_STREQ(argv[2], "");
        EXPECT_EQ(argv[3], nullptr);
    }

    // A stand-in for the desktop dialog tool that records the arguments it got.
    class BlockingDialog : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The record path has to exist before the script's text is put together, since it is
            // written into the script. The script then stores each argument on a line of its own.
            m_record = m_folder.File("args");
            m_folder.Write("zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_record + "'\n", 0755);
            const char* path = getenv("PATH");
            m_savedPath = path ? path : "";
            // The folder goes to the front of the search path, so that a lookup of zenity finds
            // the script before an installed one.
            setenv("PATH", (m_folder.Path() + ":" + m_savedPath).c_str(), 1);
        }
        // Runs before the members are destroyed, so PATH no longer names the folder when
        // TempFolder deletes it.
        void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

        TempFolder m_folder;
        std::string m_record;
        std::string m_savedPath;
    };

    TEST_F(BlockingDialog, MessageIsOneArgumentThatNoShellSees)
    {
        // Holds characters that a shell or a markup parser would act on: quotes, a command
        // substitution, tags and backticks. A shell that expanded the text would run touch and
        // create the file whose absence is checked at the end.
        const std::string message = "can't load \"$(touch " + m_folder.Path() + "/pwned)\"; <b>x</b> `id`";
        const VQStd::string chosen =
            VQ::NativeUI::Platform::DisplayBlockingDialog(true, "Title", message, {"Retry", "Cancel"});
        EXPECT_TRUE(chosen.empty());
        // Three arguments and no more: a message split at its blanks would take several lines, and
        // neither the title nor the button names are passed on.
        EXPECT_EQ(ReadFile(m_record), "--error\n--no-markup\n--text=" + message + "\n");
        EXPECT_NE(access((m_folder.Path() + "/pwned").c_str(), F_OK), 0);
    }

    TEST_F(BlockingDialog, DisabledDialogsRunNothing)
    {
        EXPECT_TRUE(VQ::NativeUI::Platform::DisplayBlockingDialog(false, "Title", "message", {}).empty());
        // The script creates this file as soon as it runs, so its absence shows that the dialog
        // tool was not started.
        EXPECT_NE(access(m_record.c_str(), F_OK), 0);
    }
} // namespace
