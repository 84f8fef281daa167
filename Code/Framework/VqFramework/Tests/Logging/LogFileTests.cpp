/*
 * Tests a log writer against real files in a temporary folder: the two line formats, appending,
 * rolling over into backups and the clean-up of old ones. The fixture installs a local file IO as
 * the global instance, which a log needs in order to open; the last test does without the fixture
 * and shows the log staying closed. Roll-overs are forced with very small length limits, and old
 * backups are imitated by setting modification times back.
 */
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Logging/LogFile.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace
{
    using VqFramework::LogFile;

    class LogFileTests : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        // The global instance points at a member of the fixture, so it must be cleared before that
        // member is destroyed.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        std::string Read(const std::string& path) const
        {
            // Binary mode keeps line ends as they were written. A file that cannot be opened reads
            // as an empty string, the same as an empty file.
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        //! Keep.100.log to Keep.106.log, each an hour younger than the one before.
        void WriteSevenOldKeepLogs()
        {
            for (int index = 0; index < 7; ++index)
            {
                const std::string name = "Keep.10" + std::to_string(index) + ".log";
                m_temp.Write(name, "old");
                // Index 0 is dated 100 hours back and index 6 is dated 94 hours back, so all seven
                // are older than any backup a test makes.
                std::filesystem::last_write_time(m_temp.Path(name), std::filesystem::file_time_type::clock::now() - std::chrono::hours(100 - index));
            }
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(LogFileTests, MachineReadableLines)
    {
        {
            LogFile log(m_temp.Path("logs").c_str(), "Tool", LogFile::DefaultRollOverLength);
            ASSERT_TRUE(log.IsOpen());
            EXPECT_EQ(std::string(log.GetFileName().c_str()), m_temp.Path("logs/Tool.log"));
            log.AppendLog(LogFile::SEV_WARNING, "Importer", "first");
            // The text brings its own line end, and no second one may be added.
            log.AppendLog(LogFile::SEV_NORMAL, "already ended\n");
            // This overload takes the text and the window with their lengths, then the thread and
            // the time, which makes the whole line predictable: ~~42~~3~~0x1234~~Window~~text.
            log.AppendLog(LogFile::SEV_ERROR, "text", 4, "Window", 6, 0x1234, 42);
            // An empty or null text writes no line at all. The match below covers the whole file,
            // so a stray header would fail it.
            log.AppendLog(LogFile::SEV_NORMAL, "");
            log.AppendLog(LogFile::SEV_NORMAL, nullptr);
        }
        const std::string text = Read(m_temp.Path("logs/Tool.log"));
        const std::regex expected("~~[0-9]+~~2~~0x[0-9a-f]+~~Importer~~first\n"
                                  "~~[0-9]+~~1~~0x[0-9a-f]+~~none~~already ended\n"
                                  "~~42~~3~~0x1234~~Window~~text\n");
        EXPECT_TRUE(std::regex_match(text, expected)) << text;
    }

    TEST_F(LogFileTests, ALongWindowNameIsCutInsideItsDelimiters)
    {
        // Longer than either header buffer, so both formats have to cut it.
        const std::string window(100, 'w');
        {
            LogFile log(m_temp.Path("machine.log").c_str());
            log.AppendLog(LogFile::SEV_ERROR, "text", 4, window.c_str(), static_cast<int>(window.size()), 0x1234, 42);
        }
        {
            LogFile log(m_temp.Path("human.log").c_str());
            log.SetMachineReadable(false);
            log.AppendLog(LogFile::SEV_ERROR, "text", 4, window.c_str(), static_cast<int>(window.size()), 0x1234, 42);
        }
        // Each header part fits its buffer (80 and 64 bytes with the terminator) with its closing delimiter.
        const std::string machine = Read(m_temp.Path("machine.log"));
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(machine, parts, std::regex("~~42~~3(~~0x1234~~w+~~)text\n"))) << machine;
        // The delimiters and the thread take 12 characters here, which leaves at most 67 of the
        // 100 for the window name.
        EXPECT_LE(parts[1].length(), 79);
        const std::string human = Read(m_temp.Path("human.log"));
        ASSERT_TRUE(std::regex_match(human, parts, std::regex("[0-9-]{10}T[0-9:]{8}(\\{0x1234\\}\\[w+\\]) ERR text\n"))) << human;
        // The braces, the brackets and the thread take 10 characters, which leaves at most 53 for
        // the window name.
        EXPECT_LE(parts[1].length(), 63);
    }

    TEST_F(LogFileTests, HumanReadableLinesAndAppendingToAnExistingLog)
    {
        {
            LogFile log(m_temp.Path("human.log").c_str());
            log.SetMachineReadable(false);
            log.AppendLog(LogFile::SEV_WARNING, "System", "careful");
            // Without a window the line carries neither the thread nor the window part.
            log.AppendLog(LogFile::SEV_DEBUG, "plain");
        }
        {
            // Opens the same path again. The pattern below expects the lines of both runs, so
            // opening must not empty the file.
            LogFile log(m_temp.Path("human.log").c_str());
            log.SetMachineReadable(false);
            log.AppendLog(LogFile::SEV_NORMAL, "\n");
        }
        const std::string text = Read(m_temp.Path("human.log"));
        // The window name is padded on the left to 14 columns. A normal line has blanks in place
        // of the three-letter tag, and a lone line end still gets its time.
        const std::regex expected("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\{0x[0-9a-f]+\\}\\[        System\\] WRN careful\n"
                                  "[0-9-]{10}T[0-9:]{8} DBG plain\n"
                                  "[0-9-]{10}T[0-9:]{8}     \n");
        EXPECT_TRUE(std::regex_match(text, expected)) << text;
    }

    TEST_F(LogFileTests, RollsOverIntoABackupAndStartsAnEmptyLog)
    {
        LogFile log(m_temp.Path().c_str(), "Roll", 200);
        // 226 characters, so this line alone passes the limit of 200, while "short" stays below
        // it.
        const std::string longLine = "this line passes the limit" + std::string(200, 'x');
        log.AppendLog(LogFile::SEV_NORMAL, "short");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.Path()), {}), 1);
        // Read from the clock the backup's name comes from: std::time may read a coarser clock that is still on the
        // second before it.
        const auto clockSeconds = []
        {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        };
        // Taken on both sides of the append that rolls over, so the seconds in the backup's name
        // must lie between the two even when a second ends in the meantime.
        const long long before = clockSeconds();
        log.AppendLog(LogFile::SEV_NORMAL, longLine.c_str());
        const long long after = clockSeconds();
        // The line that passes the limit is written first and the file is rolled over within the
        // same call. The line therefore ends up in the backup, and the log is already empty when
        // the call returns.
        EXPECT_EQ(Read(m_temp.Path("Roll.log")), "") << "the fresh log is empty";
        int backups = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            const std::string name = entry.path().filename().string();
            if (name != "Roll.log")
            {
                std::smatch seconds;
                ASSERT_TRUE(std::regex_match(name, seconds, std::regex("Roll\\.([0-9]+)\\.log"))) << name;
                // The backup is named after the time it was made, in seconds since the epoch.
                EXPECT_GE(std::stoll(seconds[1].str()), before) << name;
                EXPECT_LE(std::stoll(seconds[1].str()), after) << name;
                EXPECT_NE(Read(entry.path().string()).find("this line passes the limit"), std::string::npos);
                ++backups;
            }
        }
        EXPECT_EQ(backups, 1);
        log.AppendLog(LogFile::SEV_NORMAL, "after");
        EXPECT_NE(Read(m_temp.Path("Roll.log")).find("after"), std::string::npos);
    }

    TEST_F(LogFileTests, KeepsAtMostFiveLogFiles)
    {
        WriteSevenOldKeepLogs();
        // With a limit of 8 the first append rolls over. Seven old backups and the new one make
        // eight, so the three oldest, 100 to 102, have to go.
        LogFile log(m_temp.Path().c_str(), "Keep", 8);
        log.AppendLog(LogFile::SEV_NORMAL, "enough to roll over");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("Keep.100.log"))) << "the oldest go first";
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("Keep.102.log")));
        EXPECT_TRUE(std::filesystem::exists(m_temp.Path("Keep.103.log")));
        int logs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            logs += entry.path().filename().string() != "Keep.log" ? 1 : 0;
        }
        EXPECT_EQ(logs, 5) << "four older backups and the one just made";
    }

    TEST_F(LogFileTests, RollOversWithinOneSecondKeepEveryBackup)
    {
        // Each line passes the limit; the roll-overs come faster than the backup names' seconds change.
        LogFile log(m_temp.Path().c_str(), "Burst", 8);
        for (const char* line : { "line one", "line two", "line three" })
        {
            log.AppendLog(LogFile::SEV_NORMAL, line);
        }
        // The text of all files is joined, because it does not matter which backup holds which
        // line.
        std::string all;
        int backups = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            all += Read(entry.path().string());
            backups += entry.path().filename().string() != "Burst.log" ? 1 : 0;
        }
        // One backup for each line. If two roll-overs used the same name, one would replace the
        // other and the count would fall short.
        EXPECT_EQ(backups, 3);
        for (const char* line : { "line one", "line two", "line three" })
        {
            EXPECT_NE(all.find(std::string(line) + "\n"), std::string::npos) << line << " was lost";
        }
    }

    TEST_F(LogFileTests, ABurstOfRollOversStillKeepsAtMostFiveLogFiles)
    {
        // Far more roll-overs than files kept, all within a second or two: their backups share modification times.
        // A base name with an extension of its own logs under its name with ".log" in its place, backups too.
        for (const char* baseName : { "Flood", "Flood.txt" })
        {
            SCOPED_TRACE(baseName);
            // Each base name gets its own folder, since both write Flood.log and the files are
            // counted.
            const std::string folder = m_temp.Path(std::string("burst-") + baseName);
            {
                LogFile log(folder.c_str(), baseName, 8);
                for (int line = 0; line < 20; ++line)
                {
                    log.AppendLog(LogFile::SEV_NORMAL, ("flood line " + std::to_string(line)).c_str());
                }
            }
            int files = 0;
            std::string all;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
            {
                ++files;
                all += Read(entry.path().string());
            }
            EXPECT_LE(files, 6) << "five kept and the fresh log";
            EXPECT_TRUE(std::filesystem::exists(folder + "/Flood.log"));
            EXPECT_NE(all.find("flood line 19\n"), std::string::npos) << "the newest backup is one of those kept";
        }
    }

    TEST_F(LogFileTests, TheCleanUpLeavesOtherLogsWhoseNamesShareTheBaseName)
    {
        // Another program's logs in the same folder, older than every backup of this one.
        for (const char* other : { "KeepTools.log", "Keep_editor.log", "Keep.old.log" })
        {
            // Dated 200 hours back, so a clean-up that looked only at the start of the name would
            // take these first. Keep.old.log even has the shape of a backup, but no number in the
            // middle.
            m_temp.Write(other, "another log");
            std::filesystem::last_write_time(m_temp.Path(other), std::filesystem::file_time_type::clock::now() - std::chrono::hours(200));
        }
        WriteSevenOldKeepLogs();
        LogFile log(m_temp.Path().c_str(), "Keep", 8);
        log.AppendLog(LogFile::SEV_NORMAL, "enough to roll over");
        for (const char* other : { "KeepTools.log", "Keep_editor.log", "Keep.old.log" })
        {
            EXPECT_TRUE(std::filesystem::exists(m_temp.Path(other))) << other;
        }
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("Keep.102.log"))) << "its own oldest backups still go";
        EXPECT_TRUE(std::filesystem::exists(m_temp.Path("Keep.103.log")));
    }

    TEST(LogFileWithoutFileIO, StaysClosed)
    {
        // A plain test without the fixture, so no file IO instance is set up for this log.
        LogFile log("/tmp", "Never", 100);
        EXPECT_FALSE(log.IsOpen());
        // Nothing is checked afterwards; appending to a closed log just has to return.
        log.AppendLog(LogFile::SEV_NORMAL, "dropped");
    }
} // namespace
