/*
 * Checks, on real files in temporary folders, that writing, copying, moving and making folders
 * stay inside a chosen folder. One table judges names alone; the other tests each begin with their
 * own temporary folder, set up links, a FIFO or prepared files in it, and check both the returned
 * result and what is on disk afterwards. Steps within a test build on each other: a link planted
 * early still stands for later calls and for the final count of entries.
 */
#include <VqCore/IO/ContainedWrite.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
    namespace fs = std::filesystem;

    // A file that cannot be opened gives an empty string, so comparing with non-empty text also
    // proves that the file exists.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Hands over the byte count instead of relying on a terminator, and copies the message into a
    // std::string so that tests can compare it directly. The error is replaced on every call,
    // successful or not.
    bool Write(const std::string& folder, const std::string& name, const std::string& text, std::string& error)
    {
        VQStd::string failure;
        const bool written = VQ::IO::WriteContainedFile(folder.c_str(), name, text.data(), text.size(), failure);
        error = failure.c_str();
        return written;
    }

    TEST(ContainedWrite, NamesThatLeaveTheirFolderAreRefused)
    {
        struct Case
        {
            // A std::string, because one case has a null byte inside its name and a plain C string
            // would end there.
            std::string m_name;
            bool m_contained;
            bool m_plain;
        };
        // Dots count only as a whole path part, so "..a/b.." is accepted. "a/../../b" goes down
        // one level and up two, which ends above the folder. A name can be contained without being
        // plain, as "sub/a.txt" and "." show, but no plain name is uncontained.
        const Case cases[] = {
            { "a.txt", true, true },
            { "sub/a.txt", true, false },
            { "..a/b..", true, false },
            { "", false, false },
            { "/etc/passwd", false, false },
            { "..", false, false },
            { "../a.txt", false, false },
            { "a/../../b", false, false },
            { "a\\..\\b", false, false },
            { std::string("a\0b", 3), false, false },
            { ".", true, false },
        };
        for (const Case& c : cases)
        {
            // Both checks return null for an accepted name and a non-null pointer for a refused
            // one.
            EXPECT_EQ(VQ::IO::CheckContainedName(c.m_name) == nullptr, c.m_contained) << c.m_name;
            EXPECT_EQ(VQ::IO::CheckPlainName(c.m_name) == nullptr, c.m_plain) << c.m_name;
        }
    }

    TEST(ContainedWrite, WritesBelowTheFolderAndNeverThroughALink)
    {
        VqTest::SettingsTempFolder temp;
        const std::string folder = temp.Path("dest");
        temp.Write("outside/kept.txt", "kept");
        std::string error;

        ASSERT_TRUE(Write(folder, "sub/deeper/a.txt", "alpha", error)) << error << " (a missing chosen folder is made)";
        EXPECT_EQ(Read(folder + "/sub/deeper/a.txt"), "alpha");
        // Writes over an existing file with shorter text: "β" takes two bytes in UTF-8 against
        // five for "alpha", so a tail left from the old content would show up in the read.
        ASSERT_TRUE(Write(folder, "sub/deeper/a.txt", "β", error)) << error;
        EXPECT_EQ(Read(folder + "/sub/deeper/a.txt"), "β");

        fs::create_directory_symlink(temp.Path("outside"), folder + "/link");
        EXPECT_FALSE(Write(folder, "link/escaped.txt", "x", error));
        // The message names the link itself, not the file that was asked for below it.
        EXPECT_EQ(error, "refused to write through the symbolic link '" + folder + "/link'");
        EXPECT_FALSE(fs::exists(temp.Path("outside/escaped.txt")));

        // A link as the last part of the name is handled differently from one on the way: the
        // write succeeds, a regular file takes the link's place, and the link's target keeps its
        // content.
        fs::create_symlink(temp.Path("outside/kept.txt"), folder + "/file");
        ASSERT_TRUE(Write(folder, "file", "mine", error)) << error;
        EXPECT_FALSE(fs::is_symlink(folder + "/file"));
        EXPECT_EQ(Read(folder + "/file"), "mine");
        EXPECT_EQ(Read(temp.Path("outside/kept.txt")), "kept");

        VQStd::string failure;
        EXPECT_TRUE(VQ::IO::MakeContainedFolder(folder.c_str(), "sub/empty", failure)) << failure.c_str();
        EXPECT_TRUE(VQ::IO::MakeContainedFolder(folder.c_str(), "sub/empty", failure)) << "an existing folder is kept";
        EXPECT_FALSE(VQ::IO::MakeContainedFolder(folder.c_str(), "link/made", failure));
        EXPECT_FALSE(fs::exists(temp.Path("outside/made")));

        EXPECT_FALSE(Write(folder, "../up.txt", "x", error));
        EXPECT_EQ(error, "refused the name '../up.txt': the name leads out of its folder through '..'");
        EXPECT_FALSE(fs::exists(temp.Path("up.txt")));

        // Nothing but the written files is left beside them.
        std::size_t entries = 0;
        // The iterator does not follow directory links by default, so "link" counts as one entry
        // and the files behind it are not counted.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            // A leftover temporary file weighs 100, so a single one turns the expected 6 into 106
            // and is easy to tell from a missing or extra ordinary entry.
            entries += entry.path().filename().string().ends_with(".part") ? 100 : 1;
        }
        EXPECT_EQ(entries, 6u) << "sub, deeper, a.txt, empty, link, file";
    }

    TEST(ContainedWrite, CopiesRegularFilesOnly)
    {
        VqTest::SettingsTempFolder temp;
        // The length is given explicitly, since converting the bare literal would stop at the null
        // byte and leave only "one".
        temp.Write("source.bin", std::string("one\0two", 7));
        const std::string folder = temp.Path("dest");
        VQStd::string error;
        ASSERT_TRUE(VQ::IO::CopyContainedFile(folder.c_str(), "meshes/copy.bin", temp.Path("source.bin").c_str(), error)) << error.c_str();
        EXPECT_EQ(Read(folder + "/meshes/copy.bin"), std::string("one\0two", 7));

        // Nobody opens the writing end, so an ordinary blocking open for reading would wait
        // forever and hang the test instead of failing it.
        ASSERT_EQ(mkfifo(temp.Path("pipe").c_str(), 0600), 0);
        EXPECT_FALSE(VQ::IO::CopyContainedFile(folder.c_str(), "pipe", temp.Path("pipe").c_str(), error)) << "a FIFO would block the copy";
        EXPECT_FALSE(fs::exists(folder + "/pipe"));
    }

    TEST(ContainedWrite, MovesAPreparedFileIntoPlaceAndNeverThroughALink)
    {
        VqTest::SettingsTempFolder temp;
        const std::string folder = temp.Path("dest");
        // The source is passed as a full path, while the target is a name relative to the folder.
        // An older file already sits at the target, so the move has to replace it.
        temp.Write("dest/.staged/stage.usda", "new");
        temp.Write("dest/sub/stage.usda", "old");
        temp.Write("outside/kept.txt", "kept");
        VQStd::string error;

        ASSERT_TRUE(VQ::IO::MoveContainedFile(folder.c_str(), "sub/stage.usda", (folder + "/.staged/stage.usda").c_str(), error)) << error.c_str();
        EXPECT_EQ(Read(folder + "/sub/stage.usda"), "new");
        EXPECT_FALSE(fs::exists(folder + "/.staged/stage.usda")) << "moved, not copied";

        // A link planted at the final name is replaced; one on the way is refused, and the prepared file stays.
        fs::create_symlink(temp.Path("outside/kept.txt"), folder + "/file");
        temp.Write("dest/.staged/file", "mine");
        ASSERT_TRUE(VQ::IO::MoveContainedFile(folder.c_str(), "file", (folder + "/.staged/file").c_str(), error)) << error.c_str();
        EXPECT_FALSE(fs::is_symlink(folder + "/file"));
        EXPECT_EQ(Read(folder + "/file"), "mine");
        EXPECT_EQ(Read(temp.Path("outside/kept.txt")), "kept");

        fs::create_directory_symlink(temp.Path("outside"), folder + "/link");
        temp.Write("dest/.staged/escaped.txt", "x");
        EXPECT_FALSE(VQ::IO::MoveContainedFile(folder.c_str(), "link/escaped.txt", (folder + "/.staged/escaped.txt").c_str(), error));
        EXPECT_EQ(std::string(error.c_str()), "refused to write through the symbolic link '" + folder + "/link'");
        EXPECT_FALSE(fs::exists(temp.Path("outside/escaped.txt")));
        EXPECT_TRUE(fs::exists(folder + "/.staged/escaped.txt"));

        // Only a regular file is moved: never a link that a source name could be.
        fs::create_symlink(temp.Path("outside/kept.txt"), folder + "/.staged/linked");
        // The link leads to an ordinary readable file, so a check that followed links would accept
        // it; the source has to be judged as the link it is.
        EXPECT_FALSE(VQ::IO::MoveContainedFile(folder.c_str(), "linked", (folder + "/.staged/linked").c_str(), error));
        EXPECT_FALSE(fs::exists(folder + "/linked"));
    }
} // namespace
