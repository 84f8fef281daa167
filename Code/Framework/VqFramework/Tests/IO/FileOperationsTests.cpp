/*
 * Exercises the VQ::IO free functions that work through the globally installed file IO: formatted
 * printing, line and byte reads, moves and the choice of temporary names. The fixture installs its
 * own LocalFileIO before a test and clears it afterwards, and the test files live in a temporary
 * folder that goes with the fixture. Results are checked by reading the disk with std::ifstream
 * instead of the functions under test, so a handle has to be closed before its file is compared.
 * Tests that need a refusing file system install a subclass of LocalFileIO for a while and then
 * put the fixture's instance back. The last test uses no fixture, because it checks what happens
 * when no instance is installed.
 */
#include <VqFramework/IO/FileOperations.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FileOperationsTests
{
    using VQ::IO::HandleType;
    using VQ::IO::OpenMode;
    using VQ::IO::ResultCode;

    class FileOperations : public ::testing::Test
    {
    protected:
        // The functions under test take a handle or a path but no file IO, so the instance has to
        // be in place before the test body runs.
        void SetUp() override { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        // Runs before the members are destroyed, so the global pointer does not outlive m_fileIO.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Opens a file of the temporary folder and returns its handle. The check is EXPECT and not
        // ASSERT because a gtest ASSERT can only be used in a function returning void; after a
        // failed open the caller therefore goes on with whatever handle was left.
        HandleType OpenFile(const std::string& name, OpenMode mode)
        {
            HandleType handle = 0;
            EXPECT_EQ(m_fileIO.Open(m_temp.Path(name).c_str(), mode, handle), ResultCode::Success);
            return handle;
        }
        // Binary mode keeps "\r\n" and NUL bytes as they are on disk. A file that cannot be opened
        // reads as an empty string, so a test that has to tell a missing file from an empty one
        // must ask for its existence as well.
        std::string ReadFile(const std::string& name) const
        {
            std::ifstream in(m_temp.Path(name), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        // Declared before m_fileIO and so destroyed after it: the folder is still there while the
        // file IO goes away.
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(FileOperations, PrintWritesFormattedTextAndRefusesTooLongText)
    {
        VqTest::RecordingTrace trace;
        HandleType handle = OpenFile("out.txt", OpenMode::Write);
        // The result is the number of characters written: "value" 5, "=" 1, "42" 2 and the newline
        // 1 make 9.
        EXPECT_EQ(VQ::IO::Print(handle, "%s=%d\n", "value", 42), 9);
        // Writing nothing is a success with count 0; only a negative result means failure.
        EXPECT_EQ(VQ::IO::Print(handle, "%s", ""), 0);
        // 1500 characters are more than one Print call accepts. The call has to fail with a
        // negative result and a single assert instead of writing a shortened text.
        const std::string longText(1500, 'x');
        EXPECT_LT(VQ::IO::Print(handle, "%s", longText.c_str()), 0);
        EXPECT_EQ(trace.Asserts().size(), 1u);
        m_fileIO.Close(handle);
        // Nothing of the refused text reached the file, not even its beginning.
        EXPECT_EQ(ReadFile("out.txt"), "value=42\n");
    }

    // Text files have to read the same on any machine, so the decimal separator of the process
    // locale must not show in what Print writes. The comma locale lasts only for the inner block.
    TEST_F(FileOperations, PrintWritesNumbersWithADecimalPointUnderACommaLocale)
    {
        HandleType handle = OpenFile("numbers.txt", OpenMode::Write);
        {
            VqTest::ScopedDecimalCommaLocale comma;
            // Without an active comma locale the comparison would pass without having tested
            // anything, so the test stops here.
            ASSERT_TRUE(comma.Active()) << comma.WhyNot();
            // 29 is "0.5000000" with 9 characters, "-0.25" with 5, "1.500000e+00" with 12, two
            // spaces and the newline.
            EXPECT_EQ(VQ::IO::Print(handle, "%.7f %g %e\n", 0.5, -0.25, 1.5), 29);
        }
        m_fileIO.Close(handle);
        EXPECT_EQ(ReadFile("numbers.txt"), "0.5000000 -0.25 1.500000e+00\n");
    }

    TEST_F(FileOperations, FGetSSplitsLinesOnEveryTerminator)
    {
        // The first FGetS takes "a" together with both bytes of "\r\n". The two GetC calls then
        // read "b" and its "\n", which leaves "last" for the second FGetS. That line has no
        // terminator and is still returned; only the call after it gives null.
        m_temp.Write("lines.txt", std::string("a\r\nb\nlast"));
        HandleType handle = OpenFile("lines.txt", OpenMode::Read);
        char buffer[16];
        ASSERT_NE(VQ::IO::FGetS(buffer, sizeof(buffer), handle), nullptr);
        EXPECT_STREQ(buffer, "a");
        EXPECT_EQ(VQ::IO::GetC(handle), 'b') << "the position is just behind the line end";
        EXPECT_EQ(VQ::IO::GetC(handle), '\n');
        ASSERT_NE(VQ::IO::FGetS(buffer, sizeof(buffer), handle), nullptr);
        EXPECT_STREQ(buffer, "last");
        EXPECT_EQ(VQ::IO::FGetS(buffer, sizeof(buffer), handle), nullptr);
        m_fileIO.Close(handle);
    }

    // A "\r\n" whose "\r" is the last byte a read takes is still one line end: the next line is the
    // text behind it, not an empty line made of the "\n".
    TEST_F(FileOperations, FGetSTakesACrLfSplitByTheBufferAsOneLineEnd)
    {
        struct Case
        {
            std::string m_text;
            std::vector<std::string> m_lines;
        };
        // In the first case a read takes "ab\r" and the "\n" waiting in the file belongs to the
        // same line end. In the second the "\r" behind "ab" ends that line and the following
        // "\r\n" ends an empty one, hence three lines. A lone "\r" also ends a line, and one at
        // the end of the file adds no empty line behind it.
        const Case cases[] = {
            { "ab\r\ncd", { "ab", "cd" } },
            { "ab\r\r\ncd", { "ab", "", "cd" } },
            { "ab\rcd", { "ab", "cd" } },
            { "ab\r", { "ab" } },
        };
        for (const Case& c : cases)
        {
            m_temp.Write("split.txt", c.m_text);
            HandleType handle = OpenFile("split.txt", OpenMode::Read);
            char buffer[4]; // three bytes a read: the first "\r" is the last of them
            std::vector<std::string> lines;
            while (VQ::IO::FGetS(buffer, sizeof(buffer), handle))
            {
                lines.emplace_back(buffer);
            }
            m_fileIO.Close(handle);
            EXPECT_EQ(lines, c.m_lines) << testing::PrintToString(c.m_text);
        }
    }

    TEST_F(FileOperations, FGetSContinuesALongLine)
    {
        m_temp.Write("long.txt", "abcdefgh");
        HandleType handle = OpenFile("long.txt", OpenMode::Read);
        // Room for three characters and the terminator, so "abcdefgh" comes in pieces: "abc", then
        // "def". A line longer than the buffer is continued by the next call, not dropped.
        char buffer[4];
        ASSERT_NE(VQ::IO::FGetS(buffer, sizeof(buffer), handle), nullptr);
        EXPECT_STREQ(buffer, "abc");
        ASSERT_NE(VQ::IO::FGetS(buffer, sizeof(buffer), handle), nullptr);
        EXPECT_STREQ(buffer, "def");
        m_fileIO.Close(handle);
    }

    TEST_F(FileOperations, GetCAndUnGetC)
    {
        // The literal is split because "\xffb" would be read as one hexadecimal escape, "b" being
        // a hexadecimal digit.
        m_temp.Write("bytes", std::string("\xff" "b", 2));
        // Update mode is needed because UnGetC puts its character into the file: the final content
        // is "zb", with "z" in the place of the byte 0xFF.
        HandleType handle = OpenFile("bytes", OpenMode::Read | OpenMode::Update);
        EXPECT_EQ(VQ::IO::GetC(handle), 0xFF) << "a byte 0xFF is data, not the end";
        EXPECT_EQ(VQ::IO::UnGetC('z', handle), 'z');
        EXPECT_EQ(VQ::IO::GetC(handle), 'z');
        // Pushing back the end marker is refused with -1 and leaves the file unchanged.
        EXPECT_EQ(VQ::IO::UnGetC(-1, handle), -1);
        m_fileIO.Close(handle);
        EXPECT_EQ(ReadFile("bytes"), "zb");
    }

    // Every byte value reads as itself; only the end of the data (or a failed read) gives -1,
    // so a loop reading until -1 sees all of a binary file.
    TEST_F(FileOperations, GetCReadsEveryByteValueAsItselfAndOnlyTheEndAsMinusOne)
    {
        // The length is given because the first byte is NUL; without it the string would be empty.
        const std::string bytes("\x00\x41\x7f\x80\xfe\xff", 6);
        m_temp.Write("all", bytes);
        HandleType handle = OpenFile("all", OpenMode::Read);
        std::string read;
        // The result is kept in an int. Narrowed to a signed char, the byte 0xFF would equal -1
        // and end the loop one byte early.
        for (int c = VQ::IO::GetC(handle); c != -1; c = VQ::IO::GetC(handle))
        {
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 0xFF);
            read.push_back(static_cast<char>(c));
        }
        m_fileIO.Close(handle);
        EXPECT_EQ(read, bytes);
    }

    // The source is in place when only the old destination's temporary copy cannot go: the move is
    // done and says so, and the leftover is reported.
    TEST_F(FileOperations, SmartMoveThatCannotRemoveTheOldDestinationsCopyStillSucceeds)
    {
        // Refuses to remove a path containing "$tmp", the prefix CreateTempFileName gives its
        // names, and removes others as usual. The source and the destination are not affected by
        // it.
        struct KeepsTemporaries : VQ::IO::LocalFileIO
        {
            VQ::IO::Result Remove(const char* filePath) override
            {
                if (std::string(filePath).find("$tmp") != std::string::npos)
                {
                    return ResultCode::Error;
                }
                return LocalFileIO::Remove(filePath);
            }
        } keepsTemporaries;
        VQ::IO::FileIOBase::SetInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(&keepsTemporaries);
        m_temp.Write("source", "new");
        m_temp.Write("destination", "old");
        VqTest::RecordingTrace trace;
        EXPECT_EQ(VQ::IO::SmartMove(m_temp.Path("source").c_str(), m_temp.Path("destination").c_str()), ResultCode::Success);
        // keepsTemporaries is local to this test, so the fixture's instance has to be installed
        // again before the test ends.
        VQ::IO::FileIOBase::SetInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        EXPECT_EQ(ReadFile("destination"), "new");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("source")));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("Unable to move/delete the destination file"), std::string::npos) << trace.Warnings()[0];
    }

    // A move that fails keeps the file it was to replace, whichever step refused: a file IO that cannot
    // rename (another device, a pack) and then cannot copy either (a full disk) has moved nothing.
    TEST_F(FileOperations, SmartMoveThatCannotPlaceTheSourceKeepsTheOldDestination)
    {
        // A file IO on which neither a rename nor a copy can put the source in place. The flag
        // chooses whether the old destination can at least be set aside.
        struct Refusing : VQ::IO::LocalFileIO
        {
            bool m_renamesTheDestination = false;
            VQ::IO::Result Rename(const char* from, const char* to) override
            {
                // Only the old destination may be set aside and put back.
                const bool ofTheDestination = (std::string(from) + to).find("$tmp") != std::string::npos;
                // Both paths are searched as one text, so setting the destination aside
                // (destination to "$tmp...") and putting it back ("$tmp..." to destination) are
                // recognised alike. The rename of the source to the destination holds no "$tmp"
                // and fails in both rounds.
                return ofTheDestination && m_renamesTheDestination ? LocalFileIO::Rename(from, to) : VQ::IO::Result(ResultCode::Error);
            }
            VQ::IO::Result Copy(const char*, const char*) override { return ResultCode::Error; }
        };
        // With false the old destination cannot be set aside by a rename. With true it is moved
        // away first, and after the source failed to arrive it has to be moved back.
        for (const bool renamesTheDestination : { false, true })
        {
            Refusing refusing;
            refusing.m_renamesTheDestination = renamesTheDestination;
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetInstance(&refusing);
            m_temp.Write("source", "new");
            m_temp.Write("destination", "old");
            VqTest::RecordingTrace trace;
            EXPECT_EQ(VQ::IO::SmartMove(m_temp.Path("source").c_str(), m_temp.Path("destination").c_str()), ResultCode::Error)
                << renamesTheDestination;
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            EXPECT_EQ(ReadFile("destination"), "old") << renamesTheDestination;
            EXPECT_EQ(ReadFile("source"), "new") << renamesTheDestination;
            int entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
            {
                ++entries;
            }
            // The two entries are the source and the destination.
            EXPECT_EQ(entries, 2) << renamesTheDestination << ": no copy of the old destination is left beside it";
        }
    }

    TEST_F(FileOperations, SmartMoveReplacesAnExistingDestination)
    {
        m_temp.Write("source", "new");
        m_temp.Write("destination", "old");
        EXPECT_EQ(VQ::IO::SmartMove(m_temp.Path("source").c_str(), m_temp.Path("destination").c_str()), ResultCode::Success);
        EXPECT_EQ(ReadFile("destination"), "new");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("source")));
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        {
            ++entries;
        }
        EXPECT_EQ(entries, 1) << "the temporary copy of the old destination is gone";

        // The same call with no file at the destination: there is nothing to set aside and the
        // source simply takes the name.
        m_temp.Write("second", "moved");
        EXPECT_EQ(VQ::IO::SmartMove(m_temp.Path("second").c_str(), m_temp.Path("fresh").c_str()), ResultCode::Success);
        EXPECT_EQ(ReadFile("fresh"), "moved");

        VqTest::RecordingTrace trace;
        // A missing source fails with one warning, and the existing destination keeps its content.
        EXPECT_EQ(VQ::IO::SmartMove(m_temp.Path("missing").c_str(), m_temp.Path("fresh").c_str()), ResultCode::Error);
        EXPECT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(ReadFile("fresh"), "moved");
    }

    TEST_F(FileOperations, AMoveOntoItselfKeepsTheFile)
    {
        // A move copies and then deletes the source, which here is the destination as well.
        m_temp.Write("same", "kept");
        VqTest::RecordingTrace trace;
        EXPECT_EQ(VQ::IO::Move(m_temp.Path("same").c_str(), m_temp.Path("same").c_str()), ResultCode::Error);
        EXPECT_EQ(ReadFile("same"), "kept");
    }

    TEST_F(FileOperations, CreateTempFileNameNeedsAFolder)
    {
        VqTest::RecordingTrace trace;
        VQStd::string temp;
        // A bare name has no folder in which the temporary file could be placed, so it is refused
        // with a warning.
        EXPECT_FALSE(VQ::IO::CreateTempFileName("bare.txt", temp));
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "VQ::IO::CreateTempFileName:  Filepath needs to be an absolute path: 'bare.txt'" }));

        ASSERT_TRUE(VQ::IO::CreateTempFileName(m_temp.Path("file.txt").c_str(), temp));
        // The name stays in the folder of the given file and ends with its name, as in
        // "$tmp..._file.txt". Only a name is chosen: no file is created under it.
        const std::filesystem::path chosen(temp.c_str());
        EXPECT_EQ(chosen.parent_path().string(), m_temp.Path());
        EXPECT_TRUE(chosen.filename().string().starts_with("$tmp"));
        EXPECT_TRUE(chosen.filename().string().ends_with("_file.txt"));
        EXPECT_FALSE(std::filesystem::exists(chosen));
    }

    // A plain TEST without the fixture, so nothing installs an instance. Move reports an error and
    // GetC gives -1, the same value as at the end of a file, and each of them raises an assert
    // naming the function called.
    TEST(FileOperationsWithoutInstance, AssertAndFail)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(VQ::IO::Move("a", "b"), ResultCode::Error);
        EXPECT_EQ(VQ::IO::GetC(1), -1);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "VQ::IO::Move: No FileIO instance", "VQ::IO::GetC: No FileIO instance" }));
    }
} // namespace FileOperationsTests
